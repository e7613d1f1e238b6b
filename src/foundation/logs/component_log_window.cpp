/*
 * Receives posted log lines on a stable window handle and sorts them into text lists. A line goes
 * to the combined frame, unless it starts with the marker, and to a frame of its component, which
 * is created at the component's first line; each frame keeps normal, diagnostic and error texts
 * apart. The constructor publishes the handle and detachLogWindow withdraws it, so lines can
 * arrive only between the two.
 */
#include "foundation/logs/component_log_window.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Drops the oldest lines first and makes room before adding, so a list never grows beyond
// kMaxLines.
void addCapped(TStringList& list, const std::string& text) {
  while (list.Count() >= TComponentLogFrame::kMaxLines) list.Delete(0);
  list.Add(text);
}

// Enters the text once in a sorted list.
void enterOnce(TStringList& list, const std::string& text, TObject* obj) {
  if (list.IndexOf(text) < 0) list.AddObject(text, obj);
}

}  // namespace

void TComponentLogFrame::addMessage(const std::string& text, uint8_t kind) {
  switch (kind) {
    case COMPONENT_LOG_KIND_DIAGNOSTIC: addCapped(memoDiagnosticMessages, text); break;
    case COMPONENT_LOG_KIND_ERROR: addCapped(memoErrorMessages, text); break;
    // An unknown kind is treated as normal, so its line still shows.
    default: addCapped(memoMessages, text);
  }
}

void TComponentLogFrame::clearAllLogs() {
  memoMessages.Clear();
  memoDiagnosticMessages.Clear();
  memoErrorMessages.Clear();
}

TfrmComponentLogs::TfrmComponentLogs(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmComponentLogs");
  comboComponentList.SetSorted(true);
  comboComponentList_errors.SetSorted(true);
  frameMessageNormDiagError_combined = new TComponentLogFrame(this);
  frameMessageNormDiagError_combined->SetName("frameMessageNormDiagError_combined");
  WinHandleStable1_ = new TWinHandleStable(this);
  WinHandleStable1_->SetName("WinHandleStable1_");
  WinHandleStable1_->OnWndProc = [this](TMessage& m) { WinHandleStable1_WndProc(m); };
  comboComponentList.Clear();
  comboComponentList_errors.Clear();
  logWindow_ = WinHandleStable1_->winHandle_stable();
  // Published last, when handler and combined frame are ready for the first line.
  setComponentLogWindowHandle(logWindow_);
}

TfrmComponentLogs::~TfrmComponentLogs() { detachLogWindow(); }

void TfrmComponentLogs::BeforeDestruction() {
  detachLogWindow();
  TForm::BeforeDestruction();
}

// Runs from BeforeDestruction and again from the destructor; the zeroed logWindow_ turns the
// second call into a no-op. The published handle is withdrawn first, so that new posts take the
// debug output before the handler goes.
void TfrmComponentLogs::detachLogWindow() {
  if (logWindow_ == 0) return;
  clearComponentLogWindowHandle(logWindow_);
  logWindow_ = 0;
  if (WinHandleStable1_) WinHandleStable1_->OnWndProc = nullptr;
  WinHandleStable1_ = nullptr;  // freed with the owned components
  frameMessageNormDiagError_combined = nullptr;
  comboComponentList.Clear();
  comboComponentList_errors.Clear();
}

// Null until the component has logged its first line; "DIRECTSHOW" is looked up as
// "DIRECTSHOW_ndeFrame".
TComponentLogFrame* TfrmComponentLogs::findComponentLogFrame(
    const std::string& componentName) const {
  return dynamic_cast<TComponentLogFrame*>(FindComponent(componentName + "_ndeFrame"));
}

void TfrmComponentLogs::addLineToFrame(TComponentLogFrame* frame, const std::string& prefix,
                                       const std::string& message, const std::string& timeText,
                                       uint8_t kind) {
  const bool stamped = chkTimestamp && (radAllLogs || frame == frameMessageNormDiagError_combined);
  frame->addMessage(stamped ? prefix + timeText + " - " + message : message, kind);
}

void TfrmComponentLogs::enterErrorEntry(const std::string& caption) {
  enterOnce(comboComponentList_errors, caption, nullptr);
}

void TfrmComponentLogs::WinHandleStable1_WndProc(TMessage& message) {
  if (message.Msg != WM_COMPONENT_LOG_MESSAGE) return;
  message.Result = 1;
  if (isApplicationClosing()) {
    // Take the carried reference back; the line is dropped.
    if (message.WParam == POSTED_WPARAM_INTERFACE && message.LParam != 0) {
      // The local pointer takes over the reference carried in LParam and releases it at the end of
      // the block; without this the line would leak.
      IPtr<IPostMessageUserData> dropped;
      doPostedMessageToUserDataIntf(message.LParam, dropped);
    }
    return;
  }
  const IPtr<IComponentLogMessage> line = takePostedInterface<IComponentLogMessage>(
      message, WM_COMPONENT_LOG_MESSAGE,
      "(TfrmComponentLogs.WinHandleStable1_WndProc) Received an unassigned post message user "
      "data object.",
      "(TfrmComponentLogs.WinHandleStable1_WndProc) Received a post message user data object "
      "that was not a component log message object.");

  const std::string name = Trim(line->getComponentName());
  const std::string marker = COMBINED_LOG_MARKER;
  const uint8_t kind = line->getKind();
  const std::string timeText = line->getTimeText();
  // A message shorter than the marker simply compares as different.
  if (line->getMessage().compare(0, marker.size(), marker) == 0) {
    // Changed in the object itself, so the component's frame below also gets the text without the
    // marker.
    line->setMessage(line->getMessage().substr(marker.size()));
  } else {
    addLineToFrame(frameMessageNormDiagError_combined, "{" + name + "}", line->getMessage(),
                   timeText, kind);
  }
  if (kind == COMPONENT_LOG_KIND_ERROR) enterErrorEntry(kCombinedCaption);
  if (name.empty())
    throw Exception(
        "(TfrmComponentLogs.WinHandleStable1_WndProc) The provided component name is empty.");

  const std::string frameName = name + "_ndeFrame";
  TComponent* found = FindComponent(frameName);
  auto* frame = dynamic_cast<TComponentLogFrame*>(found);
  // The name belongs to another kind of component of this form, so no frame can be created under
  // it.
  if (found && !frame)
    throw Exception("(TfrmComponentLogs.WinHandleStable1_WndProc) The component named(" + name +
                    " is not a component log form (NDE).");
  if (!frame) {
    frame = new TComponentLogFrame(this);
    try {
      frame->SetName(frameName);
    } catch (...) {
      // Without its name the frame could never be found again, and each further line would add
      // another one.
      frame->Free();
      throw;
    }
    // Only a new frame is entered, with the frame as the entry's object.
    enterOnce(comboComponentList, name, frame);
  }
  addLineToFrame(frame, "", line->getMessage(), timeText, kind);
  if (kind == COMPONENT_LOG_KIND_ERROR) enterErrorEntry(name);
}
