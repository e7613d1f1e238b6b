/*
 * Carries one pair of texts, a resource ID and a component name, in a form that can be sent with a
 * posted message. The constructor and both setters trim first and then refuse an empty result, so
 * the getters can copy the fields out without a check of their own.
 */
#include "crossthread/signal_repository_mutex.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TSignalRepositoryMutex::TSignalRepositoryMutex(const std::string& resourceID,
                                               const std::string& componentName)
    : TPostMessageUserData("TSignalRepositoryMutex"),
      componentName_(Trim(componentName)),
      resourceID_(Trim(resourceID)) {
  // Tested on the trimmed field, so a resource ID of blanks alone is refused as well. When both
  // texts are blank, this error is the one raised.
  if (resourceID_.empty())
    throw Exception("(TSignalRepositoryMutex.Create) The resource ID can not be empty.");
  if (componentName_.empty())
    throw Exception("(TSignalRepositoryMutex.Create) The component name can not be empty.");
}

void TSignalRepositoryMutex::getComponentName(std::string& componentName) {
  componentName = componentName_;
}

void TSignalRepositoryMutex::setComponentName(const std::string& componentName) {
  std::string trimmed = Trim(componentName);
  if (trimmed.empty())
    throw Exception(
        "(TSignalRepositoryMutex.setComponentName) the component anem can not be empty.");
  componentName_ = trimmed;
}

void TSignalRepositoryMutex::getResourceID(std::string& resourceID) { resourceID = resourceID_; }

void TSignalRepositoryMutex::setResourceID(const std::string& resourceID) {
  // Trimmed into a local first, so a refused value leaves the old resource ID in place.
  std::string trimmed = Trim(resourceID);
  if (trimmed.empty())
    throw Exception("(TSignalRepositoryMutex.setResourceID) The resource ID can not be empty.");
  resourceID_ = trimmed;
}
