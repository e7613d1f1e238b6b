#pragma once
// The shared prompt windows and the prompts that use them: TfrmPromptForInput (one line, with
// an instructions box) and TfrmPromptForInput2 (a memo). The program creates each form once;
// the prompt is shown through the dialog service (vcl/dialogs.h), captioned with the form's
// caption, and its answer lands in the form's edit or memo. Each form is shown while its prompt
// is asked: it follows the shell's form pattern, taking its place and size from the ini file
// when it starts up and saving them when the prompt closes it.
// GUI thread only (the forms are controls); never call before the form has been created.
#include <string>

#include "rtl/object.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/memo.h"
#include "vcl/status_bar.h"

class TfrmPromptForInput : public TShellForm {
 public:
  explicit TfrmPromptForInput(TComponent* AOwner);
  ~TfrmPromptForInput() override;
  RTL_CLASS_NAME(TfrmPromptForInput, TShellForm)

  // Shows the form's caption, the prompt label and the edit; true on OK (the edit then holds
  // the answer).
  bool showPrompt();

  TLabel* lblPrompt;
  TEdit* edtInput;
  TMemo* memInstructions;
  TButton* btnOK;
  TButton* btnCancel;
};

class TfrmPromptForInput2 : public TShellForm {
 public:
  explicit TfrmPromptForInput2(TComponent* AOwner);
  ~TfrmPromptForInput2() override;
  RTL_CLASS_NAME(TfrmPromptForInput2, TShellForm)

  // As TfrmPromptForInput::showPrompt, the memo holding the answer.
  bool showPrompt();

  TLabel* lblPrompt;
  TMemo* memInput;
  TButton* btnOK;
  TButton* btnCancel;
};

// The shared forms; nullptr until created (each form sets its own at construction).
extern TfrmPromptForInput* frmPromptForInput;
extern TfrmPromptForInput2* frmPromptForInput2;

// One-line prompt. A non-empty instructions text replaces the instructions box (an empty one
// keeps what it showed last). result is cleared, then on OK becomes the entered text; on Cancel
// it stays empty, whatever default was shown.
void getInputString(const std::string& caption, const std::string& prompt,
                    const std::string& defaultText, const std::string& instructions,
                    std::string& result);
// Multi-line prompt, starting from an empty memo: on OK the memo's whole text, else empty.
void getInputString2(const std::string& caption, const std::string& prompt, std::string& result);
