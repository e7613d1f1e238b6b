/*
 * Owns the program's link to the Skype client and runs it as a message-driven state machine on one
 * hidden window. initiateSkype sends a discover message, the client's answer arrives as an attach
 * status, and a SUCCESS from the wanted instance stores the API window that sending and receiving
 * depend on. Texts from the client and commands for it wait in two queues, which
 * WM_SKYPE_PROCESS_QUEUES messages empty one entry at a time; a command then goes to the send
 * thread. A sweep timer fails transactions left without a reply. Shut-down has two steps:
 * notifyShutdown releases and signals, the destructor waits for the threads.
 */
#include "skype/skype_comm_manager.h"

#include <utility>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/extra_template_variables.h"
#include "foundation/text/numbers_dates.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "plat/timers.h"
#include "rtl/auto_reset.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_call_objects.h"
#include "skype/skype_command_set.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_events.h"
#include "skype/skype_instance_selector.h"
#include "skype/skype_receive_thread.h"
#include "skype/skype_send_command.h"
#include "skype/skype_send_result.h"
#include "skype/skype_send_thread.h"
#include "skype/skype_transactions.h"
#include "skype/skype_vocabulary.h"

namespace {

// Both timers run on ownWindow_ and doWndProc tells them apart by this ID alone, so the two values
// must differ; SetTimer with an ID already in use on the window would replace the other timer.
constexpr UINT_PTR LATENT_TIMER_ID = 1;
constexpr UINT_PTR SWEEP_TIMER_ID = 2;

// Never destroyed by the exit handlers: the comm manager waits for its threads when it goes,
// which cannot happen after the process's thread records are gone. The program releases it
// with finalizeGlobalSkypeCommManager while it still runs.
IPtr<ISkypeCommManager>& globalInstance() {
  static auto* instance = new IPtr<ISkypeCommManager>();
  return *instance;
}

// An unknown status gives an empty name, which handleAttachMessage takes as the sign to drop the
// message. A status added to its switch must therefore be named here too.
std::string attachStatusName(int32_t status) {
  switch (status) {
    case SKYPECONTROLAPI_ATTACH_SUCCESS: return "SKYPECONTROLAPI_ATTACH_SUCCESS";
    case SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION:
      return "SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION";
    case SKYPECONTROLAPI_ATTACH_REFUSED: return "SKYPECONTROLAPI_ATTACH_REFUSED";
    case SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE: return "SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE";
    case SKYPECONTROLAPI_ATTACH_API_AVAILABLE: return "SKYPECONTROLAPI_ATTACH_API_AVAILABLE";
    default: return "";
  }
}

}  // namespace

// --- the process-wide instance ---

void initializeGlobalSkypeCommManager(const IPtr<IManageRequestSteps>& requestStepManager) {
  if (globalInstance())
    throw Exception(
        "(initializeGlobalSkypeCommManager) The Skype Communications Manager has already been "
        "assigned.");
  // The pointer is stored only after the constructor has returned. If the constructor raises, the
  // global stays unassigned and a later call may try again; while it runs,
  // getGlobalSkypeCommManager still raises.
  globalInstance() = IPtr<ISkypeCommManager>(new TSkypeCommManager(requestStepManager));
}

IPtr<ISkypeCommManager> getGlobalSkypeCommManager() {
  if (!globalInstance())
    throw Exception(
        "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
        "assigned.  Did you add a Skype frame to the application?");
  return globalInstance();
}

bool isGlobalSkypeCommManagerAssigned() { return bool(globalInstance()); }

void finalizeGlobalSkypeCommManager() {
  // The reference moves to a local first, so the global already reads as unassigned while the
  // shut-down runs, and the object lives at least until this function ends. With nothing assigned,
  // or on a second call, nothing happens.
  IPtr<ISkypeCommManager> instance = std::move(globalInstance());
  globalInstance().reset();
  IPtr<IShutdownNotification> shutdown;
  if (instance && Supports<IShutdownNotification>(instance.get(), shutdown))
    shutdown->notifyShutdown();
}

// A status outside the named ones is still shown, with its number: 7 would give "SKYPE API:
// Unhandled message.  Message code: 7".
std::string skypeAttachStatusToText(int32_t status) {
  switch (status) {
    case SKYPECONTROLAPI_ATTACH_SUCCESS: return "SKYPE API: attached";
    case SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION: return "SKYPE API: Pending authorization";
    case SKYPECONTROLAPI_ATTACH_REFUSED: return "SKYPE API: Connection refused";
    case SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE: return "SKYPE API: Skype API not available";
    case SKYPECONTROLAPI_ATTACH_API_AVAILABLE:
      return "SKYPE API: Try to connect now (API available issue #connect";
    default: return "SKYPE API: Unhandled message.  Message code: " + IntToStr(status);
  }
}

bool isSkypeErrorEvent(const IPtr<ISkypeEvent>& event, IPtr<ISKD_SkypeError>& error) {
  return querySkypeEventData<ISKD_SkypeError>(event, error);
}

// On true, error holds the matching error object. An error event with another number clears error
// again, so a caller who asks for 5 and gets an event with 7 is left with false and a null
// pointer, not with the wrong error.
bool isSkypeErrorNumber(const IPtr<ISkypeEvent>& event, int32_t number,
                        IPtr<ISKD_SkypeError>& error) {
  if (!isSkypeErrorEvent(event, error)) return false;
  if (error->getErrorNumber() == number) return true;
  error.reset();
  return false;
}

// --- creation and shut-down ---

TSkypeCommManager::TSkypeCommManager(const IPtr<IManageRequestSteps>& requestStepManager) {
  // Checked before anything is made, because a null requestStepManager_ later means "shut down" to
  // wndProc, which would then pass each message to the default handling.
  if (!requestStepManager)
    throw Exception("(TSkypeCommManager.Create) The Skype request step manager must be assigned.");
  requestStepManager_ = requestStepManager;
  commManagerID_ = createGUID();
  // The window comes before the threads, since the receive thread is given its handle when it is
  // created.
  ownWindow_ = AllocateHWnd([this](TMessage& message) { wndProc(message); });
  transactions_ = std::make_unique<TSkypeTransactions>();
  instanceSelector_ = std::make_unique<TSkypeInstanceSelector>();
  // Both threads get a raw pointer to this list, so it has to exist before they are created and
  // must outlive them.
  subscribers_ = std::make_unique<TSubscriberForms>("TSkypeCommManager");
  initSkypeCall(currentCall_);
  resetCallFlags();
  activeCalls_ =
      IPtr<ISkypeCallObjectCollection>(new TSkypeCallObjectCollection(requestStepManager_));
  // Registered names give the same message number to each program on the desktop, which is how
  // this program and the client agree on them. The attach number must be known before the receive
  // thread is created, as it is passed by value.
  attachMessage_ = RegisterWindowMessage("SkypeControlAPIAttach");
  discoverMessage_ = RegisterWindowMessage("SkypeControlAPIDiscover");
  // The receive thread goes first: the send thread's constructor takes receiveThread_ as an
  // argument.
  createReceiveMessageFromSkypeThread();
  createSendMessageToSkypeThread();
  SetTimer(ownWindow_, SWEEP_TIMER_ID, SKYPE_TRANSACTION_SWEEP_MS);
}

// The order matters. The threads are told to quit, then waited for, and only then does the window
// go, followed by the members they read. After an earlier notifyShutdown the stop does nothing
// more, but the wait is still needed.
TSkypeCommManager::~TSkypeCommManager() {
  stopThreads();
  waitForThreads();
  if (ownWindow_) DeallocateHWnd(ownWindow_);
}

void TSkypeCommManager::createReceiveMessageFromSkypeThread() {
  if (receiveThread_)
    throw Exception(
        "(TSkypeCommManager.createReceiveMessageFromSkypeThread) The receive messages from Skype "
        "thread has already been created.");
  receiveThread_ = new TSkypeReceiveMessageThread(ownWindow_, attachMessage_, subscribers_.get());
  // The handle and the ID are copied out at once, because the thread object frees itself when it
  // ends. The handle serves waitForThreads, the ID serves posting.
  threadHandles_.push_back(receiveThread_->Handle());
  receiveThreadID_ = receiveThread_->ThreadID();
  // A shared cell and not a handle: getReceiveWindow reads the current value at each call and
  // gives 0 as long as the thread has no window.
  receiveWindow_ = receiveThread_->windowCell();
}

void TSkypeCommManager::createSendMessageToSkypeThread() {
  if (sendThread_)
    throw Exception(
        "(TSkypeCommManager.createSendMessageToSkypeThread) The send messages to Skype thread has "
        "already been created.");
  sendThread_ = new TSkypeSendMessageThread(
      receiveThread_, subscribers_.get(),
      [](void* context) {
        // Runs on the send thread, which is why skypeAPIWindow_ is atomic. The context is this
        // object as a raw pointer, so the object may not go before that thread has ended.
        return static_cast<TSkypeCommManager*>(context)->skypeAPIWindow_.load();
      },
      this);
  threadHandles_.push_back(sendThread_->Handle());
  sendThreadID_ = sendThread_->ThreadID();
}

void TSkypeCommManager::stopThreads() {
  // A thread that has ended already is not there to take the message: the post just fails.
  if (sendThread_) PostThreadMessage(sendThreadID_, WM_QUIT, 0, 0);
  // WM_QUIT only asks the thread to end; this does not wait. Clearing the pointers makes a second
  // call harmless and lets doSendQueuedCommand refuse commands from now on.
  if (receiveThread_) PostThreadMessage(receiveThreadID_, WM_QUIT, 0, 0);
  sendThread_ = nullptr;
  receiveThread_ = nullptr;
}

void TSkypeCommManager::waitForThreads() {
  // The threads read this object and its subscriber list until they have ended. A write to a
  // hung client ends within its 3000 ms; sends made to this thread meanwhile are served.
  for (HANDLE handle : threadHandles_) {
    // With one handle, WAIT_OBJECT_0 means that the thread has ended and WAIT_OBJECT_0 + 1 that
    // another thread has sent this one a message. The loop goes on only in the second case.
    while (MsgWaitForMultipleObjects(1, &handle, false, INFINITE, QS_SENDMESSAGE) ==
           WAIT_OBJECT_0 + 1) {
      MSG message;
      // Nothing is taken from the queue. The call is made because PeekMessage delivers waiting
      // sent messages as a side effect; without it a thread blocked in a SendMessage to this one
      // would never end, and neither would the wait.
      PeekMessage(&message, 0, 0, 0, PM_NOREMOVE);
    }
  }
  threadHandles_.clear();
}

// Lets go of the held interfaces and stops timers and threads, but leaves the window and the
// thread handles to the destructor. Messages still on their way therefore find a window, whose
// wndProc by then only does the default handling.
void TSkypeCommManager::notifyShutdown() {
  skypeVersion_.reset();
  requestResultManager_.reset();
  IPtr<IShutdownNotification> calls;
  // The collection is told while it is still held, then released. The request step manager goes
  // after it.
  if (activeCalls_ && Supports<IShutdownNotification>(activeCalls_.get(), calls))
    calls->notifyShutdown();
  activeCalls_.reset();
  lastAcceptedRinging_.reset();
  // From here on wndProc sees the object as shut down.
  requestStepManager_.reset();
  auxInterface_.reset();
  KillTimer(ownWindow_, LATENT_TIMER_ID);
  KillTimer(ownWindow_, SWEEP_TIMER_ID);
  latentTimerRunning_ = false;
  stopThreads();
}

// --- plain state ---

void TSkypeCommManager::getCallExtendedResourceID(int32_t callID, TExtendedResourceID& resourceID) {
  activeCalls_->getCallExtendedResourceID(callID, resourceID);
}

void TSkypeCommManager::setRequestResultManager(const IPtr<IManageRequestSteps>& manager) {
  if (!manager)
    throw Exception(
        "(TSkypeCommManager.setRequestResultManager) The provided request/result manager object "
        "is unassigned.");
  requestResultManager_ = manager;
}

bool TSkypeCommManager::hasCall(int32_t callID) { return activeCalls_->isCallMember(callID); }

bool TSkypeCommManager::hasCallWithPartner(const std::string& handle) {
  return activeCalls_->getIsMemberPartnerHandle(handle);
}

bool TSkypeCommManager::getSkypeEnvironmentState(IPtr<IOperationState>& state) {
  return operationStates_.findOpState(SKYPE_ENVIRONMENT_STATE_KEY, state);
}

// A null state removes the stored one, so that getSkypeEnvironmentState finds nothing afterwards;
// any other state replaces what was there.
void TSkypeCommManager::setSkypeEnvironmentState(const IPtr<IOperationState>& state) {
  if (state) {
    operationStates_.replaceOpState(SKYPE_ENVIRONMENT_STATE_KEY, state);
    return;
  }
  operationStates_.Remove(SKYPE_ENVIRONMENT_STATE_KEY, false);
}

int32_t TSkypeCommManager::age() {
  throw Exception("(TSkypeCommManager.age) Not implemented yet.");
}

bool TSkypeCommManager::isAnySkypeInstanceAccepted() {
  return instanceSelector_->isAnySkypeInstanceAccepted();
}

void TSkypeCommManager::setAnySkypeInstanceAccepted(bool value) {
  instanceSelector_->setAnySkypeInstanceAccepted(value);
}

// True only for states in which the client has said no or cannot be used. Not attached yet, or
// waiting for the user's authorization, does not count as unusable.
bool TSkypeCommManager::isSkypeAPIUnusable() {
  return attachState_ == SKYPE_ATTACH_STATE_API_NOT_AVAILABLE ||
         attachState_ == SKYPE_ATTACH_STATE_UNUSABLE || attachState_ == SKYPE_ATTACH_STATE_REFUSED;
}

void TSkypeCommManager::clearCurrentCall() { initSkypeCall(currentCall_); }

// The conditions are tested in the order in which they come about: a call, then the application,
// then its stream. The reason names the first one missing and is empty when the result is true.
bool TSkypeCommManager::isMainAP2APStreamReady(std::string& reason) {
  reason.clear();
  if (!callInProgress_) {
    reason = "There is no current call.";
    return false;
  }
  if (!applicationCreated_) {
    reason = "The Voxhub application has not been created yet.";
    return false;
  }
  if (isSkypeStreamIDInvalid(currentCall_.mainAppStreamID)) {
    reason = "The main AP2AP stream hs not been created yet.";
    return false;
  }
  return true;
}

void TSkypeCommManager::getMainAP2APStreamID(TSkypeApplicationStreamIDRec& streamID) {
  std::string reason;
  // The reason from the check becomes part of the exception text, and streamID is left untouched
  // when it raises.
  if (!isMainAP2APStreamReady(reason))
    throw Exception(
        "(TSkypeCommManager.getMainAP2APStreamID) The main Skype application is not ready.  "
        "Details: " +
        reason);
  streamID = currentCall_.mainAppStreamID;
}

void TSkypeCommManager::getSkypeTemplateVariables(TDynamicNameValuePairArray& pairs) {
  pairs.clear();
  // The current version is the only pair that may be absent: it is left out until the client has
  // reported one. The other three are added even when their value is empty.
  if (skypeVersion_)
    pairs.push_back({TEMPLATE_LABEL_SKYPE_CURRENT_VERSION, skypeVersion_->getVersionText()});
  pairs.push_back({TEMPLATE_LABEL_SKYPE_DESIRED_VERSION, "4.1"});
  pairs.push_back({TEMPLATE_LABEL_SKYPE_NEW_CONTACT_NAME, newContactName_});
  pairs.push_back({TEMPLATE_LABEL_SKYPE_CURRENT_USER, currentUserHandle_});
}

void TSkypeCommManager::updateSkypeTemplateVariables() {
  TDynamicNameValuePairArray pairs;
  getSkypeTemplateVariables(pairs);
  putInFrontOfGlobalExtraTemplateVariables(pairs);
}

// --- notifications ---

void TSkypeCommManager::postCommManagerMessage(const std::string& text, int32_t kind) {
  // Pos counts from 1 and gives 0 for no match, so a text with DURATION anywhere in it is dropped,
  // whatever its kind. "CALL 12 DURATION 5" would not reach the subscribers.
  if (Pos("DURATION", text) > 0) return;
  const std::string line = "[" + formatTimeOfDay(true, Now()) + "] - " + text;
  IPtr<TSkypeSkypeCommManagerMessage> message(
      new TSkypeSkypeCommManagerMessage(line, kind != 0, kind));
  message->setPostedBy("TSkypeCommManager.postCommManagerMessage");
  subscribers_->doNotifySubscribers(WM_SKYPE_COMM_MANAGER_MESSAGE, message);
}

void TSkypeCommManager::postLogNormal(const std::string& text) {
  postCommManagerMessage(text, SKYPE_LOG_NORMAL);
}

void TSkypeCommManager::postLogDiagnostic(const std::string& text) {
  postCommManagerMessage(text, SKYPE_LOG_DIAGNOSTIC);
}

// Reports an error twice: to the subscribers, and to the component error log, where the last
// command sent comes first as context. The DURATION filter applies to the first of these only.
void TSkypeCommManager::postLogError(const std::string& text) {
  postCommManagerMessage(text, SKYPE_LOG_ERROR);
  if (!lastCommandSent_.empty()) {
    std::string last = lastCommandSent_;
    // A command of 130 characters is shown as its first 100 followed by "...", 103 in all; one of
    // exactly 100 is shown whole.
    if (last.size() > 100) last = last.substr(0, 100) + "...";
    postComponentErrorMessage("Last Skype command sent> " + last, SKYPE_COMM_MGR_COMPONENT_NAME);
  }
  postComponentErrorMessage("From Skype RRM> " + text, SKYPE_COMM_MGR_COMPONENT_NAME);
}

void TSkypeCommManager::postSkypeSendCommandResult(const std::string& label,
                                                   const std::string& command,
                                                   const std::string& detail, bool succeeded) {
  ::postSkypeSendCommandResult(subscribers_.get(), "TSkypeCommManager.postSkypeSendCommandResult",
                               label, command, detail, succeeded);
}

void TSkypeCommManager::notifySubscribers(const std::string& callerLabel,
                                          const IPtr<ISkypeEvent>& event) {
  if (!event)
    throw Exception("(TSkypeCommManager.notifySubscribers) The skype event object is unassigned.");
  event->setPostedBy("(" + callerLabel + ") TSkypeCommManager.notifySubscribers");
  subscribers_->doNotifySubscribers(WM_SKYPE_EVENT, event);
}

// Attach events carry a freshly initialized call in place of currentCall_, so that subscribers do
// not connect the status with a call in progress.
void TSkypeCommManager::doSkypeAPIMessageNotifications(int32_t status) {
  TSkypeCall empty;
  initSkypeCall(empty);
  IPtr<ISkypeData> attach(new TSkypeAPIAttachMessage(status));
  IPtr<TSkypeEvent> event(new TSkypeEvent(attach, empty));
  event->setPostedBy("TSkypeCommManager.doSkypeAPIMessageNotifications");
  subscribers_->doNotifySubscribers(WM_SKYPE_EVENT, event);
}

// --- attach ---

bool TSkypeCommManager::initiateSkype(const std::string& callerLabel) {
  // While a window is held no new discover goes out. To attach again, the window must first be
  // given up, by forgetSkypeAPIWindow, a NOT_AVAILABLE status or the check for a vanished window.
  if (skypeAPIWindow_ > 0) {
    postLogDiagnostic("(TSkypeCommManager.initiateSkype::" + callerLabel +
                      ")Ignoring initiateSkype() call since we already have an API window "
                      "handle.");
    return false;
  }
  const bool remembered = instanceSelector_->rememberSkypeInstance();
  // Set even if the selector declined, since it has now been asked; handleAttachMessage ignores
  // SUCCESS, REFUSED and NOT_AVAILABLE until this is true.
  instanceRemembered_ = true;
  if (!remembered) return false;
  attachSuccessCount_ = 0;
  bool succeeded = false;
  if (discoverMessage_ != 0) {
    try {
      // Travels in WPARAM to tell the client which window to answer. It is the receive thread's
      // window, not ownWindow_.
      const WPARAM receiveWindow = WPARAM(getReceiveWindow());
      const DWORD wanted = instanceSelector_->wantedProcess();
      if (wanted != 0) {
        // A particular client is wanted: the discover goes to its windows alone, so that the
        // other accounts' clients on the desktop do not answer (and attach) this program.
        int posted = 0;
        EnumWindows(
            [&](HWND window, LPARAM) {
              DWORD process = 0;
              GetWindowThreadProcessId(window, &process);
              if (process == wanted && PostMessage(window, discoverMessage_, receiveWindow, 0))
                ++posted;
              // TRUE keeps the enumeration going through all top-level windows, as the wanted
              // process may own several.
              return TRUE;
            },
            0);
        // One accepted post is enough: with three windows in the process and one post refused,
        // posted is 2 and the discover counts as sent.
        succeeded = posted > 0;
      } else {
        DWORD recipients = BSM_APPLICATIONS;
        // The flags make the broadcast post without waiting for the receivers, so a hung program
        // cannot block this thread, and keep it from this program's own windows.
        succeeded = BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK |
                                               BSF_FORCEIFHUNG,
                                           &recipients, discoverMessage_, receiveWindow, 0) > 0;
      }
    } catch (const Exception&) {
      // An exception becomes an ordinary failure, so the result below is posted in either case.
      succeeded = false;
    }
  }
  postSkypeSendCommandResult((succeeded ? "TSkypeCommManager.initiateSkype(succeeded)::"
                                        : "TSkypeCommManager.initiateSkype(failed)::") +
                                 callerLabel,
                             "Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover",
                             "", succeeded);
  return succeeded;
}

// Only the window is dropped. attachState_ keeps its value, and instanceWindow_ stays so that the
// next SUCCESS can be compared with it.
void TSkypeCommManager::forgetSkypeAPIWindow() { skypeAPIWindow_ = 0; }

void TSkypeCommManager::forgetVanishedSkypeAPIWindow() {
  // A client that was killed said nothing; its window is simply gone from the desktop.
  const HWND window = skypeAPIWindow_.load();
  if (window <= 0 || IsWindow(window)) return;
  postLogDiagnostic(">>>>> The Skype API window " + IntToStr(int64_t(window)) +
                    " is gone; it is forgotten.");
  // Must happen before a new attach is tried, because initiateSkype ignores the call while a
  // window is held.
  skypeAPIWindow_ = 0;
}

bool TSkypeCommManager::broadcastToSkypeAPIWindowNumber() {
  if (skypeAPIWindow_ <= 0) return false;
  DWORD recipients = BSM_APPLICATIONS;
  const long result =
      BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK | BSF_FORCEIFHUNG, &recipients,
                             UINT(skypeAPIWindow_), WPARAM(ownWindow_), 0);
  return result > 0 && skypeAPIWindow_ > 0;
}

// Moves the attach state on the client's word. Except for API_AVAILABLE, which concerns no
// particular window, a status takes effect only if the instance selector agrees; an unwanted
// instance leads to a posted result and leaves attachState_ and the API window as they were.
void TSkypeCommManager::handleAttachMessage(HWND skypeWindow, int32_t status) {
  const std::string name = attachStatusName(status);
  if (name.empty()) return;
  const char* label = "TSkypeCommManager.doWndProc";
  if (status == SKYPECONTROLAPI_ATTACH_SUCCESS) {
    // Counts each SUCCESS since the last discover, before the selector has judged it, so answers
    // from unwanted instances are included in the logged count.
    ++attachSuccessCount_;
    postLogDiagnostic(">>>>> Skype API message received: " + name +
                      ", count: " + IntToStr(attachSuccessCount_));
  } else {
    postLogDiagnostic(">>>>> Skype API message received: " + name);
  }
  // A status that names a window (all but API_AVAILABLE) is judged by the instance selector,
  // which can judge only once a discover has been sent: before that the client spoke unasked.
  if (status != SKYPECONTROLAPI_ATTACH_API_AVAILABLE &&
      status != SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION && !instanceRemembered_) {
    postLogDiagnostic(">>>>> Skype API message ignored: " + name +
                      " arrived before any initiateSkype() call.");
    return;
  }
  switch (status) {
    case SKYPECONTROLAPI_ATTACH_SUCCESS: {
      if (!instanceSelector_->isDesiredSkypeInstance(skypeWindow)) {
        postSkypeSendCommandResult(label, "SkypeSelector",
                                   ">>> IGNORED connection from unwanted Skype instance", false);
        return;
      }
      const std::string count = IntToStr(attachSuccessCount_);
      if (skypeAPIWindow_ <= 0) {
        postLogDiagnostic(
            ">>>>> Skype API handle received: SKYPECONTROLAPI_ATTACH_SUCCESS, attach success "
            "count: " +
            count);
      } else {
        // A window was already held when this SUCCESS came. It is reported as an error, yet the
        // code goes on and the new window takes the place of the old one.
        const std::string line =
            ">>>>> DUPLICATE SKYPE API HANDLE RECEIVED: SKYPECONTROLAPI_ATTACH_SUCCESS, attach "
            "success count: " +
            count;
        postLogError(line);
        postLogDiagnostic(line);
      }
      // A client that started again is another instance (its windows are new): nothing
      // learned of the one before holds for it.
      if (instanceWindow_ > 0 && skypeWindow != instanceWindow_) forgetClientInstance();
      // Stored after the comparison above, which needs the previous value. On a first attach
      // instanceWindow_ is 0 and nothing is forgotten; the same window again, after a
      // NOT_AVAILABLE for example, keeps what was learned.
      instanceWindow_ = skypeWindow;
      // From this store on, commands are let through and texts from this window are accepted. It
      // follows forgetClientInstance, so the new instance starts with clean state.
      skypeAPIWindow_ = skypeWindow;
      attachState_ = SKYPE_ATTACH_STATE_ATTACHED;
      const std::string handle = instanceSelector_->userHandle();
      if (!handle.empty())
        postSkypeSendCommandResult(label, "SkypeSelector",
                                   "Accepting desired Skype instance for user name: " + handle,
                                   true);
      PostMessageChecked(ownWindow_, WM_SKYPE_ATTACHED, 0, 0);
      doSkypeAPIMessageNotifications(status);
      return;
    }
    case SKYPECONTROLAPI_ATTACH_PENDING_AUTHORIZATION:
      // The selector is asked here directly, so this status may come before any initiateSkype call
      // and still prepares the judging of the SUCCESS or REFUSED that follows.
      instanceRemembered_ = true;
      if (instanceSelector_->rememberSkypeInstance()) {
        attachState_ = SKYPE_ATTACH_STATE_PENDING_AUTHORIZATION;
        postSkypeSendCommandResult(label, "Pending authorization from Skype.", "", true);
        doSkypeAPIMessageNotifications(status);
      } else {
        postSkypeSendCommandResult(
            label, "Pending authorization message ignored from unwanted Skype instance.", "", true);
      }
      return;
    case SKYPECONTROLAPI_ATTACH_REFUSED:
      if (instanceSelector_->isDesiredSkypeInstance(skypeWindow)) {
        postSkypeSendCommandResult(label, "Attach request from Skype REFUSED.", "", false);
        attachState_ = SKYPE_ATTACH_STATE_REFUSED;
        doSkypeAPIMessageNotifications(status);
      } else {
        postSkypeSendCommandResult(
            label, "Attach request refusal ignored from unwanted Skype instance.", "", true);
      }
      return;
    case SKYPECONTROLAPI_ATTACH_NOT_AVAILABLE:
      if (instanceSelector_->isDesiredSkypeInstance(skypeWindow)) {
        attachState_ = SKYPE_ATTACH_STATE_API_NOT_AVAILABLE;
        // The client went away: the next API_AVAILABLE or SUCCESS attaches anew.
        skypeAPIWindow_ = 0;
        postSkypeSendCommandResult(label, "The Skype API is UNAVAILABLE.", "", false);
        doSkypeAPIMessageNotifications(status);
      } else {
        postSkypeSendCommandResult(
            label, "Skype API unavailable message ignored from unwanted Skype instance.", "", true);
      }
      return;
    case SKYPECONTROLAPI_ATTACH_API_AVAILABLE:
      // If the old client was killed, its window is still held here and would make initiateSkype
      // ignore the new client.
      forgetVanishedSkypeAPIWindow();
      // When any instance will do, the attach is tried at once. When a particular one is wanted,
      // it is put off by SKYPE_LATENT_INITIALIZATION_MS.
      if (instanceSelector_->acceptsAnyInstance()) {
        if (initiateSkype("(LATENT)")) {
          attachState_ = SKYPE_ATTACH_STATE_API_AVAILABLE;
          postSkypeSendCommandResult(label, "LATENT Skype initialization. API is available.", "",
                                     true);
          doSkypeAPIMessageNotifications(status);
        } else {
          postSkypeSendCommandResult(
              label, "LATENT Skype initialization ignored from unwanted Skype instance.", "", true);
        }
      } else {
        postSkypeSendCommandResult(label, "Processing of LATENT Skype initialization DEFERRED.", "",
                                   true);
        deferredAttachStatus_ = status;
        // Setting a running timer again restarts its period: with API_AVAILABLE at 0 s and again
        // at 2 s, the deferred attach comes at about 5 s, once.
        SetTimer(ownWindow_, LATENT_TIMER_ID, SKYPE_LATENT_INITIALIZATION_MS);
        latentTimerRunning_ = true;
      }
      return;
    default: return;
  }
}

void TSkypeCommManager::forgetClientInstance() {
  postLogDiagnostic(
      ">>>>> Another Skype client instance attached: what was known of the previous one is "
      "forgotten.");
  // The new client knows nothing of the application created in the old one, so it has to be
  // created again before a main stream can be ready.
  applicationCreated_ = false;
  skypeVersion_.reset();
  connectionStatus_.clear();
  currentUserHandle_.clear();
  userStatus_.clear();
  lastAcceptedRinging_.reset();
  resetCallFlags();
  initSkypeCall(currentCall_);
  applicationStreams_.clear();
  // The old collection deletes its calls as it goes, failing the requests that waited on them.
  activeCalls_ =
      IPtr<ISkypeCallObjectCollection>(new TSkypeCallObjectCollection(requestStepManager_));
  // The commands sent to the old instance are never answered.
  for (std::unique_ptr<TSkypeTransaction>& gone : transactions_->removeAll())
    failTransaction(*gone, "(TSkypeCommManager.forgetClientInstance) The Skype client instance "
                           "that was sent the command is gone: " +
                               gone->getSentText());
  // Comes last, when version and user handle are already cleared, so the variables are built
  // without the old client's values.
  updateSkypeTemplateVariables();
}

void TSkypeCommManager::doLatentSkypeInitializion() {
  // A window timer repeats until it is killed. Stopping it first makes the deferred attach a
  // single try per API_AVAILABLE.
  KillTimer(ownWindow_, LATENT_TIMER_ID);
  latentTimerRunning_ = false;
  forgetVanishedSkypeAPIWindow();
  // The client may have attached by another way during the delay; then there is nothing left to
  // do.
  if (skypeAPIWindow_ > 0) {
    postLogDiagnostic(
        "(TSkypeCommManager.doLatentSkypeInitializion)Ignoring doLatentSkypeInitializion() call "
        "since we already have an API window handle.");
    return;
  }
  const char* label = "TSkypeCommManager.doLatentSkypeInitializion";
  if (initiateSkype("(LATENT - deferred)")) {
    postLogDiagnostic("Performing latent Skype initialization from doLatentSkypeInitializion().");
    attachState_ = SKYPE_ATTACH_STATE_API_AVAILABLE;
    postSkypeSendCommandResult(label, "LATENT Skype initialization. API is available.", "", true);
    // Subscribers get the status that was deferred, just as they would have got it from an
    // immediate attach.
    doSkypeAPIMessageNotifications(deferredAttachStatus_);
  } else {
    postSkypeSendCommandResult(
        label, "LATENT Skype initialization ignored from unwanted Skype instance.", "", true);
  }
}

// --- the window ---

void TSkypeCommManager::wndProc(TMessage& message) {
  // Counts the window procedure's nesting for as long as one message is handled.
  TAutoReset<int32_t> nesting(nestingDepth_, nestingDepth_ + 1);
  if (nestingDepth_ > 1)
    postLogDiagnostic(
        "TSkypeCommManager.WndProc -> NESTED WndProc() procedure call occurred, nesting count: " +
        IntToStr(nestingDepth_));
  if (!requestStepManager_) {  // shut down
    // Windows can still deliver messages between notifyShutdown and the destructor. By then the
    // calls and managers are released, so none of the handlers may run.
    message.Result = DefWindowProc(ownWindow_, message.Msg, message.WParam, message.LParam);
    return;
  }
  if (message.Msg == WM_SKYPE_RECEIVED_TEXT) {
    // Marks the time in which a client's text is being taken in. doSendQueuedCommand refuses
    // commands other than pings during it; the old value returns on each way out, exceptions
    // included.
    TAutoReset<bool> inside(insideTextHandling_, true);
    doWndProc(message);
    return;
  }
  doWndProc(message);
}

void TSkypeCommManager::doWndProc(TMessage& message) {
  if (message.Msg == WM_SKYPE_PROCESS_QUEUES) {
    processQueues();
    message.Result = 1;
  } else if (message.Msg == WM_SKYPE_ATTACHED) {
    message.Result = 1;
  } else if (message.Msg == WM_SKYPE_RECEIVED_TEXT) {
    message.Result = 1;
    handleReceivedText(message);
  } else if (attachMessage_ != 0 && message.Msg == attachMessage_) {
    // The test for 0 matters because RegisterWindowMessage gives 0 on failure, and 0 is WM_NULL,
    // which would then pass for an attach message.
    message.Result = 1;
    // WPARAM holds the client's API window and LPARAM the attach status.
    handleAttachMessage(HWND(message.WParam), int32_t(message.LParam));
  } else if (message.Msg == WM_TIMER && message.WParam == LATENT_TIMER_ID) {
    doLatentSkypeInitializion();
  } else if (message.Msg == WM_TIMER && message.WParam == SWEEP_TIMER_ID) {
    sweepExpiredTransactions();
  } else {
    message.Result = DefWindowProc(ownWindow_, message.Msg, message.WParam, message.LParam);
  }
}

void TSkypeCommManager::handleReceivedText(TMessage& message) {
  // The text is taken out of the message before the window is checked, so this is done for dropped
  // messages as well.
  const std::string text = takeSkypeReceivedText(message.LParam);
  // Texts from any window but the attached client's are dropped.
  if (skypeAPIWindow_ <= 0 || HWND(message.WParam) != skypeAPIWindow_) return;
  // The text is only queued here and parsed under a message of its own, after this handler has
  // returned to the client's side of the work.
  inbound_.push(text);
  PostMessageChecked(ownWindow_, WM_SKYPE_PROCESS_QUEUES, 0, 0);
}

void TSkypeCommManager::processQueues() {
  std::string text;
  // One entry per message, incoming first. If a command is queued and a text arrives before its
  // message is handled, the first message parses the text and the second sends the command. This
  // works because each push is paired with one post; a push without a post could leave an entry
  // waiting.
  if (inbound_.pop(text)) {
    postLogDiagnostic("<<<<< FROM SKYPE: Calling processNewData() with string: " +
                      text.substr(0, 255));
    processNewData(text);
  } else if (outbound_.pop(text)) {
    postLogDiagnostic(">>>>> TO SKYPE: Calling SendSkypeCommand() with string: " +
                      text.substr(0, 255));
    doSendQueuedCommand(text);
  }
}

// --- sending ---

void TSkypeCommManager::SendSkypeCommand(const std::string& commandID, const std::string& command,
                                         std::string& sentText) {
  // The caller gets the exact text that will go out, before it is sent. Returning normally means
  // queued, not sent: a refusal comes later through refuseQueuedCommand.
  sentText = skypeCommandSentText(commandID, command);
  // Comes before the push, so a call on the wrong thread never touches the queue.
  checkSendingThread();
  outbound_.push(sentText);
  PostMessageChecked(ownWindow_, WM_SKYPE_PROCESS_QUEUES, 0, 0);
}

bool TSkypeCommManager::refuseQueuedCommand(const std::string& text, const std::string& why) {
  postLogError(why);
  postSkypeSendCommandResult("TSkypeCommManager.SendSkypeCommand", text, why, false);
  // A command sent with a command ID: its transactions end and its requester is told now.
  if (text.size() > 1 && text[0] == '#') {
    // For "#42 GET SKYPEVERSION" the space is at index 3, so 2 characters from index 1 are taken:
    // "42". Without a space the rest of the text is the ID.
    const std::string commandID = Trim(text.substr(1, text.find(' ') - 1));
    // Removed before the requester is told, so the sweep cannot report the same command as expired
    // later.
    transactions_->removeByCommandID(commandID);
    if (!commandID.empty() && requestResultManager_)
      requestResultManager_->failureNotificationByRequestID(
          false, commandID, IPtr<IErrorObject>(new TErrorObject(why)));
  }
  return false;
}

bool TSkypeCommManager::doSendQueuedCommand(const std::string& text) {
  // With sending disabled the command is dropped on purpose and counts as handled: no failed
  // result is posted and no requester is told.
  if (sendDisabled_) {
    postLogDiagnostic(
        "(TSkypeCommManager.SendSkypeCommand) Send disabled, ignoring skype command: " + text);
    return true;
  }
  // Looks for the ping words anywhere in the text, because they travel as stream data inside a
  // longer command.
  const bool isPing = Pos(SKYPE_PING_REQUEST, text) > 0 || Pos(SKYPE_PING_RESULT, text) > 0;
  if (insideTextHandling_ && !isPing)
    return refuseQueuedCommand(
        text,
        "(TSkypeCommManager.Result := SendSkypeCommand) Attempt to send Skype a command while in "
        "the context of our WndProc().");
  if (skypeAPIWindow_ <= 0)
    return refuseQueuedCommand(
        text,
        "(TSkypeCommManager.SendSkypeCommand) Skype API Window handle has not been received yet.  "
        "Was the Skype Detection Wizard run yet?");
  if (!sendThread_)
    return refuseQueuedCommand(
        text,
        "(TSkypeCommManager.SendSkypeCommand) The background thread that sends commands to Skype "
        "is not active.");
  try {
    // The send thread does the actual write, so a slow client does not hold up this thread. True
    // from this method means handed over, not delivered.
    IPtr<TSendSkypeMessageCommand> command(new TSendSkypeMessageCommand(text));
    PostThreadMessageWithUserDataIntf(sendThreadID_, WM_SKYPE_SEND_COMMAND, 0, command);
  } catch (const Exception& e) {
    return refuseQueuedCommand(text, e.Message);
  }
  // Reached only after a successful post, so a refused command is neither remembered as the last
  // one nor marked as sent. Replies are handled on this same thread, so none can be processed
  // before markSent.
  lastCommandSent_ = text;
  transactions_->markSent(text);
  if (Pos(SKYPE_PING_REQUEST, text) > 0) {
    // Start of the round trip that handlePing measures; a later request overwrites it.
    pingSentTime_ = Now();
    postLogNormal("Skype PING request sent");
  }
  return true;
}

// --- pings ---

bool TSkypeCommManager::handlePing(const IPtr<ISkypeData>& data) {
  IPtr<ISKD_NewStreamDataReceived> read;
  if (!Supports<ISKD_NewStreamDataReceived>(data.get(), read)) return false;
  std::string reason;
  // Only data on the current call's main stream can be a ping. On false the object is left to the
  // ordinary notifications.
  if (!isMainAP2APStreamReady(reason) ||
      !isSameSkypeStreamID(read->getStreamID(), currentCall_.mainAppStreamID))
    return false;
  const std::string streamData = read->getStreamData();
  // The whole data must equal the ping word; a longer text that merely contains it is passed on as
  // ordinary data.
  if (streamData == SKYPE_PING_REQUEST) {
    sendPingResult();
    return true;
  }
  if (streamData == SKYPE_PING_RESULT) {
    pingReceivedTime_ = Now();
    // Sent at 12:00:00.000 and received at 12:00:00.250 gives 250 ms, thus 0.25 seconds. Without
    // an earlier request, or when the clock was set back in between, the result is 0 and not a
    // meaningless or negative time.
    pingRoundTrip_ = (pingSentTime_ > 0 && pingReceivedTime_ >= pingSentTime_)
                         ? double(diffMilliseconds(pingSentTime_, pingReceivedTime_)) / 1000.0
                         : 0;
    postLogNormal("Skype ping round trip time = " + FormatFloat("##.###", pingRoundTrip_) +
                  " seconds.");
    return true;
  }
  return false;
}

// --- transactions that got no reply ---

void TSkypeCommManager::sweepExpiredTransactions() {
  // The expired ones are out of the list before the first requester is told, so a command sent in
  // reaction cannot disturb this loop. The timer ticks every 1000 ms, so an expiry can be noticed
  // about a second late.
  for (const std::unique_ptr<TSkypeTransaction>& expired : transactions_->removeExpired())
    failTransaction(*expired, expired->getTimeOutText());
}

void TSkypeCommManager::failTransaction(const TSkypeTransaction& transaction,
                                        const std::string& text) {
  postLogError(text);
  postSkypeSendCommandResult(transaction.getLabel(), transaction.getSentText(), text, false);
  const std::string& commandID = transaction.getCommandID();
  // A command sent without an ID has no requester to tell; for it the log and the failed send
  // result above are the whole report.
  if (commandID.empty() || !requestResultManager_) return;
  IPtr<IErrorObject> error(new TErrorObject(text, GENERAL_ERROR, true, false, "", nullptr));
  requestResultManager_->failureNotificationByRequestID(false, commandID, error);
}
