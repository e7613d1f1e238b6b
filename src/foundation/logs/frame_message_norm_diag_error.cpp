#include "foundation/logs/frame_message_norm_diag_error.h"

#include <utility>

#include "foundation/text/text_splitting.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/clipboard.h"
#include "vcl/dialogs.h"

namespace {

// Removes lines from the top of the edit while it holds more than maxLines.
void trimRichEditLog(TJvRichEdit_exttext* richEdit, int32_t maxLines) {
  if (maxLines < 1)
    throw Exception("(trimRichEditLog) The maximum number of log lines was less than 1.");
  TStrings* lines = richEdit->Lines();
  if (lines->Count() <= maxLines) return;
  lines->BeginUpdate();
  while (lines->Count() > maxLines) lines->Delete(0);
  lines->EndUpdate();
}

void collectNDEFrames(TWinControl* parent, TDynamicFrameMessageNormDiagErrorArray& frames) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (auto* frame = dynamic_cast<TframeMessageNormDiagError*>(control)) frames.push_back(frame);
    if (auto* inner = dynamic_cast<TWinControl*>(control)) collectNDEFrames(inner, frames);
  }
}

}  // namespace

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
  panelButtons = new TPanel(this);
  panelButtons->SetName("panelButtons");
  panelButtons->SetParent(this);
  panelButtons->SetAlign(alBottom);
  panelButtons->SetCaption("");
  cmdClearLog =
      addButton("cmdClearLog", "Clear Log", &TframeMessageNormDiagError::cmdClearLogClick);
  cmdClearAllLogs = addButton("cmdClearAllLogs", "Clear All Logs",
                              &TframeMessageNormDiagError::cmdClearAllLogsClick);
  cmdPrettyStack =
      addButton("cmdPrettyStack", "STK", &TframeMessageNormDiagError::cmdPrettyStackClick);
  cmdCopyToClipboard = addButton("cmdCopyToClipboard", "Copy To Clipboard",
                                 &TframeMessageNormDiagError::cmdCopyToClipboardClick);
  // The buttons side by side on their panel, below the logs.
  panelButtons->SetHeight(33);
  int left = 8;
  for (auto [button, width] : {std::pair{cmdClearLog, 80}, std::pair{cmdClearAllLogs, 100},
                               std::pair{cmdPrettyStack, 50}, std::pair{cmdCopyToClipboard, 120}}) {
    button->SetBounds(left, 4, width, 25);
    left += width + 8;
  }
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

TJvRichEdit_exttext* TframeMessageNormDiagError::addMemo(const char* name, TTabSheet* tab) {
  auto* memo = new TJvRichEdit_exttext(this);
  memo->SetName(name);
  memo->SetParent(tab);
  memo->SetAlign(alClient);
  memo->SetScrollBars(ssBoth);
  memo->SetReadOnly(true);
  memo->SetWordWrap(false);
  return memo;
}

TButton* TframeMessageNormDiagError::addButton(
    const char* name, const char* caption, void (TframeMessageNormDiagError::*click)(TObject*)) {
  auto* button = new TButton(this);
  button->SetName(name);
  button->SetParent(panelButtons);
  button->SetCaption(caption);
  button->OnClick = [this, click](TObject* Sender) { (this->*click)(Sender); };
  return button;
}

void TframeMessageNormDiagError::setExtText_all(TJvExtendedTextAttributes* attributes) {
  if (!attributes)
    throw Exception(
        "(TframeMessageNormDiagError.setExtText_all) The extended text attributes control is "
        "unassigned.");
  if (extText_) extText_->RemoveFreeNotification(this);
  extText_ = attributes;
  extText_->FreeNotification(this);
  for (TJvRichEdit_exttext* memo : {memoMessages, memoDiagnosticMessages, memoErrorMessages})
    memo->SetVsi_ExtTextAttr(attributes);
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
  doAddLine(memoMessages, text, true, NDE_MAX_LOG_LINES);
}

void TframeMessageNormDiagError::addDiagnosticMessage(const std::string& text) {
  doAddLine(memoDiagnosticMessages, text, true, NDE_MAX_LOG_LINES);
}

void TframeMessageNormDiagError::addErrorMessage(const std::string& text) {
  doAddLine(memoErrorMessages, text, false, NDE_MAX_LOG_LINES);
}

void TframeMessageNormDiagError::doAddLine(TJvRichEdit_exttext* richEdit, const std::string& text,
                                           bool useExtAttr, int32_t maxLines) {
  if (!richEdit)
    throw Exception(
        "(TframeMessageNormDiagError.doAddLine) The extended rich edit control is unassigned.");
  trimRichEditLog(richEdit, maxLines);
  if (useExtAttr)
    richEdit->addLine(text);
  else
    richEdit->addPlainLine(text);
}

void TframeMessageNormDiagError::logsCleared(int32_t mask) {
  if (OnLogsCleared) OnLogsCleared(this, getParentTab(), mask);
}

TTabSheet* TframeMessageNormDiagError::getParentTab() const {
  if (!Parent())
    throw Exception(
        "(TframeMessageNormDiagError.getParentTab) Our parent is unassigned.  Frame name: " +
        Name());
  auto* tab = dynamic_cast<TTabSheet*>(Parent());
  if (!tab)
    throw Exception(
        "(TframeMessageNormDiagError.getParentTab) Our parent not a TTabSheet.  Frame name: " +
        Name());
  return tab;
}

TJvRichEdit_exttext* TframeMessageNormDiagError::getFrontMost() const {
  TTabSheet* front = pagMain->ActivePage();
  if (front == tabMessages) return memoMessages;
  if (front == tabDiagnostic) return memoDiagnosticMessages;
  if (front == tabErrors) return memoErrorMessages;
  throw Exception("(TframeMessageNormDiagError.getFrontMost) Unknown tab.");
}

void TframeMessageNormDiagError::cmdClearLogClick(TObject*) {
  TJvRichEdit_exttext* front = getFrontMost();
  if (front == memoMessages)
    clearMessages();
  else if (front == memoDiagnosticMessages)
    clearDiagnostic();
  else
    clearErrors();
}

void TframeMessageNormDiagError::cmdClearAllLogsClick(TObject*) { clearAllLogs(); }

void TframeMessageNormDiagError::cmdPrettyStackClick(TObject*) {
  TJvRichEdit_exttext* front = getFrontMost();
  if (!front)
    throw Exception(
        "(TframeMessageNormDiagError.cmdPrettyStackClick) The front-most memo control is "
        "unassigned.");
  std::string stack;
  extractHtmlTagContent(front->getCurrentLine(), "stacklist", 1, stack);
  if (stack.empty()) {
    vcl::applicationMessageBox("The current line does not contain a stack list.",
                               "No stack list found", MB_OK | MB_ICONWARNING);
    return;
  }
  ShowMessage(StringReplace(stack, " -> ", "\r\n", rfReplaceAll | rfIgnoreCase));
}

void TframeMessageNormDiagError::cmdCopyToClipboardClick(TObject*) {
  Clipboard()->SetAsText(getFrontMost()->GetText());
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
  auto block = [&out](const char* label, TJvRichEdit_exttext* memo) {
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

TDynamicFrameMessageNormDiagErrorArray findAllNDEFrames(TWinControl* parent) {
  TDynamicFrameMessageNormDiagErrorArray frames;
  if (parent) collectNDEFrames(parent, frames);
  return frames;
}
