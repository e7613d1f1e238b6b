// The shared prompt windows through the dialog service: scripted answers, Cancel giving the
// empty text, the instructions box, each form's place kept from one prompt to the next, and the
// prompts asked before the forms exist.
#include "shellkit/prompt_for_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/ini_file.h"
#include "vcl/support/form_fixture.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Makes both shared prompt forms, which getInputString and getInputString2 then find by
// themselves, since neither function takes a form. The pointers kept here let a test look into the
// windows while a prompt is up and after it.
class PromptForInput : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));  // the forms keep their places there
    one = Construct<TfrmPromptForInput>(nullptr);
    multi = Construct<TfrmPromptForInput2>(nullptr);
  }
  void TearDown() override {
    // Neither form has an owner, so both are freed here. PromptForInputAbsent asserts that the
    // global form pointers are null and would stop at once if a form were left behind.
    FreeAndNil(one);
    FreeAndNil(multi);
    FormTest::TearDown();
  }
  TfrmPromptForInput* one = nullptr;
  TfrmPromptForInput2* multi = nullptr;
};

TEST_F(PromptForInput, OneLinePromptShowsItsTextsAndGivesTheAnswer) {
  vcl::ScopedDialogScript dialogs;
  // The whileShown callback runs while the prompt is up, so the checks in it see the form as the
  // user would, before the scripted answer is entered.
  dialogs.expect("Problem Report")
      .kind(vcl::DialogKind::Prompt)
      .withText("Describe it:")
      .whileShown([&](const vcl::DialogRequest& r) {
        EXPECT_EQ(r.value, "as before");
        EXPECT_EQ(one->memInstructions->Text(), "Be brief \x96 one line.");
        EXPECT_EQ(one->Caption(), "Problem Report");
      })
      .answerText("Caf\xE9 robot stops");
  // The old text shows that the result is overwritten, not added to.
  std::string result = "stale";
  getInputString("Problem Report", "Describe it:", "as before", "Be brief \x96 one line.", result);
  EXPECT_EQ(result, "Caf\xE9 robot stops");
  EXPECT_EQ(one->edtInput->Text(), "Caf\xE9 robot stops");
}

TEST_F(PromptForInput, CancelGivesTheEmptyTextEvenWithADefault) {
  vcl::ScopedDialogScript dialogs;
  // The script is used up in order: the first call meets the cancel, the second the OK. With the
  // same default both times, the empty result can come from the cancel alone.
  dialogs.expect("Name").cancel();
  dialogs.expect("Name").answer(mrOk);  // OK on the default shown
  std::string result = "stale";
  getInputString("Name", "Your name:", "default name", "", result);
  EXPECT_EQ(result, "");
  getInputString("Name", "Your name:", "default name", "", result);
  EXPECT_EQ(result, "default name");
}

// Prompt B passes empty instructions, and the box still holds the text of prompt A, because the
// form lives on between prompts. A caller that wants other instructions has to pass some.
TEST_F(PromptForInput, EmptyInstructionsKeepTheLastOnes) {
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("A").cancel();
  dialogs.expect("B").whileShown(
      [&](const vcl::DialogRequest&) { EXPECT_EQ(one->memInstructions->Text(), "first"); });
  std::string result;
  getInputString("A", "p", "", "first", result);
  getInputString("B", "p", "", "", result);
}

TEST_F(PromptForInput, MultiLinePromptStartsEmptyAndGivesTheWholeText) {
  // Text from an earlier use must not show up in a new prompt; unlike getInputString, this
  // function takes no default value.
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
  getInputString2("Notes", "Enter the notes:", result);
  EXPECT_EQ(result, "");
}

// Each prompt form is shown while it asks: started, at the place the last prompt left it.
TEST_F(PromptForInput, EachFormKeepsItsPlaceFromOnePromptToTheNext) {
  // One row for each form. The form and the prompt are callables, so the same steps can run on
  // both windows although their functions take different arguments.
  struct Case {
    const char* caption;
    std::function<TShellForm*()> form;
    std::function<void()> prompt;
    TRect moved;
  };
  std::string result;
  const Case cases[] = {
      {"One", [&] { return static_cast<TShellForm*>(one); },
       [&] { getInputString("One", "p", "", "", result); }, TRect{30, 40, 430, 240}},
      {"Multi", [&] { return static_cast<TShellForm*>(multi); },
       [&] { getInputString2("Multi", "p", result); }, TRect{50, 60, 550, 360}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // This local hides the fixture's own form for the rest of the loop body.
    TShellForm* form = c.form();
    // Made anew in each round, so that each form has a script of its own with two prompts.
    vcl::ScopedDialogScript dialogs;
    // The first prompt: the user drags the window somewhere and answers.
    dialogs.expect(c.caption).whileShown([&](const vcl::DialogRequest&) {
      EXPECT_TRUE(form->Visible());
      EXPECT_TRUE(form->started());
      form->SetBounds(c.moved.Left, c.moved.Top, c.moved.Width(), c.moved.Height());
    });
    // The second prompt finds it there again, though the program moved it in between.
    dialogs.expect(c.caption).whileShown(
        [&](const vcl::DialogRequest&) { EXPECT_EQ(form->BoundsRect(), c.moved); });
    c.prompt();
    // Answering hides the form and ends its started state, so the next prompt starts it again and
    // puts it back in its place.
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->started());
    // Moving the hidden form does not change the stored place: the second prompt has to bring back
    // c.moved, not this rectangle.
    form->SetBounds(0, 0, 100, 100);
    c.prompt();
    EXPECT_EQ(form->BoundsRect(), c.moved);
    // The place is stored under the form's Name, which keeps the two forms apart in one file. The
    // default of -1 would give away a missing key.
    TIniFile ini(getSettingsIniFileName());
    EXPECT_EQ(ini.ReadInteger(form->Name(), "Left", -1), c.moved.Left);
    EXPECT_EQ(ini.ReadInteger(form->Name(), "Top", -1), c.moved.Top);
    EXPECT_EQ(ini.ReadInteger(form->Name(), "Width", -1), c.moved.Width());
    EXPECT_EQ(ini.ReadInteger(form->Name(), "Height", -1), c.moved.Height());
  }
}

TEST(PromptForInputAbsent, PromptsRaiseBeforeTheirFormExists) {
  // Without these assertions a form left by another test would make the calls below open a prompt
  // instead of raising.
  ASSERT_EQ(frmPromptForInput, nullptr);
  ASSERT_EQ(frmPromptForInput2, nullptr);
  std::string result;
  EXPECT_EQ(raisedMessage([&] { getInputString("c", "p", "", "", result); }),
            "(getInputString) The input form has not been created yet.");
  EXPECT_EQ(raisedMessage([&] { getInputString2("c", "p", result); }),
            "(getInputString2) The input form has not been created yet.");
}

}  // namespace
