/*
 * Gives typed access to the fields of a pipe message header, which is itself an associative array
 * of names and variants. The accessors keep no state of their own: they read through recordText or
 * recordBoolean and write through addOrReplaceVariable, so the array is the single source of
 * truth. The predicates classify a message by comparing its ID with its request or object type.
 * The _ccj class adds job fields and, when built from another header, checks that they are
 * present.
 */
#include "transport/pipe_message_header.h"

#include <utility>

#include "foundation/records/pipes_primitives.h"
#include "rtl/exception.h"
#include "transport/pipe_vocabulary.h"
#include "transport/record_fields.h"

namespace {

constexpr int32_t kDefaultCapacity = 10;

// The pairs a header adopts: always its own storage, so the records never share changes.
TDynamicNameVariantPairArray pairsOf(const IPtr<IAssociativeArray>& source, bool copyPairs) {
  // Runs while the base class is being constructed, so a null source raises before any header
  // exists.
  if (!source)
    throw Exception(
        "(TPipeMessageHeaderHelper.Create) The source associative array is unassigned.");
  TDynamicNameVariantPairArray pairs;
  if (copyPairs)
    source->getNameVariantPairsCopy(pairs);
  else
    source->getNameVariantPairs(pairs);
  return pairs;
}

// Converts to the base interface for the constructor below. A null header becomes a null array,
// which pairsOf refuses.
IPtr<IAssociativeArray> asArray(const IPtr<IPipeMessageHeaderHelper>& header) {
  return IPtr<IAssociativeArray>(header.get());
}

}  // namespace

// ---------------- TPipeMessageHeaderHelper ----------------

TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(bool strictNames, int32_t initialCapacity,
                                                   bool threadSafe)
    : TAssociativeArray("TPipeMessageHeaderHelper", strictNames, initialCapacity, threadSafe) {}

// Lets a derived class hand its own class name to the array, as TPipeMessageHeaderHelper_ccj does.
TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(std::string_view selfClassName, bool strictNames,
                                                   int32_t initialCapacity, bool threadSafe)
    : TAssociativeArray(selfClassName, strictNames, initialCapacity, threadSafe) {}

// Starts a header from a single pair, with strict names and without thread safety.
TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(std::string_view name, const Variant& value)
    : TAssociativeArray("TPipeMessageHeaderHelper", true, kDefaultCapacity, false) {
  addOrReplaceVariable(name, value);
}

// Passes no class name, unlike the other constructors; the array is built from the source's pairs
// alone.
TPipeMessageHeaderHelper::TPipeMessageHeaderHelper(const IPtr<IAssociativeArray>& source,
                                                   bool copyPairs)
    : TAssociativeArray(pairsOf(source, copyPairs)) {}

// An absent field answers false, and recordText is asked only about a field that exists.
bool TPipeMessageHeaderHelper::fieldIs(std::string_view name, std::string_view text) {
  return variableExists(name) && recordText(*this, name) == text;
}

// This getter and the text getters below read without a presence test. Code that must treat an
// absent field separately asks the matching has method first, where there is one.
std::string TPipeMessageHeaderHelper::getPipeMessageID() {
  return recordText(*this, PIPE_MESSAGE_FIELD_MESSAGE_ID);
}
// Like the other setters it adds the field or replaces its value, so a header can be filled in any
// order and a field set again.
void TPipeMessageHeaderHelper::setPipeMessageID(const std::string& value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_MESSAGE_ID, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeRequestID() {
  return recordText(*this, PIPE_MESSAGE_FIELD_REQUEST_ID);
}
void TPipeMessageHeaderHelper::setPipeRequestID(const std::string& value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_REQUEST_ID, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeRequestType() {
  return recordText(*this, PIPE_MESSAGE_FIELD_REQUEST_TYPE);
}
void TPipeMessageHeaderHelper::setPipeRequestType(const std::string& value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_REQUEST_TYPE, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeObjectType() {
  return recordText(*this, PIPE_MESSAGE_FIELD_OBJECT_TYPE);
}
void TPipeMessageHeaderHelper::setPipeObjectType(const std::string& value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_OBJECT_TYPE, Variant(value));
}

// Rebuilds the error object from its text on each call. The caller gets a new object, so changes
// to it do not reach the header until setErrorObject stores them.
IPtr<IPipeMessageErrorObject> TPipeMessageHeaderHelper::getErrorObject() {
  if (!variableExists(PIPE_MESSAGE_FIELD_ERROR_OBJECT))
    throw Exception(
        "(TPipeMessageHeaderHelper.getErrorObject) The error object in string form could not be "
        "found.");
  std::string name, value;
  decodeElement(recordText(*this, PIPE_MESSAGE_FIELD_ERROR_OBJECT), name, value);
  // Checked before the value is parsed, so text wrapped under another element name is not taken
  // for an error object.
  if (name != PIPE_MESSAGE_ERROR_OBJECT_ELEMENT)
    throw Exception(
        "(TPipeMessageHeaderHelper.getErrorObject) Element name did not match the expected name.");
  // The received text replaces every pair of the new object, its SelfClassName included.
  IPtr<IPipeMessageErrorObject> errorObject(new TPipeMessageErrorObject("", GENERAL_ERROR, false));
  errorObject->setFromNvp2String(value);
  return errorObject;
}

// Stores a text snapshot: later changes to errorObject are not seen by the header. The text is
// wrapped in the element name that getErrorObject demands, so the two methods must change
// together.
void TPipeMessageHeaderHelper::setErrorObject(const IPtr<IPipeMessageErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(TPipeMessageHeaderHelper.setErrorObject) The error object is unassigned.");
  std::string text;
  errorObject->getAsNvp2String(text);
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_ERROR_OBJECT,
                       Variant(encodeElement(PIPE_MESSAGE_ERROR_OBJECT_ELEMENT, text)));
}

// The chain is kept as plain text; it is neither split nor checked here.
std::string TPipeMessageHeaderHelper::getPipeRequestIDChain() {
  return recordText(*this, PIPE_MESSAGE_FIELD_REQUEST_ID_CHAIN);
}
void TPipeMessageHeaderHelper::setPipeRequestIDChain(const std::string& value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_REQUEST_ID_CHAIN, Variant(value));
}
std::string TPipeMessageHeaderHelper::getPipeLaunchRequestID() {
  return recordText(*this, PIPE_MESSAGE_FIELD_LAUNCH_REQUEST_ID);
}
void TPipeMessageHeaderHelper::setPipeLaunchRequestID(const std::string& value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_LAUNCH_REQUEST_ID, Variant(value));
}
bool TPipeMessageHeaderHelper::getPipeMessageBodyIsCiphered() {
  return recordBoolean(*this, PIPE_MESSAGE_FIELD_BODY_IS_CIPHERED);
}
// Records the flag only. No body is ciphered or deciphered here, so whoever changes the body's
// state must keep the flag in step.
void TPipeMessageHeaderHelper::setPipeMessageBodyIsCiphered(bool value) {
  addOrReplaceVariable(PIPE_MESSAGE_FIELD_BODY_IS_CIPHERED, Variant(value));
}

// The has methods ask for the name alone and do not look at the value.
bool TPipeMessageHeaderHelper::hasPipeMessageID() {
  return variableExists(PIPE_MESSAGE_FIELD_MESSAGE_ID);
}
bool TPipeMessageHeaderHelper::hasPipeRequestID() {
  return variableExists(PIPE_MESSAGE_FIELD_REQUEST_ID);
}
bool TPipeMessageHeaderHelper::hasPipeLaunchRequestID() {
  return variableExists(PIPE_MESSAGE_FIELD_LAUNCH_REQUEST_ID);
}
bool TPipeMessageHeaderHelper::hasPipeObjectType() {
  return variableExists(PIPE_MESSAGE_FIELD_OBJECT_TYPE);
}
bool TPipeMessageHeaderHelper::hasPipeRequestType() {
  return variableExists(PIPE_MESSAGE_FIELD_REQUEST_TYPE);
}

// This and the next three tests use the plain getters, so an absent message ID is left to
// recordText, unlike the fieldIs tests further down. The request type is read only after the
// message ID has matched.
bool TPipeMessageHeaderHelper::isApplicationIdentityRequest() {
  return getPipeMessageID() == PIPE_MESSAGE_ID_DATA_LINK_REQUEST &&
         getPipeRequestType() == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY;
}
bool TPipeMessageHeaderHelper::isApplicationIdentityResult() {
  return getPipeMessageID() == PIPE_MESSAGE_ID_DATA_LINK_RESULT &&
         getPipeRequestType() == PIPE_REQUEST_TYPE_APPLICATION_IDENTITY;
}
bool TPipeMessageHeaderHelper::isServerIsReady() {
  return getPipeMessageID() == PIPE_MESSAGE_ID_SERVER_IS_READY;
}
// Recognizes an error by its own message ID. An error delivered as a data link result has a
// different ID and is found by isErrorObjAsResult.
bool TPipeMessageHeaderHelper::isErrorMessage() {
  return getPipeMessageID() == PIPE_MESSAGE_ID_ERROR;
}

// From here on the tests go through fieldIs, so a header lacking either field is simply not of
// that kind.
bool TPipeMessageHeaderHelper::isCCJProgNotifyMsg() {
  return fieldIs(PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT) &&
         fieldIs(PIPE_MESSAGE_FIELD_OBJECT_TYPE, PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY_CCJ);
}
bool TPipeMessageHeaderHelper::isProgNotifyMsg() {
  return fieldIs(PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT) &&
         fieldIs(PIPE_MESSAGE_FIELD_OBJECT_TYPE, PIPE_OBJECT_TYPE_PROGRESS_OR_NOTIFY);
}
// Looks at the request type, while its neighbours look at the object type. One header can
// therefore satisfy this test and one of theirs, and a caller that branches on both must choose
// the order with care.
bool TPipeMessageHeaderHelper::isCustomCommandJobResult() {
  return fieldIs(PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT) &&
         fieldIs(PIPE_MESSAGE_FIELD_REQUEST_TYPE, PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB);
}
bool TPipeMessageHeaderHelper::isSimpleResult() {
  return fieldIs(PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT) &&
         fieldIs(PIPE_MESSAGE_FIELD_OBJECT_TYPE, PIPE_OBJECT_TYPE_SIMPLE_RESULT);
}
bool TPipeMessageHeaderHelper::isErrorObjAsResult() {
  return fieldIs(PIPE_MESSAGE_FIELD_MESSAGE_ID, PIPE_MESSAGE_ID_DATA_LINK_RESULT) &&
         fieldIs(PIPE_MESSAGE_FIELD_OBJECT_TYPE, PIPE_OBJECT_TYPE_ERROR_OBJ_AS_RESULT);
}

// ---------------- TPipeMessageHeaderHelper_ccj ----------------

TPipeMessageHeaderHelper_ccj::TPipeMessageHeaderHelper_ccj(bool strictNames,
                                                           int32_t initialCapacity, bool threadSafe)
    : TPipeMessageHeaderHelper("TPipeMessageHeaderHelper_ccj", strictNames, initialCapacity,
                               threadSafe) {}

// The base is built first, so a null header has already raised in pairsOf before checkFields uses
// it. If a check fails the constructor throws and no object results.
TPipeMessageHeaderHelper_ccj::TPipeMessageHeaderHelper_ccj(
    const IPtr<IPipeMessageHeaderHelper>& header, bool copyPairs)
    : TPipeMessageHeaderHelper(asArray(header), copyPairs) {
  checkFields(header);
}

// Tests presence only, not whether a value is usable, and raises at the first field that fails.
void TPipeMessageHeaderHelper_ccj::checkFields(const IPtr<IPipeMessageHeaderHelper>& header) {
  const std::string prefix = "(TPipeMessageHeaderHelper_ccj.Create) ";
  // The type is read from the source header, while the checks below look at the pairs this object
  // has just adopted.
  if (header->getPipeObjectType() != PIPE_OBJECT_TYPE_CCJ)
    throw Exception(prefix + "The pipe message header type is not of type CCJ.");
  if (!variableExists(CCJ_FIELD_JOB_ID)) throw Exception(prefix + "The Job ID field is missing.");
  if (!variableExists(CCJ_FIELD_JOB_TYPE))
    throw Exception(prefix + "The Job Type field is missing.");
  if (!variableExists(CCJ_FIELD_AUTHOR_DISPLAY_AS_NAME))
    throw Exception(prefix + "The author's \"display as\" field is missing.");
  if (!variableExists(CCJ_FIELD_JOB_IS_COMPLETED))
    throw Exception(prefix + "The job completion status field is missing.");
  if (!variableExists(PIPE_MESSAGE_FIELD_OBJECT_TYPE))
    throw Exception(prefix + "The object type field is missing.");
}

// The job getters can count on their fields only in a header built from another one; the
// constructor that starts an empty header runs no checks.
std::string TPipeMessageHeaderHelper_ccj::getCcjJobID() {
  return recordText(*this, CCJ_FIELD_JOB_ID);
}
std::string TPipeMessageHeaderHelper_ccj::getCcjAuthorDisplayAsName() {
  return recordText(*this, CCJ_FIELD_AUTHOR_DISPLAY_AS_NAME);
}
std::string TPipeMessageHeaderHelper_ccj::getCcjJobType() {
  return recordText(*this, CCJ_FIELD_JOB_TYPE);
}
bool TPipeMessageHeaderHelper_ccj::getCcjJobIsCompleted() {
  return recordBoolean(*this, CCJ_FIELD_JOB_IS_COMPLETED);
}
// The setters do not repeat the checks, so a header started empty can be completed field by field.
void TPipeMessageHeaderHelper_ccj::setCcjJobID(const std::string& value) {
  addOrReplaceVariable(CCJ_FIELD_JOB_ID, Variant(value));
}
void TPipeMessageHeaderHelper_ccj::setCcjJobType(const std::string& value) {
  addOrReplaceVariable(CCJ_FIELD_JOB_TYPE, Variant(value));
}
void TPipeMessageHeaderHelper_ccj::setCcjAuthorDisplayAsName(const std::string& value) {
  addOrReplaceVariable(CCJ_FIELD_AUTHOR_DISPLAY_AS_NAME, Variant(value));
}
void TPipeMessageHeaderHelper_ccj::setCcjJobIsCompleted(bool value) {
  addOrReplaceVariable(CCJ_FIELD_JOB_IS_COMPLETED, Variant(value));
}

// ---------------- free functions ----------------

IPtr<IPipeMessageHeaderHelper> newHeaderFieldsArray_localrqs(
    const IPtr<IRequestStepID>& requestStep) {
  // Checked first because the request ID is read from the step below.
  if (!requestStep)
    throw Exception(
        "(newHeaderFieldsArray_localrqs) The request step interface object is unassigned.");
  // Uses the constructor without checks, since the job fields are not known here. Only the request
  // ID and the request type are set; the object type and the job fields must be added before the
  // header can pass checkFields.
  IPtr<IPipeMessageHeaderHelper_ccj> header(
      new TPipeMessageHeaderHelper_ccj(true, kDefaultCapacity, false));
  header->setPipeRequestID(requestStep->getRequestID());
  header->setPipeRequestType(PIPE_REQUEST_TYPE_CUSTOM_COMMAND_JOB);
  // Returned through the general header interface, so the job setters are not directly at hand for
  // the caller.
  return header;
}
