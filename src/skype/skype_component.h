#pragma once
// TSkypeComponent: what a form or frame drops on itself to hear the Skype link. Its hidden
// window subscribes once to every notification of the comm manager and turns each into a named
// event (attach statuses, a call ringing, in progress or finished, video started, a chat
// message arrived, an incoming call ready, a call's stream ready) and into lines of its debug
// frame (comm manager messages, send results, attach statuses).
//
// GUI thread only: the window, the subscription and every event run there. It never sends a
// Skype command and never takes its subscription back.
#include <cstdint>
#include <functional>
#include <string>

#include "plat/messages.h"
#include "rtl/object.h"
#include "skype/skype_events.h"
#include "skype/skype_parser_interfaces.h"
#include "vcl/component.h"

class TframeMessageNormDiagError;
class TSkypeComponent;

using TSkypeApiAttachEventProc = std::function<void(TSkypeComponent* Sender)>;
using TSkypeComponentNotifyFunc_callstatus =
    std::function<bool(TSkypeComponent* Sender, const IPtr<ISKD_CallStatus>& intfCallStatus)>;
using TSkypeComponentNotifyFunc_videocallstatus = std::function<bool(
    TSkypeComponent* Sender, const IPtr<ISKD_CallVideoStatus>& intfCallVideoStatus)>;
using TSkypeComponentNotifyFunc_chatmsgidrcvd =
    std::function<bool(TSkypeComponent* Sender,
                       const IPtr<ISKD_ChatMsgIDReceivedNotify>& intfChatMsgIDReceivedNotify)>;
using TSkypeComponentNotifyFunc_chatmsgbodyrcvd =
    std::function<bool(TSkypeComponent* Sender, const IPtr<ISKD_ChatMessageBody>& intfChatMsgBody)>;
using TSkypeComponentNotifyFunc_incoming_call_is_ready = std::function<bool(
    TSkypeComponent* Sender, const IPtr<ISkypeIncomingCallIsReady>& intfIncomingCallIsReady)>;
using TSkypeComponentNotifyFunc_ap2ap_is_ready =
    std::function<bool(TSkypeComponent* Sender,
                       const IPtr<ISkypeCallEnvironmentIsReady>& intfISkypeCallEnvironmentIsReady)>;

// The video send status that starts a video call, as the call video parser stores it.
inline constexpr const char* SKYPE_VIDEO_SEND_STATUS_STARTING = "STARTING";

class TSkypeComponent : public TComponent {
 public:
  RTL_CLASS_NAME(TSkypeComponent, TComponent)
  // Makes the hidden window (not while designing).
  explicit TSkypeComponent(TComponent* AOwner);
  ~TSkypeComponent() override;

  // --- published events (all unassigned at first; their results are not used) ---
  TSkypeApiAttachEventProc vsi_OnSkypeAPIAttachSuccess;
  TSkypeApiAttachEventProc vsi_OnSkypeAPIPendingAuthorization;
  TSkypeApiAttachEventProc vsi_OnSkypeAPIAttachmentRefused;
  TSkypeApiAttachEventProc vsi_OnSkypeAPINotAvailable;
  TSkypeApiAttachEventProc vsi_OnSkypeAPIAvailable;
  TSkypeComponentNotifyFunc_callstatus vsi_OnCallIsRinging;
  TSkypeComponentNotifyFunc_callstatus vsi_OnCallInProgress;
  TSkypeComponentNotifyFunc_callstatus vsi_OnCallIsFinished;
  TSkypeComponentNotifyFunc_videocallstatus vsi_OnVideoHasStarted;
  TSkypeComponentNotifyFunc_chatmsgidrcvd vsi_OnChatMessageIDReceived;
  TSkypeComponentNotifyFunc_chatmsgbodyrcvd vsi_OnChatMsgBodyReceived;
  TSkypeComponentNotifyFunc_incoming_call_is_ready vsi_OnIncomingCallIsReady;
  TSkypeComponentNotifyFunc_ap2ap_is_ready vsi_OnAP2APStreamIsReady;

  // Where the component writes its lines; may be unassigned (a frame that is freed is
  // unassigned then).
  TframeMessageNormDiagError* vsi_NormDiagDebugFrame() const { return debugFrame_; }
  void setNormDiagDebugFrame(TframeMessageNormDiagError* frame);

  // The first call only (and not while designing, nor when subscribed already): subscribes the
  // window under the component's name for every notification of the global comm manager.
  void subscribeToSkypeCommManager();
  bool isSubscribed() const { return subscribed_; }
  HWND getWindowHandle() const { return window_; }

  // The window procedure: 1182 Skype events, 1183 comm manager messages, 1181 send results;
  // the result is always 1.
  void wndProc(TMessage& message);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void WMHandleSkypeEvents(TMessage& message);
  void WMHandleSkypeCommManagerMessage(TMessage& message);
  void WMHandleSkypeSendCommandResult(TMessage& message);
  void handleSkypeEvent(const IPtr<ISkypeEvent>& event);
  void handleAttachStatus(int32_t status);
  void addDiagnosticLine(const std::string& text);

  TframeMessageNormDiagError* debugFrame_ = nullptr;
  HWND window_ = 0;
  bool subscribeCalled_ = false;
  bool subscribed_ = false;
};
