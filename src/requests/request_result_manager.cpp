/*
 * Builds the frame with its two logs and wires three inputs to one router: job-server clients on
 * the socket server, messages posted to the frame's stable window, and Skype events. Socket frames
 * go to the router inside the socket's event, while Skype stream data and datagrams are first
 * turned into the same kind of frame and posted back to the window. Window handlers take the
 * object out of the message, check its interface and pass it on. The router works through raw
 * pointers to members of this frame, so the order of construction and of teardown matters.
 */
#include "requests/request_result_manager.h"

#include <exception>
#include <vector>

#include "foundation/logs/errors_log.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/records/pipes_primitives.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "requests/datagram_summary.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "transport/pipe_vocabulary.h"
#include "transport/simple_result_factory.h"
#include "transport/skype_link_services.h"
#include "vcl/clipboard.h"

// ---------------- creation and destruction ----------------

TframeRequestResultManager::TframeRequestResultManager(TComponent* AOwner, const std::string& name)
    : TFrame(AOwner) {
  SetName(name);
  buildComponents();
  // The server and the two connection collections have to exist before the adapter and the router,
  // which are given raw pointers to them and do not own them.
  socketServer_ = std::make_unique<TSocketServerExtended>();
  socketServerName_ = name + "_SocketServer";
  // The handlers installed here use router_, which is created further down. That works because
  // nothing listens until startSocketServer is called on the finished frame.
  bindSocketServer();
  skypeConnections_ = newSkypeConnectionCollection();
  localConnections_ = std::make_unique<TLocalConnectionCollection>();
  events_ = nullptr;
  mainLogLineLimit_ = RRM_MAIN_LOG_MAX_LINES;
  // Built once and kept, since handleSkypeDatagram applies the same expression to each datagram.
  datagramExpression_ = IPtr<TRegExprHolder>(new TRegExprHolder(DATAGRAM_EXPRESSION));
  adapter_ = std::make_unique<TConnectionCollectionAdapter>(
      nullptr, socketServer_.get(), localConnections_.get(), skypeConnections_.get());
  skypeResultSubscribers_ = std::make_unique<TSkypeResultSubscribers>();
  router_ = std::make_unique<TRequestResultRouter>(*this, adapter_.get(), socketServer_.get());
  // Registered only after the router and adapter are in place, so code that finds the frame
  // through the registry meets a complete one. tearDown takes it out again.
  globalRegisterFrame(this);
  memoLog->Lines()->Clear();
  memoFocusLog->Lines()->Clear();
  // The window exists from here on, so other threads can post to it.
  WinHandleStable1->GetwinHandle_stable();
}

// Covers a frame that is destroyed without DestroyContents having run; otherwise the flag in
// tearDown makes this call do nothing.
TframeRequestResultManager::~TframeRequestResultManager() { tearDown(); }

void TframeRequestResultManager::DestroyContents() {
  tearDown();
  TFrame::DestroyContents();
}

// Reached from both DestroyContents and the destructor. The flag is set before any work, so a
// second or nested call returns at once; without it the later call would touch WinHandleStable1
// after the owned components had been freed.
void TframeRequestResultManager::tearDown() {
  if (tornDown_) return;
  tornDown_ = true;
  globalUnregisterFrame(this);
  // The handler captures this frame. Once it is cleared, messages still waiting for the window no
  // longer lead into a frame that is being taken apart.
  WinHandleStable1->OnWndProc = nullptr;
  // The adapter goes before the socket server because it holds a raw pointer to it. From here on
  // QueryInterface no longer offers the send interface.
  adapter_.reset();
  if (socketServer_) {
    socketServer_->Close();
    socketServer_.reset();
  }
}

// Creates the component tree in code. Each component gets the frame as its owner, which frees it,
// so the raw pointers in the class must not be deleted by hand. Owner and parent differ: the
// parent only decides where a control is shown.
void TframeRequestResultManager::buildComponents() {
  // The manager's logs fill what holds the frame (a tab of its own wherever it is placed).
  SetAlign(alClient);
  grpMain = new TGroupBox(this);
  grpMain->SetName("grpMain");
  grpMain->SetParent(this);
  grpMain->SetAlign(alClient);
  grpMain->SetCaption("Request/Result Manager");

  pagMain = new TPageControl(this);
  pagMain->SetName("pagMain");
  pagMain->SetParent(grpMain);
  pagMain->SetAlign(alClient);

  tabMainLog = new TTabSheet(this);
  tabMainLog->SetName("tabMainLog");
  // A tab sheet joins its pages through SetPageControl, not through SetParent as the other
  // controls do.
  tabMainLog->SetPageControl(pagMain);
  tabMainLog->SetCaption("Main Log");
  tabFocusLog = new TTabSheet(this);
  tabFocusLog->SetName("tabFocusLog");
  tabFocusLog->SetPageControl(pagMain);
  tabFocusLog->SetCaption("Focus Log");
  // The main log is in front at the start, so the two buttons act on it until the user changes
  // tabs.
  pagMain->SetActivePage(tabMainLog);

  memoLog = new TMemo(this);
  memoLog->SetName("memoLog");
  memoLog->SetParent(tabMainLog);
  memoLog->SetAlign(alClient);
  memoLog->SetScrollBars(ssBoth);
  memoFocusLog = new TMemo(this);
  memoFocusLog->SetName("memoFocusLog");
  memoFocusLog->SetParent(tabFocusLog);
  memoFocusLog->SetAlign(alClient);
  memoFocusLog->SetScrollBars(ssBoth);

  pnlButtons = new TPanel(this);
  pnlButtons->SetName("pnlButtons");
  pnlButtons->SetParent(grpMain);
  pnlButtons->SetAlign(alBottom);
  // Must follow SetName: in the VCL, naming a control can also set its caption, and the panel
  // would then show its own name behind the buttons.
  pnlButtons->SetCaption("");
  cmdCopyToClipboard = new TButton(this);
  cmdCopyToClipboard->SetName("cmdCopyToClipboard");
  cmdCopyToClipboard->SetParent(pnlButtons);
  cmdCopyToClipboard->SetCaption("Copy To Clipboard");
  cmdCopyToClipboard->OnClick = EventOf(this, &TframeRequestResultManager::cmdCopyToClipboardClick);
  cmdClearCurrentLog = new TButton(this);
  cmdClearCurrentLog->SetName("cmdClearCurrentLog");
  cmdClearCurrentLog->SetParent(pnlButtons);
  cmdClearCurrentLog->SetCaption("Clear Log");
  // The buttons side by side on their panel, below the logs.
  pnlButtons->SetHeight(33);
  // Left, top, width, height: the first button ends at 8 + 120 = 128, and the second starts at
  // 136, which leaves a gap of 8. Both end at 4 + 25 = 29, inside the panel's height of 33.
  cmdCopyToClipboard->SetBounds(8, 4, 120, 25);
  cmdClearCurrentLog->SetBounds(136, 4, 90, 25);
  cmdClearCurrentLog->OnClick = EventOf(this, &TframeRequestResultManager::cmdClearCurrentLogClick);

  WinHandleStable1 = new TWinHandleStable(this);
  WinHandleStable1->SetName("WinHandleStable1");
  WinHandleStable1->OnWndProc = [this](TMessage& message) { WinHandleStable1WndProc(message); };
}

// The frame does not implement ITinySocketInterface itself. After tearDown adapter_ is null, and
// the query falls through to TFrame like one for another interface.
HRESULT TframeRequestResultManager::QueryInterface(const TGUID& iid, void** obj) {
  // The manager answers for the send interface with its adapter.
  if (iid == ITinySocketInterface::IID && adapter_) return adapter_->QueryInterface(iid, obj);
  return TFrame::QueryInterface(iid, obj);
}

// ---------------- the socket server ----------------

void TframeRequestResultManager::bindSocketServer() {
  socketServer_->OnClientCreate = [this](TWSocketServer* /*sender*/, TWSocketClient* client) {
    // A client of another class gets no frame handler. For the extended class the handler is
    // attached at creation, before the client can deliver its first frame.
    if (auto* extended = dynamic_cast<TSocketClientExtended*>(client))
      extended->onFrame = [this](const IPtr<INewPipeMessageFromDataLink>& frame) {
        receiveFrameFromClient(frame);
      };
  };
  // Connecting needs no work here, since the frame handler is already attached when the client is
  // created.
  socketServer_->OnClientConnect = [](TWSocketServer*, TWSocketClient*, WORD) {};
  socketServer_->OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
    auto* extended = dynamic_cast<TSocketClientExtended*>(client);
    if (!extended) return;
    // The ID is read while the client object is still at hand; the router then needs only this
    // copy to find what depended on the connection.
    TExtendedResourceID id;
    extended->getExtendedResourceID(id);
    connectionFinished(id);
  };
  socketServer_->OnSocketLogLine = [this](TSocketClientExtended* client, const std::string& text) {
    trimMemo(memoLog, mainLogLineLimit_);
    if (client) {
      // A line about one client is labelled with the identity of the process at the other end. A
      // null client means the line concerns the server as a whole.
      TApplicationIdentityRec identity;
      client->getProcessIDOfRemoteClient(identity);
      addMainLogLine(applicationIdentityToLabel(identity) + " " + text);
    } else {
      addMainLogLine("(GENERAL SOCKET MESSAGE) " + text);
    }
  };
}

int32_t TframeRequestResultManager::startSocketServer(int32_t port) {
  return socketServer_->startListening(port);
}

void TframeRequestResultManager::receiveFrameFromClient(
    const IPtr<INewPipeMessageFromDataLink>& frame) {
  try {
    router_->receiveFrame(frame);
  } catch (...) {
    // Stopped here so that an exception from routing one frame does not unwind through the socket
    // code that raised the event.
    plat::HandleLoopException(std::current_exception());
  }
}

// ---------------- window messages ----------------

void TframeRequestResultManager::WinHandleStable1WndProc(TMessage& message) {
  using THandler = void (TframeRequestResultManager::*)(TMessage&);
  // Stays null for WM_FRAMESTARTUP, which counts as handled but has nothing to run. A new message
  // needs a case here, or the default branch leaves it unanswered.
  THandler handler = nullptr;
  switch (message.Msg) {
    case WM_FRAMESTARTUP: break;  // nothing to start
    case WM_RRM_FOCUS_LOG_LINE: handler = &TframeRequestResultManager::WMFocusLogLine; break;
    case WM_SKYPE_EVENT: handler = &TframeRequestResultManager::WMSkypeEvent; break;
    case WM_NEW_PIPE_MESSAGE:
      handler = &TframeRequestResultManager::WMSocketDataMessageReceived;
      break;
    case WM_RRM_NOTIFY_MYSELF_OF_FAILURE:
      handler = &TframeRequestResultManager::WMRRMNotifyMyselfOfFailure;
      break;
    case WM_RRM_INTERNAL_RESULT_OR_ERROR:
      handler = &TframeRequestResultManager::WMInternalResultOrError;
      break;
    case WM_RRM_REQUEST_STEP_IS_FINISHED:
      handler = &TframeRequestResultManager::WMRequestStepIsFinished;
      break;
    default: return;  // other messages keep their result
  }
  // Set before the handler runs, so the message is marked as handled even when the handler raises.
  message.Result = 1;
  if (handler) (this->*handler)(message);
}

// The object travels with the message as an interface reference, and the handler for that message
// takes it back out. Work sent this way starts from the message loop, after the current handler
// has returned.
void TframeRequestResultManager::postToMyself(UINT message, const IPtr<IPostMessageUserData>& obj) {
  PostMessageWithUserDataIntf(getWindowHandle(), message, POSTED_WPARAM_INTERFACE, obj);
}

HWND TframeRequestResultManager::getWindowHandle() {
  return WinHandleStable1->GetwinHandle_stable();
}

// ---------------- 1201: received frames ----------------

void TframeRequestResultManager::WMSocketDataMessageReceived(TMessage& message) {
  // The local reference keeps the object alive while the router works on the frame.
  const IPtr<IPostMessageUserData> obj = takePostedObject(message, WM_NEW_PIPE_MESSAGE, {});
  IPtr<INewPipeMessageFromDataLink> frame;
  // The text names the object that arrived, which helps to find the wrong sender; with no object
  // the name is left empty.
  if (!Supports(obj, frame))
    throw Exception(
        "(TframeRequestResultManager.WMSocketDataMessageReceived) Unexpected Interface type "
        "received with user message: " +
        (obj ? obj->getName() : std::string()));
  router_->receiveFrame(frame);
}

void TframeRequestResultManager::sendErrorToRemoteClient(
    const std::string& errorMessage, const IPtr<IPipeMessageHeaderHelper>& header,
    const TExtendedResourceID& resourceID) {
  router_->sendErrorToRemoteClient(errorMessage, header, resourceID);
}

// ---------------- results ----------------

void TframeRequestResultManager::processResults(const std::string& requestID,
                                                const TExtendedResourceID& resourceID,
                                                const IPtr<IPostMessageUserData>& result) {
  router_->processResults(requestID, resourceID, result);
}

void TframeRequestResultManager::broadcastResults(const TExtendedResourceID& resourceID,
                                                  const IPtr<IPostMessageUserData>& result) {
  router_->broadcastResults(resourceID, result);
}

void TframeRequestResultManager::WMInternalResultOrError(TMessage& message) {
  // The text is the error for an object of the wrong type. The failure and finished-step handlers
  // below follow the same pattern: take the record, check its interface, hand it to the router.
  const IPtr<IInternalResultOrError> record = takePostedInterface<IInternalResultOrError>(
      message, WM_RRM_INTERNAL_RESULT_OR_ERROR,
      "(TframeRequestResultManager.WMInternalResultOrError) Interface reference passed to us "
      "does not support IInternalResultOrError.");
  router_->deliverResultOrError(record);
}

// Delivers straight away and answers whether the step took the result, unlike processResults,
// which posts. WMSkypeEvent relies on that answer to drop subscribers.
bool TframeRequestResultManager::processResult(const std::string& requestID,
                                               const TExtendedResourceID& resourceID,
                                               const IPtr<IPostMessageUserData>& result) {
  return router_->processResult(requestID, resourceID, result);
}

// ---------------- failures ----------------

void TframeRequestResultManager::failureNotificationByRequestID(
    bool deleteKeepAliveSteps, const std::string& requestID,
    const IPtr<IErrorObject>& errorObject) {
  router_->failureNotificationByRequestID(deleteKeepAliveSteps, requestID, errorObject);
}

void TframeRequestResultManager::failureNotification(bool deleteKeepAliveSteps,
                                                     const IPtr<IRequestStep>& step,
                                                     const IPtr<IErrorObject>& errorObject) {
  router_->failureNotification(deleteKeepAliveSteps, step, errorObject);
}

void TframeRequestResultManager::failureNotificationForChainlet(
    bool deleteKeepAliveSteps, const IPtr<IRequestChainlet>& chainlet,
    const IPtr<IErrorObject>& errorObject) {
  router_->failureNotificationForChainlet(deleteKeepAliveSteps, chainlet, errorObject);
}

void TframeRequestResultManager::WMRRMNotifyMyselfOfFailure(TMessage& message) {
  const IPtr<IRRMNotifyMyselfOfFailure> notice = takePostedInterface<IRRMNotifyMyselfOfFailure>(
      message, WM_RRM_NOTIFY_MYSELF_OF_FAILURE,
      "(TframeRequestResultManager.WMRRMNotifyMyselfOfFailure) Interface reference passed to "
      "us does not support IRRMNotifyMyselfOfFailure.");
  router_->doFailureNotification(notice);
}

// ---------------- deletion ----------------

void TframeRequestResultManager::WMRequestStepIsFinished(TMessage& message) {
  const IPtr<IRequestStepIsFinished> finished = takePostedInterface<IRequestStepIsFinished>(
      message, WM_RRM_REQUEST_STEP_IS_FINISHED,
      "(TframeRequestResultManager.WMRequestStepIsFinished) Interface reference passed to us "
      "does not support IRequestStepIsFinished.");
  router_->requestStepIsFinished(finished);
}

void TframeRequestResultManager::deleteRequestStepWithMaintenance(const std::string& requestID) {
  router_->deleteRequestStepWithMaintenance(requestID);
}

// ---------------- connections that end, and shut-down ----------------

void TframeRequestResultManager::connectionFinished(const TExtendedResourceID& resourceID) {
  router_->connectionFinished(resourceID);
}

// Takes the resource ID in its text form, whereas connectionFinished takes the record. Unlike that
// call, it does not stand for a connection that has ended.
void TframeRequestResultManager::failChainletsByExtendedResourceID(const std::string& resourceID) {
  router_->failChainletsByExtendedResourceID(resourceID);
}

void TframeRequestResultManager::globalFailureNotification() {
  router_->globalFailureNotification();
}

void TframeRequestResultManager::notifyShutdown() { router_->notifyShutdown(); }

// ---------------- Skype ----------------

void TframeRequestResultManager::getAppStreamIDsForPartnerHandle(
    const std::string& partnerHandle, std::vector<TSkypeApplicationStreamIDRec>& streamIDs) {
  skypeConnections_->getAppStreamIDsForPartnerHandle(partnerHandle, streamIDs);
}

void TframeRequestResultManager::subscribeToSkypeEvents(const std::string& requestID) {
  skypeResultSubscribers_->subscribe(requestID);
}

void TframeRequestResultManager::unsubscribeFromSkypeEvents(const std::string& requestID) {
  skypeResultSubscribers_->unsubscribe(requestID);
}

// Has the same effect as unsubscribeFromSkypeEvents; a change to one has to be made in the other.
void TframeRequestResultManager::forgetSkypeSubscription(const std::string& requestID) {
  skypeResultSubscribers_->unsubscribe(requestID);
}

bool TframeRequestResultManager::isSubscribedToSkypeEvents(const std::string& requestID) {
  return skypeResultSubscribers_->isSubscribed(requestID);
}

void TframeRequestResultManager::connectToSkypeApplication(const std::string& partnerHandle,
                                                           const std::string& applicationName) {
  // Spaces around the name are dropped, and a blank name falls back to the default: " chat "
  // becomes "chat", while "  " becomes "voxhub".
  std::string name = Trim(applicationName);
  if (name.empty()) name = "voxhub";
  IPtr<ISkypeCommManagerServices> manager;
  getGlobalSkypeCommManagerServices(manager);
  // Checked before the command is issued, so without an active call with this partner the method
  // raises and nothing is sent.
  if (!manager->getIsMemberPartnerHandle(partnerHandle))
    throw Exception(
        "(TframeRequestResultManager.connectToSkypeApplication) There is no active call with the "
        "partner handle: " +
        partnerHandle);
  // The command ID is dropped on return, so nothing here follows the command up. Each call passes
  // a fresh GUID.
  std::string commandID;
  manager->connectToRemoteApplication(name, partnerHandle, commandID, createGUID());
}

// Works in a fixed order: log the event, offer it to the subscribed steps, then act on the data by
// its type. Subscribers therefore see an event before this frame changes its own connections
// because of it.
void TframeRequestResultManager::WMSkypeEvent(TMessage& message) {
  const IPtr<ISkypeEvent> event = takePostedInterface<ISkypeEvent>(
      message, WM_SKYPE_EVENT,
      "(TframeRequestResultManager.WMSkypeEvent) Interface reference passed to us does not "
      "support ISkypeEvent.");
  IPtr<ISkypeData> data = event->getSkypeData();
  // Both the data and the object behind it may be nil; the log then shows "(none)".
  addMainLogLine("(WMSkypeEvent) Received Skype Data object of class: " +
                 (data && data->getObjectInstance() ? data->getObjectInstance()->ClassName()
                                                    : std::string("(none)")));
  // Subscribers receive the event with the local resource ID as its source, not that of the Skype
  // partner.
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  // The IDs are copied into a local list first, so unsubscribing inside the loop does not disturb
  // the iteration. A step that does not take the event loses its subscription.
  std::vector<std::string> subscribers;
  skypeResultSubscribers_->getSubscribedRequestIDs(subscribers);
  for (const std::string& requestID : subscribers)
    if (!processResult(requestID, own, event)) skypeResultSubscribers_->unsubscribe(requestID);
  // An event without data still reaches the subscribers; only the handling by type is skipped.
  // Data of a type not listed below is ignored without an error.
  if (!data) return;
  IPtr<ISKD_NewStreamDataReceived> streamData;
  IPtr<ISKD_NewDatagramReceived> datagram;
  IPtr<ISKD_StreamsListUpdate> streamsList;
  IPtr<ISKD_NewStreamDataAvailable> dataAvailable;
  if (Supports(data, streamData))
    handleSkypeStreamData(streamData);
  else if (Supports(data, datagram))
    handleSkypeDatagram(datagram);
  else if (Supports(data, streamsList))
    handleSkypeStreamsList(streamsList);
  else if (Supports(data, dataAvailable))
    handleSkypeDataAvailable(dataAvailable);
}

void TframeRequestResultManager::handleSkypeStreamData(
    const IPtr<ISKD_NewStreamDataReceived>& data) {
  const TSkypeApplicationStreamIDRec streamID = data->getStreamID();
  TDynamicPipeMessageRecordArray frames;
  // Stream data arrives in pieces that need not match frame borders, so the collection gathers
  // input per stream. One call can yield no frame, one or several.
  skypeConnections_->accumulateInput(streamID, data->getStreamData(), frames);
  TExtendedResourceID sender;
  skypeStreamIDToExtendedResourceID(streamID, sender);
  IPtr<ITinySocketInterface> carrier(skypeConnections_.get());
  // Each frame is posted by itself, with the carrier and sender it came from, and reaches the
  // router through WMSocketDataMessageReceived in the order received. An error in one does not
  // stop the others.
  for (const TPipeMessageRecord& frame : frames)
    postToMyself(WM_NEW_PIPE_MESSAGE, IPtr<IPostMessageUserData>(new TNewPipeMessageFromDataLink(
                                          carrier, sender, frame.header, frame.body)));
}

// Turns a datagram into a pipe message that looks like a simple result from a data link, so it
// takes the same route as a frame from a stream. The header is written by hand, and the body is
// rebuilt from the parsed text.
void TframeRequestResultManager::handleSkypeDatagram(const IPtr<ISKD_NewDatagramReceived>& data) {
  TExtendedResourceID sender;
  skypeStreamIDToExtendedResourceID(data->getStreamID(), sender);
  // Created outside the try block because the catch block needs it to answer the sender.
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  try {
    header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
    header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
    header->setPipeObjectType(PIPE_OBJECT_TYPE_SIMPLE_RESULT);
    header->setPipeMessageBodyIsCiphered(true);
    // A placeholder until parsing succeeds. If parseDatagramToSummary raises, the error frame
    // carries this text; if a later step raises, it carries the real request step ID set below.
    header->setPipeRequestID("(not parsed yet)");
    TDatagramSummary summary;
    parseDatagramToSummary(router_->cipher(), *datagramExpression_, data, summary);
    header->setPipeRequestID(summary.requestStepID);
    TDynamicNameVariantPairArray pairs;
    // Pairs are separated by commas and names from values by an equals sign: "a=1,b=2" gives a
    // with 1 and b with 2.
    textToNameVariantPairs(summary.nameValuePairContents, ',', "=", pairs);
    // The record carries its class name, so the receiver can rebuild it.
    if (!isNameVariantPairPresent(AA_SELF_CLASS_NAME, pairs, false))
      pairs.insert(pairs.begin(),
                   TNameVariantPair{AA_SELF_CLASS_NAME, Variant(summary.selfClassName), {}});
    // The pairs go through a real record object and are read back from it, so the body holds what
    // the record class reports and not the raw datagram text.
    IPtr<ISimpleResult> record = newSimpleResult_classfactory(summary.selfClassName, pairs);
    TDynamicNameVariantPairArray recordPairs;
    record->getNameVariantPairs(recordPairs);
    // The body has to be encoded, because the header above declares it ciphered. The two must
    // change together.
    const std::string body = router_->cipher()->EncodeString(encode_nvp2(recordPairs));
    postToMyself(WM_NEW_PIPE_MESSAGE,
                 IPtr<IPostMessageUserData>(new TNewPipeMessageFromDataLink(
                     IPtr<ITinySocketInterface>(skypeConnections_.get()), sender, header, body)));
  } catch (...) {
    // The failure is reported to the sender of the datagram and goes no further here, so the
    // window handler ends normally.
    sendErrorToRemoteClient(TRequestResultRouter::exceptionMessage(std::current_exception()),
                            header, sender);
  }
}

void TframeRequestResultManager::handleSkypeStreamsList(const IPtr<ISKD_StreamsListUpdate>& data) {
  TDynamicExtendedResourceIDArray removed;
  // The collection is brought up to date first and reports which streams it dropped. Only then is
  // each of them treated as a finished connection, so that failing steps no longer find it there.
  skypeConnections_->synchronizeWithStreamsList(data->getStreams(), removed);
  for (const TExtendedResourceID& id : removed) connectionFinished(id);
}

void TframeRequestResultManager::handleSkypeDataAvailable(
    const IPtr<ISKD_NewStreamDataAvailable>& data) {
  const TDynamicSkypeAppStreamIDRecArray streams = data->getStreams();
  // With nothing to read, the Skype services are not even looked up.
  if (streams.empty()) return;
  IPtr<ISkypeCommManagerServices> manager;
  getGlobalSkypeCommManagerServices(manager);
  // Only asks for each stream to be read and does not wait for content; stream data is dealt with
  // in handleSkypeStreamData.
  for (const TSkypeApplicationStreamIDRec& streamID : streams) {
    std::string commandID;
    manager->readApplicationStream(streamID, "", commandID);
  }
}

// ---------------- logs ----------------

void TframeRequestResultManager::trimMemo(TMemo* memo, int32_t maxLines) {
  TStrings* lines = memo->Lines();
  // The usual case ends here, without starting an update of the memo.
  if (lines->Count() <= maxLines) return;
  // The oldest line is at index 0, so lines go from the top: with a limit of 50 and 53 lines,
  // three are deleted. The update bracket keeps the memo from repainting after each one.
  lines->BeginUpdate();
  while (lines->Count() > maxLines) lines->Delete(0);
  lines->EndUpdate();
}

// Trims before it adds, so the memo can hold one line more than the limit: 50 lines are left alone
// and the new one makes 51, which the next call cuts back to 50 first.
void TframeRequestResultManager::addMainLogLine(const std::string& text) {
  trimMemo(memoLog, mainLogLineLimit_);
  memoLog->Lines()->Add(text);
}

void TframeRequestResultManager::postFocusLogLine(const std::string& text) {
  // Built in the calling thread, so the time and thread ID are the caller's and not those of the
  // GUI thread that shows the line. In the format nn stands for minutes. The ID has at least four
  // hex digits: thread 26 appears as "TID<$001A>".
  const std::string line = FormatDateTime("hh:nn:ss:zzz", Now()) + " <--> " + "TID<$" +
                           IntToHex(int64_t(GetCurrentThreadId()), 4) + "> " + text;
  // The finished line travels as the name of a plain user-data object, and WMFocusLogLine reads it
  // back with getName.
  postToMyself(WM_RRM_FOCUS_LOG_LINE, IPtr<IPostMessageUserData>(new TPostMessageUserData(line)));
}

void TframeRequestResultManager::WMFocusLogLine(TMessage& message) {
  const IPtr<IPostMessageUserData> obj = takePostedObject(message, WM_RRM_FOCUS_LOG_LINE, {});
  // A missing object is skipped quietly, since a lost log line is no reason to raise; a missing
  // frame, by contrast, raises in WMSocketDataMessageReceived.
  if (!obj) return;
  trimMemo(memoFocusLog, RRM_FOCUS_LOG_MAX_LINES);
  memoFocusLog->Lines()->Add(obj->getName());
}

// Adds three lines to the main log, which count towards its limit and can push out older ones,
// then passes the text on under the manager's own log suffix.
void TframeRequestResultManager::reportError(const std::string& text) {
  addMainLogLine("------------------------ ERROR REPORT ----------------- ");
  addMainLogLine("Error: " + text);
  addMainLogLine("");
  ShowErrorMessage(text, false, RRM_ERRORS_LOG_SUFFIX);
}

std::string TframeRequestResultManager::getLogsAsText() {
  // Each block is a heading, an empty line, the memo's lines indented by four spaces and a closing
  // empty line. An empty memo still gives its heading, so the reader can tell that the log was
  // empty.
  auto block = [](const std::string& name, TMemo* memo) {
    std::string out = "    ~~~ " + name + CRLF + CRLF;
    const TStrings* lines = memo->Lines();
    for (int i = 0; i < lines->Count(); ++i) out += "    " + lines->Get(i) + CRLF;
    return out + CRLF;
  };
  return block("MAIN", memoLog) + block("FOCUS", memoFocusLog);
}

TMemo* TframeRequestResultManager::activeMemo() {
  // Anything but the focus tab, including no active page, means the main log, so the result is
  // never null.
  return pagMain->ActivePage() == tabFocusLog ? memoFocusLog : memoLog;
}

void TframeRequestResultManager::cmdCopyToClipboardClick(TObject* /*Sender*/) {
  TMemo* memo = activeMemo();
  // The text is taken through the selection, so a selection the user had made in the memo is lost.
  memo->SelectAll();
  const std::string text = memo->SelText();
  memo->SetSelLength(0);  // cleared even when the clipboard refuses the text
  Clipboard()->SetAsText(text);
}

void TframeRequestResultManager::cmdClearCurrentLogClick(TObject* /*Sender*/) {
  // Clears only the log in front; the other one keeps its lines.
  activeMemo()->Lines()->Clear();
}
