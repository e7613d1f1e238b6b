/*
 * Shows one button that opens a configured help page. The click passes its ini key to
 * openConfiguredPage, which other code can call with a different key, and ignores the result, so
 * an unset page gives the user no message.
 */
#include "robot/wireless_access_point_frame.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "rtl/sysutils.h"
#include "vcl/button_controls.h"
#include "vcl/named_child.h"

bool openConfiguredPage(const char* iniKey) {
  // Trimming makes a setting of blanks alone count as unset.
  const std::string page = Trim(quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, iniKey, ""));
  if (page.empty()) return false;
  shellOpenDocument(page);
  return true;
}

TframeGetWirelessAccessPoint::TframeGetWirelessAccessPoint(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 170, 33);
  cmdGetSkypeNow = newNamedChild<TButton>(this, this, "cmdGetSkypeNow");
  cmdGetSkypeNow->SetCaption("Wireless Access Point");
  cmdGetSkypeNow->SetBounds(4, 4, 160, 25);
  cmdGetSkypeNow->OnClick = EventOf(this, &TframeGetWirelessAccessPoint::cmdGetSkypeNowClick);
}

void TframeGetWirelessAccessPoint::cmdGetSkypeNowClick(TObject*) {
  openConfiguredPage(INI_KEY_WIRELESS_ACCESS_POINT_HELP_PAGE);
}
