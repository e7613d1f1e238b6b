/*
 * Receives Skype notifications as messages to a hidden window and passes them on as calls to
 * assigned handlers and as lines in a debug frame. wndProc chooses a handler by message number,
 * and each handler takes the posted interface object out of the message. Events then go through
 * handleSkypeEvent, which asks for one interface after another to find their kind and leaves
 * attach messages to handleAttachStatus. Notifications are requested only by
 * subscribeToSkypeCommManager, so it has to be called after construction. The debug frame is not
 * owned here; free notifications keep its pointer from outliving it.
 */
#include "skype/skype_component.h"

#include "foundation/logs/component_log.h"
#include "foundation/logs/frame_message_norm_diag_error.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_vocabulary.h"

namespace {

// Errors raised deeper down, in handleAttachStatus or the chat lookup, carry this prefix too, so
// they name the window message they came from.
const char* const kEventsWhere = "(TSkypeComponent.WMHandleSkypeEvents)";

bool isDesigning(const TComponent& component) {
  return (component.ComponentState() & csDesigning) != 0;
}

}  // namespace

// While designing, window_ stays 0, and subscribeToSkypeCommManager makes the same test so that a
// zero handle is never subscribed. The callback captures this, so the window must not outlive the
// object.
TSkypeComponent::TSkypeComponent(TComponent* AOwner) : TComponent(AOwner) {
  if (!isDesigning(*this)) window_ = AllocateHWnd([this](TMessage& message) { wndProc(message); });
}

TSkypeComponent::~TSkypeComponent() {
  if (debugFrame_) debugFrame_->RemoveFreeNotification(this);
  if (window_) DeallocateHWnd(window_);
}

// Leaves the old frame's notification list before joining the new one's; otherwise the old frame
// would still tell this component about its end. Null is allowed and turns the lines off.
void TSkypeComponent::setNormDiagDebugFrame(TframeMessageNormDiagError* frame) {
  if (debugFrame_ == frame) return;
  if (debugFrame_) debugFrame_->RemoveFreeNotification(this);
  debugFrame_ = frame;
  if (debugFrame_) debugFrame_->FreeNotification(this);
}

void TSkypeComponent::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The frame is being destroyed, so only the pointer is dropped; every later use tests it for
  // null.
  if (Operation == opRemove && AComponent == debugFrame_) debugFrame_ = nullptr;
}

void TSkypeComponent::subscribeToSkypeCommManager() {
  if (subscribeCalled_) return;
  // Set before the work, so the first call uses up the only try: if subscribe throws, or the
  // component is designing, later calls return at once and isSubscribed stays false.
  subscribeCalled_ = true;
  if (isDesigning(*this) || subscribed_) return;
  getGlobalSkypeCommManager()->getSubscriberForms().subscribe(window_, Name(),
                                                              WM_SUBSCRIBE_ALL_MESSAGES);
  subscribed_ = true;
}

void TSkypeComponent::wndProc(TMessage& message) {
  // Preset for the three handled messages; the default branch replaces it with the result of
  // DefWindowProc.
  message.Result = 1;
  switch (message.Msg) {
    case WM_SKYPE_EVENT: WMHandleSkypeEvents(message); break;
    case WM_SKYPE_COMM_MANAGER_MESSAGE: WMHandleSkypeCommManagerMessage(message); break;
    case WM_SKYPE_SEND_COMMAND_RESULT: WMHandleSkypeSendCommandResult(message); break;
    default: message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
  }
}

void TSkypeComponent::addDiagnosticLine(const std::string& text) {
  if (debugFrame_) debugFrame_->addDiagnosticMessage(text);
}

void TSkypeComponent::WMHandleSkypeEvents(TMessage& message) {
  try {
    handleSkypeEvent(takePostedInterface<ISkypeEvent>(
        message, message.Msg,
        std::string(kEventsWhere) + " Received interface object is not of type ISkypeEvent."));
  } catch (...) {
    // Leaves a trace in the debug output, then lets the exception go on to the caller of the
    // window procedure.
    OutputDebugString("Error during WMHandleSkypeEvents()");
    throw;
  }
}

// The status line is written first, so a status that ends in an exception below still shows in the
// debug frame. Without a handler, a refusal throws and "not available" posts a diagnostic, while
// the other known statuses pass silently.
void TSkypeComponent::handleAttachStatus(int32_t status) {
  addDiagnosticLine(skypeAttachStatusToText(status));
  switch (status) {
    case SKYPECONTROLAPI_ATTACH_SUCCESS:
      if (vsi_OnSkypeAPIAttachSuccess) vsi_OnSkypeAPIAttachSuccess(this);
      return;
    case SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION:
      if (vsi_OnSkypeAPIPendingAuthorization) vsi_OnSkypeAPIPendingAuthorization(this);
      return;
    case SKYPECONTROLAPI_ATTACH_REFUSED:
      if (!vsi_OnSkypeAPIAttachmentRefused)
        throw Exception(std::string(kEventsWhere) +
                        "\r\n --> Skype API attachment request refused.");
      vsi_OnSkypeAPIAttachmentRefused(this);
      return;
    case SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE:
      if (vsi_OnSkypeAPINotAvailable)
        vsi_OnSkypeAPINotAvailable(this);
      else
        postComponentDiagnosticMessage("Skype API not available yet", ClassName());
      return;
    case SKYPECONTROLAPI_ATTACH_API_AVAILABLE:
      if (vsi_OnSkypeAPIAvailable) vsi_OnSkypeAPIAvailable(this);
      return;
    default:
      throw Exception(std::string(kEventsWhere) +
                      " Invalid Skype API attachment message: " + IntToStr(status));
  }
}

// The first interface that matches decides: the event is used up there even if no handler is
// assigned or its status is of no interest. The order of the tests therefore matters for an event
// that offers more than one of these interfaces. An event that matches none is ignored.
void TSkypeComponent::handleSkypeEvent(const IPtr<ISkypeEvent>& event) {
  IPtr<ISkypeAPIAttachMessage> attach;
  if (querySkypeEventData(event, attach)) {
    handleAttachStatus(attach->getAttachStatus());
    return;
  }
  IPtr<ISKD_CallStatus> callStatus;
  if (querySkypeEventData(event, callStatus)) {
    const std::string status = callStatus->getCallStatus().status;
    if (status == SKYPE_CALL_STATUS_RINGING) {
      if (vsi_OnCallIsRinging) vsi_OnCallIsRinging(this, callStatus);
    } else if (status == SKYPE_CALL_STATUS_INPROGRESS) {
      // The reply to an answer command (sent with a command ID) is not the call going on.
      if (callStatus->getCommandID().empty() && vsi_OnCallInProgress)
        vsi_OnCallInProgress(this, callStatus);
    } else if (status == SKYPE_CALL_STATUS_FINISHED) {
      if (vsi_OnCallIsFinished) vsi_OnCallIsFinished(this, callStatus);
    }
    // Call statuses other than the three above also end here, without an event.
    return;
  }
  IPtr<ISKD_CallVideoStatus> video;
  if (querySkypeEventData(event, video)) {
    if (video->getCallVideoStatus().videoSendStatus == SKYPE_VIDEO_SEND_STATUS_STARTING &&
        vsi_OnVideoHasStarted)
      vsi_OnVideoHasStarted(this, video);
    return;
  }
  IPtr<ISKD_ChatMsgIDReceivedNotify> chatMessage;
  if (getChatMsgIDReceivedNotify(event, kEventsWhere, chatMessage)) {
    if (vsi_OnChatMessageIDReceived) vsi_OnChatMessageIDReceived(this, chatMessage);
    return;
  }
  IPtr<ISKD_ChatMessageBody> body;
  if (querySkypeEventData(event, body)) {
    if (vsi_OnChatMsgBodyReceived) vsi_OnChatMsgBodyReceived(this, body);
    return;
  }
  IPtr<ISkypeIncomingCallIsReady> incoming;
  // From here on the event object itself is asked for the interface, not the data behind it.
  if (Supports<ISkypeIncomingCallIsReady>(event.get(), incoming)) {
    if (vsi_OnIncomingCallIsReady) vsi_OnIncomingCallIsReady(this, incoming);
    return;
  }
  IPtr<ISkypeCallEnvironmentIsReady> environment;
  if (Supports<ISkypeCallEnvironmentIsReady>(event.get(), environment) && vsi_OnAP2APStreamIsReady)
    vsi_OnAP2APStreamIsReady(this, environment);
}

void TSkypeComponent::WMHandleSkypeCommManagerMessage(TMessage& message) {
  // The object is taken from the message whether or not a debug frame is set.
  auto line = takePostedInterface<ISkypeCommManagerMessage>(
      message, message.Msg,
      "(TSkypeComponent.WMHandleSkypeCommManagerMessage) Received interface object is not of "
      "type ISkypeCommManagerMessage.");
  if (debugFrame_) debugFrame_->addMessage(line->getMessageText(), line->getMessageKind());
}

void TSkypeComponent::WMHandleSkypeSendCommandResult(TMessage& message) {
  auto result = takePostedInterface<ISkypeAPISendCommandResult>(
      message, message.Msg,
      "(TSkypeComponent.WMHandleSkypeSendCommandResult) Received interface object is not of "
      "type ISkypeAPISendCommandResult.");
  if (!debugFrame_) return;
  const std::string text = result->getResultText();
  // A failed command shows its text twice, as an error and as a diagnostic; a successful one only
  // as a diagnostic.
  if (!result->getSucceeded()) debugFrame_->addErrorMessage(text);
  debugFrame_->addDiagnosticMessage(text);
}
