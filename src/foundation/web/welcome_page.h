#pragma once
// The welcome page on the maker's web site, which both programs show once their start-up
// barrier completes. Pure text work: any thread; it never opens the page itself.
#include <string>

// The ini key (section MAIN_CONFIGURATION) of the maker's web site; empty by default.
inline constexpr const char* INI_KEY_MAKER_WEB_SITE = "MAKER_WEB_SITE";

// The address of a welcome page on the maker's site: site + pagePath + "?usersig=..&version=..
// &pgm=..", every value URL-encoded, dots included. Each program names its own page.
std::string welcomePageUrl(const std::string& site, const std::string& pagePath,
                           const std::string& userSignature, const std::string& version,
                           const std::string& programName);
