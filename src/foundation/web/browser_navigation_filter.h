#pragma once
// The embedded browser's navigation filter, shared by both programs' main forms: keeps the
// browser on the system's own web sites and hands every other main-frame navigation to the
// default browser. GUI thread (it reads the settings and opens through the shell); it never
// opens anything but the URL it was asked about.
#include <string>

// The two domains the embedded browser may stay on (ini section MAIN_CONFIGURATION; both empty
// by default, so that every main-frame navigation goes to the default browser).
inline constexpr const char* INI_KEY_OWN_WEB_DOMAIN = "OWN_WEB_DOMAIN";
inline constexpr const char* INI_KEY_NOTE_SERVICE_WEB_DOMAIN = "NOTE_SERVICE_WEB_DOMAIN";

// What the filter reads of a navigation the browser is about to make.
struct TBrowserNavigationRequest {
  std::string url;
  bool isMainFrame = true;
};

// The before-browse filter: True (cancelled, and the URL opened with the shell's default
// handler) for a main-frame navigation whose host is in neither allowed domain; sub-frame
// navigations and hosts in an allowed domain (the domain or a sub-domain) go ahead.
bool openForeignUrlExternally(const TBrowserNavigationRequest& request);
