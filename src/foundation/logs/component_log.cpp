/*
 * Wraps a log line, with its component name, kind and creation time, in a reference-counted object
 * and posts it to the window whose handle is kept in one atomic variable. Posting threads read
 * that handle while the log form sets and clears it; when it is 0 or the post raises, the text
 * goes to the debug output.
 */
#include "foundation/logs/component_log.h"

#include <atomic>

#include "foundation/messaging/window_messages.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

std::atomic<HWND> componentLogWindow{0};

std::string unassignedWindowText(const std::string& message, const std::string& componentName) {
  return "(postComponentLogMessage - II) The global component log form reference is unassigned.  "
         "Attempting to post the log message: (Component name: " +
         componentName + ") message: " + message;
}

}  // namespace

TComponentLogMessage::TComponentLogMessage(const std::string& message,
                                           const std::string& componentName, uint8_t kind)
    : TPostMessageUserData("TComponentLogMessage"),
      message_(message),
      kind_(kind),
      componentName_(Trim(componentName)),
      timestamp_(Now()) {
  // Raised in the posting thread, where the nameless caller can still be found.
  if (componentName_.empty())
    throw Exception("(TComponentLogMessage.Create) The component name must not be empty.");
}

std::string TComponentLogMessage::getTimeText() {
  // In this format "nn" stands for minutes: 9:05:03 and 7 ms gives "09:05:03:007".
  return FormatDateTime("hh:nn:ss:zzz", timestamp_);
}

HWND getComponentLogWindowHandle() { return componentLogWindow.load(std::memory_order_acquire); }

void setComponentLogWindowHandle(HWND window) {
  componentLogWindow.store(window, std::memory_order_release);
}

void clearComponentLogWindowHandle(HWND window) {
  // Receives the current handle when the exchange fails; that value is not needed.
  HWND expected = window;
  componentLogWindow.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void postComponentLogMessage(const std::string& message, uint8_t kind,
                             const std::string& componentName) {
  const HWND window = getComponentLogWindowHandle();
  // Tested before the message and the name, so without a window even an empty line raises nothing.
  if (window == 0) {
    OutputDebugString(unassignedWindowText(message, componentName));
    return;
  }
  if (Trim(message).empty())
    throw Exception("(postComponentLogMessage) Empty log message sent by component named: " +
                    componentName);
  // Created outside the try block, so an empty component name reaches the caller, while a failed
  // post is only written to the debug output.
  IPtr<IComponentLogMessage> line(new TComponentLogMessage(message, componentName, kind));
  try {
    PostMessageWithUserDataIntf(window, WM_COMPONENT_LOG_MESSAGE, POSTED_WPARAM_INTERFACE, line);
  } catch (const Exception& e) {
    // The log window is gone or its queue is full: the line is not lost silently.
    OutputDebugString("(postComponentLogMessage) " + e.Message +
                      " Attempting to post the log message: (Component name: " +
                      line->getComponentName() + ") message: " + message);
  }
}

void postComponentDiagnosticMessage(const std::string& message, const std::string& componentName) {
  postComponentLogMessage(message, COMPONENT_LOG_KIND_DIAGNOSTIC, componentName);
}

void postComponentErrorMessage(const std::string& message, const std::string& componentName) {
  postComponentLogMessage(message, COMPONENT_LOG_KIND_ERROR, componentName);
}
