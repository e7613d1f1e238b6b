/*
 * Keeps the installed Skype link and alerts function in function-local statics, made on first use,
 * so installing them does not depend on the initialisation order of other files. Asking for an
 * absent link raises, whereas a valid alert without a function is dropped quietly.
 */
#include "foundation/telepresence/telepresence_services.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

std::shared_ptr<ITelepresenceSkypeLink>& installedLink() {
  static std::shared_ptr<ITelepresenceSkypeLink> link;
  return link;
}

TTelepresenceAlertsFunction& installedAlerts() {
  static TTelepresenceAlertsFunction function;
  return function;
}

}  // namespace

void setTelepresenceSkypeLink(std::shared_ptr<ITelepresenceSkypeLink> link) {
  installedLink() = std::move(link);
}

// The returned shared_ptr keeps the link alive for its caller even if another one is installed
// meanwhile.
std::shared_ptr<ITelepresenceSkypeLink> getTelepresenceSkypeLink() {
  if (!installedLink())
    throw Exception(
        "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not "
        "assigned.  Did you add a "
        "Skype frame to the application?");
  return installedLink();
}

void setTelepresenceAlertsFunction(TTelepresenceAlertsFunction function) {
  installedAlerts() = std::move(function);
}

void showTelepresenceAlerts(const std::string& text) {
  // Checked before the function is looked at, so an empty text raises even while none is
  // installed.
  if (Trim(text).empty())
    throw Exception("(TfrmAlerts.showNewAlerts) The alerts parameter is empty.");
  if (installedAlerts()) installedAlerts()(text);
}

void showTelepresenceAlerts(const TDynamicStringArray& texts) {
  if (texts.empty())
    throw Exception("(TfrmAlerts.showNewAlerts) The alerts array parameter is empty.");
  showTelepresenceAlerts(joinStringArray(texts, "\r\n"));
}
