// The validated prompt component: trimmed entries, blank refusals, the validator's verdicts and
// Cancel, all through the dialog service.
#include "shellkit/prompt_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "shellkit/prompt_for_input.h"
#include "vcl/support/form_fixture.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Runs the component against a real prompt form, with the user's part played by a dialog script.
// The component gets the form as its owner, which frees it, so TearDown deals with the shared
// prompt form alone.
class PromptComponent : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));  // the prompt form keeps its place there
    // The component is never handed this form: that it exists is enough for getInputString to find
    // it.
    shared = Construct<TfrmPromptForInput>(nullptr);
    prompt = new TVSI_PromptComponent(form);
    prompt->vsi_Prompt = "Robot name:";
    prompt->vsi_DefaultValue = "rovio";
    prompt->vsi_HelpText = "The name shown to callers.";
  }
  void TearDown() override {
    // The prompt form has no owner, so it must be freed here. PromptComponentAbsent, which runs
    // without this fixture, also counts on none being left.
    FreeAndNil(shared);
    FormTest::TearDown();
  }
  TfrmPromptForInput* shared = nullptr;
  TVSI_PromptComponent* prompt = nullptr;
};

TEST_F(PromptComponent, BlankEntriesAreRefusedUntilOneIsGivenTrimmed) {
  prompt->vsi_PromptFormTitle = "Name The Robot";
  vcl::ScopedDialogScript dialogs;
  // Three dialogs in order: the three blanks trim to nothing and bring the warning, after which
  // the same prompt is asked again and its entry is returned without the outer blanks.
  dialogs.expect("Name The Robot")
      .withText("Robot name:")
      .whileShown([&](const vcl::DialogRequest& r) {
        EXPECT_EQ(r.value, "rovio");
        EXPECT_EQ(shared->memInstructions->Text(), "The name shown to callers.");
      })
      .answerText("   ");
  dialogs.expect("Blank Entry Warning").withText("Blank entries are not allowed.").answer(IDOK);
  dialogs.expect("Name The Robot").answerText("  R\xF6vio 2 ");
  std::string result;
  prompt->getInputString(result);
  EXPECT_EQ(result, "R\xF6vio 2");
  const auto shown = dialogs.shown();
  // An assertion rather than an expectation, because shown[1], the warning between the two
  // prompts, is read next.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].request.icon, vcl::DialogIcon::Warning);
}

TEST_F(PromptComponent, CancelEndsWithTheEmptyTextUnderTheFormsCaption) {
  vcl::ScopedDialogScript dialogs;
  // No vsi_PromptFormTitle is set here, so the window goes by the form's own caption.
  dialogs.expect("Prompt For Input").cancel();
  std::string result = "stale";
  prompt->getInputString(result);
  EXPECT_EQ(result, "");
}

TEST_F(PromptComponent, ValidatorRefusesWithItsMessageThenAccepts) {
  std::vector<std::string> seen;
  // Runs once for each entry that was given. The entry arrives already trimmed (" ab " as "ab"),
  // and both output arguments arrive reset: the second call finds errMsgIfAny empty although the
  // first one set it.
  prompt->vsi_OnValidate = [&](TVSI_PromptComponent* sender, const std::string& entry,
                               bool& bCancel, std::string& errMsgIfAny) {
    EXPECT_EQ(sender, prompt);
    EXPECT_FALSE(bCancel);
    EXPECT_EQ(errMsgIfAny, "");
    seen.push_back(entry);
    if (entry == "silent") return false;  // refused without a message: asked again
    if (entry.size() < 3) {
      errMsgIfAny = "Too short.";
      return false;
    }
    return true;
  };
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Prompt For Input").answerText(" ab ");
  dialogs.expect("").withText("Too short.").answer(IDOK);
  dialogs.expect("Prompt For Input").answerText("silent");
  dialogs.expect("Prompt For Input").answerText("abc");
  std::string result;
  prompt->getInputString(result);
  EXPECT_EQ(result, "abc");
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "silent", "abc"}));
  // Index 1 is the validator's message, shown between the first and the second prompt.
  EXPECT_EQ(dialogs.shown()[1].request.icon, vcl::DialogIcon::Warning);
}

TEST_F(PromptComponent, ValidatorCancelEmptiesTheResult) {
  prompt->vsi_OnValidate = [](TVSI_PromptComponent*, const std::string&, bool& bCancel,
                              std::string&) {
    // The entry is accepted and cancelled at once; the cancel wins and the result is empty.
    bCancel = true;
    return true;
  };
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Prompt For Input").answerText("accepted but cancelled");
  std::string result;
  prompt->getInputString(result);
  EXPECT_EQ(result, "");
}

// A plain TEST, so that no fixture makes the prompt form.
TEST(PromptComponentAbsent, RaisesNamingTheMissingForm) {
  TVSI_PromptComponent prompt(nullptr);
  std::string result;
  EXPECT_EQ(raisedMessage([&] { prompt.getInputString(result); }),
            "(TVSI_PromptComponent.getInputString) The prompt form TfrmPromptForInput has not "
            "been created yet.");
}

}  // namespace
