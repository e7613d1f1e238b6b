/*
 * Takes pipe frames sent by other applications, sorts them by message ID, and brings results and
 * failures to the request steps that wait for them in a shared request table. Frames enter through
 * receiveFrame and are handled directly. Results handed to processResults or broadcastResults, and
 * failures of steps or chainlets, are first posted as messages to the face's window and finished
 * later by deliverResultOrError and doFailureNotification. A failure is spread over the whole
 * chainlet of the step concerned, and steps leave the table through doDeleteTheRequestStep. The
 * table reference is shared under tableLock_; notifyShutdown clears it, and a null table means
 * shut down to the other methods.
 */
#include "requests/request_result_router.h"

#include <exception>
#include <functional>
#include <vector>

#include "foundation/messaging/application_closing.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vocabulary.h"
#include "plat/critical_section.h"
#include "plat/messages.h"
#include "requests/formatted_error_message.h"
#include "requests/procedural_call_parms.h"
#include "requests/request_step_records.h"
#include "requests/request_table.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "requests/rqs_error_details.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/socket_client_extended.h"
#include "vcl/application.h"

namespace {

std::string senderLabel(const TExtendedResourceID& sender) {
  return applicationIdentityToLabel(identityOfExtendedResourceID(sender));
}

std::string errorReportText(const IPtr<IErrorObject>& errorObject) {
  std::string text;
  errorObject->getErrorReportText(text);
  return text;
}

// Gets the interface through which a step is given results, told of failures and deleted. It
// throws instead of returning null, so callers use the returned pointer without a test; caller
// only fills in the prefix of the error text.
IPtr<IRRMRequestStep> rrmStepOf(const IPtr<IRequestStep>& step, const std::string& caller) {
  IPtr<IRRMRequestStep> rrm;
  if (!Supports(step, rrm))
    throw Exception("(" + caller +
                    ") Found a request step that does not support the RRM dedicated Request Step "
                    "interface.");
  return rrm;
}

}  // namespace

std::string TRequestResultRouter::exceptionMessage(std::exception_ptr e) {
  return CaptureException(e)->Message;
}

// ---------------- creation ----------------

TRequestResultRouter::TRequestResultRouter(TRequestResultRouterFace& face,
                                           TConnectionCollectionAdapter* adapter,
                                           TSocketServerExtended* socketServer)
    : face_(face),
      adapter_(adapter),
      socketServer_(socketServer),
      cipher_(newPipeMessageCipher()),
      requestTable_(getGlobalRequestTable()),
      self_(std::make_shared<TRequestResultRouter*>(this)) {}

// Destroying self_ expires the weak pointers held by reports that postReportError has queued, so a
// report that runs after this point finds no router and does nothing.
TRequestResultRouter::~TRequestResultRouter() { HUB_CHECK_CALLED_ON_VALID_THREAD(checker_); }

// Returns a reference of the caller's own, taken under the lock, so a caller can finish its work
// on the table even if notifyShutdown clears the member meanwhile. Callers have to test for null,
// and should call this once and keep the result rather than test one call and use another.
IPtr<IRequestTable> TRequestResultRouter::requestTable() {
  TCriticalSectionGuard hold(tableLock_);
  return requestTable_;
}

// Posting lets the current call return before the object is handled, so step handlers do not run
// inside whatever code produced the result or failure.
void TRequestResultRouter::postToFace(UINT message, const IPtr<IPostMessageUserData>& obj) {
  PostMessageWithUserDataIntf(face_.getWindowHandle(), message, POSTED_WPARAM_INTERFACE, obj);
}

void TRequestResultRouter::postReportError(const std::string& text) {
  // The queued work may outlive the router, so it captures a weak pointer to the cell that holds
  // this, and its own copy of the text, instead of a bare this.
  std::weak_ptr<TRequestResultRouter*> router = self_;
  plat::QueueOnMainThread([router, text] {
    if (std::shared_ptr<TRequestResultRouter*> alive = router.lock())
      (*alive)->face_.reportError(text);
  });
}

// ---------------- received frames ----------------

void TRequestResultRouter::receiveFrame(const IPtr<INewPipeMessageFromDataLink>& frame) {
  // Frames are handled on the thread that checker_ accepts, because step handlers and direct calls
  // to the face run from here.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  try {
    handlePipeMessage(frame);
  } catch (...) {
    // The exception is kept so the peer can be answered first and the caller still gets the
    // original one afterwards. This is how a throw in one of the handlers below becomes an
    // invalid-request answer.
    std::exception_ptr e = std::current_exception();
    answerHandlerFailure(frame, exceptionMessage(e));
    std::rethrow_exception(e);
  }
}

// Runs while another exception is being handled, so it must not let one of its own escape: that
// would replace the failure receiveFrame is about to rethrow.
void TRequestResultRouter::answerHandlerFailure(const IPtr<INewPipeMessageFromDataLink>& message,
                                                const std::string& errorMessage) {
  try {
    IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
    TExtendedResourceID sender;
    message->getExtendedResourceID(sender);
    // The answer is built from the header and addressed by the sender, so without either of them
    // there is nothing to send.
    if (!header || isExtendedResourceIDEmpty(sender)) return;
    // An exception with an empty message still has to give the peer some readable text.
    const std::string text = errorMessage.empty() ? std::string("(no message)") : errorMessage;
    answerWith(sender, encodePipeMessage_invalidRequest(cipher_.get(), text, header));
  } catch (...) {
    // The handler's own failure is what gets reported.
  }
}

void TRequestResultRouter::answerWith(const TExtendedResourceID& sender, const std::string& frame) {
  adapter_->sendPipeMessageToRemoteClient(sender, frame);
}

void TRequestResultRouter::refuseWith(const TExtendedResourceID& sender, const std::string& frame,
                                      const std::string& logText) {
  adapter_->sendErrorToRemoteClient(frame, logText, sender, true);
}

// A peer that no host handler vetted: a job-server connection must come from a process of the
// user that runs this program; the other carriers keep their own checks.
bool TRequestResultRouter::acceptsUnvettedClient(const TExtendedResourceID& sender) {
  TSocketClientExtended* client = socketServer_->findClientByResourceID(sender);
  return !client || client->isSameUserAsThisProgram();
}

void TRequestResultRouter::handlePipeMessage(const IPtr<INewPipeMessageFromDataLink>& message) {
  IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
  TExtendedResourceID sender;
  message->getExtendedResourceID(sender);
  // The branches below choose by message ID. A frame without one is answered and dropped, with no
  // exception for the caller.
  if (!header->hasPipeMessageID()) {
    answerWith(sender,
               encodePipeMessage_invalidRequest(cipher_.get(), "Missing message ID", header));
    return;
  }
  // This may be null, and so may the single handlers in it, so each branch tests both before a
  // call. A missing handler counts as an error for a server-is-ready notice or a request, but not
  // for other client messages.
  TRRMEvents* events = face_.getRRMEvents();
  const std::string messageID = header->getPipeMessageID();
  if (messageID == PIPE_MESSAGE_ID_SERVER_IS_READY) {
    if (!events || !events->OnServerIsReady)
      throw Exception(
          "(TframeRequestResultManager.WMSocketDataMessageReceived) There is no event handler "
          "assigned yet for handling \"server is ready\" notices.");
    events->OnServerIsReady(sender, message);
  } else if (messageID == PIPE_MESSAGE_ID_DATA_LINK_REQUEST) {
    handleDataLinkRequest(message, header, sender);
  } else if (messageID == PIPE_MESSAGE_ID_DATA_LINK_RESULT) {
    handleDataLinkResult(message, header, sender);
  } else if (messageID == PIPE_MESSAGE_ID_ERROR) {
    // processError needs the embedded error object, so an error message without one is refused
    // here and goes no further.
    if (header->variableExists(PIPE_MESSAGE_FIELD_ERROR_OBJECT))
      processError(message);
    else
      refuseWith(sender,
                 encodePipeMessage_invalidRequest(
                     cipher_.get(), "Error object not found in error message.", header),
                 "Error message received without an embedded error object from application: " +
                     senderLabel(sender));
  } else if (events && events->OnClientMessageReceived) {
    // Message IDs not known above end here. With no handler assigned, such a frame is dropped
    // without an answer.
    events->OnClientMessageReceived(message);
  }
}

void TRequestResultRouter::handleDataLinkRequest(const IPtr<INewPipeMessageFromDataLink>& message,
                                                 const IPtr<IPipeMessageHeaderHelper>& header,
                                                 const TExtendedResourceID& sender) {
  const std::string requestType = header->getPipeRequestType();
  // Answered before the handler test below, so a peer can learn who we are even when the host has
  // assigned no OnRequestReceived.
  if (requestType == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY) {
    answerWith(sender, encodePipeMessage_applicationIdentityResult(cipher_.get(),
                                                                   identityAnswerRequestID_));
    return;
  }
  TRRMEvents* events = face_.getRRMEvents();
  // The exception passes through receiveFrame, so the peer gets this text as an invalid-request
  // answer as well.
  if (!events || !events->OnRequestReceived)
    throw Exception(
        "(TframeRequestResultManager.WMSocketDataMessageReceived) Request received but no "
        "handler has been assigned to process it.");
  // Checked before the event fires, so OnRequestReceived sees only requests that carry an ID to
  // which a later result can be tied.
  if (!header->hasPipeRequestID()) {
    refuseWith(sender,
               encodePipeMessage_invalidRequest(cipher_.get(), "Missing Request ID field.", header),
               "Request received without Request ID field from Remote Application: " +
                   senderLabel(sender));
    return;
  }
  // False from the handler means that it does not know the request; the peer is then told so
  // instead of waiting for a result.
  if (!events->OnRequestReceived(message))
    refuseWith(sender,
               encodePipeMessage_invalidRequest(
                   cipher_.get(), "The request you sent is not one the server handles.", header),
               "Unknown request received from remote application: " + senderLabel(sender));
}

// The identity a peer introduced itself with. A job-server client has deciphered and decoded it
// already, before it let the frame through; the other carriers' frames are read here.
void TRequestResultRouter::identityOfSender(const IPtr<INewPipeMessageFromDataLink>& message,
                                            const TExtendedResourceID& sender,
                                            TApplicationIdentityRec& identity) {
  TSocketClientExtended* client = socketServer_->findClientByResourceID(sender);
  if (client && client->isIdentified()) {
    client->getProcessIDOfRemoteClient(identity);
    return;
  }
  // Reached when the sender is not a client of the socket server or has not identified itself
  // there. A body that does not decode ends the handshake with an exception, before any decision
  // on access is made.
  if (!decodeApplicationIdentityResult(decipherPipeText(cipher_.get(), message->getBody()),
                                       identity))
    throw Exception(
        "(TframeRequestResultManager.WMSocketDataMessageReceived) Application Identity Result "
        "message did not contain a valid application identity record.");
}

void TRequestResultRouter::handleDataLinkResult(const IPtr<INewPipeMessageFromDataLink>& message,
                                                const IPtr<IPipeMessageHeaderHelper>& header,
                                                const TExtendedResourceID& sender) {
  const std::string requestType = header->getPipeRequestType();
  // An identity result is the peer's step in the opening handshake and is answered with either
  // server-is-ready or connection-denied. It is handled ahead of the request ID test because it
  // belongs to no request step and needs no ID.
  if (requestType == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY) {
    TApplicationIdentityRec identity;
    identityOfSender(message, sender, identity);
    TRRMEvents* events = face_.getRRMEvents();
    bool accepted = true;
    // An assigned OnClientIsReady decides alone. The check in acceptsUnvettedClient is a fallback
    // for hosts without that handler and is not applied on top of it.
    if (events && events->OnClientIsReady)
      accepted = events->OnClientIsReady(identity, message);
    else
      accepted = acceptsUnvettedClient(sender);
    if (accepted) {
      answerWith(sender, encodePipeMessage_serverIsReady(cipher_.get()));
    } else {
      const std::string logText =
          "Connection attempt denied from application: " + senderLabel(sender);
      face_.addMainLogLine(logText);
      refuseWith(sender,
                 encodePipeMessage_connectionDenied(
                     cipher_.get(), "You are not authorized to access this server.", header),
                 logText);
    }
    return;
  }
  if (header->hasPipeRequestID()) {
    const std::string requestID = header->getPipeRequestID();
    // A heartbeat is answered at once with the same request ID and skips the table, where a
    // missing step would be reported as an error.
    if (requestType == PIPE_REQUEST_TYPE_HEARTBEAT_CHECK)
      answerWith(sender, encodeHeartbeatCheckResult(cipher_.get(), requestID));
    else
      processResult(requestID, sender, message);
    return;
  }
  // Without an ID there is no step to look up, so the result is discarded and its sender is told
  // why.
  sendErrorToRemoteClient(
      "Result received without Request ID field from the application: " + senderLabel(sender),
      header, sender);
}

// An error frame has three possible ends: one that cannot be decoded is refused, one that quotes
// the header of a request fails the step of that request, and one without such a header is treated
// as a general error and goes to the log and the main form.
void TRequestResultRouter::processError(const IPtr<INewPipeMessageFromDataLink>& message) {
  TExtendedResourceID sender;
  message->getExtendedResourceID(sender);
  IPtr<IPipeMessageErrorObject> errorObject;
  std::string errorText;
  IPtr<IPipeMessageHeaderHelper> failedHeader;
  if (!decodeNewPipeMessageHeader(cipher_.get(), message, errorObject, errorText, failedHeader)) {
    // The frame could not be decoded, so there is no header to quote and null is passed in its
    // place.
    refuseWith(sender, encodePipeMessage_invalidPipeMessage(cipher_.get(), errorText, nullptr),
               "Pipe Message Error received that was improperly formatted from remote "
               "application: " +
                   senderLabel(sender));
    return;
  }
  // These are the header fields of the request that went wrong, sent back by the peer, and not the
  // header of the error frame itself. Their request ID leads back to the step in our table.
  if (failedHeader) {
    if (!failedHeader->hasPipeRequestID())
      throw Exception(
          "(TframeRequestResultManager.processError) The header fields we used during the "
          "request do not contain a Request ID.");
    const std::string requestID = failedHeader->getPipeRequestID();
    IPtr<IRequestStep> step;
    // After shut-down the table is null and step stays unassigned, so the error is reported below
    // instead of being lost.
    if (IPtr<IRequestTable> table = requestTable()) table->find(requestID, step);
    if (step) {
      // With false, keep-alive steps of the chainlet are told of the failure but stay in the
      // table.
      failureNotification(false, step, errorObject);
    } else {
      std::string headerText;
      message->getHeaderFields()->toNameValueText(headerText);
      face_.reportError(
          "(TframeRequestResultManager.processError) Unable to find Request Table record for "
          "request ID: " +
          requestID + CRLF + "Extended resource ID: " + extendedResourceIDToLabel(sender) +
          "  Header fields: " + headerText + CRLF);
    }
    return;
  }
  // No request is named, so no step can be failed; the error is logged and posted to the main
  // form's error handler.
  std::string formatted;
  buildFormattedErrorMessage(errorObject, formatted);
  face_.addMainLogLine(std::string("REMOTE ERROR RECEIVED: ") + CRLF + formatted);
  // The main form may not exist, in which case a null window handle is passed on.
  HWND mainForm = Application->MainForm() ? Application->MainForm()->Handle() : HWND(0);
  PostMessageToMainFormErrorHandler(mainForm, errorObject);
}

void TRequestResultRouter::sendErrorToRemoteClient(const std::string& errorMessage,
                                                   const IPtr<IPipeMessageHeaderHelper>& header,
                                                   const TExtendedResourceID& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The three tests guard the frame built below: it needs a text, a header to answer and an
  // address. They throw because a gap here is a mistake of the calling code and not of the peer.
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

void TRequestResultRouter::processResults(const std::string& requestID,
                                          const TExtendedResourceID& resourceID,
                                          const IPtr<IPostMessageUserData>& result) {
  // The last argument marks this as a result for one step, which makes requestID mandatory;
  // resourceID then goes along for the reports.
  doPostProcessResults(requestID, resourceID, result, false);
}

// A broadcast names no request. The empty ID is replaced on delivery by the IDs of the steps that
// the table lists for resourceID, and they are all given the same result object.
void TRequestResultRouter::broadcastResults(const TExtendedResourceID& resourceID,
                                            const IPtr<IPostMessageUserData>& result) {
  doPostProcessResults("", resourceID, result, true);
}

namespace {

// How often the object was posted. An associative array's getCount is its number of fields, so
// the posted object's own counter is read past it.
int32_t repostCount(IPostMessageUserData& result) {
  // The class-qualified call switches off virtual dispatch, so an override in a derived class is
  // not reached. Called the normal way, an array with many fields could pass the repost limit on
  // its first posting.
  if (auto* posted = dynamic_cast<TPostMessageUserData*>(result.getObjectInstance()))
    return posted->TPostMessageUserData::getCount();
  // Objects of other classes have no such counter to read directly, so the count from their
  // interface is used.
  return result.getCount();
}

}  // namespace

void TRequestResultRouter::doPostProcessResults(const std::string& requestID,
                                                const TExtendedResourceID& resourceID,
                                                const IPtr<IPostMessageUserData>& result,
                                                bool isBroadcast) {
  // The arguments are checked before posting, so a mistake surfaces in the caller that made it and
  // not later in the window's message handling.
  if (!result)
    throw Exception(
        "(TframeRequestResultManager.doPostProcessResults) Received interface object was "
        "unassigned.");
  // Only the resourceID part is tested, as the steps for a broadcast are chosen by resource ID and
  // not by request ID.
  if (isBroadcast && resourceID.resourceID.empty())
    throw Exception(
        "(TframeRequestResultManager.doPostProcessResults) This is a broadcast request yet a "
        "Resource ID was not given.");
  if (!isBroadcast && requestID.empty())
    throw Exception(
        "(TframeRequestResultManager.doPostProcessResults) This is not a broadcast request yet a "
        "Request ID was not given.");
  // Stops an object that is posted over and over from circulating without end. A count equal to
  // the limit still passes; the first one above it throws.
  if (repostCount(*result) > RRM_RESULT_REPOST_LIMIT)
    throw Exception(
        "(TframeRequestResultManager.processResults) Repost count exceed for a process results "
        "message.  User message: " +
        result->getName());
  IPtr<IInternalResultOrError> record(
      new TInternalResultOrError(requestID, isBroadcast, result, resourceID));
  postToFace(WM_RRM_INTERNAL_RESULT_OR_ERROR, record);
}

// Unpacks the record that doPostProcessResults posted. Time has passed since then, so the step is
// looked up afresh and may be gone.
void TRequestResultRouter::deliverResultOrError(const IPtr<IInternalResultOrError>& record) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  IPtr<IRequestTable> table = requestTable();
  // Records that arrive during or after shut-down are dropped without a report, since no step is
  // left to take them.
  if (isApplicationClosing() || !table) return;
  TExtendedResourceID resourceID;
  record->getExtendedResourceID(resourceID);
  if (record->getIsBroadcast()) {
    // The steps are gathered before the first delivery because processResult can delete a step
    // from the table. For two matching steps it runs twice, with each step's own request ID. It
    // looks the step up again, so one removed by an earlier handler is reported and skipped.
    TDynamicRequestStepsIntfArray steps;
    table->getRequestStepsByExtendedResourceID(resourceID, steps);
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
  table->find(requestID, step);
  if (step) {
    // An error is not applied here: it is posted once more as a failure notice, so that it reaches
    // the whole chainlet and not just this step.
    if (record->isError())
      failureNotification(false, step, record->getErrorObject());
    else
      processResult(requestID, resourceID, record->getResult());
    return;
  }
  // The step is gone, so the content of the record is written into the report; otherwise the error
  // or the kind of result would be lost with it.
  std::string text =
      "(TframeRequestResultManager.WMInternalResultOrError) Unable to find Request Table record "
      "for request ID: " +
      requestID + CRLF + "Resource ID: " + extendedResourceIDToLabel(resourceID) + CRLF;
  if (record->isError()) {
    text += std::string(CRLF) + "ERROR: " + CRLF + errorReportText(record->getErrorObject());
  } else {
    IPtr<IPostMessageUserData> result = record->getResult();
    // Result and instance are tested before use because this text is built for a record that may
    // hold neither.
    text +=
        std::string(CRLF) + "RESULT: " + CRLF +
        "    User message: " + (result ? result->getName() : "") + CRLF +
        "    Result object class name: " +
        (result && result->getObjectInstance() ? result->getObjectInstance()->ClassName() : "") +
        CRLF;
  }
  face_.reportError(text);
}

// Gives a result to its step and then decides whether the step is finished. False means that the
// result was not delivered or that the step returned false. True means that the step took it,
// whether or not the step was deleted afterwards.
bool TRequestResultRouter::processResult(const std::string& requestID,
                                         const TExtendedResourceID& resourceID,
                                         const IPtr<IPostMessageUserData>& result) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  IPtr<IRequestTable> table = requestTable();
  if (isApplicationClosing() || !table) return false;
  IPtr<IRequestStep> step;
  table->find(requestID, step);
  if (!step) {
    face_.reportError(
        "(TframeRequestResultManager.processResult) Unable to find a Request Step with the "
        "request ID: " +
        requestID + CRLF + "Extended resource ID: " + extendedResourceIDToLabel(resourceID) + CRLF);
    return false;
  }
  // A step can still be listed in the table although it is marked deleted; its handlers must not
  // run again.
  if (step->getIsDeleted()) {
    face_.reportError(
        "(TframeRequestResultManager.doProcessResults) Call ignored for deleted request step "
        "with ID: " +
        requestID);
    return false;
  }
  IPtr<IRRMRequestStep> rrm = rrmStepOf(step, "TframeRequestResultManager.doFailureNotification");
  // When the step returns false it is left in the table untouched, and a later result with the
  // same ID can still reach it.
  if (!rrm->processResults(result)) return false;
  // A keep-alive step expects further results, so one delivery does not end it.
  if (step->getKeepAlive()) return true;
  // A step that is to go by another path is left to it: one marked for deletion under one of
  // its handlers goes when its 1204 arrives; one that declared its failure goes when the
  // failure has been spread over its chainlet.
  if (step->getPendingDeletion()) return true;
  // The state may be null and then counts as not failed, so the step is deleted like one that
  // ended normally.
  IPtr<IOperationState> state = step->getOperationState();
  if (state && state->getState() == OPERATION_STATE_FAILED) return true;
  deleteRequestStepWithMaintenance(requestID);
  return true;
}

// ---------------- failures ----------------

void TRequestResultRouter::failureNotificationByRequestID(bool deleteKeepAliveSteps,
                                                          const std::string& requestID,
                                                          const IPtr<IErrorObject>& errorObject) {
  IPtr<IRequestTable> table = requestTable();
  if (!table) return;  // shut down: failures are ignored
  IPtr<IRequestStep> step;
  table->find(requestID, step);
  // This method has no thread check, unlike the delivery methods, so a missing step is reported
  // through the main-thread queue and not by a direct call to the face.
  if (step)
    failureNotification(deleteKeepAliveSteps, step, errorObject);
  else
    postReportError(
        "(TframeRequestResultManager.failureNotification:1) Request step not found for ID: " +
        requestID);
}

// Only posts a notice. The IDs, type and chainlet are read from the step now, so the notice no
// longer depends on the step when it is handled. The chainlet decides who is told: a failure of
// one step becomes a failure of all the steps in it.
void TRequestResultRouter::failureNotification(bool deleteKeepAliveSteps,
                                               const IPtr<IRequestStep>& step,
                                               const IPtr<IErrorObject>& errorObject) {
  if (!step)
    throw Exception(
        "(TframeRequestResultManager.failureNotification:2) The request step is unassigned.");
  TExtendedResourceID resourceID;
  step->getExtendedResourceID(resourceID);
  doPostFailureNotification(deleteKeepAliveSteps, step->getRequestID(), step->getRequestType(),
                            step->getChainlet(), resourceID, errorObject);
}

void TRequestResultRouter::failureNotificationForChainlet(bool deleteKeepAliveSteps,
                                                          const IPtr<IRequestChainlet>& chainlet,
                                                          const IPtr<IErrorObject>& errorObject) {
  if (!chainlet)
    throw Exception(
        "(TframeRequestResultManager.failureNotification:2) The request step chainlet is "
        "unassigned.");
  // No single step is to blame, so the local resource ID and fixed texts fill those fields. They
  // serve only the wording of the report, as propagateFailure takes the steps to fail from the
  // chainlet.
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  doPostFailureNotification(deleteKeepAliveSteps,
                            "(Failure not associated with a specific request step)", "(none)",
                            chainlet, own, errorObject);
}

void TRequestResultRouter::doPostFailureNotification(bool deleteKeepAliveSteps,
                                                     const std::string& requestID,
                                                     const std::string& requestType,
                                                     const IPtr<IRequestChainlet>& chainlet,
                                                     const TExtendedResourceID& resourceID,
                                                     const IPtr<IErrorObject>& errorObject) {
  // The error object is used later for the report and for each step's processFailure, so a missing
  // one is refused here, where the caller can still be identified.
  if (!errorObject)
    throw Exception(
        "(TframeRequestResultManager.doPostFailureNotification) The error object is unassigned.");
  IPtr<IPostMessageUserData> notice(new TRRMNotifyMyselfOfFailure(
      requestID, requestType, resourceID, chainlet, deleteKeepAliveSteps, errorObject));
  postToFace(WM_RRM_NOTIFY_MYSELF_OF_FAILURE, notice);
}

void TRequestResultRouter::doFailureNotification(const IPtr<IRRMNotifyMyselfOfFailure>& notice) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // A notice still waiting when the table is cleared is dropped here, which is why notifyShutdown
  // calls propagateFailure directly.
  if (isApplicationClosing() || !requestTable()) return;
  propagateFailure(notice);
}

// Works in two passes over the chainlet: first the steps are told of the failure, then those no
// longer needed are deleted. Both callers have already made sure that the table exists, and it is
// used here without a test.
void TRequestResultRouter::propagateFailure(const IPtr<IRRMNotifyMyselfOfFailure>& notice) {
  IPtr<IRequestTable> table = requestTable();
  TExtendedResourceID resourceID;
  notice->getExtendedResourceID(resourceID);
  IPtr<IErrorObject> errorObject = notice->getErrorObject();
  face_.reportError(
      std::string(CRLF) +
      "(TframeRequestResultManager.doFailureNotification) PROPAGATING FAILURE: " + CRLF +
      "    Request ID of step that failed: " + notice->getRequestID() + CRLF +
      "  Request type: " + notice->getRequestType() + CRLF +
      "  For extended resource ID: " + extendedResourceIDToLabel(resourceID) + CRLF +
      "ORIGINAL ERROR MESSAGE >>>> " + CRLF + CRLF + errorReportText(errorObject) + CRLF);
  // The IDs are copied out first, so deletions in the second pass do not disturb the loops. A null
  // chainlet leaves the list empty and ends in the same exception as an empty one.
  TDynamicStringArray requestIDs;
  if (IPtr<IRequestChainlet> chainlet = notice->getChainlet()) chainlet->getRequestIDs(requestIDs);
  if (requestIDs.empty())
    throw Exception(
        std::string("(TframeRequestResultManager.doFailureNotification) Empty chainlet. ") + CRLF +
        "This usually happens when a Request Step is never put into the " + CRLF +
        "Request Table which is where it is added to the Request Chainlet " +
        " -> (RequestTable.Add)");
  // One step's failing handler or deletion is reported; the others are still told and deleted.
  auto guarded = [&](const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      face_.reportError(exceptionMessage(std::current_exception()));
    }
  };
  // Steps are looked up by ID in each pass, because a handler that ran in between may have removed
  // one. The exception for a missing step is caught by guarded and costs only that step its turn.
  auto listedStep = [&](const std::string& requestID, const std::string& missing) {
    IPtr<IRequestStep> step;
    table->find(requestID, step);
    if (!step) throw Exception(missing + requestID);
    return step;
  };
  for (const std::string& requestID : requestIDs)
    guarded([&] {
      IPtr<IRequestStep> step = listedStep(
          requestID,
          "(TframeRequestResultManager.doFailureNotification) Unable to locate the Request Step "
          "with the following Request ID: ");
      // Set before processFailure so the step's handlers already see it. doDeleteTheRequestStep
      // later passes the same flag to doDelete.
      step->setIsFailureNotified(true);
      IPtr<IRQS2_ThreadSafeRequestStep> threadSafe;
      if (Supports(step, threadSafe)) {
        IPtr<ISimulateAProceduralCallParms> parms;
        threadSafe->getProceduralCallParms(parms);
        // Stored in the first pass because unblock is called in the second; the error is then in
        // place before a worker waiting on this step goes on.
        if (parms) parms->setErrorObject(errorObject);
      }
      rrmStepOf(step, "TframeRequestResultManager.doFailureNotification")
          ->processFailure(errorObject);
    });
  // Starts after the first pass has ended, so while one step handles the failure this loop has not
  // yet removed the others.
  for (const std::string& requestID : requestIDs)
    guarded([&] {
      IPtr<IRequestStep> step = listedStep(
          requestID,
          "(TframeRequestResultManager.doFailureNotification) Unable to locate the Request Step "
          "while deleting unneeded steps with the following Request ID: ");
      // Take a chainlet of three steps, one of them keep-alive. With the flag false, all three are
      // told, two go to deletion and the keep-alive step stays; with the flag true, all three go.
      if (!step->getKeepAlive() || notice->getDeleteKeepAliveSteps()) doDeleteTheRequestStep(step);
    });
}

// ---------------- deletion ----------------

void TRequestResultRouter::requestStepIsFinished(const IPtr<IRequestStepIsFinished>& finished) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // A finish notice that arrives after shut-down has no table to act on and is ignored; going on
  // would end in the not-found exception of deleteRequestStepWithMaintenance.
  if (isApplicationClosing() || !requestTable()) return;
  const std::string requestID = finished->getRequestID();
  if (requestID.empty())
    throw Exception(
        "(TframeRequestResultManager.WMRequestStepIsFinished) The request step ID is empty.");
  deleteRequestStepWithMaintenance(requestID);
}

// A missing table and an unknown ID both lead to ERequestStepNotFound_delete, so a caller that
// wants to stay quiet during shut-down has to test the table itself, as requestStepIsFinished
// does.
void TRequestResultRouter::deleteRequestStepWithMaintenance(const std::string& requestID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  IPtr<IRequestStep> step;
  if (IPtr<IRequestTable> table = requestTable()) table->find(requestID, step);
  if (!step)
    throw ERequestStepNotFound_delete(
        "(TframeRequestResultManager.deleteRequestStepWithMaintenance) Unable to find a Request "
        "Step with the request ID: " +
        requestID + CRLF);
  doDeleteTheRequestStep(step);
}

void TRequestResultRouter::doDeleteTheRequestStep(const IPtr<IRequestStep>& step) {
  // Read up front because the ID is still needed for the table, the subscription and the log after
  // the step's own deletion has run.
  const std::string requestID = step->getRequestID();
  // One of the step's handlers is still running, so deleting it now would pull it away underneath
  // that handler. It is only marked and stays in the table; processResult sees the mark and leaves
  // it alone.
  if (step->isInEventHandler()) {
    step->setPendingDeletion(true);
    face_.postFocusLogLine("[" + FormatDateTime("mm/dd/yy hh:nn:ss", Now()) +
                           "] Delaying request step deletion until all event handlers are "
                           "finished for request step ID: " +
                           requestID);
    return;
  }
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
    face_.postFocusLogLine(
        "(TframeRequestResultManager.doDeleteTheRequestStep) unblocking request step: " +
        requestID);
    // Comes after doDelete has been tried and before the table entry goes. Skipping it would leave
    // a worker that waits on this step blocked.
    threadSafe->unblock();
    face_.postFocusLogLine(
        "(TframeRequestResultManager.doDeleteTheRequestStep) request step unblocked.");
  }
  // The table may already be gone, and then there is no entry to remove; the remaining clean-up is
  // still done.
  if (IPtr<IRequestTable> table = requestTable()) table->delete_(requestID);
  // Left subscribed, the gone step would cost the next Skype event an error-log entry.
  face_.forgetSkypeSubscription(requestID);
  face_.addMainLogLine("[REQUEST STEP DELETION] request ID: " + requestID);
  // Rethrown last, when the clean-up is complete. During a failure, guarded in propagateFailure
  // reports it and continues with the next step.
  if (failure) std::rethrow_exception(failure);
}

// ---------------- connections that end, and shut-down ----------------

void TRequestResultRouter::connectionFinished(const TExtendedResourceID& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  TRRMEvents* events = face_.getRRMEvents();
  // The host hears of the lost connection before its steps do, because the failures raised by the
  // next call are only posted.
  if (events && events->OnConnectionFinished) events->OnConnectionFinished(resourceID);
  failChainletsByExtendedResourceID(resourceID.resourceID);
}

void TRequestResultRouter::failChainletsByExtendedResourceID(const std::string& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  // Failing the local application's own ID would fail steps that do not depend on the lost peer,
  // so it is rejected.
  if (resourceID == own.resourceID)
    throw Exception(
        "(TRequestTable.failStepsByApplicationID) The application ID passed to us inside the "
        "extended resource ID belongs to the local EXE and is therefore invalid.");
  IPtr<IRequestTable> table = requestTable();
  if (!table) return;
  TDynamicChainletsIntfArray chainlets;
  table->getChainletsByApplicationID(resourceID, chainlets);
  // The true that is passed along also removes keep-alive steps, as the peer they were kept for
  // has disconnected.
  for (const IPtr<IRequestChainlet>& chainlet : chainlets)
    failureNotificationForChainlet(
        true, chainlet,
        IPtr<IErrorObject>(new TErrorObject(
            "(TframeRequestResultManager.failChainletsByExtendedResourceID) The resources with "
            "the following resource IDs have disconnected: " +
            resourceID)));
}

// Posts one notice for each chainlet and leaves the table in place. The notices take effect only
// if the table is still there when they are handled; notifyShutdown is the variant that fails the
// steps before it returns.
void TRequestResultRouter::globalFailureNotification() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  IPtr<IRequestTable> table = requestTable();
  if (!table) return;
  TDynamicChainletsIntfArray chainlets;
  table->getAllChainlets(chainlets);
  for (const IPtr<IRequestChainlet>& chainlet : chainlets)
    failureNotificationForChainlet(
        true, chainlet,
        IPtr<IErrorObject>(new TErrorObject(
            "(TframeRequestResultManager.globalFailureNotification) The host application is "
            "shutting down.")));
}

// The failures of shut-down are handled at once: once the table is dropped, posted ones would
// find nothing to fail.
void TRequestResultRouter::notifyShutdown() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  IPtr<IRequestTable> table = requestTable();
  // A second call finds the table already cleared and returns, so the steps are not failed twice.
  if (!table) return;
  TDynamicChainletsIntfArray chainlets;
  table->getAllChainlets(chainlets);
  TExtendedResourceID own;
  getLocalExtendedResourceID(own);
  for (const IPtr<IRequestChainlet>& chainlet : chainlets) {
    // An empty chainlet makes propagateFailure throw. Catching it for each chainlet lets the
    // others still be failed and the table still be cleared.
    try {
      propagateFailure(IPtr<IRRMNotifyMyselfOfFailure>(new TRRMNotifyMyselfOfFailure(
          "(Failure not associated with a specific request step)", "(none)", own, chainlet, true,
          IPtr<IErrorObject>(new TErrorObject(
              "(TframeRequestResultManager.globalFailureNotification) The host application is "
              "shutting down.")))));
    } catch (...) {
      face_.reportError(exceptionMessage(std::current_exception()));
    }
  }
  // The table is cleared last because propagateFailure looks its steps up there. The lock is taken
  // only for this assignment, so other threads calling requestTable() are not held up while
  // handlers run; from here on they get null.
  TCriticalSectionGuard hold(tableLock_);
  requestTable_ = nullptr;
}
