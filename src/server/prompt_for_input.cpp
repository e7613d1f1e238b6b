/*
 * Asks the user for one piece of text, on a single line or on several. Each form's constructor
 * builds its controls and then registers the form in a global pointer, which the getInputString
 * functions look up, so a form must be constructed before its function is called. The function
 * puts its caption, prompt and starting text into the form, and showPrompt hands them to the
 * dialog service. On OK the answer goes into the form's own input control and from there into
 * result; on Cancel result stays empty.
 */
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

// The window's caption, place and the controls both prompt windows have.
void makeCommon(TForm* form, const std::string& name, TLabel*& prompt, TButton*& ok,
                TButton*& cancel, TStatusBar*& status) {
  form->SetName(name);
  form->SetCaption(kFormCaption);
  form->SetPosition(poMainFormCenter);
  prompt = child<TLabel>(form, "lblPrompt");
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

// The form's prompt through the dialog service, starting from the input's text; true on OK
// with the answer in the input.
bool askThroughForm(TForm* form, TLabel* prompt, TCustomEdit* input) {
  // The dialog edits this copy, so after Cancel the input still holds the text it started with.
  std::string value = input->Text();
  if (!vcl::dialogs()->inputQuery(form->Caption(), prompt->Caption(), value)) return false;
  input->SetText(value);
  return true;
}

}  // namespace

TfrmPromptForInput::TfrmPromptForInput(TComponent* AOwner) : TForm(AOwner) {
  makeCommon(this, "frmPromptForInput", lblPrompt, btnOK, btnCancel, StatusBar1);
  edtInput = child<TEdit>(this, "edtInput");
  memInstructions = child<TMemo>(this, "memInstructions");
  memInstructions->SetReadOnly(true);
  frmPromptForInput = this;
}

TfrmPromptForInput::~TfrmPromptForInput() {
  // A form made later takes over the pointer, so a form clears it only while it is still the one
  // registered.
  if (frmPromptForInput == this) frmPromptForInput = nullptr;
}

bool TfrmPromptForInput::showPrompt() { return askThroughForm(this, lblPrompt, edtInput); }

TfrmPromptForInput2::TfrmPromptForInput2(TComponent* AOwner) : TForm(AOwner) {
  makeCommon(this, "frmPromptForInput2", lblPrompt, btnOK, btnCancel, StatusBar1);
  memInput = child<TMemo>(this, "memInput");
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
  // Cleared before caption, prompt and defaultText are read, so result must not be the same string
  // as one of them. An empty result afterwards means either Cancel or an empty answer; the caller
  // cannot tell which.
  result.clear();
  f->SetCaption(caption);
  f->lblPrompt->SetCaption(prompt);
  f->edtInput->SetText(defaultText);
  if (f->showPrompt()) result = f->edtInput->Text();
}

void getInputString2(const std::string& caption, const std::string& prompt, std::string& result) {
  TfrmPromptForInput2* f = frmPromptForInput2;
  if (!f) throw Exception("(getInputString2) The input form has not been created yet.");
  // The form lives on between calls, so without this the previous answer would come back as the
  // starting text.
  f->memInput->Clear();
  result.clear();
  f->SetCaption(caption);
  f->lblPrompt->SetCaption(prompt);
  if (f->showPrompt()) result = f->memInput->Text();
}
