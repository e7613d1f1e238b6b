/*
 * Keeps error details as named values in an associative array, so an error can be posted, stored
 * as text and rebuilt from its pairs. Constructors either write the five mandatory fields through
 * addFields or accept an existing array once checkedPairs has found those fields in it. Later
 * reads and writes go through the array by field name, while an optional detail object stays
 * outside it in a separate holder. The free functions turn exceptions into error objects, test
 * what a posted object is, and throw an error object again as an exception.
 */
#include "foundation/records/error_objects.h"

#include "foundation/records/exception_classes.h"
#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace {
// Enough for the largest record built here without growing: SelfClassName, five mandatory fields,
// the close-connection flag and two rich document fields make 9.
constexpr int32_t kErrorObjectCapacity = 10;
}  // namespace

// --- TErrorDetailObjectHolder ---

static TObject* checkedDetailObject(TObject* detailObject) {
  // Must run inside the base initializer, because ClassName() is called on the result before the
  // holder's own members exist.
  if (!detailObject)
    throw Exception("(TErrorDetailObjectHolder.Create) The error detail object is unassigned.");
  return detailObject;
}

// Takes over the detail object. One that implements IInterface is held through a counted
// reference, any other is owned outright; detail_ points to it in both cases.
TErrorDetailObjectHolder::TErrorDetailObjectHolder(TObject* detailObject)
    : TPostMessageUserData(checkedDetailObject(detailObject)->ClassName()), detail_(detailObject) {
  // A reference-counted detail object goes when its last reference does.
  if (auto* intf = dynamic_cast<IInterface*>(detailObject)) counted_ = IPtr<IInterface>(intf);
}

TErrorDetailObjectHolder::~TErrorDetailObjectHolder() {
  // A counted object may still have other users, so only this reference is dropped; deleting it
  // directly would leave them with a dangling pointer.
  if (counted_)
    counted_.reset();
  else
    delete detail_;
}

// --- TErrorObject ---

TErrorObject::TErrorObject(const std::string& message)
    : TErrorObject(message, GENERAL_ERROR, false, false, "", nullptr) {}

// The two flags are adjacent bools, time-out first and exception second, so swapped arguments
// would still compile.
TErrorObject::TErrorObject(const std::string& message, const std::string& errorType, bool isTimeOut,
                           bool isException, const std::string& exceptionClassName,
                           const IPtr<IErrorDetailObjectHolder>& detailHolder)
    : TErrorObject("TErrorObject", message, errorType, isTimeOut, isException, exceptionClassName,
                   detailHolder) {}

TErrorObject::TErrorObject(std::string_view selfClassName, const std::string& message,
                           const std::string& errorType, bool isTimeOut, bool isException,
                           const std::string& exceptionClassName,
                           const IPtr<IErrorDetailObjectHolder>& detailHolder)
    : TAssociativeArray(selfClassName, true, kErrorObjectCapacity, false),
      detailHolder_(detailHolder) {
  addFields(message, errorType, isTimeOut, isException, exceptionClassName);
}

// Takes every pair of the source, optional ones included. The source's detail object is not a pair
// and does not come along.
TErrorObject::TErrorObject(const IPtr<IAssociativeArray>& source)
    : TAssociativeArray(checkedPairs(source)) {}

// Evaluated before the base class is constructed, so it must not touch the new object's state. The
// first missing field decides which error is raised.
TDynamicNameVariantPairArray TErrorObject::checkedPairs(const IPtr<IAssociativeArray>& source) {
  if (!source) throw Exception("(TErrorObject.Create) The source associative array is unassigned.");
  if (!source->variableExists(EO_ERROR_MESSAGE))
    throw Exception("(TErrorObject.Create) Missing error message field.");
  if (!source->variableExists(EO_ERROR_TYPE))
    throw Exception("(TErrorObject.Create) Missing error type field.");
  if (!source->variableExists(EO_IS_EXCEPTION))
    throw Exception("(TErrorObject.Create) Missing error \"is-exception\" field.");
  if (!source->variableExists(EO_EXCEPTION_CLASS_NAME))
    throw Exception("(TErrorObject.Create) Missing error exception class name field.");
  if (!source->variableExists(EO_IS_TIMEOUT))
    throw Exception("(TErrorObject.Create) Missing time-out true/false field.");
  TDynamicNameVariantPairArray pairs;
  source->getNameVariantPairsCopy(pairs);
  return pairs;
}

// Runs during construction, so virtual calls made from here do not reach overrides in classes
// derived from TErrorObject.
void TErrorObject::addFields(const std::string& message, const std::string& errorType,
                             bool isTimeOut, bool isException,
                             const std::string& exceptionClassName) {
  addOrReplaceVariable(EO_ERROR_MESSAGE, Variant(message));
  addOrReplaceVariable(EO_ERROR_TYPE, Variant(errorType));
  addOrReplaceVariable(EO_IS_EXCEPTION, Variant(isException));
  addOrReplaceVariable(EO_EXCEPTION_CLASS_NAME, Variant(exceptionClassName));
  addOrReplaceVariable(EO_IS_TIMEOUT, Variant(isTimeOut));
}

std::string TErrorObject::textOf(const char* name) {
  Variant v;
  getVariable(name, v);
  return VarToStr(v);
}

bool TErrorObject::booleanOf(const char* name) {
  Variant v;
  getVariable(name, v);
  return v.AsBoolean();
}

void TErrorObject::getErrorMessage(std::string& text) { text = textOf(EO_ERROR_MESSAGE); }
void TErrorObject::getErrorType(std::string& text) { text = textOf(EO_ERROR_TYPE); }
void TErrorObject::getExceptionClassName(std::string& text) {
  text = textOf(EO_EXCEPTION_CLASS_NAME);
}
bool TErrorObject::isException() { return booleanOf(EO_IS_EXCEPTION); }
bool TErrorObject::isTimeOut() { return booleanOf(EO_IS_TIMEOUT); }
void TErrorObject::setIsTimeOut(bool value) { setVariable(EO_IS_TIMEOUT, Variant(value)); }
void TErrorObject::setErrorMessage(const std::string& text) {
  setVariable(EO_ERROR_MESSAGE, Variant(text));
}

// Falls back to the plain message when no rich document was set; getRichErrorDocumentType then
// gives an empty text, which tells the caller which of the two it received.
void TErrorObject::getRichErrorDocument(std::string& text) {
  text = variableExists(EO_RICH_ERROR_DOCUMENT) ? textOf(EO_RICH_ERROR_DOCUMENT)
                                                : textOf(EO_ERROR_MESSAGE);
}

void TErrorObject::getRichErrorDocumentType(std::string& text) {
  text = variableExists(EO_RICH_ERROR_DOCUMENT_TYPE) ? textOf(EO_RICH_ERROR_DOCUMENT_TYPE) : "";
}

void TErrorObject::setRichErrorDocument(const std::string& document,
                                        const std::string& documentType) {
  // All checks come before the first store, so a refused call leaves the previous document and
  // type unchanged. Trim serves only the test: the document is stored with its surrounding blanks.
  if (Trim(document).empty())
    throw Exception("(TErrorObject.setRichErrorDocument) The rich error document is empty.");
  if (Trim(documentType).empty())
    throw Exception("(TErrorObject.setRichErrorDocument) The rich error document type is empty.");
  // The comparison is exact, so a type with extra blanks or different letter case is refused.
  if (documentType != RTF_ERROR_DOCUMENT && documentType != HTML_ERROR_DOCUMENT)
    throw Exception("(TErrorObject.setRichErrorDocument) Invalid rich error document type.");
  addOrReplaceVariable(EO_RICH_ERROR_DOCUMENT, Variant(document));
  addOrReplaceVariable(EO_RICH_ERROR_DOCUMENT_TYPE, Variant(documentType));
}

// Appending "Retry" to "Disk full" on a new line gives "Disk full", CRLF, "Retry". An empty text
// adds nothing, not even the line break. A rich document already set is not changed.
void TErrorObject::appendToErrorMessage(const std::string& text, bool onNewLine) {
  if (text.empty()) return;
  std::string message = textOf(EO_ERROR_MESSAGE);
  if (onNewLine) message += CRLF;
  setErrorMessage(message + text);
}

void TErrorObject::getErrorReportText(std::string& text) {
  text = getName() + CRLF + "Error Message: " + textOf(EO_ERROR_MESSAGE) + CRLF +
         "Error Type: " + textOf(EO_ERROR_TYPE) + CRLF +
         "Exception class: " + textOf(EO_EXCEPTION_CLASS_NAME) + CRLF;
}

// The holder keeps ownership, so the caller must not delete the result; it is nullptr when there
// is no holder.
TObject* TErrorObject::getErrorDetailObject() {
  return detailHolder_ ? detailHolder_->getDetailObject() : nullptr;
}

// Tests the same five fields as checkedPairs; a new mandatory field has to be added to both and to
// addFields.
bool TErrorObject::hasAllFields() {
  return variableExists(EO_ERROR_MESSAGE) && variableExists(EO_ERROR_TYPE) &&
         variableExists(EO_IS_EXCEPTION) && variableExists(EO_EXCEPTION_CLASS_NAME) &&
         variableExists(EO_IS_TIMEOUT);
}

// --- TPipeMessageErrorObject ---

TPipeMessageErrorObject::TPipeMessageErrorObject(const std::string& message,
                                                 const std::string& errorType, bool closeConnection)
    : TErrorObject("TPipeMessageErrorObject", message, errorType, false, false, "", nullptr) {
  // Added after the base constructor has stored the common fields.
  addOrReplaceVariable(EO_CLOSE_CONNECTION, Variant(closeConnection));
}

bool TPipeMessageErrorObject::getCloseConnection() {
  Variant v;
  getVariable(EO_CLOSE_CONNECTION, v);
  return v.AsBoolean();
}

void TPipeMessageErrorObject::setCloseConnection(bool value) {
  setVariable(EO_CLOSE_CONNECTION, Variant(value));
}

// --- operation state ---

void newOperationState(IPtr<IOperationState>& state) {
  state = IPtr<IOperationState>(new TOperationState());
}

// --- free functions ---

bool isErrorObjectInstance(IPostMessageUserData* intf) {
  if (!intf) return false;
  TObject* obj = intf->getObjectInstance();
  return obj && obj->InheritsFromName("TErrorObject");
}

bool isErrorObjectOfExceptionClass(IPostMessageUserData* intf, std::string_view exceptionClassName,
                                   std::string& className) {
  // Set first so that each false return leaves this text in className.
  className = "(none)";
  IPtr<IErrorObject> errorObject;
  if (!isErrorObjectInstance(intf) || !Supports<IErrorObject>(intf, errorObject)) return false;
  std::string name;
  errorObject->getExceptionClassName(name);
  // Letter case is ignored, and className receives the stored spelling: asking for "etimeout" when
  // "ETimeOut" is stored returns true with "ETimeOut".
  if (!SameText(name, exceptionClassName)) return false;
  className = name;
  return true;
}

// An EConvertError with the message "bad number" gives "(EConvertError) - bad number".
std::string exceptionClassAndMessage(const Exception& E) {
  return Format("(%s) - %s", {E.ClassName(), E.Message});
}

void exceptionToErrorObject(const Exception& E, const std::string& errorType,
                            IPtr<IErrorObject>& errorObject) {
  // The time-out flag is derived from the class ancestry, so descendants of ETimeOut count as
  // well.
  errorObject = IPtr<IErrorObject>(new TErrorObject(
      E.Message, errorType, E.InheritsFromName("ETimeOut"), true, E.ClassName(), nullptr));
}

// Decides by interface, whereas isErrorObjectInstance decides by class name.
bool supportsErrorObject(IInterface* intf, IPtr<IErrorObject>& errorObject) {
  return Supports<IErrorObject>(intf, errorObject);
}

// The null check ensures that a caught EHasErrorObject thrown from here was given an assigned
// error object.
void raiseErrorObjectAsException(const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(raiseErrorObjectAsException) The error object is unassigned.");
  throw EHasErrorObject(errorObject);
}
