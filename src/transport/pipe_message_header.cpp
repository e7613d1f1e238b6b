#include "transport/pipe_message_header.h"

#include <utility>

#include "foundation/pipes_primitives.h"
#include "rtl/exception.h"
#include "transport/record_fields.h"

namespace {

constexpr const char* kPipeMessageID = "pipeMessageID";
constexpr const char* kPipeRequestType = "pipeRequestType";
constexpr const char* kPipeRequestID = "pipeRequestID";
constexpr const char* kPipeLaunchRequestID = "pipeLaunchRequestID";
constexpr const char* kPipeRequestIDChain = "pipeRequestIDChain";
constexpr const char* kPipeObjectType = "pipeObjectType";
constexpr const char* kPipeMessageBodyIsCiphered = "pipeMessageBodyIsCiphered";
constexpr const char* kPipeErrorObject = "pipeErrorObject";
constexpr const char* kErrorObjectElement = "errorObject";

constexpr const char* kCcjJobID = "ccjJobID";
constexpr const char* kCcjJobType = "ccjJobType";
constexpr const char* kCcjAuthorDisplayAsName = "ccjAuthorDisplayAsName";
constexpr const char* kCcjJobIsCompleted = "ccjJobIsCompleted";

constexpr const char* kDataLinkRequest = "DATA_LINK_REQUEST";
constexpr const char* kDataLinkResult = "DATA_LINK_RESULT";
constexpr const char* kError = "ERROR";
constexpr const char* kServerIsReady = "SERVER_IS_READY";
constexpr const char* kApplicationIdentityRequest = "APPLICATION_IDENTITY_REQUEST";
constexpr const char* kCustomCommandJobRequest = "CUSTOM_COMMAND_JOB_REQUEST";
constexpr const char* kObjectTypeSimpleResult = "objectTypeSimpleResult";
constexpr const char* kObjectTypeErrorObjAsResult = "objectTypeErrorObjAsResult";
constexpr const char* kObjectTypeProgressOrNotify = "objectType_ProgressOrNotify";
constexpr const char* kObjectTypeProgressOrNotifyCcj = "objectType_ProgressOrNotify_ccj";
constexpr const char* kObjectTypeCcj = "objectType_ccj";

constexpr int32_t kDefaultCapacity = 10;

// The pairs a header adopts: always its own storage, so the records never share changes.
TDynamicNameVariantPairArray pairsOf(const IPtr<IAssociativeArray>& source, bool copyPairs) {
  if (!source)
    throw Exception("(TPipeMessageHeaderHelper.Create) The source associative array is unassigned.");
  TDynamicNameVariantPairArray pairs;
  if (copyPairs)
    source->getNameVariantPairsCopy(pairs);
  else
    source->getNameVariantPairs(pairs);
  return pairs;
}

IPtr<IAssociativeArray> asArray(const IPtr<IPipeMessageHeaderHelper>& header) {
  return IPtr<IAssociativeArray>(header.get());
}

}  // namespace

// ---------------- TPipeMessageHeaderHelper ----------------

TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(bool strictNames, int32_t initialCapacity,
                                                   bool threadSafe)
    : TAssociativeArray("TPipeMessageHeaderHelper", strictNames, initialCapacity, threadSafe) {}

TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(std::string_view selfClassName,
                                                   bool strictNames, int32_t initialCapacity,
                                                   bool threadSafe)
    : TAssociativeArray(selfClassName, strictNames, initialCapacity, threadSafe) {}

TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(std::string_view name, const Variant& value)
    : TAssociativeArray("TPipeMessageHeaderHelper", true, kDefaultCapacity, false) {
  addOrReplaceVariable(name, value);
}

TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(const IPtr<IAssociativeArray>& source,
                                                   bool copyPairs)
    : TAssociativeArray(pairsOf(source, copyPairs)) {}

bool TPipeMessageHeaderHelper::fieldIs(std::string_view name, std::string_view text) {
  return variableExists(name) && recordText(*this, name) == text;
}

std::string TPipeMessageHeaderHelper::getPipeMessageID() { return recordText(*this, kPipeMessageID); }
void TPipeMessageHeaderHelper::setPipeMessageID(const std::string& value) {
  addOrReplaceVariable(kPipeMessageID, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeRequestID() { return recordText(*this, kPipeRequestID); }
void TPipeMessageHeaderHelper::setPipeRequestID(const std::string& value) {
  addOrReplaceVariable(kPipeRequestID, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeRequestType() {
  return recordText(*this, kPipeRequestType);
}
void TPipeMessageHeaderHelper::setPipeRequestType(const std::string& value) {
  addOrReplaceVariable(kPipeRequestType, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeObjectType() {
  return recordText(*this, kPipeObjectType);
}
void TPipeMessageHeaderHelper::setPipeObjectType(const std::string& value) {
  addOrReplaceVariable(kPipeObjectType, Variant(value));
}

IPtr<IPipeMessageErrorObject> TPipeMessageHeaderHelper::getErrorObject() {
  if (!variableExists(kPipeErrorObject))
    throw Exception(
        "(TPipeMessageHeaderHelper.getErrorObject) The error object in string form could not be "
        "found.");
  std::string name, value;
  decodeElement(recordText(*this, kPipeErrorObject), name, value);
  if (name != kErrorObjectElement)
    throw Exception(
        "(TPipeMessageHeaderHelper.getErrorObject) Element name did not match the expected name.");
  // The received text replaces every pair of the new object, its SelfClassName included.
  IPtr<IPipeMessageErrorObject> errorObject(new TPipeMessageErrorObject("", GENERAL_ERROR, false));
  errorObject->setFromNvp2String(value);
  return errorObject;
}

void TPipeMessageHeaderHelper::setErrorObject(const IPtr<IPipeMessageErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(TPipeMessageHeaderHelper.setErrorObject) The error object is unassigned.");
  std::string text;
  errorObject->getAsNvp2String(text);
  addOrReplaceVariable(kPipeErrorObject, Variant(encodeElement(kErrorObjectElement, text)));
}

std::string TPipeMessageHeaderHelper::getPipeRequestIDChain() {
  return recordText(*this, kPipeRequestIDChain);
}
void TPipeMessageHeaderHelper::setPipeRequestIDChain(const std::string& value) {
  addOrReplaceVariable(kPipeRequestIDChain, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeLaunchRequestID() {
  return recordText(*this, kPipeLaunchRequestID);
}
void TPipeMessageHeaderHelper::setPipeLaunchRequestID(const std::string& value) {
  addOrReplaceVariable(kPipeLaunchRequestID, Variant(value));
}
bool TPipeMessageHeaderHelper::getPipeMessageBodyIsCiphered() {
  return recordBoolean(*this, kPipeMessageBodyIsCiphered);
}
void TPipeMessageHeaderHelper::setPipeMessageBodyIsCiphered(bool value) {
  addOrReplaceVariable(kPipeMessageBodyIsCiphered, Variant(value));
}

bool TPipeMessageHeaderHelper::hasPipeMessageID() { return variableExists(kPipeMessageID); }
bool TPipeMessageHeaderHelper::hasPipeRequestID() { return variableExists(kPipeRequestID); }
bool TPipeMessageHeaderHelper::hasPipeLaunchRequestID() {
  return variableExists(kPipeLaunchRequestID);
}
bool TPipeMessageHeaderHelper::hasPipeObjectType() { return variableExists(kPipeObjectType); }
bool TPipeMessageHeaderHelper::hasPipeRequestType() { return variableExists(kPipeRequestType); }

bool TPipeMessageHeaderHelper::isApplicationIdentityRequest() {
  return getPipeMessageID() == kDataLinkRequest &&
         getPipeRequestType() == kApplicationIdentityRequest;
}
bool TPipeMessageHeaderHelper::isApplicationIdentityResult() {
  return getPipeMessageID() == kDataLinkResult &&
         getPipeRequestType() == kApplicationIdentityRequest;
}
bool TPipeMessageHeaderHelper::isServerIsReady() { return getPipeMessageID() == kServerIsReady; }
bool TPipeMessageHeaderHelper::isErrorMessage() { return getPipeMessageID() == kError; }

bool TPipeMessageHeaderHelper::isCCJProgNotifyMsg() {
  return fieldIs(kPipeMessageID, kDataLinkResult) &&
         fieldIs(kPipeObjectType, kObjectTypeProgressOrNotifyCcj);
}
bool TPipeMessageHeaderHelper::isProgNotifyMsg() {
  return fieldIs(kPipeMessageID, kDataLinkResult) &&
         fieldIs(kPipeObjectType, kObjectTypeProgressOrNotify);
}
bool TPipeMessageHeaderHelper::isCustomCommandJobResult() {
  return fieldIs(kPipeMessageID, kDataLinkResult) &&
         fieldIs(kPipeRequestType, kCustomCommandJobRequest);
}
bool TPipeMessageHeaderHelper::isSimpleResult() {
  return fieldIs(kPipeMessageID, kDataLinkResult) &&
         fieldIs(kPipeObjectType, kObjectTypeSimpleResult);
}
bool TPipeMessageHeaderHelper::isErrorObjAsResult() {
  return fieldIs(kPipeMessageID, kDataLinkResult) &&
         fieldIs(kPipeObjectType, kObjectTypeErrorObjAsResult);
}

// ---------------- TPipeMessageHeaderHelper_ccj ----------------

TPipeMessageHeaderHelper_ccj::TPipeMessageHeaderHelper_ccj(bool strictNames,
                                                           int32_t initialCapacity,
                                                           bool threadSafe)
    : TPipeMessageHeaderHelper("TPipeMessageHeaderHelper_ccj", strictNames, initialCapacity,
                               threadSafe) {}

TPipeMessageHeaderHelper_ccj::TPipeMessageHeaderHelper_ccj(
    const IPtr<IPipeMessageHeaderHelper>& header, bool copyPairs)
    : TPipeMessageHeaderHelper(asArray(header), copyPairs) {
  checkFields(header);
}

void TPipeMessageHeaderHelper_ccj::checkFields(const IPtr<IPipeMessageHeaderHelper>& header) {
  const std::string prefix = "(TPipeMessageHeaderHelper_ccj.Create) ";
  if (header->getPipeObjectType() != kObjectTypeCcj)
    throw Exception(prefix + "The pipe message header type is not of type CCJ.");
  if (!variableExists(kCcjJobID)) throw Exception(prefix + "The Job ID field is missing.");
  if (!variableExists(kCcjJobType)) throw Exception(prefix + "The Job Type field is missing.");
  if (!variableExists(kCcjAuthorDisplayAsName))
    throw Exception(prefix + "The author's \"display as\" field is missing.");
  if (!variableExists(kCcjJobIsCompleted))
    throw Exception(prefix + "The job completion status field is missing.");
  if (!variableExists(kPipeObjectType))
    throw Exception(prefix + "The object type field is missing.");
}

std::string TPipeMessageHeaderHelper_ccj::getCcjJobID() { return recordText(*this, kCcjJobID); }
std::string TPipeMessageHeaderHelper_ccj::getCcjAuthorDisplayAsName() {
  return recordText(*this, kCcjAuthorDisplayAsName);
}
std::string TPipeMessageHeaderHelper_ccj::getCcjJobType() { return recordText(*this, kCcjJobType); }
bool TPipeMessageHeaderHelper_ccj::getCcjJobIsCompleted() {
  return recordBoolean(*this, kCcjJobIsCompleted);
}
void TPipeMessageHeaderHelper_ccj::setCcjJobID(const std::string& value) {
  addOrReplaceVariable(kCcjJobID, Variant(value));
}
void TPipeMessageHeaderHelper_ccj::setCcjJobType(const std::string& value) {
  addOrReplaceVariable(kCcjJobType, Variant(value));
}
void TPipeMessageHeaderHelper_ccj::setCcjAuthorDisplayAsName(const std::string& value) {
  addOrReplaceVariable(kCcjAuthorDisplayAsName, Variant(value));
}
void TPipeMessageHeaderHelper_ccj::setCcjJobIsCompleted(bool value) {
  addOrReplaceVariable(kCcjJobIsCompleted, Variant(value));
}

// ---------------- free functions ----------------

IPtr<IPipeMessageHeaderHelper> newHeaderFieldsArray_localrqs(const IPtr<IRequestStep>& requestStep) {
  if (!requestStep)
    throw Exception(
        "(newHeaderFieldsArray_localrqs) The request step interface object is unassigned.");
  IPtr<IPipeMessageHeaderHelper_ccj> header(
      new TPipeMessageHeaderHelper_ccj(true, kDefaultCapacity, false));
  header->setPipeRequestID(requestStep->getRequestID());
  header->setPipeRequestType(kCustomCommandJobRequest);
  return header;
}
