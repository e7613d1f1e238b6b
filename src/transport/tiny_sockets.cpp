#include "transport/tiny_sockets.h"

#include <utility>

#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_header.h"
#include "transport/pipe_message_kinds.h"

namespace {}

// ---------------- TTinySocketFake ----------------

TTinySocketFake::TTinySocketFake() : TPostMessageUserData("TTinySocketFake") {
  newLocalExtendedResourceID(resourceID_);
  _AddRef();  // the self reference, given up by Free()
}

// The flag makes a second call harmless: without it, the extra release would take away a reference
// that another holder still counts on. It is set before the release because that release may
// destroy the object, after which no member may be touched.
void TTinySocketFake::Free() {
  if (freed_) return;
  freed_ = true;
  _Release();
}

void TTinySocketFake::disconnectRemoteClient(const TExtendedResourceID& /*resourceID*/) {
  OutputDebugString("(TTinySocketFake.disconnectRemoteClient) called.");
}

// The error text goes to the component log as well as the debug output, so it is kept even when
// nobody watches the latter. The pipe message and the close request are dropped.
bool TTinySocketFake::sendErrorToRemoteClient(const std::string& /*pipeMessage*/,
                                              const std::string& errorLogText,
                                              const TExtendedResourceID& /*resourceID*/,
                                              bool /*closeConnection*/) {
  const std::string text =
      "(TTinySocketFake.sendErrorToRemoteClient) called with error log message: " + errorLogText;
  OutputDebugString(text);
  postComponentErrorMessage(text, ClassName());
  // Callers see a successful send and carry on as they would with a real connection.
  return true;
}

bool TTinySocketFake::sendPipeMessageToRemoteClient(const TExtendedResourceID& /*resourceID*/,
                                                    const std::string& pipeMessage) {
  OutputDebugString("(TTinySocketFake.sendPipeMessageToRemoteClient) called with pipeMessage: " +
                    pipeMessage);
  return true;
}

// Shares the pipe message path, so a broadcast appears in the debug output under the name of
// sendPipeMessageToRemoteClient.
bool TTinySocketFake::sendBroadcastMessageToRemoteClient(const TExtendedResourceID& resourceID,
                                                         const std::string& message) {
  return sendPipeMessageToRemoteClient(resourceID, message);
}

bool TTinySocketFake::hasConnectionForResourceID(const TExtendedResourceID& /*resourceID*/) {
  return true;
}

// ---------------- TTinySocketEasyInterface ----------------

TTinySocketEasyInterface::TTinySocketEasyInterface(const IPtr<ITinySocketMemoInterface>& memo,
                                                   const std::string& requestStepID)
    : TPostMessageUserData("TTinySocketEasyInterface") {
  // Both arguments are checked once here, which is why the senders below use the memo and the step
  // ID without testing them again.
  if (!memo)
    throw Exception(
        "(TTinySocketEasyInterface.Create) The tiny socket memo interface is unassigned.");
  if (requestStepID.empty())
    throw Exception("(TTinySocketEasyInterface.Create) The request step ID is empty.");
  memo_ = memo;
  requestStepID_ = requestStepID;
  // One cipher serves every message this object encodes and lives as long as the object does.
  cipher_ = newPipeMessageCipher();
}

TTinySocketEasyInterface::~TTinySocketEasyInterface() = default;

// Copies the error into a pipe error object, encodes that as an error result for this request and
// sends it through the memo. The caller's error object is only read.
void TTinySocketEasyInterface::sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject,
                                                       bool closeConnection) {
  if (!errorObject)
    throw Exception(
        "(TTinySocketEasyInterface.sendErrorToRemoteClient) The error object is unassigned.");

  std::string message, errorType, exceptionClassName, richDocument, richDocumentType;
  errorObject->getErrorMessage(message);
  errorObject->getErrorType(errorType);
  errorObject->getExceptionClassName(exceptionClassName);
  errorObject->getRichErrorDocumentType(richDocumentType);

  // A new object is needed because the close request travels inside the error as well. The flag is
  // therefore used twice: here for the receiver, and in the sendError call below for the carrier.
  IPtr<TPipeMessageErrorObject> pipeError(
      new TPipeMessageErrorObject(message, errorType, closeConnection));
  pipeError->setIsTimeOut(errorObject->isTimeOut());
  // These two facts have no constructor argument or setter in use here, so they travel as named
  // variables. addOrReplaceVariable keeps one value per name.
  pipeError->addOrReplaceVariable(EO_IS_EXCEPTION, Variant(errorObject->isException()));
  pipeError->addOrReplaceVariable(EO_EXCEPTION_CLASS_NAME, Variant(exceptionClassName));
  // The type decides whether there is a rich document: with an empty type the document is not even
  // fetched, and the error goes out with its plain message alone.
  if (!richDocumentType.empty()) {
    errorObject->getRichErrorDocument(richDocument);
    pipeError->setRichErrorDocument(richDocument, richDocumentType);
  }

  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  // Ties the frame to the request; the encoder below gets the step ID only through this header.
  header->setPipeRequestID(requestStepID_);
  // The cast selects the IErrorObject base of the pipe error, and the temporary pointer holds its
  // own reference during the encoding.
  const std::string frame = encodePipeMessage_errorAsResult(
      cipher_.get(), IPtr<IErrorObject>(static_cast<IErrorObject*>(pipeError.get())), header);
  memo_->sendError(frame, message, closeConnection);
}

void TTinySocketEasyInterface::sendMessageToRemoteClient(const std::string& message) {
  memo_->sendPipeMessage(
      encodePipeMessage_ProgNotifyMsgResult(cipher_.get(), requestStepID_, message));
}

void TTinySocketEasyInterface::sendSimpleResult(const IPtr<IAssociativeArray>& result) {
  if (!result)
    throw Exception(
        "(TTinySocketEasyInterface.sendSimpleResult) The associative array interface is not "
        "assigned.");
  memo_->sendPipeMessage(encodePipeMessage_simpleResult(cipher_.get(), requestStepID_, result));
}

void TTinySocketEasyInterface::sendBroadcastResult(const IPtr<IAssociativeArray>& result) {
  // broadcastResultText calls the array without testing it, so a null must be stopped here.
  if (!result)
    throw Exception(
        "(TTinySocketEasyInterface.sendBroadcastResult) The associative array interface is not "
        "assigned.");
  memo_->sendBroadcast(cipher_->EncodeString(broadcastResultText(result, requestStepID_)));
}

void TTinySocketEasyInterface::sendCCJResult(const IPtr<IInterface>& job) {
  if (!job)
    throw Exception(
        "(TTinySocketEasyInterface.sendCCJResult) The custom command job interface object is not "
        "assigned.");
  // The encoder needs the job interface, not just any object, so the reference is converted first.
  // A job that lacks it raises before anything is sent.
  IPtr<ICustomCommandJob> ccj;
  if (!Supports<ICustomCommandJob>(job.get(), ccj))
    throw Exception(
        "(TTinySocketEasyInterface_direct.sendCCJResult) The interfaced object passed is not a "
        "custom "
        "command job interface object.");
  memo_->sendPipeMessage(encodePipeMessage_customCommandJobResult(cipher_.get(), ccj));
}

// For an array with SelfClassName TFoo and the pairs a=1 and b=2, request ID R1 gives
// "TFoo(R1):a=1,b=2". The array must not be null.
std::string broadcastResultText(const IPtr<IAssociativeArray>& result,
                                const std::string& requestID) {
  std::string className;
  result->getSelfClassName(className);
  TDynamicNameVariantPairArray pairs, items;
  result->getNameVariantPairsCopy(pairs);
  // The class name already stands in front of the bracket, so its own pair is left out of the
  // list. Moving the pairs is fine because the array is a local copy that is not read again.
  for (auto& pair : pairs)
    if (!isSelfClassNameField(pair.name)) items.push_back(std::move(pair));
  return Format("%s(%s):%s", {className, requestID, nameVariantPairsToText(items, ',')});
}

// Raises as the constructor does; the caller gets the interface, whose references keep the object
// alive.
IPtr<ITinySocketEasyInterface> newTinySocketEasyInterface(
    const IPtr<ITinySocketMemoInterface>& memo, const std::string& requestID) {
  return IPtr<ITinySocketEasyInterface>(new TTinySocketEasyInterface(memo, requestID));
}

// ---------------- TTinySocketEasyInterface_direct ----------------

TTinySocketEasyInterface_direct::TTinySocketEasyInterface_direct(
    const std::string& ownerDescription, TFPtr_getRequestStepID getRequestStepID,
    TFPtr_sendErrorToRemoteClient sendErrorToRemoteClient,
    TFPtr_sendMessageToRemoteClient sendMessageToRemoteClient,
    TFPtr_sendSimpleResult sendSimpleResult, TFPtr_sendCCJResult sendCCJResult,
    const std::string& ownerClassName)
    : TPostMessageUserData("TTTinySocketEasyInterface_direct") {
  const std::string where = "(TTTinySocketEasyInterface_direct.Create) ";
  // Trimming comes before the tests, so a text of nothing but blanks counts as empty and is
  // refused.
  ownerDescription_ = Trim(ownerDescription);
  ownerClassName_ = Trim(ownerClassName);
  if (ownerDescription_.empty()) throw Exception(where + "The owner description is empty.");
  if (ownerClassName_.empty()) throw Exception(where + "The owner class name empty.");
  // All five callbacks are required, since the methods below call them untested and an empty
  // std::function throws std::bad_function_call when called. The tests read the parameters, so
  // they must stay ahead of the moves.
  if (!getRequestStepID)
    throw Exception(where + "The getRequestStepID method pointer is unassigned.");
  if (!sendErrorToRemoteClient)
    throw Exception(where + "The sendErrorToRemoteClient method pointer is unassigned.");
  if (!sendMessageToRemoteClient)
    throw Exception(where + "The sendMessageToRemoteClient method pointer is unassigned.");
  if (!sendSimpleResult)
    throw Exception(where + "The theFPtr_sendSimpleResult method pointer is unassigned.");
  if (!sendCCJResult)
    throw Exception(where + "The theFPtr_sendCCJResult method pointer is unassigned.");
  getRequestStepID_ = std::move(getRequestStepID);
  sendErrorToRemoteClient_ = std::move(sendErrorToRemoteClient);
  sendMessageToRemoteClient_ = std::move(sendMessageToRemoteClient);
  sendSimpleResult_ = std::move(sendSimpleResult);
  sendCCJResult_ = std::move(sendCCJResult);
}

// Runs first in each operation that calls into the owner, so that a callback is not entered once
// the flag is set. The message uses this object's own copies of the owner's texts, which stay
// readable after the owner is gone.
void TTinySocketEasyInterface_direct::validate() {
  if (isDeleted_.load())
    throw ETinySockIntfInvalidated_direct(
        ownerDescription_, ownerClassName_,
        std::string("(TTinySocketEasyInterface_direct.validate) The request step or object we were "
                    "proxying has been deleted.") +
            CRLF + " Owner class name: " + ownerClassName_ + CRLF +
            " Owner description: " + ownerDescription_);
}

std::string TTinySocketEasyInterface_direct::getRequestStepID() {
  validate();
  // Starts empty, so a callback that assigns nothing yields an empty ID.
  std::string requestStepID;
  getRequestStepID_(requestStepID);
  return requestStepID;
}

// The error object is passed on as it came, null included; unlike the connected variant, there is
// no check here, so the callback has to cope with it.
void TTinySocketEasyInterface_direct::sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject,
                                                              bool closeConnection) {
  validate();
  sendErrorToRemoteClient_(errorObject, closeConnection);
}

void TTinySocketEasyInterface_direct::sendMessageToRemoteClient(const std::string& message) {
  validate();
  sendMessageToRemoteClient_(message);
}

void TTinySocketEasyInterface_direct::sendSimpleResult(const IPtr<IAssociativeArray>& result) {
  validate();
  sendSimpleResult_(result);
}

// The owner gets the array itself, not the enciphered text, and cannot tell from the call that it
// was a broadcast.
void TTinySocketEasyInterface_direct::sendBroadcastResult(const IPtr<IAssociativeArray>& result) {
  validate();
  sendSimpleResult_(result);
}

void TTinySocketEasyInterface_direct::sendCCJResult(const IPtr<IInterface>& job) {
  validate();
  // The callback takes an ICustomCommandJob, so the conversion happens here and the owner receives
  // a reference it can use directly.
  IPtr<ICustomCommandJob> ccj;
  if (!Supports<ICustomCommandJob>(job.get(), ccj))
    throw Exception(
        "(TTinySocketEasyInterface_direct.sendCCJResult) The interfaced object passed is not a "
        "custom "
        "command job interface object.");
  sendCCJResult_(ccj);
}

// Skips validate, so the flag can still be asked for after the owner has gone.
bool TTinySocketEasyInterface_direct::getIsDeleted() { return isDeleted_.load(); }

// Atomic, so the flag may be set on a different thread from the one that sends. Setting it back to
// false lets calls through to the callbacks again.
void TTinySocketEasyInterface_direct::setIsDeleted(bool value) { isDeleted_.store(value); }

// The class name is the second argument here but the last one of the constructor; both are
// strings, so a swap would compile unnoticed.
IPtr<ITinySocketEasyInterface_direct> newTinySocketEasyInterface_direct(
    const std::string& ownerDescription, const std::string& ownerClassName,
    IPtr<ITinySocketEasyInterface_direct>& intf, TFPtr_getRequestStepID getRequestStepID,
    TFPtr_sendErrorToRemoteClient sendErrorToRemoteClient,
    TFPtr_sendMessageToRemoteClient sendMessageToRemoteClient,
    TFPtr_sendSimpleResult sendSimpleResult, TFPtr_sendCCJResult sendCCJResult) {
  // The new object is handed out twice, through intf and as the result, and both refer to the same
  // one. If the constructor raises, intf keeps its former value.
  intf = IPtr<ITinySocketEasyInterface_direct>(new TTinySocketEasyInterface_direct(
      ownerDescription, std::move(getRequestStepID), std::move(sendErrorToRemoteClient),
      std::move(sendMessageToRemoteClient), std::move(sendSimpleResult), std::move(sendCCJResult),
      ownerClassName));
  return intf;
}
