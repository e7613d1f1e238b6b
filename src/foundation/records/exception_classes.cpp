/*
 * Builds the exceptions that carry an error object or a component name. Each argument is checked
 * while the base or member is initialised, so a bad one raises a plain Exception instead and the
 * intended object never exists.
 */
#include "foundation/records/exception_classes.h"

#include "rtl/sysutils.h"

static std::string reportTextOf(const IPtr<IErrorObject>& errorObject) {
  if (!errorObject)
    throw Exception("(EHasErrorObject.Create::2) The error object is not assigned.");
  std::string text;
  errorObject->getErrorReportText(text);
  return text;
}

// The base message is fixed here; later changes to the error object don't alter it.
EHasErrorObject::EHasErrorObject(const IPtr<IErrorObject>& errorObject)
    : Exception(reportTextOf(errorObject)), ErrorObject(errorObject) {}

static std::string checkedComponentName(const std::string& componentName) {
  std::string name = Trim(componentName);
  if (name.empty())
    throw Exception("(EComponentWithErrorObject.Create) The component name is empty.");
  return name;
}

// Only a message reaches the base, so ErrorObject starts as nil.
EComponentWithErrorObject::EComponentWithErrorObject(const std::string& componentName,
                                                     std::string message)
    : EHasErrorObject(std::move(message)), ComponentName(checkedComponentName(componentName)) {}
