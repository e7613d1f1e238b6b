/*
 * Builds the text of outgoing pipe messages and turns received ones back into records. A writer
 * checks its arguments, sets the header fields that name the message, and passes header and plain
 * body to encodePipeMessage. The readers go the other way: they test the header, decipher the body
 * and rebuild the record from it. Most bodies are name/variant text, so the labels and types set
 * by a writer must stay in step with those its reader asks for. The overloads that take a whole
 * received frame only unpack it and forward to the header-and-body ones.
 */
#include "transport/pipe_message_kinds.h"

#include <utility>

#include "foundation/records/associative_array.h"
#include "foundation/records/pipes_primitives.h"
#include "rtl/sysutils.h"
#include "transport/simple_result_factory.h"

namespace {

// Returns the same record when one is given, so the fields a writer sets afterwards show in the
// caller's header too. Only a null handle leads to a new record.
IPtr<IPipeMessageHeaderHelper> orNewHeader(IPtr<IPipeMessageHeaderHelper> header) {
  if (!header)
    header = IPtr<IPipeMessageHeaderHelper>(new TPipeMessageHeaderHelper(true, 10, false));
  return header;
}

// For a simple result the text has to contain the AA_SELF_CLASS_NAME pair, because
// decodePipeMessage_simpleResult picks the class to build from it.
std::string pairsText(IAssociativeArray& record) {
  TDynamicNameVariantPairArray pairs;
  record.getNameVariantPairs(pairs);
  return encode_nvp2(pairs);
}

// Does not test for the name itself. Callers for which a missing field is normal ask
// variableExists first.
std::string textOf(IAssociativeArray& record, const char* name) {
  Variant value;
  record.getVariable(name, value);
  return VarToStr(value);
}

// The presence test comes first, so an absent field counts as a mismatch and is never looked up.
// The comparison is exact, letter case included.
bool fieldEquals(IAssociativeArray& record, const char* name, std::string_view text) {
  return record.variableExists(name) && textOf(record, name) == text;
}

std::string localIdentityText() {
  TApplicationIdentityRec identity;
  getLocalApplicationIdentity(identity);
  return encodeApplicationIdentity(identity);
}

// The object type of a progress message: `caller` begins the messages.
IPtr<IProgressOrNotificationMessage> decodeProgress(TJvVigenereCipher* cipher,
                                                    const IPtr<IPipeMessageHeaderHelper>& header,
                                                    const std::string& body, const char* objectType,
                                                    const std::string& missing,
                                                    const std::string& wrong) {
  // A null header and a header without an object type are reported with the same text. The null
  // test must stay on the left, since the right side dereferences the header.
  if (!header || !header->hasPipeObjectType()) throw Exception(missing);
  const std::string type = header->getPipeObjectType();
  // The type found is appended to `wrong`, so that text has to end where a value can follow. The
  // message ID is not tested here; a caller that cares about it checks it beforehand.
  if (type != objectType) throw Exception(wrong + type);
  // The deciphered body is the message text itself, not name/variant text, so it goes on without
  // decoding.
  return newProgressOrNotificationMessage_basic(decipherPipeText(cipher, body));
}

// Has to run before a frame is unpacked, because the forwarding calls dereference the message in
// their arguments. With caller "decodeCCJPackage" the text is "(decodeCCJPackage) The pipe message
// is unassigned."
void checkFrame(const IPtr<INewPipeMessageFromDataLink>& message, const char* caller) {
  if (!message) throw Exception(std::string("(") + caller + ") The pipe message is unassigned.");
}

}  // namespace

// ---------------- writers ----------------

std::string encodePipeMessage_idOnly(TJvVigenereCipher* cipher, const std::string& messageID,
                                     const std::string& body, bool cipherBody) {
  // Without a request ID or request type, the receiver can recognise such a message by its message
  // ID alone. This is the one writer here that lets the caller choose whether the body is
  // enciphered; the readers below always decipher, so pass true for a body meant for them.
  IPtr<IPipeMessageHeaderHelper> header(
      new TPipeMessageHeaderHelper(PIPE_MESSAGE_FIELD_MESSAGE_ID, Variant(messageID)));
  return encodePipeMessage(cipher, header, body, cipherBody);
}

std::string encodePipeMessage_simpleResult(TJvVigenereCipher* cipher, const std::string& requestID,
                                           const IPtr<IAssociativeArray>& result,
                                           IPtr<IPipeMessageHeaderHelper> header) {
  // Both argument checks come before the header is touched, so a refused call leaves a header
  // passed in by the caller as it was.
  if (requestID.empty())
    throw Exception("(encodePipeMessage_simpleResult) The request ID is unassigned.");
  if (!result)
    throw Exception(
        "(encodePipeMessage_simpleResult) The associative array interface is unassigned.");
  // Encoded before the header fields are set: if encoding raises, the caller's header is still
  // unchanged, and if the same record serves as result and header, the body does not pick up the
  // fields set below.
  const std::string body = pairsText(*result);
  header = orNewHeader(std::move(header));
  // The message ID and the object type are the two fields decodePipeMessage_simpleResult insists
  // on. The request type is set to the generic one even if the given header held another, unlike
  // in encodePipeMessage_errorObjAsResult.
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestID(requestID);
  header->setPipeObjectType(PIPE_OBJECT_TYPE_SIMPLE_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
  return encodePipeMessage(cipher, header, body, true);
}

std::string encodePipeMessage_ProgNotifyMsgResult(TJvVigenereCipher* cipher,
                                                  const std::string& requestID,
                                                  const std::string& message,
                                                  IPtr<IPipeMessageHeaderHelper> header) {
  if (requestID.empty())
    throw Exception("(encodePipeMessage_ProgNotifyMsgResult) The Request ID can not be empty.");
  if (message.empty())
    throw Exception("(encodePipeMessage_ProgNotifyMsgResult) The message can not be empty.");
  // Both texts are known to be non-empty by now. The message becomes the body as it is, and the
  // object type set below is the one decodeProgNotifyMsg requires.
  header = orNewHeader(std::move(header));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
  header->setPipeObjectType(PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY);
  header->setPipeRequestID(requestID);
  return encodePipeMessage(cipher, header, message, true);
}

std::string encodePipeMessage_errorAsResult(TJvVigenereCipher* cipher,
                                            const IPtr<IErrorObject>& errorObject,
                                            const IPtr<IPipeMessageHeaderHelper>& requestHeader) {
  // The header is tested for null before it is asked for its request ID. A null error object is
  // left to encodePipeMessage_errorObjAsResult to refuse.
  if (!requestHeader)
    throw Exception("(encodePipeMessage_errorAsResult) The header fields array is empty.");
  if (!requestHeader->hasPipeRequestID())
    throw Exception("(encodePipeMessage_errorAsResult) The request step ID is missing.");
  // getPipeRequestID returns its own string, so the ID stays valid while the callee writes it back
  // into the same header. Other fields of the request header travel back with the error.
  return encodePipeMessage_errorObjAsResult(cipher, requestHeader->getPipeRequestID(), errorObject,
                                            requestHeader);
}

std::string encodePipeMessage_errorObjAsResult(TJvVigenereCipher* cipher,
                                               const std::string& requestID,
                                               const IPtr<IErrorObject>& errorObject,
                                               IPtr<IPipeMessageHeaderHelper> header) {
  if (!errorObject)
    throw Exception("(encodePipeMessage_errorObjAsResult) The error object is unassigned.");
  // The error's text is produced before the header is changed, so a failure here leaves the given
  // header alone.
  std::string body;
  errorObject->getAsNvp2String(body);
  header = orNewHeader(std::move(header));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestID(requestID);
  header->setPipeObjectType(PIPE_OBJECT_TYPE_ERROR_OBJ_AS_RESULT);
  // A type already in the header is kept so that the reply still shows which kind of request
  // failed. For example, the header of a command package keeps its package type, while a new
  // header gets the generic one.
  if (!header->hasPipeRequestType()) header->setPipeRequestType(PIPE_REQUEST_TYPE_GENERIC);
  return encodePipeMessage(cipher, header, body, true);
}

std::string encodePipeMessage_error(TJvVigenereCipher* cipher,
                                    const IPtr<IPipeMessageErrorObject>& errorObject,
                                    const IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  // Always a new header: the failed one is only read, never changed. Its request ID is copied
  // across, and all of it goes into the body as text, from which decodeNewPipeMessageHeader
  // rebuilds it.
  IPtr<IPipeMessageHeaderHelper> header = orNewHeader(nullptr);
  header->setPipeMessageID(PIPE_MESSAGE_ID_ERROR);
  // When the failed request had no ID the field stays absent instead of becoming empty, so
  // hasPipeRequestID still gives the right answer at the receiver.
  if (failedHeader && failedHeader->hasPipeRequestID())
    header->setPipeRequestID(failedHeader->getPipeRequestID());
  header->setErrorObject(errorObject);
  std::string body;
  if (failedHeader) failedHeader->getAsNvp2String(body);
  return encodePipeMessage(cipher, header, body, true);
}

std::string encodePipeMessage_errorText(TJvVigenereCipher* cipher, const std::string& errorType,
                                        const std::string& text,
                                        const IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  // The constructor takes the text first and the type second, the reverse of this function's own
  // parameters. Both are strings, so the compiler would not notice a swap.
  IPtr<IPipeMessageErrorObject> errorObject(new TPipeMessageErrorObject(text, errorType, false));
  return encodePipeMessage_error(cipher, errorObject, failedHeader);
}

std::string encodePipeMessage_invalidRequest(TJvVigenereCipher* cipher, const std::string& text,
                                             const IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  // The type constant is INVALID_PIPE_MESSAGE, easily confused with the INVALID_PIPE_MESSAGE_ERROR
  // used by encodePipeMessage_invalidPipeMessage. The prefix is part of the error text: "no ID" is
  // sent as "Invalid request: no ID".
  return encodePipeMessage_errorText(cipher, INVALID_PIPE_MESSAGE, "Invalid request: " + text,
                                     failedHeader);
}

std::string encodePipeMessage_invalidPipeMessage(
    TJvVigenereCipher* cipher, const std::string& text,
    const IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  return encodePipeMessage_errorText(cipher, INVALID_PIPE_MESSAGE_ERROR,
                                     "Invalid pipe message error: " + text, failedHeader);
}

std::string encodePipeMessage_connectionDenied(TJvVigenereCipher* cipher, const std::string& text,
                                               const IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  return encodePipeMessage_errorText(cipher, CONNECTION_DENIED, "Connection denied: " + text,
                                     failedHeader);
}

std::string encodePipeMessage_ccjPackage(const std::string& requestID, TJvVigenereCipher* cipher,
                                         const IPtr<IAssociativeArray>& package,
                                         IPtr<IPipeMessageHeaderHelper> header) {
  if (requestID.empty()) throw Exception("(encodePipeMessage_ccjPackage) The Request ID is empty.");
  if (!package) throw Exception("(encodePipeMessage_ccjPackage) The package is unassigned.");
  // As with simple results, the body is fixed before the header is changed.
  const std::string body = pairsText(*package);
  header = orNewHeader(std::move(header));
  header->setPipeRequestID(requestID);
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  // The request type is what decodeCCJPackage tests. No object type is set, and extra fields in a
  // given header are kept and reach the receiver through that reader's outHeader.
  header->setPipeRequestType(PIPE_REQUEST_TYPE_CCJ_PACKAGE);
  return encodePipeMessage(cipher, header, body, true);
}

std::string encodePipeMessage_applicationIdentityRequest(TJvVigenereCipher* cipher,
                                                         IPtr<IPipeMessageHeaderHelper> header) {
  // No request ID is set here. A caller that wants to match the answer to its request puts the ID
  // into the header it passes.
  header = orNewHeader(std::move(header));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  return encodePipeMessage(cipher, header, "", true);
}

std::string encodePipeMessage_applicationIdentityResult(TJvVigenereCipher* cipher,
                                                        const std::string& requestID,
                                                        IPtr<IPipeMessageHeaderHelper> header) {
  TApplicationIdentityRec identity;
  getLocalApplicationIdentity(identity);
  header = orNewHeader(std::move(header));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
  // With requestID "R1" the field becomes "R1"; with an empty requestID and launch request ID "L7"
  // it becomes "L7". If both are empty the field is not touched, so a given header keeps any ID it
  // already had.
  if (!requestID.empty())
    header->setPipeRequestID(requestID);
  else if (!identity.launchRequestID.empty())
    header->setPipeRequestID(identity.launchRequestID);
  return encodePipeMessage(cipher, header, encodeApplicationIdentity(identity), true);
}

std::string encodeHeartbeatCheckResult(TJvVigenereCipher* cipher, const std::string& requestID,
                                       IPtr<IPipeMessageHeaderHelper> header) {
  // The body of the reply is empty, so the request ID is what ties it to the check it answers.
  if (requestID.empty())
    throw Exception("(encodeHeartbeatCheckResult) The request ID can not be empty.");
  header = orNewHeader(std::move(header));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_RESULT);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_HEARTBEAT_CHECK);
  header->setPipeRequestID(requestID);
  return encodePipeMessage(cipher, header, "", true);
}

std::string encodePipeMessage_serverIsReady(TJvVigenereCipher* cipher) {
  // The body has to be enciphered because decodeServerIsReadyMessage always deciphers. That reader
  // recognises the message by its message ID, the only field the header holds.
  return encodePipeMessage_idOnly(cipher, PIPE_MESSAGE_ID_SERVER_IS_READY, localIdentityText(),
                                  true);
}

std::string encodeApplicationIdentity(const TApplicationIdentityRec& identity) {
  IPtr<IAssociativeArray> array(new TAssociativeArray(true, 10, false));
  // The process ID travels as decimal text and is read back with StrToInt. The labels here and in
  // decodeApplicationIdentityResult have to change together.
  array->addOrReplaceVariable(IDENTITY_LABEL_PROCESS_ID, Variant(IntToStr(identity.processID)));
  array->addOrReplaceVariable(IDENTITY_LABEL_APPLICATION_TEMPORARY_ID,
                              Variant(identity.applicationTemporaryID));
  array->addOrReplaceVariable(IDENTITY_LABEL_EXE_FILE_NAME, Variant(identity.exeFileName));
  array->addOrReplaceVariable(IDENTITY_LABEL_LAUNCH_REQUEST_ID, Variant(identity.launchRequestID));
  // The command line is a list of pairs itself, so it is nested: first encoded to name/variant
  // text, then wrapped in a named element, then stored as one value. The reader undoes these
  // layers in reverse order and checks the element's name.
  array->addOrReplaceVariable(IDENTITY_LABEL_COMMAND_LINE_ARGUMENTS,
                              Variant(encodeElement(IDENTITY_COMMAND_LINE_ELEMENT,
                                                    encode_nvp2(identity.commandLineArguments))));
  std::string text;
  array->getAsNvp2String(text);
  return text;
}

// ---------------- readers ----------------

IPtr<ISimpleResult> decodePipeMessage_simpleResult(TJvVigenereCipher* cipher,
                                                   const IPtr<IPipeMessageHeaderHelper>& header,
                                                   const std::string& body) {
  // A null header is reported like a wrong message ID. Both header tests come before the body is
  // deciphered, so a message of another kind is refused without reading its body.
  if (!header ||
      !fieldEquals(*header, PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT))
    throw Exception(
        "(decodePipeMessage_simpleResult) The encoded pipe message is not a data link result.");
  if (!fieldEquals(*header, PIPE_MESSAGE_FIELD_OBJECT_TYPE, PIPE_OBJECT_TYPE_SIMPLE_RESULT))
    throw Exception(
        "(decodePipeMessage_simpleResult) The encoded pipe message is not a simple result.");
  TDynamicNameVariantPairArray pairs = decode_nvp2(decipherPipeText(cipher, body));
  // Points into `pairs`, so it may be used only until the pairs are moved away.
  const TNameVariantPair* selfClassName = nullptr;
  // The first pair with this name decides the class; a later duplicate has no say in that, but is
  // still passed on with the others.
  for (const TNameVariantPair& pair : pairs)
    if (pair.name == AA_SELF_CLASS_NAME) {
      selfClassName = &pair;
      break;
    }
  if (!selfClassName)
    throw Exception(
        "(decodePipeMessage_simpleResult) The associative array is missing a self class name "
        "element.");
  // The class name is copied into a string of its own before the pairs are moved. Folding this
  // into the call below would be wrong, because the order in which arguments are evaluated is not
  // fixed.
  const std::string className = VarToStr(selfClassName->value);
  IPtr<ISimpleResult> result = newSimpleResult_classfactory(className, std::move(pairs));
  // The user message, if there is one, also becomes the result's name. Without it the name stays
  // as the factory left it.
  if (result->variableExists(SIMPLE_RESULT_USER_MESSAGE))
    result->setName(textOf(*result, SIMPLE_RESULT_USER_MESSAGE));
  return result;
}

IPtr<IProgressOrNotificationMessage> decodeProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<IPipeMessageHeaderHelper>& header,
    const std::string& body) {
  // This reader and the CCJ one differ only in the object type they accept and in their error
  // texts. The last text ends in "Object type: " because decodeProgress appends the type it found.
  return decodeProgress(cipher, header, body, PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY,
                        "(decodeProgNotifyMsg) The object type is missing.",
                        "(decodeProgNotifyMsg) The object is not a progress/notify message.  "
                        "Object type: ");
}

IPtr<IProgressOrNotificationMessage> decodeCCJProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<IPipeMessageHeaderHelper>& header,
    const std::string& body) {
  return decodeProgress(cipher, header, body, PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY_CCJ,
                        "(decodeCCJProgNotifyMsg) The object type is missing.",
                        "(decodeCCJProgNotifyMsg) The object is not a custom command job "
                        "progress/notify message.  Object type: ");
}

IPtr<IErrorObject> decodePipeMessage_errorObjAsResult(TJvVigenereCipher* cipher,
                                                      const IPtr<IPipeMessageHeaderHelper>& header,
                                                      const std::string& body) {
  // The request type is deliberately not compared: the writer may have kept that of the failed
  // request, so any value is acceptable here.
  if (!header ||
      !fieldEquals(*header, PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT))
    throw Exception(
        "(decodePipeMessage_errorObjAsResult) The encoded pipe message is not a data link result.");
  if (!fieldEquals(*header, PIPE_MESSAGE_FIELD_OBJECT_TYPE, PIPE_OBJECT_TYPE_ERROR_OBJ_AS_RESULT))
    throw Exception(
        "(decodePipeMessage_errorObjAsResult) The encoded pipe message is not an error object "
        "being treated as a result.");
  // The body is read into a plain record first and the error object is built from that. Text that
  // cannot be decoded raises to the caller, whereas decodeNewPipeMessageHeader turns such a
  // failure into a false result.
  IPtr<IAssociativeArray> received(new TAssociativeArray(true, 10, false));
  received->setFromNvp2String(decipherPipeText(cipher, body));
  return IPtr<IErrorObject>(new TErrorObject(received));
}

bool decodeNewPipeMessageHeader(TJvVigenereCipher* cipher,
                                const IPtr<IPipeMessageHeaderHelper>& header,
                                const std::string& body, IPtr<IPipeMessageErrorObject>& errorObject,
                                std::string& errorText,
                                IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  // The outputs are reset first so that nothing from an earlier call survives. On success
  // errorText holds this sentence and is not empty, so callers must go by the return value.
  errorText = "(no decoding errors occurred).";
  errorObject = nullptr;
  failedHeader = nullptr;
  try {
    // Raised inside the try block, so the caller sees it as false with an error text. The message
    // ID is not tested; the caller has to know already that this is an error message.
    if (!header)
      throw Exception("(decodeNewPipeMessageHeader) The header fields array is unassigned.");
    // Taken before the body is read: when the body turns out to be undecodable, the caller gets
    // false but still has the error object.
    errorObject = header->getErrorObject();
    if (!body.empty()) {
      // Filled through a local handle and handed out only once decoding has succeeded, so
      // failedHeader is either complete or null.
      IPtr<IPipeMessageHeaderHelper> failed(new TPipeMessageHeaderHelper(true, 10, false));
      failed->setFromNvp2String(decipherPipeText(cipher, body));
      failedHeader = failed;
    }
    return true;
  } catch (const Exception& e) {
    // Only Exception and classes derived from it end up here; anything else thrown passes through
    // to the caller.
    errorText = "(EClass:" + e.ClassName() + ") " + e.Message;
    return false;
  }
}

void decodeCCJPackage(TJvVigenereCipher* cipher, const IPtr<IPipeMessageHeaderHelper>& header,
                      const std::string& body, IPtr<IPipeMessageHeaderHelper>& outHeader,
                      IPtr<ICustomCommandPackage>& package) {
  if (!header) throw Exception("(decodeCCJPackage) The header fields array is unassigned.");
  // The caller gets a record with pairs of its own, so changing outHeader does not alter the
  // received header. Passing false keeps the extraction masks.
  outHeader = IPtr<IPipeMessageHeaderHelper>(
      new TPipeMessageHeaderHelper(IPtr<IAssociativeArray>(header), false));
  // By now outHeader is already set. If the type is wrong, the caller is left with the copied
  // header while `package` keeps its former value.
  if (!fieldEquals(*outHeader, PIPE_MESSAGE_FIELD_REQUEST_TYPE, PIPE_REQUEST_TYPE_CCJ_PACKAGE))
    throw Exception("(decodeCCJPackage) The request type is not a CCJ package.");
  package = IPtr<ICustomCommandPackage>(
      new TCustomCommandPackage(decode_nvp2(decipherPipeText(cipher, body))));
}

bool decodeApplicationIdentityResult(const std::string& identityText,
                                     TApplicationIdentityRec& identity) {
  initApplicationIdentity(identity);
  IPtr<IAssociativeArray> array(new TAssociativeArray(true, 10, false));
  // Stands outside the try block on purpose of the contract: undecodable text raises, while a bad
  // field inside readable text only gives false.
  array->setFromNvp2String(identityText);
  bool ok = false;
  try {
    // Text that is not a number makes StrToInt raise, which the handler below turns into false.
    identity.processID = StrToInt(textOf(*array, IDENTITY_LABEL_PROCESS_ID));
    identity.applicationTemporaryID = textOf(*array, IDENTITY_LABEL_APPLICATION_TEMPORARY_ID);
    identity.exeFileName = textOf(*array, IDENTITY_LABEL_EXE_FILE_NAME);
    identity.launchRequestID = textOf(*array, IDENTITY_LABEL_LAUNCH_REQUEST_ID);
    std::string name, value;
    decodeElement(textOf(*array, IDENTITY_LABEL_COMMAND_LINE_ARGUMENTS), name, value);
    // The handler below catches this, so the caller sees only false and never the text.
    if (name != IDENTITY_COMMAND_LINE_ELEMENT)
      throw Exception("(decodeApplicationIdentityResult) The command line element is missing.");
    identity.commandLineArguments = decode_nvp2(value);
    // The launch request ID and the command line may be empty. A process ID of 0 or below is
    // refused even when the other fields are filled.
    ok = identity.processID > 0 && !identity.applicationTemporaryID.empty() &&
         !identity.exeFileName.empty();
  } catch (const Exception&) {
    ok = false;
  }
  // Wipes fields that were read before the failure, so the caller never sees a half-filled
  // identity.
  if (!ok) initApplicationIdentity(identity);
  return ok;
}

bool decodeApplicationIdentityMessage(TJvVigenereCipher* cipher,
                                      const std::string& expectedMessageID,
                                      const IPtr<IPipeMessageHeaderHelper>& header,
                                      const std::string& body, TApplicationIdentityRec& identity) {
  // The message ID is the only header field compared. Undecodable identity text still raises from
  // the call below, even though a wrong header merely gives false.
  if (header && fieldEquals(*header, PIPE_MESSAGE_FIELD_MESSAGE_ID, expectedMessageID))
    return decodeApplicationIdentityResult(decipherPipeText(cipher, body), identity);
  // Clears the identity here as well, so false means a cleared record on this path too.
  initApplicationIdentity(identity);
  return false;
}

bool decodeApplicationIdentityResultMessage(TJvVigenereCipher* cipher,
                                            const IPtr<IPipeMessageHeaderHelper>& header,
                                            const std::string& body,
                                            TApplicationIdentityRec& identity) {
  // Differs from decodeServerIsReadyMessage only in the message ID expected. The request type is
  // not looked at, so a caller has to pick out identity results from other data link results
  // beforehand.
  return decodeApplicationIdentityMessage(cipher, PIPE_MESSAGE_ID_DATA_LINK_RESULT, header, body,
                                          identity);
}

bool decodeServerIsReadyMessage(TJvVigenereCipher* cipher,
                                const IPtr<IPipeMessageHeaderHelper>& header,
                                const std::string& body, TApplicationIdentityRec& identity) {
  return decodeApplicationIdentityMessage(cipher, PIPE_MESSAGE_ID_SERVER_IS_READY, header, body,
                                          identity);
}

bool isApplicationIdentityRequestHeader(const IPtr<IPipeMessageHeaderHelper>& header) {
  // Identity results carry the same request type, so the answer is true for them as well; the
  // message ID tells the two apart.
  return header && fieldEquals(*header, PIPE_MESSAGE_FIELD_REQUEST_TYPE,
                               PIPE_REQUEST_TYPE_APPLICATION_IDENTITY);
}

// ---------------- readers over a received frame ----------------

IPtr<ISimpleResult> decodePipeMessage_simpleResult(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message) {
  checkFrame(message, "decodePipeMessage_simpleResult");
  // The header and body arguments select the other overload, so this is no recursion. The frame
  // readers below forward in the same way.
  return decodePipeMessage_simpleResult(cipher, message->getHeaderFields(), message->getBody());
}

IPtr<IProgressOrNotificationMessage> decodeProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message) {
  checkFrame(message, "decodeProgNotifyMsg");
  return decodeProgNotifyMsg(cipher, message->getHeaderFields(), message->getBody());
}

IPtr<IProgressOrNotificationMessage> decodeCCJProgNotifyMsg(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message) {
  checkFrame(message, "decodeCCJProgNotifyMsg");
  return decodeCCJProgNotifyMsg(cipher, message->getHeaderFields(), message->getBody());
}

IPtr<IErrorObject> decodePipeMessage_errorObjAsResult(
    TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message) {
  checkFrame(message, "decodePipeMessage_errorObjAsResult");
  return decodePipeMessage_errorObjAsResult(cipher, message->getHeaderFields(), message->getBody());
}

bool decodeNewPipeMessageHeader(TJvVigenereCipher* cipher,
                                const IPtr<INewPipeMessageFromDataLink>& message,
                                IPtr<IPipeMessageErrorObject>& errorObject, std::string& errorText,
                                IPtr<IPipeMessageHeaderHelper>& failedHeader) {
  // checkFrame would raise, but this reader reports failure by its result. The text is therefore
  // written out in the form the other overload's handler produces, and all three outputs are set
  // as that overload would set them.
  if (!message) {
    errorText = "(EClass:Exception) (decodeNewPipeMessageHeader) The pipe message is unassigned.";
    errorObject = nullptr;
    failedHeader = nullptr;
    return false;
  }
  return decodeNewPipeMessageHeader(cipher, message->getHeaderFields(), message->getBody(),
                                    errorObject, errorText, failedHeader);
}

void decodeCCJPackage(TJvVigenereCipher* cipher, const IPtr<INewPipeMessageFromDataLink>& message,
                      IPtr<IPipeMessageHeaderHelper>& outHeader,
                      IPtr<ICustomCommandPackage>& package) {
  // A null frame raises before either output is touched.
  checkFrame(message, "decodeCCJPackage");
  decodeCCJPackage(cipher, message->getHeaderFields(), message->getBody(), outHeader, package);
}
