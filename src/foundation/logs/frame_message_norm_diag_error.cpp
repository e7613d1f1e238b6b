#include "foundation/logs/frame_message_norm_diag_error.h"

#include "rtl/exception.h"

TframeMessageNormDiagError::TframeMessageNormDiagError(TComponent* AOwner) : TFrame(AOwner) {
  pagMain = new TPageControl(this);
  pagMain->SetName("pagMain");
  pagMain->SetParent(this);
  pagMain->SetAlign(alClient);
  tabMessages = addTab("tabMessages", "Messages");
  tabDiagnostic = addTab("tabDiagnostic", "Diagnostic");
  tabErrors = addTab("tabErrors", "Errors");
  memoMessages = addMemo("memoMessages", tabMessages);
  memoDiagnosticMessages = addMemo("memoDiagnosticMessages", tabDiagnostic);
  memoErrorMessages = addMemo("memoErrorMessages", tabErrors);
  clearAllLogs();
  showMessagesTab();
}

TTabSheet* TframeMessageNormDiagError::addTab(const char* name, const char* caption) {
  auto* tab = new TTabSheet(this);
  tab->SetName(name);
  tab->SetPageControl(pagMain);
  tab->SetCaption(caption);
  return tab;
}

TMemo* TframeMessageNormDiagError::addMemo(const char* name, TTabSheet* tab) {
  auto* memo = new TMemo(this);
  memo->SetName(name);
  memo->SetParent(tab);
  memo->SetAlign(alClient);
  memo->SetScrollBars(ssBoth);
  memo->SetReadOnly(true);
  return memo;
}

void TframeMessageNormDiagError::setExtText_all(TJvExtendedTextAttributes* attributes) {
  if (!attributes)
    throw Exception(
        "(TframeMessageNormDiagError.setExtText_all) The extended text attributes control is "
        "unassigned.");
  if (extText_) extText_->RemoveFreeNotification(this);
  extText_ = attributes;
  extText_->FreeNotification(this);
}

void TframeMessageNormDiagError::Notification(TComponent* AComponent, TOperation Operation) {
  TFrame::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == extText_) extText_ = nullptr;
}

void TframeMessageNormDiagError::addMessage(const std::string& text, int32_t type) {
  switch (type) {
    case 0: addNormalMessage(text); return;
    case 1: addDiagnosticMessage(text); return;
    case 2: addErrorMessage(text); return;
    default: throw Exception("(TframeMessageNormDiagError.addMessage) Invalid log message type.");
  }
}

void TframeMessageNormDiagError::addNormalMessage(const std::string& text) {
  memoMessages->Lines()->Add(text);
}

void TframeMessageNormDiagError::addDiagnosticMessage(const std::string& text) {
  memoDiagnosticMessages->Lines()->Add(text);
}

void TframeMessageNormDiagError::addErrorMessage(const std::string& text) {
  memoErrorMessages->Lines()->Add(text);
}

void TframeMessageNormDiagError::logsCleared(int32_t mask) {
  if (OnLogsCleared) OnLogsCleared(this, dynamic_cast<TTabSheet*>(Parent()), mask);
}

void TframeMessageNormDiagError::clearAllLogs() {
  memoMessages->Lines()->Clear();
  memoDiagnosticMessages->Lines()->Clear();
  memoErrorMessages->Lines()->Clear();
  logsCleared(7);
}

void TframeMessageNormDiagError::clearMessages() {
  memoMessages->Lines()->Clear();
  logsCleared(1);
}

void TframeMessageNormDiagError::clearDiagnostic() {
  memoDiagnosticMessages->Lines()->Clear();
  logsCleared(2);
}

void TframeMessageNormDiagError::clearErrors() {
  memoErrorMessages->Lines()->Clear();
  logsCleared(4);
}

void TframeMessageNormDiagError::showMessagesTab() { pagMain->SetActivePage(tabMessages); }
void TframeMessageNormDiagError::showDiagnosticTab() { pagMain->SetActivePage(tabDiagnostic); }
void TframeMessageNormDiagError::showErrorsTab() { pagMain->SetActivePage(tabErrors); }

std::string TframeMessageNormDiagError::getAllLogsText() {
  std::string out;
  auto block = [&out](const char* label, TMemo* memo) {
    out += std::string("    ~~~ ") + label + "\r\n\r\n";
    TStrings* lines = memo->Lines();
    for (int i = 0; i < lines->Count(); ++i) out += "    " + (*lines)[i] + "\r\n";
    out += "\r\n";
  };
  block("DIAGNOSTIC", memoDiagnosticMessages);
  block("ERROR", memoErrorMessages);
  block("MESSAGES", memoMessages);
  return out;
}
