/*
 * Gives typed access to named values that TAssociativeArray stores. Fresh constructors of the
 * records with fixed fields create those fields by add-or-replace; from then on getters read
 * through recordText or recordBoolean and setters write through setVariable under the same name
 * constant. Adopting constructors hand the received pairs to the base and add nothing, so the
 * fields present are those the pairs brought. The two message factories trim their text and refuse
 * a blank one before they construct anything.
 */
#include "transport/simple_results.h"

#include <utility>

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/record_fields.h"

namespace {
constexpr int32_t kCapacity = 10;
}  // namespace

// ---------------- TRQSErrorDetails ----------------

TRQSErrorDetails::TRQSErrorDetails()
    : TAssociativeArray("TRQSErrorDetails", true, kCapacity, false) {
  // The setters below use setVariable on a record with strict names, so the fields are created
  // here first. A new field needs its name in this list as well as its getter and setter. With
  // SelfClassName the nine names make ten entries, exactly kCapacity.
  for (const char* name :
       {RQS_REQUEST_ID, RQS_REQUEST_TYPE, RQS_CLASS_NAME, RQS_EVENT_NAME, RQS_DESCRIPTION,
        RQS_ADDITIONAL_ERROR_INFO, RQS_ORG_EXCEPT_MSG, RQS_COMPONENT_NAME, RQS_IS_TIME_OUT})
    addOrReplaceVariable(name, Variant(std::string()));
}

// Does not run the field loop of the fresh constructor: a name missing from the pairs stays
// missing, and SelfClassName is whatever the pairs say.
TRQSErrorDetails::TRQSErrorDetails(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(std::move(pairs)) {}

std::string TRQSErrorDetails::getRequestID() { return recordText(*this, RQS_REQUEST_ID); }
void TRQSErrorDetails::setRequestID(const std::string& value) {
  setVariable(RQS_REQUEST_ID, value);
}
std::string TRQSErrorDetails::getRequestType() { return recordText(*this, RQS_REQUEST_TYPE); }
void TRQSErrorDetails::setRequestType(const std::string& value) {
  setVariable(RQS_REQUEST_TYPE, value);
}
std::string TRQSErrorDetails::getClassName() { return recordText(*this, RQS_CLASS_NAME); }
void TRQSErrorDetails::setClassName(const std::string& value) {
  setVariable(RQS_CLASS_NAME, value);
}
std::string TRQSErrorDetails::getEventName() { return recordText(*this, RQS_EVENT_NAME); }
void TRQSErrorDetails::setEventName(const std::string& value) {
  setVariable(RQS_EVENT_NAME, value);
}
std::string TRQSErrorDetails::getDescription() { return recordText(*this, RQS_DESCRIPTION); }
void TRQSErrorDetails::setDescription(const std::string& value) {
  setVariable(RQS_DESCRIPTION, value);
}
std::string TRQSErrorDetails::getAdditionalErrorInfo() {
  return recordText(*this, RQS_ADDITIONAL_ERROR_INFO);
}
void TRQSErrorDetails::setAdditionalErrorInfo(const std::string& value) {
  setVariable(RQS_ADDITIONAL_ERROR_INFO, value);
}
std::string TRQSErrorDetails::getOrgExceptMsg() { return recordText(*this, RQS_ORG_EXCEPT_MSG); }
void TRQSErrorDetails::setOrgExceptMsg(const std::string& value) {
  setVariable(RQS_ORG_EXCEPT_MSG, value);
}
std::string TRQSErrorDetails::getComponentName() { return recordText(*this, RQS_COMPONENT_NAME); }
void TRQSErrorDetails::setComponentName(const std::string& value) {
  setVariable(RQS_COMPONENT_NAME, value);
}
bool TRQSErrorDetails::getIsTimeOut() { return recordBoolean(*this, RQS_IS_TIME_OUT); }
// Puts a Boolean in place of the empty text from the fresh constructor; getIsTimeOut depends on
// that.
void TRQSErrorDetails::setIsTimeOut(bool value) { setVariable(RQS_IS_TIME_OUT, value); }

// Built from the getters, so it shows the current values. ID 7, type Ping, class TStep, event Done
// and description "No answer" give "(Request Step Error Details) ID(7), Type(Ping), Class(TStep),
// Event Name(Done)", then on a new line "  Description: No answer". The original exception
// message, component name and time-out flag are left out.
std::string TRQSErrorDetails::getErrorDetailsText() {
  std::string text = "(Request Step Error Details) ID(" + getRequestID() + "), Type(" +
                     getRequestType() + "), Class(" + getClassName() + "), Event Name(" +
                     getEventName() + ")" + "\r\n" + "  Description: " + getDescription();
  std::string additional = getAdditionalErrorInfo();
  // Trim only decides whether the line appears; the text is appended untrimmed. Two blanks add no
  // line, while " retry " is added with its blanks.
  if (!Trim(additional).empty()) text += "\r\n  Additional Details: " + additional;
  return text;
}

// ---------------- TSimpleResult ----------------

TSimpleResult::TSimpleResult() : TSimpleResult("TSimpleResult") {}

// A derived class must pass its own class name, since this name goes out with the pairs and
// newSimpleResult_classfactory picks the class to rebuild by it.
TSimpleResult::TSimpleResult(std::string_view selfClassName)
    : TAssociativeArray(selfClassName, true, kCapacity, false) {}

TSimpleResult::TSimpleResult(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(std::move(pairs)) {}

// ---------------- TSimpleResult_basic ----------------

TSimpleResult_basic::TSimpleResult_basic(const std::string& message)
    : TSimpleResult("TSimpleResult_basic") {
  // The base constructor has made no message field yet, so it is added here; setUserMessage can
  // then use setVariable. The text is stored as given: trimming and the check for blank text are
  // done in newSimpleResult_basic.
  addOrReplaceVariable(SIMPLE_RESULT_USER_MESSAGE, message);
}

TSimpleResult_basic::TSimpleResult_basic(TDynamicNameVariantPairArray pairs)
    : TSimpleResult(std::move(pairs)) {}

std::string TSimpleResult_basic::getUserMessage() {
  return recordText(*this, SIMPLE_RESULT_USER_MESSAGE);
}
// Changes the field only: the text is not trimmed, and the name that newSimpleResult_basic set
// from the first message stays as it was.
void TSimpleResult_basic::setUserMessage(const std::string& value) {
  setVariable(SIMPLE_RESULT_USER_MESSAGE, value);
}

// ---------------- TProgressOrNotificationMessage ----------------

TProgressOrNotificationMessage::TProgressOrNotificationMessage(const std::string& message)
    : TAssociativeArray("TProgressOrNotificationMessage", true, kCapacity, false) {
  // Uses the same field name as TSimpleResult_basic, although neither class derives from the
  // other, so renaming the constant changes the pairs of both.
  addOrReplaceVariable(SIMPLE_RESULT_USER_MESSAGE, message);
}

TProgressOrNotificationMessage::TProgressOrNotificationMessage(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(std::move(pairs)) {}

std::string TProgressOrNotificationMessage::getUserMessage() {
  return recordText(*this, SIMPLE_RESULT_USER_MESSAGE);
}
void TProgressOrNotificationMessage::setUserMessage(const std::string& value) {
  setVariable(SIMPLE_RESULT_USER_MESSAGE, value);
}

// ---------------- factories ----------------

IPtr<ISimpleResult> newSimpleResult(const TDynamicNameVariantPairArray& pairs) {
  // The constructor takes its pairs by value, so this copies the array and the caller keeps its
  // own.
  return IPtr<ISimpleResult>(new TSimpleResult(pairs));
}

IPtr<ISimpleResult_basic> newSimpleResult_basic(const std::string& message) {
  // "  Saved \r\n" becomes "Saved", which serves as both the message and the object's name; a text
  // of blanks alone is refused before any object exists.
  std::string trimmed = Trim(message);
  if (trimmed.empty()) throw Exception("(newSimpleResult_basic) The user message is empty.");
  IPtr<ISimpleResult_basic> result(new TSimpleResult_basic(trimmed));
  result->setName(trimmed);
  return result;
}

IPtr<IProgressOrNotificationMessage> newProgressOrNotificationMessage_basic(
    const std::string& message) {
  std::string trimmed = Trim(message);
  if (trimmed.empty())
    throw Exception("(newProgressOrNotificationMessage_basic) The user message is empty.");
  // Unlike newSimpleResult_basic, this sets no object name.
  return IPtr<IProgressOrNotificationMessage>(new TProgressOrNotificationMessage(trimmed));
}
