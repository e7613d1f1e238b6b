#include "server/prompt_for_input.h"

#include "rtl/exception.h"
#include "vcl/dialogs.h"

TfrmPromptForInput* frmPromptForInput = nullptr;
TfrmPromptForInput2* frmPromptForInput2 = nullptr;

namespace {

constexpr const char* kFormCaption = "Prompt For Input";

// The controls both prompt windows share, made in the form and parented in it.
template <class T>
T* child(TForm* form, const std::string& name) {
  T* c = new T(form);
  c->SetName(name);
  c->SetParent(form);
  return c;
}

void makeButtons(TForm* form, TButton*& ok, TButton*& cancel, TStatusBar*& status) {
  ok = child<TButton>(form, "btnOK");
  ok->SetCaption("OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  cancel = child<TButton>(form, "btnCancel");
  cancel->SetCaption("Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  status = child<TStatusBar>(form, "StatusBar1");
}

// The form's prompt through the dialog service; true on OK with the answer in value.
bool askThroughForm(TForm* form, const std::string& prompt, std::string& value) {
  return vcl::dialogs()->inputQuery(form->Caption(), prompt, value);
}

}  // namespace

TfrmPromptForInput::TfrmPromptForInput(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmPromptForInput");
  SetCaption(kFormCaption);
  SetPosition(poMainFormCenter);
  lblPrompt = child<TLabel>(this, "lblPrompt");
  edtInput = child<TEdit>(this, "edtInput");
  memInstructions = child<TMemo>(this, "memInstructions");
  memInstructions->SetReadOnly(true);
  makeButtons(this, btnOK, btnCancel, StatusBar1);
  frmPromptForInput = this;
}

TfrmPromptForInput::~TfrmPromptForInput() {
  if (frmPromptForInput == this) frmPromptForInput = nullptr;
}

bool TfrmPromptForInput::showPrompt() {
  std::string value = edtInput->Text();
  if (!askThroughForm(this, lblPrompt->Caption(), value)) return false;
  edtInput->SetText(value);
  return true;
}

TfrmPromptForInput2::TfrmPromptForInput2(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmPromptForInput2");
  SetCaption(kFormCaption);
  SetPosition(poMainFormCenter);
  lblPrompt = child<TLabel>(this, "lblPrompt");
  memInput = child<TMemo>(this, "memInput");
  makeButtons(this, btnOK, btnCancel, StatusBar1);
  frmPromptForInput2 = this;
}

TfrmPromptForInput2::~TfrmPromptForInput2() {
  if (frmPromptForInput2 == this) frmPromptForInput2 = nullptr;
}

bool TfrmPromptForInput2::showPrompt() {
  std::string value = memInput->Text();
  if (!askThroughForm(this, lblPrompt->Caption(), value)) return false;
  memInput->SetText(value);
  return true;
}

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
