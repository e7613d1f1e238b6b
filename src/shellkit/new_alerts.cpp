/*
 * Wraps alert text in an object and posts it to the alerts window. The array form joins its items
 * and goes through the single-text form.
 */
#include "shellkit/new_alerts.h"

#include "foundation/messaging/posted_objects.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/controls.h"

void showNewAlerts(TWinControl* alertsWindow, const std::string& alert) {
  const std::string text = Trim(alert);
  if (text.empty()) throw Exception("(TfrmAlerts.showNewAlerts) The alerts parameter is empty.");
  IPtr<IPostMessageUserData> obj(new TPostMessageUserData(text));
  PostMessageWithUserDataIntf(alertsWindow->Handle(), WM_NEW_ALERTS, 3, obj);
}

void showNewAlerts(TWinControl* alertsWindow, const TDynamicStringArray& alerts) {
  if (alerts.empty())
    throw Exception("(TfrmAlerts.showNewAlerts) The alerts array parameter is empty.");
  std::string joined;
  for (size_t i = 0; i < alerts.size(); ++i) joined += (i ? "\r\n" : "") + alerts[i];
  // Two empty texts join to CR LF, which trims to nothing, so the other overload raises.
  showNewAlerts(alertsWindow, joined);
}
