#include "shellkit/prompt_for_input.h"

#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"

TfrmPromptForInput* frmPromptForInput = nullptr;
TfrmPromptForInput2* frmPromptForInput2 = nullptr;

namespace {

constexpr const char* kFormCaption = "Prompt For Input";

// The window's caption, place and the controls both prompt windows have.
void makeCommon(TShellForm* form, const std::string& name, TLabel*& prompt, TButton*& ok,
                TButton*& cancel) {
  form->SetName(name);
  form->SetCaption(kFormCaption);
  form->SetPosition(poMainFormCenter);
  prompt = newNamedChild<TLabel>(form, form, "lblPrompt");
  ok = newNamedChild<TButton>(form, form, "btnOK");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  cancel = newNamedChild<TButton>(form, form, "btnCancel");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
}

// The form's prompt through the dialog service, starting from the input's text; true on OK
// with the answer in the input. The form is shown while the prompt is asked: its start-up runs
// before the question (as a modal window's message loop would run it) and closing it afterwards
// runs its close routine.
bool askThroughForm(TShellForm* form, TLabel* prompt, TCustomEdit* input) {
  form->Show();
  Application->ProcessMessages();
  std::string value = input->Text();
  bool ok = false;
  try {
    ok = vcl::dialogs()->inputQuery(form->Caption(), prompt->Caption(), value);
  } catch (...) {
    form->Close();
    throw;
  }
  form->Close();
  if (ok) input->SetText(value);
  return ok;
}

}  // namespace

TfrmPromptForInput::TfrmPromptForInput(TComponent* AOwner) : TShellForm(AOwner) {
  makeCommon(this, "frmPromptForInput", lblPrompt, btnOK, btnCancel);
  restorePositionAtStartUp_ = true;
  edtInput = addControl<TEdit>(this, "edtInput");
  memInstructions = addControl<TMemo>(this, "memInstructions");
  memInstructions->SetReadOnly(true);
  frmPromptForInput = this;
}

TfrmPromptForInput::~TfrmPromptForInput() {
  if (frmPromptForInput == this) frmPromptForInput = nullptr;
}

bool TfrmPromptForInput::showPrompt() { return askThroughForm(this, lblPrompt, edtInput); }

TfrmPromptForInput2::TfrmPromptForInput2(TComponent* AOwner) : TShellForm(AOwner) {
  makeCommon(this, "frmPromptForInput2", lblPrompt, btnOK, btnCancel);
  restorePositionAtStartUp_ = true;
  memInput = addControl<TMemo>(this, "memInput");
  frmPromptForInput2 = this;
}

TfrmPromptForInput2::~TfrmPromptForInput2() {
  if (frmPromptForInput2 == this) frmPromptForInput2 = nullptr;
}

bool TfrmPromptForInput2::showPrompt() { return askThroughForm(this, lblPrompt, memInput); }

void getInputString(const std::string& caption, const std::string& prompt,
                    const std::string& defaultText, const std::string& instructions,
                    std::string& result) {
  TfrmPromptForInput* f = frmPromptForInput;
  if (!f) throw Exception("(getInputString) The input form has not been created yet.");
  if (!instructions.empty()) f->memInstructions->SetText(instructions);
  result.clear();
  f->SetCaption(caption);
  f->lblPrompt->SetCaption(prompt);
  f->edtInput->SetText(defaultText);
  if (f->showPrompt()) result = f->edtInput->Text();
}

void getInputString2(const std::string& caption, const std::string& prompt, std::string& result) {
  TfrmPromptForInput2* f = frmPromptForInput2;
  if (!f) throw Exception("(getInputString2) The input form has not been created yet.");
  f->memInput->Clear();
  result.clear();
  f->SetCaption(caption);
  f->lblPrompt->SetCaption(prompt);
  if (f->showPrompt()) result = f->memInput->Text();
}
