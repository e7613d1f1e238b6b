#pragma once
// TframeGetWirelessAccessPoint: a one-button help frame whose "Wireless Access Point" opens the
// help page on getting the Rovio onto a wireless access point with the desktop shell. The page's
// address is a setting (ini section MAIN_CONFIGURATION, empty by default); while it is not set
// the click opens nothing. GUI thread only; it opens only that address.
#include "rtl/object.h"
#include "vcl/forms.h"

class TButton;

inline constexpr const char* INI_KEY_WIRELESS_ACCESS_POINT_HELP_PAGE =
    "WIRELESS_ACCESS_POINT_HELP_PAGE";

class TframeGetWirelessAccessPoint : public TFrame {
 public:
  explicit TframeGetWirelessAccessPoint(TComponent* AOwner);
  RTL_CLASS_NAME(TframeGetWirelessAccessPoint, TFrame)

  TButton* cmdGetSkypeNow;

  void cmdGetSkypeNowClick(TObject* Sender);
};

// Opens the page of that MAIN_CONFIGURATION key with the desktop shell; false (nothing opened)
// while the key is empty.
bool openConfiguredPage(const char* iniKey);
