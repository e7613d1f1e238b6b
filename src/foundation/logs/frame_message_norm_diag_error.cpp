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

void TframeMessageNormDiagError::clearAllLogs() {
  clearMessages();
  memoDiagnosticMessages->Lines()->Clear();
  memoErrorMessages->Lines()->Clear();
}

void TframeMessageNormDiagError::clearMessages() { memoMessages->Lines()->Clear(); }

void TframeMessageNormDiagError::showMessagesTab() { pagMain->SetActivePage(tabMessages); }
