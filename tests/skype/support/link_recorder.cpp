/*
 * Sorts the messages that reach one window into vectors a test can read afterwards. The
 * constructor creates the window before it subscribes it to send results and makes it the
 * component log's window, since both need the handle. From then on proc() files each message by
 * its number and stamps texts, attach messages and results with the clock's ticks.
 */
#include "skype/support/link_recorder.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "plat/clock.h"
#include "plat/windows.h"
#include "skype/skype_events.h"
#include "skype/skype_receive_thread.h"

namespace skypetest {

LinkRecorder::LinkRecorder(UINT attachMessage) : attachMessage_(attachMessage) {
  WindowParams params;
  params.className = "TSkypeCommManagerWindow";
  params.proc = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc(message, wParam, lParam);
  };
  window_ = CreateWindowPlat(params);
  subscribers_.subscribe(window_, "LinkRecorder", int32_t(WM_SKYPE_SEND_COMMAND_RESULT));
  setComponentLogWindowHandle(window_);
}

LinkRecorder::~LinkRecorder() { destroyWindow(); }

void LinkRecorder::destroyWindow() {
  // The destructor calls this again after an early destroyWindow(); the zeroed handle makes that
  // second call do nothing.
  if (!window_) return;
  // Log and subscriptions let go of the handle while the window still exists.
  clearComponentLogWindowHandle(window_);
  subscribers_.unsubscribeAll(window_);
  DestroyWindow(window_);
  window_ = 0;
}

std::vector<std::string> LinkRecorder::resultTexts() const {
  std::vector<std::string> out;
  for (const SendResult& r : results) out.push_back(r.text);
  return out;
}

LRESULT LinkRecorder::proc(UINT message, WPARAM wParam, LPARAM lParam) {
  const plat::Ticks now = plat::clock().ticks();
  TMessage m;
  m.Msg = message;
  m.WParam = wParam;
  m.LParam = lParam;
  if (message == WM_SKYPE_RECEIVED_TEXT) {
    // The text is taken out of lParam here, so the record keeps 0 in its place.
    texts.push_back({message, wParam, 0, takeSkypeReceivedText(lParam), now});
    passedOn.push_back(texts.back());
  } else if (attachMessage_ != 0 && message == attachMessage_) {
    // With attachMessage_ 0 this branch is never taken, and message 0 goes to DefWindowProc.
    attaches.push_back({message, wParam, lParam, "", now});
    passedOn.push_back(attaches.back());
  } else if (message == WM_SKYPE_SEND_COMMAND_RESULT) {
    auto result = takePostedInterface<ISkypeAPISendCommandResult>(m, WM_SKYPE_SEND_COMMAND_RESULT,
                                                                  "LinkRecorder: no send result");
    results.push_back(
        {result->getResultText(), result->getSucceeded(), result->getPostedBy(), now});
  } else if (message == WM_COMPONENT_LOG_MESSAGE) {
    auto line = takePostedInterface<IComponentLogMessage>(m, WM_COMPONENT_LOG_MESSAGE,
                                                          "LinkRecorder: no log line");
    logLines.push_back({line->getComponentName(), line->getKind(), line->getMessage()});
  } else {
    return DefWindowProc(window_, message, wParam, lParam);
  }
  return 1;
}

}  // namespace skypetest
