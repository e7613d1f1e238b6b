#include "requests/request_result_manager.h"

#include <exception>
#include <vector>

#include "foundation/application_closing.h"
#include "foundation/errors_log.h"
#include "foundation/name_value_pairs.h"
#include "foundation/object_registry.h"
#include "foundation/pipe_cipher.h"
#include "foundation/pipes_primitives.h"
#include "plat/messages.h"
#include "requests/datagram_summary.h"
#include "requests/formatted_error_message.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_records.h"
#include "requests/request_table.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/rqs_error_details.h"
#include "requests/rrm_notify_myself_of_failure.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/simple_result_factory.h"
#include "transport/skype_link_services.h"
#include "vcl/application.h"

namespace {

const std::string CRLF = "\r\n";

// Holds the manager's lock for a scope (released on every path).
class THoldLock {
 public:
  explicit THoldLock(TCriticalSection& cs) : cs_(cs) { cs_.Acquire(); }
  ~THoldLock() { cs_.Release(); }
  THoldLock(const THoldLock&) = delete;
  THoldLock& operator=(const THoldLock&) = delete;

 private:
  TCriticalSection& cs_;
};

std::string senderLabel(const TExtendedResourceID& sender) {
  return applicationIdentityToLabel(identityOfExtendedResourceID(sender));
}

std::string errorReportText(const IPtr<IErrorObject>& errorObject) {
  std::string text;
  errorObject->getErrorReportText(text);
  return text;
}

std::string exceptionMessage(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& x) {
    return x.Message;
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "(unknown exception)";
  }
}

IPtr<IRRMRequestStep> rrmStepOf(const IPtr<IRequestStep>& step, const std::string& caller) {
  IPtr<IRRMRequestStep> rrm;
  if (!Supports(step, rrm))
    throw Exception("(" + caller +
                    ") Found a request step that does not support the RRM dedicated Request Step "
                    "interface.");
  return rrm;
}

}  // namespace

// ---------------- creation and destruction ----------------

TframeRequestResultManager::TframeRequestResultManager(TComponent* AOwner, const std::string& name)
    : TFrame(AOwner) {
  SetName(name);
  buildComponents();
  requestTable_ = getGlobalRequestTable();
  socketServer_ = std::make_unique<TSocketServerExtended>();
  socketServerName_ = name + "_SocketServer";
  bindSocketServer();
  skypeConnections_ = newSkypeConnectionCollection();
  localConnections_ = std::make_unique<TLocalConnectionCollection>();
  cipher_ = newPipeMessageCipher();
  events_ = nullptr;
  identityAnswerRequestID_.clear();
  mainLogLineLimit_ = RRM_MAIN_LOG_MAX_LINES;
  datagramExpression_ = IPtr<TRegExprHolder>(new TRegExprHolder(DATAGRAM_EXPRESSION));
  adapter_ = std::make_unique<TConnectionCollectionAdapter>(
      nullptr, socketServer_.get(), localConnections_.get(), skypeConnections_.get());
  skypeResultSubscribers_ = std::make_unique<TSkypeResultSubscribers>();
  globalRegisterFrame(this);
  memoLog->Lines()->Clear();
  memoFocusLog->Lines()->Clear();
  // The window exists from here on, so other threads can post to it.
  WinHandleStable1->GetwinHandle_stable();
}

TframeRequestResultManager::~TframeRequestResultManager() { tearDown(); }

void TframeRequestResultManager::DestroyContents() {
  tearDown();
  TFrame::DestroyContents();
}

void TframeRequestResultManager::tearDown() {
  if (tornDown_) return;
  tornDown_ = true;
  globalUnregisterFrame(this);
  WinHandleStable1->OnWndProc = nullptr;
  adapter_.reset();
  if (socketServer_) {
    socketServer_->Close();
    socketServer_.reset();
  }
}

void TframeRequestResultManager::buildComponents() {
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
  tabMainLog->SetPageControl(pagMain);
  tabMainLog->SetCaption("Main Log");
  tabFocusLog = new TTabSheet(this);
  tabFocusLog->SetName("tabFocusLog");
  tabFocusLog->SetPageControl(pagMain);
  tabFocusLog->SetCaption("Focus Log");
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
  cmdClearCurrentLog->OnClick = EventOf(this, &TframeRequestResultManager::cmdClearCurrentLogClick);

  WinHandleStable1 = new TWinHandleStable(this);
  WinHandleStable1->SetName("WinHandleStable1");
  WinHandleStable1->OnWndProc = [this](TMessage& message) { WinHandleStable1WndProc(message); };
}

HRESULT TframeRequestResultManager::QueryInterface(const TGUID& iid, void** obj) {
  // The manager answers for the send interface with its adapter.
  if (iid == ITinySocketInterface::IID && adapter_) return adapter_->QueryInterface(iid, obj);
  return TFrame::QueryInterface(iid, obj);
}

// ---------------- the socket server ----------------

void TframeRequestResultManager::bindSocketServer() {
  socketServer_->OnClientCreate = [this](TWSocketServer* /*sender*/, TWSocketClient* client) {
    THoldLock hold(lock_);
    if (auto* extended = dynamic_cast<TSocketClientExtended*>(client))
      extended->windowHandle = getWindowHandle();
  };
  socketServer_->OnClientConnect = [this](TWSocketServer*, TWSocketClient*, WORD) {
    THoldLock hold(lock_);
  };
  socketServer_->OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
    THoldLock hold(lock_);
    auto* extended = dynamic_cast<TSocketClientExtended*>(client);
    if (!extended) return;
    TExtendedResourceID id;
    extended->getExtendedResourceID(id);
    connectionFinished(id);
  };
  socketServer_->OnSocketLogLine = [this](TSocketClientExtended* client, const std::string& text) {
    THoldLock hold(lock_);
    trimMemo(memoLog, mainLogLineLimit_);
    if (client) {
      TApplicationIdentityRec identity;
      client->getProcessIDOfRemoteClient(identity);
      addMainLogLine(applicationIdentityToLabel(identity) + " " + text);
    } else {
      addMainLogLine("(GENERAL SOCKET MESSAGE) " + text);
    }
  };
}

int32_t TframeRequestResultManager::startSocketServer(int32_t port) {
  THoldLock hold(lock_);
  return socketServer_->startListening(port);
}

// A peer that no host handler vetted: a job-server connection must come from a process of the
// user that runs this program; the other carriers keep their own checks.
bool TframeRequestResultManager::acceptsUnvettedClient(const TExtendedResourceID& sender) {
  TSocketClientExtended* client = socketServer_->findClientByResourceID(sender);
  return !client || client->isSameUserAsThisProgram();
}

// ---------------- window messages ----------------

void TframeRequestResultManager::WinHandleStable1WndProc(TMessage& message) {
  using THandler = void (TframeRequestResultManager::*)(TMessage&);
  THandler handler = nullptr;
  switch (message.Msg) {
    case WM_FRAMESTARTUP: break;  // nothing to start
    case WM_RRM_FOCUS_LOG_LINE: handler = &TframeRequestResultManager::WMFocusLogLine; break;
    case WM_RRM_SKYPE_EVENT: handler = &TframeRequestResultManager::WMSkypeEvent; break;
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
  message.Result = 1;
  if (handler) (this->*handler)(message);
}

void TframeRequestResultManager::postToMyself(UINT message, const IPtr<IPostMessageUserData>& obj) {
  PostMessageWithUserDataIntf(getWindowHandle(), message, POSTED_WPARAM_INTERFACE, obj);
}

HWND TframeRequestResultManager::getWindowHandle() {
  return WinHandleStable1->GetwinHandle_stable();
}

// ---------------- 1201: received frames ----------------

void TframeRequestResultManager::WMSocketDataMessageReceived(TMessage& message) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, WM_NEW_PIPE_MESSAGE, obj);
  IPtr<INewPipeMessageFromDataLink> frame;
  if (!Supports(obj, frame))
    throw Exception(
        "(TframeRequestResultManager.WMSocketDataMessageReceived) Unexpected Interface type "
        "received with user message: " +
        (obj ? obj->getName() : std::string()));
  THoldLock hold(lock_);
  try {
    handlePipeMessage(frame);
  } catch (...) {
    std::exception_ptr e = std::current_exception();
    answerHandlerFailure(frame, exceptionMessage(e));
    std::rethrow_exception(e);
  }
}

void TframeRequestResultManager::answerHandlerFailure(
    const IPtr<INewPipeMessageFromDataLink>& message, const std::string& errorMessage) {
  try {
    IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
    TExtendedResourceID sender;
    message->getExtendedResourceID(sender);
    if (!header || isExtendedResourceIDEmpty(sender)) return;
    const std::string text = errorMessage.empty() ? std::string("(no message)") : errorMessage;
    answerWith(sender, encodePipeMessage_invalidRequest(cipher_.get(), text, header));
  } catch (...) {
    // The handler's own failure is what gets reported.
  }
}

void TframeRequestResultManager::answerWith(const TExtendedResourceID& sender,
                                            const std::string& frame) {
  adapter_->sendPipeMessageToRemoteClient(sender, frame);
}

void TframeRequestResultManager::refuseWith(const TExtendedResourceID& sender,
                                            const std::string& frame, const std::string& logText) {
  adapter_->sendErrorToRemoteClient(frame, logText, sender, true);
}

void TframeRequestResultManager::handlePipeMessage(
    const IPtr<INewPipeMessageFromDataLink>& message) {
  IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
  TExtendedResourceID sender;
  message->getExtendedResourceID(sender);
  if (!header->hasPipeMessageID()) {
    answerWith(sender,
               encodePipeMessage_invalidRequest(cipher_.get(), "Missing message ID", header));
    return;
  }
  const std::string messageID = header->getPipeMessageID();
  if (messageID == PIPE_MESSAGE_ID_SERVER_IS_READY) {
    if (!events_ || !events_->OnServerIsReady)
      throw Exception(
          "(TframeRequestResultManager.WMSocketDataMessageReceived) There is no event handler "
          "assigned yet for handling \"server is ready\" notices.");
    events_->OnServerIsReady(sender, message);
  } else if (messageID == PIPE_MESSAGE_ID_DATA_LINK_REQUEST) {
    handleDataLinkRequest(message, header, sender);
  } else if (messageID == PIPE_MESSAGE_ID_DATA_LINK_RESULT) {
    handleDataLinkResult(message, header, sender);
  } else if (messageID == PIPE_MESSAGE_ID_ERROR) {
    if (header->variableExists(PIPE_MESSAGE_FIELD_ERROR_OBJECT))
      processError(message);
    else
      refuseWith(sender,
                 encodePipeMessage_invalidRequest(
                     cipher_.get(), "Error object not found in error message.", header),
                 "Error message received without an embedded error object from application: " +
                     senderLabel(sender));
  } else if (events_ && events_->OnClientMessageReceived) {
    events_->OnClientMessageReceived(message);
  }
}

void TframeRequestResultManager::handleDataLinkRequest(
    const IPtr<INewPipeMessageFromDataLink>& message, const IPtr<IPipeMessageHeaderHelper>& header,
    const TExtendedResourceID& sender) {
  const std::string requestType = header->getPipeRequestType();
  if (requestType == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY) {
    answerWith(sender, encodePipeMessage_applicationIdentityResult(cipher_.get(),
                                                                   identityAnswerRequestID_));
    return;
  }
  if (!events_ || !events_->OnRequestReceived)
    throw Exception(
        "(TframeRequestResultManager.WMSocketDataMessageReceived) Request received but no "
        "handler has been assigned to process it.");
  if (!header->hasPipeRequestID()) {
    refuseWith(sender,
               encodePipeMessage_invalidRequest(cipher_.get(), "Missing Request ID field.", header),
               "Request received without Request ID field from Remote Application: " +
                   senderLabel(sender));
    return;
  }
  if (!events_->OnRequestReceived(message))
    refuseWith(sender,
               encodePipeMessage_invalidRequest(
                   cipher_.get(), "The request you sent is not one the server handles.", header),
               "Unknown request received from remote application: " + senderLabel(sender));
}

void TframeRequestResultManager::handleDataLinkResult(
    const IPtr<INewPipeMessageFromDataLink>& message, const IPtr<IPipeMessageHeaderHelper>& header,
    const TExtendedResourceID& sender) {
  const std::string requestType = header->getPipeRequestType();
  if (requestType == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY) {
    TApplicationIdentityRec identity;
    if (!decodeApplicationIdentityResult(decipherPipeText(cipher_.get(), message->getBody()),
                                         identity))
      throw Exception(
          "(TframeRequestResultManager.WMSocketDataMessageReceived) Application Identity Result "
          "message did not contain a valid application identity record.");
    bool accepted = true;
    if (events_ && events_->OnClientIsReady)
      accepted = events_->OnClientIsReady(identity, message);
    else
      accepted = acceptsUnvettedClient(sender);
    if (accepted) {
      answerWith(sender, encodePipeMessage_serverIsReady(cipher_.get()));
    } else {
      const std::string logText =
          "Connection attempt denied from application: " + senderLabel(sender);
      addMainLogLine(logText);
      refuseWith(sender,
                 encodePipeMessage_connectionDenied(
                     cipher_.get(), "You are not authorized to access this server.", header),
                 logText);
    }
    return;
  }
  if (header->hasPipeRequestID()) {
    const std::string requestID = header->getPipeRequestID();
    if (requestType == PIPE_REQUEST_TYPE_HEARTBEAT_CHECK)
      answerWith(sender, encodeHeartbeatCheckResult(cipher_.get(), requestID));
    else
      processResult(requestID, sender, message);
    return;
  }
  sendErrorToRemoteClient(
      "Result received without Request ID field from the application: " + senderLabel(sender),
      header, sender);
}

void TframeRequestResultManager::processError(const IPtr<INewPipeMessageFromDataLink>& message) {
  THoldLock hold(lock_);
  TExtendedResourceID sender;
  message->getExtendedResourceID(sender);
  IPtr<IPipeMessageErrorObject> errorObject;
  std::string errorText;
  IPtr<IPipeMessageHeaderHelper> failedHeader;
  if (!decodeNewPipeMessageHeader(cipher_.get(), message, errorObject, errorText, failedHeader)) {
    refuseWith(sender, encodePipeMessage_invalidPipeMessage(cipher_.get(), errorText, nullptr),
               "Pipe Message Error received that was improperly formatted from remote "
               "application: " +
                   senderLabel(sender));
    return;
  }
  if (failedHeader) {
    if (!failedHeader->hasPipeRequestID())
      throw Exception(
          "(TframeRequestResultManager.processError) The header fields we used during the "
          "request do not contain a Request ID.");
    const std::string requestID = failedHeader->getPipeRequestID();
    IPtr<IRequestStep> step;
    if (requestTable_) requestTable_->find(requestID, step);
    if (step) {
      failureNotification(false, step, errorObject);
    } else {
      std::string headerText;
      message->getHeaderFields()->toNameValueText(headerText);
      reportError(
          "(TframeRequestResultManager.processError) Unable to find Request Table record for "
          "request ID: " +
          requestID + CRLF + "Extended resource ID: " + extendedResourceIDToLabel(sender) +
          "  Header fields: " + headerText + CRLF);
    }
    return;
  }
  std::string formatted;
  buildFormattedErrorMessage(errorObject, formatted);
  addMainLogLine("REMOTE ERROR RECEIVED: " + CRLF + formatted);
  HWND mainForm = Application->MainForm() ? Application->MainForm()->Handle() : HWND(0);
  PostMessageToMainFormErrorHandler(mainForm, errorObject);
}

void TframeRequestResultManager::sendErrorToRemoteClient(
    const std::string& errorMessage, const IPtr<IPipeMessageHeaderHelper>& header,
    const TExtendedResourceID& resourceID) {
  if (errorMessage.empty())
    throw Exception(
        "(TframeRequestResultManager.sendErrorToRemoteClient) The error message is empty.");
  if (!header)
    throw Exception(
        "(TframeRequestResultManager.sendErrorToRemoteClient) The header fields array is "
        "unassigned.");
  if (isExtendedResourceIDEmpty(resourceID))
    throw Exception(
        "(TframeRequestResultManager.sendInvalidPipeMsgErrorToClient) The extended resource ID "
        "is empty.");
  adapter_->sendErrorToRemoteClient(
      encodePipeMessage_invalidRequest(cipher_.get(), errorMessage, header), errorMessage,
      resourceID, true);
}

// ---------------- results ----------------

void TframeRequestResultManager::processResults(const std::string& requestID,
                                                const TExtendedResourceID& resourceID,
                                                const IPtr<IPostMessageUserData>& result) {
  doPostProcessResults(requestID, resourceID, result, false);
}

void TframeRequestResultManager::broadcastResults(const TExtendedResourceID& resourceID,
                                                  const IPtr<IPostMessageUserData>& result) {
  doPostProcessResults("", resourceID, result, true);
}

void TframeRequestResultManager::doPostProcessResults(const std::string& requestID,
                                                      const TExtendedResourceID& resourceID,
                                                      const IPtr<IPostMessageUserData>& result,
                                                      bool isBroadcast) {
  THoldLock hold(lock_);
  if (!result)
    throw Exception(
        "(TframeRequestResultManager.doPostProcessResults) Received interface object was "
        "unassigned.");
  if (isBroadcast && resourceID.resourceID.empty())
    throw Exception(
        "(TframeRequestResultManager.doPostProcessResults) This is a broadcast request yet a "
        "Resource ID was not given.");
  if (!isBroadcast && requestID.empty())
    throw Exception(
        "(TframeRequestResultManager.doPostProcessResults) This is not a broadcast request yet a "
        "Request ID was not given.");
  if (result->getCount() > RRM_RESULT_REPOST_LIMIT)
    throw Exception(
        "(TframeRequestResultManager.processResults) Repost count exceed for a process results "
        "message.  User message: " +
        result->getName());
  IPtr<IInternalResultOrError> record(
      new TInternalResultOrError(requestID, isBroadcast, result, resourceID));
  postToMyself(WM_RRM_INTERNAL_RESULT_OR_ERROR, record);
}

void TframeRequestResultManager::WMInternalResultOrError(TMessage& message) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, WM_RRM_INTERNAL_RESULT_OR_ERROR, obj);
  IPtr<IInternalResultOrError> record;
  if (!Supports(obj, record))
    throw Exception(
        "(TframeRequestResultManager.WMInternalResultOrError) Interface reference passed to us "
        "does not support IInternalResultOrError.");
  if (isApplicationClosing() || !requestTable_) return;
  THoldLock hold(lock_);
  TExtendedResourceID resourceID;
  record->getExtendedResourceID(resourceID);
  if (record->getIsBroadcast()) {
    TDynamicRequestStepsIntfArray steps;
    requestTable_->getRequestStepsByExtendedResourceID(resourceID, steps);
    for (const IPtr<IRequestStep>& step : steps) {
      TExtendedResourceID stepResourceID;
      step->getExtendedResourceID(stepResourceID);
      processResult(step->getRequestID(), stepResourceID, record->getResult());
    }
    return;
  }
  const std::string requestID = record->getRequestID();
  if (requestID.empty())
    throw Exception("(TframeRequestResultManager.WMInternalResultOrError) Request ID is empty.");
  IPtr<IRequestStep> step;
  requestTable_->find(requestID, step);
  if (step) {
    if (record->isError())
      failureNotification(false, step, record->getErrorObject());
    else
      processResult(requestID, resourceID, record->getResult());
    return;
  }
  std::string text =
      "(TframeRequestResultManager.WMInternalResultOrError) Unable to find Request Table record "
      "for request ID: " +
      requestID + CRLF + "Resource ID: " + extendedResourceIDToLabel(resourceID) + CRLF;
  if (record->isError()) {
    text += CRLF + "ERROR: " + CRLF + errorReportText(record->getErrorObject());
  } else {
    IPtr<IPostMessageUserData> result = record->getResult();
    text +=
        CRLF + "RESULT: " + CRLF + "    User message: " + (result ? result->getName() : "") + CRLF +
        "    Result object class name: " +
        (result && result->getObjectInstance() ? result->getObjectInstance()->ClassName() : "") +
        CRLF;
  }
  reportError(text);
}

bool TframeRequestResultManager::processResult(const std::string& requestID,
                                               const TExtendedResourceID& resourceID,
                                               const IPtr<IPostMessageUserData>& result) {
  if (isApplicationClosing() || !requestTable_) return false;
  THoldLock hold(lock_);
  IPtr<IRequestStep> step;
  requestTable_->find(requestID, step);
  if (!step) {
    reportError(
        "(TframeRequestResultManager.processResult) Unable to find a Request Step with the "
        "request ID: " +
        requestID + CRLF + "Extended resource ID: " + extendedResourceIDToLabel(resourceID) + CRLF);
    return false;
  }
  if (step->getIsDeleted()) {
    reportError(
        "(TframeRequestResultManager.doProcessResults) Call ignored for deleted request step "
        "with ID: " +
        requestID);
    return false;
  }
  IPtr<IRRMRequestStep> rrm = rrmStepOf(step, "TframeRequestResultManager.doFailureNotification");
  if (!rrm->processResults(result)) return false;
  if (!step->getKeepAlive()) deleteRequestStepWithMaintenance(requestID);
  return true;
}

// ---------------- failures ----------------

void TframeRequestResultManager::failureNotificationByRequestID(
    bool deleteKeepAliveSteps, const std::string& requestID,
    const IPtr<IErrorObject>& errorObject) {
  THoldLock hold(lock_);
  if (!requestTable_) return;  // shut down: failures are ignored
  IPtr<IRequestStep> step;
  requestTable_->find(requestID, step);
  if (step)
    failureNotification(deleteKeepAliveSteps, step, errorObject);
  else
    reportError(
        "(TframeRequestResultManager.failureNotification:1) Request step not found for ID: " +
        requestID);
}

void TframeRequestResultManager::failureNotification(bool deleteKeepAliveSteps,
                                                     const IPtr<IRequestStep>& step,
                                                     const IPtr<IErrorObject>& errorObject) {
  THoldLock hold(lock_);
  if (!step)
    throw Exception(
        "(TframeRequestResultManager.failureNotification:2) The request step is unassigned.");
  TExtendedResourceID resourceID;
  step->getExtendedResourceID(resourceID);
  doPostFailureNotification(deleteKeepAliveSteps, step->getRequestID(), step->getRequestType(),
                            step->getChainlet(), resourceID, errorObject);
}

void TframeRequestResultManager::failureNotificationForChainlet(
    bool deleteKeepAliveSteps, const IPtr<IRequestChainlet>& chainlet,
    const IPtr<IErrorObject>& errorObject) {
  THoldLock hold(lock_);
  if (!chainlet)
    throw Exception(
        "(TframeRequestResultManager.failureNotification:2) The request step chainlet is "
        "unassigned.");
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  doPostFailureNotification(deleteKeepAliveSteps,
                            "(Failure not associated with a specific request step)", "(none)",
                            chainlet, own, errorObject);
}

void TframeRequestResultManager::doPostFailureNotification(bool deleteKeepAliveSteps,
                                                           const std::string& requestID,
                                                           const std::string& requestType,
                                                           const IPtr<IRequestChainlet>& chainlet,
                                                           const TExtendedResourceID& resourceID,
                                                           const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception(
        "(TframeRequestResultManager.doPostFailureNotification) The error object is unassigned.");
  IPtr<IPostMessageUserData> notice(new TRRMNotifyMyselfOfFailure(
      requestID, requestType, resourceID, chainlet, deleteKeepAliveSteps, errorObject));
  postToMyself(WM_RRM_NOTIFY_MYSELF_OF_FAILURE, notice);
}

void TframeRequestResultManager::WMRRMNotifyMyselfOfFailure(TMessage& message) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, WM_RRM_NOTIFY_MYSELF_OF_FAILURE, obj);
  IPtr<IRRMNotifyMyselfOfFailure> notice;
  if (!Supports(obj, notice))
    throw Exception(
        "(TframeRequestResultManager.WMRRMNotifyMyselfOfFailure) Interface reference passed to "
        "us does not support IRRMNotifyMyselfOfFailure.");
  THoldLock hold(lock_);
  doFailureNotification(notice);
}

void TframeRequestResultManager::doFailureNotification(
    const IPtr<IRRMNotifyMyselfOfFailure>& notice) {
  if (isApplicationClosing() || !requestTable_) return;
  propagateFailure(notice);
}

void TframeRequestResultManager::propagateFailure(const IPtr<IRRMNotifyMyselfOfFailure>& notice) {
  THoldLock hold(lock_);
  IPtr<IRequestTable> table = requestTable_;
  TExtendedResourceID resourceID;
  notice->getExtendedResourceID(resourceID);
  IPtr<IErrorObject> errorObject = notice->getErrorObject();
  reportError(CRLF + "(TframeRequestResultManager.doFailureNotification) PROPAGATING FAILURE: " +
              CRLF + "    Request ID of step that failed: " + notice->getRequestID() + CRLF +
              "  Request type: " + notice->getRequestType() + CRLF +
              "  For extended resource ID: " + extendedResourceIDToLabel(resourceID) + CRLF +
              "ORIGINAL ERROR MESSAGE >>>> " + CRLF + CRLF + errorReportText(errorObject) + CRLF);
  TDynamicStringArray requestIDs;
  if (IPtr<IRequestChainlet> chainlet = notice->getChainlet()) chainlet->getRequestIDs(requestIDs);
  if (requestIDs.empty())
    throw Exception("(TframeRequestResultManager.doFailureNotification) Empty chainlet. " + CRLF +
                    "This usually happens when a Request Step is never put into the " + CRLF +
                    "Request Table which is where it is added to the Request Chainlet " +
                    " -> (RequestTable.Add)");
  // One step's failing handler or deletion is reported; the others are still told and deleted.
  std::string firstFailure;
  auto guarded = [&](const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      const std::string text = exceptionMessage(std::current_exception());
      if (firstFailure.empty()) firstFailure = text;
      reportError(text);
    }
  };
  for (const std::string& requestID : requestIDs)
    guarded([&] {
      IPtr<IRequestStep> step;
      table->find(requestID, step);
      if (!step)
        throw Exception(
            "(TframeRequestResultManager.doFailureNotification) Unable to locate the Request Step "
            "with the following Request ID: " +
            requestID);
      step->setIsFailureNotified(true);
      IPtr<IRQS2_ThreadSafeRequestStep> threadSafe;
      if (Supports(step, threadSafe)) {
        IPtr<ISimulateAProceduralCallParms> parms;
        threadSafe->getProceduralCallParms(parms);
        if (parms) parms->setErrorObject(errorObject);
      }
      rrmStepOf(step, "TframeRequestResultManager.doFailureNotification")
          ->processFailure(errorObject);
    });
  for (const std::string& requestID : requestIDs)
    guarded([&] {
      IPtr<IRequestStep> step;
      table->find(requestID, step);
      if (!step)
        throw Exception(
            "(TframeRequestResultManager.doFailureNotification) Unable to locate the Request Step "
            "while deleting unneeded steps with the following Request ID: " +
            requestID);
      if (!step->getKeepAlive() || notice->getDeleteKeepAliveSteps()) doDeleteTheRequestStep(step);
    });
}

// ---------------- deletion ----------------

void TframeRequestResultManager::WMRequestStepIsFinished(TMessage& message) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, WM_RRM_REQUEST_STEP_IS_FINISHED, obj);
  IPtr<IRequestStepIsFinished> finished;
  if (!Supports(obj, finished))
    throw Exception(
        "(TframeRequestResultManager.WMRequestStepIsFinished) Interface reference passed to us "
        "does not support IRequestStepIsFinished.");
  if (isApplicationClosing() || !requestTable_) return;
  THoldLock hold(lock_);
  const std::string requestID = finished->getRequestID();
  if (requestID.empty())
    throw Exception(
        "(TframeRequestResultManager.WMRequestStepIsFinished) The request step ID is empty.");
  deleteRequestStepWithMaintenance(requestID);
}

void TframeRequestResultManager::deleteRequestStepWithMaintenance(const std::string& requestID) {
  THoldLock hold(lock_);
  IPtr<IRequestStep> step;
  if (requestTable_) requestTable_->find(requestID, step);
  if (!step)
    throw ERequestStepNotFound_delete(
        "(TframeRequestResultManager.deleteRequestStepWithMaintenance) Unable to find a Request "
        "Step with the request ID: " +
        requestID + CRLF);
  doDeleteTheRequestStep(step);
}

void TframeRequestResultManager::doDeleteTheRequestStep(const IPtr<IRequestStep>& step) {
  const std::string requestID = step->getRequestID();
  if (step->isInEventHandler()) {
    step->setPendingDeletion(true);
    postFocusLogLine("[" + FormatDateTime("mm/dd/yy hh:nn:ss", Now()) +
                     "] Delaying request step deletion until all event handlers are finished for "
                     "request step ID: " +
                     requestID);
    return;
  }
  THoldLock hold(lock_);
  // The step leaves the table and its worker is released even when its own deletion fails.
  std::exception_ptr failure;
  try {
    rrmStepOf(step, "TframeRequestResultManager.doDeleteTheRequestStep")
        ->doDelete(step->getIsFailureNotified());
  } catch (...) {
    failure = std::current_exception();
  }
  IPtr<IRQS2_ThreadSafeRequestStep> threadSafe;
  if (Supports(step, threadSafe)) {
    postFocusLogLine(
        "(TframeRequestResultManager.doDeleteTheRequestStep) unblocking request step: " +
        requestID);
    threadSafe->unblock();
    postFocusLogLine("(TframeRequestResultManager.doDeleteTheRequestStep) request step unblocked.");
  }
  if (requestTable_) requestTable_->delete_(requestID);
  addMainLogLine("[REQUEST STEP DELETION] request ID: " + requestID);
  if (failure) std::rethrow_exception(failure);
}

// ---------------- connections that end, and shut-down ----------------

void TframeRequestResultManager::connectionFinished(const TExtendedResourceID& resourceID) {
  THoldLock hold(lock_);
  if (events_ && events_->OnConnectionFinished) events_->OnConnectionFinished(resourceID);
  failChainletsByExtendedResourceID(resourceID.resourceID);
}

void TframeRequestResultManager::failChainletsByExtendedResourceID(const std::string& resourceID) {
  THoldLock hold(lock_);
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  if (resourceID == own.resourceID)
    throw Exception(
        "(TRequestTable.failStepsByApplicationID) The application ID passed to us inside the "
        "extended resource ID belongs to the local EXE and is therefore invalid.");
  if (!requestTable_) return;
  TDynamicChainletsIntfArray chainlets;
  requestTable_->getChainletsByApplicationID(resourceID, chainlets);
  for (const IPtr<IRequestChainlet>& chainlet : chainlets)
    failureNotificationForChainlet(
        true, chainlet,
        IPtr<IErrorObject>(new TErrorObject(
            "(TframeRequestResultManager.failChainletsByExtendedResourceID) The resources with "
            "the following resource IDs have disconnected: " +
            resourceID)));
}

void TframeRequestResultManager::globalFailureNotification() {
  THoldLock hold(lock_);
  if (!requestTable_) return;
  TDynamicChainletsIntfArray chainlets;
  requestTable_->getAllChainlets(chainlets);
  for (const IPtr<IRequestChainlet>& chainlet : chainlets)
    failureNotificationForChainlet(
        true, chainlet,
        IPtr<IErrorObject>(new TErrorObject(
            "(TframeRequestResultManager.globalFailureNotification) The host application is "
            "shutting down.")));
}

// The failures of shut-down are handled at once: once the table is dropped, posted ones would
// find nothing to fail.
void TframeRequestResultManager::notifyShutdown() {
  THoldLock hold(lock_);
  if (!requestTable_) return;
  TDynamicChainletsIntfArray chainlets;
  requestTable_->getAllChainlets(chainlets);
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  for (const IPtr<IRequestChainlet>& chainlet : chainlets) {
    try {
      propagateFailure(IPtr<IRRMNotifyMyselfOfFailure>(new TRRMNotifyMyselfOfFailure(
          "(Failure not associated with a specific request step)", "(none)", own, chainlet, true,
          IPtr<IErrorObject>(new TErrorObject(
              "(TframeRequestResultManager.globalFailureNotification) The host application is "
              "shutting down.")))));
    } catch (...) {
      reportError(exceptionMessage(std::current_exception()));
    }
  }
  requestTable_ = nullptr;
}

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

bool TframeRequestResultManager::isSubscribedToSkypeEvents(const std::string& requestID) {
  return skypeResultSubscribers_->isSubscribed(requestID);
}

void TframeRequestResultManager::connectToSkypeApplication(const std::string& partnerHandle,
                                                           const std::string& applicationName) {
  THoldLock hold(lock_);
  std::string name = Trim(applicationName);
  if (name.empty()) name = "voxhub";
  IPtr<ISkypeCommManager> manager;
  getGlobalSkypeCommManager(manager);
  if (!manager->getIsMemberPartnerHandle(partnerHandle))
    throw Exception(
        "(TframeRequestResultManager.connectToSkypeApplication) There is no active call with the "
        "partner handle: " +
        partnerHandle);
  std::string commandID;
  manager->connectToRemoteApplication(name, partnerHandle, commandID, createGUID());
}

void TframeRequestResultManager::WMSkypeEvent(TMessage& message) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, WM_RRM_SKYPE_EVENT, obj);
  IPtr<ISkypeEvent> event;
  if (!Supports(obj, event))
    throw Exception(
        "(TframeRequestResultManager.WMSkypeEvent) Interface reference passed to us does not "
        "support ISkypeEvent.");
  THoldLock hold(lock_);
  IPtr<ISkypeData> data = event->getSkypeData();
  addMainLogLine("(WMSkypeEvent) Received Skype Data object of class: " +
                 (data && data->getObjectInstance() ? data->getObjectInstance()->ClassName()
                                                    : std::string("(none)")));
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  std::vector<std::string> subscribers;
  skypeResultSubscribers_->getSubscribedRequestIDs(subscribers);
  for (const std::string& requestID : subscribers)
    if (!processResult(requestID, own, event)) skypeResultSubscribers_->unsubscribe(requestID);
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
  skypeConnections_->accumulateInput(streamID, data->getStreamData(), frames);
  TExtendedResourceID sender;
  skypeStreamIDToExtendedResourceID(streamID, sender);
  IPtr<ITinySocketInterface> carrier(skypeConnections_.get());
  for (const TPipeMessageRecord& frame : frames)
    postToMyself(WM_NEW_PIPE_MESSAGE, IPtr<IPostMessageUserData>(new TNewPipeMessageFromDataLink(
                                          carrier, sender, frame.header, frame.body)));
}

void TframeRequestResultManager::handleSkypeDatagram(const IPtr<ISKD_NewDatagramReceived>& data) {
  TExtendedResourceID sender;
  skypeStreamIDToExtendedResourceID(data->getStreamID(), sender);
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  try {
    header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
    header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
    header->setPipeObjectType(PIPE_OBJECT_TYPE_SIMPLE_RESULT);
    header->setPipeMessageBodyIsCiphered(true);
    header->setPipeRequestID("(not parsed yet)");
    TDatagramSummary summary;
    parseDatagramToSummary(cipher_.get(), *datagramExpression_, data, summary);
    header->setPipeRequestID(summary.requestStepID);
    TDynamicNameVariantPairArray pairs;
    textToNameVariantPairs(summary.nameValuePairContents, ',', "=", pairs);
    // The record carries its class name, so the receiver can rebuild it.
    if (!isNameVariantPairPresent(AA_SELF_CLASS_NAME, pairs, false))
      pairs.insert(pairs.begin(),
                   TNameVariantPair{AA_SELF_CLASS_NAME, Variant(summary.selfClassName), {}});
    IPtr<ISimpleResult> record = newSimpleResult_classfactory(summary.selfClassName, pairs);
    TDynamicNameVariantPairArray recordPairs;
    record->getNameVariantPairs(recordPairs);
    const std::string body = cipher_->EncodeString(encode_nvp2(recordPairs));
    postToMyself(WM_NEW_PIPE_MESSAGE,
                 IPtr<IPostMessageUserData>(new TNewPipeMessageFromDataLink(
                     IPtr<ITinySocketInterface>(skypeConnections_.get()), sender, header, body)));
  } catch (...) {
    sendErrorToRemoteClient(exceptionMessage(std::current_exception()), header, sender);
  }
}

void TframeRequestResultManager::handleSkypeStreamsList(const IPtr<ISKD_StreamsListUpdate>& data) {
  TDynamicExtendedResourceIDArray removed;
  skypeConnections_->synchronizeWithStreamsList(data->getStreams(), removed);
  for (const TExtendedResourceID& id : removed) connectionFinished(id);
}

void TframeRequestResultManager::handleSkypeDataAvailable(
    const IPtr<ISKD_NewStreamDataAvailable>& data) {
  const TDynamicSkypeAppStreamIDRecArray streams = data->getStreams();
  if (streams.empty()) return;
  IPtr<ISkypeCommManager> manager;
  getGlobalSkypeCommManager(manager);
  for (const TSkypeApplicationStreamIDRec& streamID : streams) {
    std::string commandID;
    manager->readApplicationStream(streamID, "", commandID);
  }
}

// ---------------- logs ----------------

void TframeRequestResultManager::trimMemo(TMemo* memo, int32_t maxLines) {
  TStrings* lines = memo->Lines();
  if (lines->Count() <= maxLines) return;
  lines->BeginUpdate();
  while (lines->Count() > maxLines) lines->Delete(0);
  lines->EndUpdate();
}

void TframeRequestResultManager::addMainLogLine(const std::string& text) {
  trimMemo(memoLog, mainLogLineLimit_);
  memoLog->Lines()->Add(text);
}

void TframeRequestResultManager::postFocusLogLine(const std::string& text) {
  const std::string line = FormatDateTime("hh:nn:ss:zzz", Now()) + " <--> " + "TID<$" +
                           IntToHex(int64_t(GetCurrentThreadId()), 4) + "> " + text;
  postToMyself(WM_RRM_FOCUS_LOG_LINE, IPtr<IPostMessageUserData>(new TPostMessageUserData(line)));
}

void TframeRequestResultManager::WMFocusLogLine(TMessage& message) {
  IPtr<IPostMessageUserData> obj;
  parsePostedMessageData(message, WM_RRM_FOCUS_LOG_LINE, obj);
  if (!obj) return;
  trimMemo(memoFocusLog, RRM_FOCUS_LOG_MAX_LINES);
  memoFocusLog->Lines()->Add(obj->getName());
}

void TframeRequestResultManager::reportError(const std::string& text) {
  THoldLock hold(lock_);
  addMainLogLine("------------------------ ERROR REPORT ----------------- ");
  addMainLogLine("Error: " + text);
  addMainLogLine("");
  ShowErrorMessage(text, false, RRM_ERRORS_LOG_SUFFIX);
}

std::string TframeRequestResultManager::getLogsAsText() {
  auto block = [](const std::string& name, TMemo* memo) {
    std::string out = "    ~~~ " + name + CRLF + CRLF;
    const TStrings* lines = memo->Lines();
    for (int i = 0; i < lines->Count(); ++i) out += "    " + lines->Get(i) + CRLF;
    return out + CRLF;
  };
  return block("MAIN", memoLog) + block("FOCUS", memoFocusLog);
}

TMemo* TframeRequestResultManager::activeMemo() {
  return pagMain->ActivePage() == tabFocusLog ? memoFocusLog : memoLog;
}

void TframeRequestResultManager::cmdCopyToClipboardClick(TObject* /*Sender*/) {
  TMemo* memo = activeMemo();
  // The layers have no clipboard yet: the selection is made and cleared.
  memo->SelectAll();
  memo->SetSelLength(0);
}

void TframeRequestResultManager::cmdClearCurrentLogClick(TObject* /*Sender*/) {
  activeMemo()->Lines()->Clear();
}
