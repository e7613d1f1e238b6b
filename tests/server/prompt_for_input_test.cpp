// The shared prompt windows through the dialog service: scripted answers, Cancel giving the
// empty text, the instructions box, and the prompts asked before the forms exist.
#include "server/prompt_for_input.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "vcl/support/form_fixture.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Runs the one-line and multi-line prompts against scripted dialog answers and checks both the
// text handed back and what the forms hold. The getInputString calls are given no form, so the
// fixture builds both forms before each test and the tests look into the same objects through its
// pointers. TearDown frees them before the base fixture's own teardown, which also lets the last
// test find both global form pointers null.
class PromptForInput : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    one = Construct<TfrmPromptForInput>(nullptr);
    multi = Construct<TfrmPromptForInput2>(nullptr);
  }
  void TearDown() override {
    FreeAndNil(one);
    FreeAndNil(multi);
    FormTest::TearDown();
  }
  TfrmPromptForInput* one = nullptr;
  TfrmPromptForInput2* multi = nullptr;
};

TEST_F(PromptForInput, OneLinePromptShowsItsTextsAndGivesTheAnswer) {
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Problem Report")
      .kind(vcl::DialogKind::Prompt)
      .withText("Describe it:")
      .whileShown([&](const vcl::DialogRequest& r) {
        EXPECT_EQ(r.value, "as before");
        EXPECT_EQ(one->memInstructions->Text(), "Be brief \x96 one line.");
        EXPECT_EQ(one->Caption(), "Problem Report");
      })
      .answerText("Caf\xE9 robot stops");
  // Starting from a non-empty value proves that the call overwrites the result. The space after
  // \xE9 matters: a hex digit there would be read as part of the escape.
  std::string result = "stale";
  getInputString("Problem Report", "Describe it:", "as before", "Be brief \x96 one line.", result);
  EXPECT_EQ(result, "Caf\xE9 robot stops");
  EXPECT_EQ(one->edtInput->Text(), "Caf\xE9 robot stops");
}

TEST_F(PromptForInput, CancelGivesTheEmptyTextEvenWithADefault) {
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Name").cancel();
  dialogs.expect("Name").answer(mrOk);  // OK on the default shown
  std::string result = "stale";
  // Both calls offer the same default, so only the button differs: Cancel turns "stale" into "",
  // then OK without typed text returns "default name".
  getInputString("Name", "Your name:", "default name", "", result);
  EXPECT_EQ(result, "");
  getInputString("Name", "Your name:", "default name", "", result);
  EXPECT_EQ(result, "default name");
}

TEST_F(PromptForInput, EmptyInstructionsKeepTheLastOnes) {
  vcl::ScopedDialogScript dialogs;
  // Cancelling A still leaves "first" in the instructions box, and B's empty instructions do not
  // clear it.
  dialogs.expect("A").cancel();
  dialogs.expect("B").whileShown(
      [&](const vcl::DialogRequest&) { EXPECT_EQ(one->memInstructions->Text(), "first"); });
  std::string result;
  getInputString("A", "p", "", "first", result);
  getInputString("B", "p", "", "", result);
}

TEST_F(PromptForInput, MultiLinePromptStartsEmptyAndGivesTheWholeText) {
  // The prompt takes no default, so this leftover must be gone by the time the dialog is shown.
  multi->memInput->SetText("left over");
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Notes")
      .withText("Enter the notes:")
      .whileShown([](const vcl::DialogRequest& r) { EXPECT_EQ(r.value, ""); })
      .answerText("line one\r\nline \xFC two");
  dialogs.expect("Notes").cancel();
  std::string result;
  getInputString2("Notes", "Enter the notes:", result);
  EXPECT_EQ(result, "line one\r\nline \xFC two");
  // The result still holds the first answer here, so Cancel has to clear it.
  getInputString2("Notes", "Enter the notes:", result);
  EXPECT_EQ(result, "");
}

// A plain TEST without the fixture, so no form is built; the asserts stop it early if one is left
// over.
TEST(PromptForInputAbsent, PromptsRaiseBeforeTheirFormExists) {
  ASSERT_EQ(frmPromptForInput, nullptr);
  ASSERT_EQ(frmPromptForInput2, nullptr);
  std::string result;
  EXPECT_EQ(raisedMessage([&] { getInputString("c", "p", "", "", result); }),
            "(getInputString) The input form has not been created yet.");
  EXPECT_EQ(raisedMessage([&] { getInputString2("c", "p", result); }),
            "(getInputString2) The input form has not been created yet.");
}

}  // namespace
