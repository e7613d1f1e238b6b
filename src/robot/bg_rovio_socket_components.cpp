/*
 * Gives the Rovio members one shared body for start time-outs, socket errors and queued replies,
 * with the differences supplied by a text table and a few virtual methods. A time-out or socket
 * error passes through raiseSocketError, where the OnBgException handler may suppress it;
 * otherwise it becomes the member's own exception with an error object attached. Errors for the
 * remote client instead go into the work queue, and ProcessQueue delivers them to whichever start
 * requester is set at that moment. The requesters are guarded by lock_.
 */
#include "robot/bg_rovio_socket_components.h"

#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "robot/easy_reply_delivery.h"
#include "rtl/sysutils.h"

namespace {

// The initialisers are positional: class name, socket error text, start time-out text, stop
// notice. The time-out text ends in a blank because the seconds are appended directly to it.
const TBgRovioMemberTexts kSendCommandsTexts = {
    "TBgRovioSendCommands", "Socket error occurred for background commands for Rovio component: ",
    "(TBgRovioSendCommands.ourOnTimerCompleted) The send-commands session did not start "
    "successfully in the allotted time: ",
    "Rovio commands streaming successfully stopped."};
const TBgRovioMemberTexts kAudioOutTexts = {
    "TBgRovioAudioOut", "Socket error occurred for background audio for Rovio component: ",
    "(TBgRovioAudioOut.ourOnTimerCompleted) The audio session did not start successfully in the "
    "allotted time: ",
    "Rovio audio streaming successfully stopped."};
const TBgRovioMemberTexts kAudioInTexts = {
    "TBgRovioAudioIn", "Socket error occurred for background audio for Rovio component: ",
    "(TBgRovioAudioIn.ourOnTimerCompleted) The audio session did not start successfully in the "
    "allotted time: ",
    "Rovio audio streaming successfully stopped."};
const TBgRovioMemberTexts kVideoTexts = {
    "TBgRovioVideo", "Socket error occurred for background video for Rovio component: ",
    "(TBgRovioVideo.ourOnTimerCompleted) The video session did not start successfully in the "
    "allotted time: ",
    "Rovio video streaming successfully stopped."};

IPtr<IErrorObject> connectionErrorObject(const Exception& E, const std::string& message,
                                         TBgRovioSocketErrorDetail* detail) {
  // The holder wraps the raw detail pointer and the error object refers to the holder, so callers
  // pass in a newly made detail and do not delete it themselves.
  IPtr<IErrorDetailObjectHolder> holder(new TErrorDetailObjectHolder(detail));
  // The time-out flag comes from the exception's class ancestry, not from its text: an ETimeOut or
  // a descendant sets it, any other exception leaves it false.
  return IPtr<IErrorObject>(new TErrorObject(
      message, "GENERAL_CONNECTION", E.InheritsFromName("ETimeOut"), true, E.ClassName(), holder));
}

}  // namespace

// --- error detail and exception ---

TBgRovioSocketErrorDetail::TBgRovioSocketErrorDetail(const std::string& name,
                                                     const std::string& componentName,
                                                     int32_t socketErrorCode,
                                                     const std::string& socketErrorMessage,
                                                     const std::string& socketEventName)
    : TErrorDetailObject(name),
      componentName_(componentName),
      socketErrorCode_(socketErrorCode),
      socketErrorMessage_(socketErrorMessage),
      socketEventName_(socketEventName) {}

std::string TBgRovioSocketErrorDetail::getText() const {
  return std::string("Details:") + CRLF + "Component name: " + componentName_ + CRLF +
         "Socket error code: " + IntToStr(socketErrorCode_) + CRLF +
         "Socket error message: " + socketErrorMessage_ + CRLF +
         "Socket event name: " + socketEventName_;
}

EBgRovioSocketComponent::EBgRovioSocketComponent(const Exception& E,
                                                 TBgRovioSocketErrorDetail* detail)
    : EComponentWithErrorObject(detail->getComponentName(),
                                E.Message + CRLF + detail->getText()) {
  // The base class initialiser has already read the component name and text from the detail,
  // before the holder takes it over here. Message is this exception's combined text, while E still
  // supplies the class name.
  ErrorObject = connectionErrorObject(E, Message, detail);
}

// --- the shared component ---

TBgRovioSocketComponent::TBgRovioSocketComponent(TComponent* AOwner)
    : TCCEClientSockDeluxeComp(AOwner) {
  makeTimeOutManager();
}

TBgRovioSocketComponent::~TBgRovioSocketComponent() = default;

void TBgRovioSocketComponent::makeTimeOutManager() {
  if (HasState(csDesigning)) return;
  // The new manager is built and wired up in a local first, so if that throws, the old one stays
  // in place. The callback captures this, which is sound because the component owns the manager.
  auto made = std::make_unique<TTimeOutManager>(timeOutSeconds_, TIME_OUT_MODE_COUNTDOWN);
  made->onTimeOut = [this](TObject* Sender) { ourOnTimerCompleted(Sender); };
  timeOutManager_ = std::move(made);
}

void TBgRovioSocketComponent::setTimeOutSeconds(int32_t seconds) {
  // The seconds must be stored first because makeTimeOutManager reads the field. If going from 30
  // to 60 fails, the field returns to 30 and so still matches the old manager.
  const int32_t previous = timeOutSeconds_;
  timeOutSeconds_ = seconds;
  try {
    makeTimeOutManager();
  } catch (...) {
    timeOutSeconds_ = previous;
    throw;
  }
}

IPtr<ITinySocketEasyInterface> TBgRovioSocketComponent::startRequester() {
  // The caller gets its own counted reference, taken under the lock, and can go on using it after
  // another thread has replaced or cleared the field.
  std::lock_guard lk(lock_);
  return startRequester_;
}

void TBgRovioSocketComponent::setStartRequester(const IPtr<ITinySocketEasyInterface>& requester) {
  std::lock_guard lk(lock_);
  startRequester_ = requester;
}

IPtr<ITinySocketEasyInterface> TBgRovioSocketComponent::stopRequester() {
  std::lock_guard lk(lock_);
  return stopRequester_;
}

void TBgRovioSocketComponent::setStopRequester(const IPtr<ITinySocketEasyInterface>& requester) {
  std::lock_guard lk(lock_);
  stopRequester_ = requester;
}

void TBgRovioSocketComponent::raiseSocketError(const std::string& eventName, Exception* E) {
  const TBgRovioMemberTexts& texts = memberTexts();
  if (!E)
    throw Exception("(" + std::string(texts.className) +
                    ".raiseSocketError) The exception object is unassigned.");
  bool bRaiseException = true;
  // The handler receives bRaiseException by reference. If it sets it to false the method returns
  // normally, so callers must not rely on an exception leaving here.
  if (OnBgException) OnBgException(this, !IsMainThread(), E, bRaiseException);
  if (!bRaiseException) return;
  const std::string name = texts.socketErrorText + Name() + CRLF + CRLF +
                           "Exception class name and error message: " + E->ClassName() + ": " +
                           E->Message;
  // The complete message, including the original class name and text, becomes the name of the
  // detail. This call does not return.
  raiseMemberException(*E, newErrorDetail(name, eventName));
}

void TBgRovioSocketComponent::ourOnTimerCompleted(TObject*) {
  // The flag is set and the socket closed before the error is raised, because raiseSocketError may
  // throw and skip whatever follows it.
  timeOutFired_ = true;
  closeSocket();
  // With 20 seconds set, the text ends in "in the allotted time: 20 seconds." The exception is a
  // local, so an OnBgException handler must not keep the pointer after it returns.
  ETimeOut timeOut(memberTexts().startTimeOutText + IntToStr(timeOutSeconds_) + " seconds.");
  raiseSocketError("ourOnTimerCompleted", &timeOut);
}

void TBgRovioSocketComponent::sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(" + std::string(memberTexts().className) +
                    ".sendErrorToRemoteClient) The error object is unassigned.");
  // No requester is stored with the error; replacing the start requester before the message is
  // handled changes who receives it.
  addToWorkQueue(errorObject);
  PostMessageChecked(getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0);
}

std::string TBgRovioSocketComponent::invalidQueueItemText() const {
  return "(" + std::string(memberTexts().className) +
         ".WMProcessQueue) The interface object found in the easy tiny socket interface item "
         "queue is invalid.";
}

void TBgRovioSocketComponent::ProcessQueue() {
  IPtr<IInterface> item;
  if (!takeFromWorkQueue(item)) return;
  const IPtr<ITinySocketEasyInterface> requester = startRequester();
  // This test precedes the check of the item's kind, so without a requester even an invalid item
  // is dropped without an exception.
  if (!requester) return;
  if (!deliverReplyByKind(*requester, item)) throw Exception(invalidQueueItemText());
}

void TBgRovioSocketComponent::shutdown() {
  // The requesters go first, so items still queued from here on are dropped by ProcessQueue
  // instead of being sent to a requester that has been let go.
  setStartRequester(nullptr);
  setStopRequester(nullptr);
  closeSocket();
}

// --- the members ---

const TBgRovioMemberTexts& TBgRovioSendCommands::memberTexts() const { return kSendCommandsTexts; }
// Replaces the shared text because this member's ends in "/2"; the audio and video members use the
// base version with their own class name.
std::string TBgRovioSendCommands::invalidQueueItemText() const {
  return "(TBgRovioSendCommands.WMProcessQueue) The interface object found in the easy tiny "
         "socket interface item queue is invalid/2.";
}
const TBgRovioMemberTexts& TBgRovioAudioOut::memberTexts() const { return kAudioOutTexts; }
const TBgRovioMemberTexts& TBgRovioAudioIn::memberTexts() const { return kAudioInTexts; }
const TBgRovioMemberTexts& TBgRovioVideo::memberTexts() const { return kVideoTexts; }
