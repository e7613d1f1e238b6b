/*
 * Decides for one navigation whether the embedded browser proceeds (false) or the shell opens the
 * address instead (true).
 */
#include "foundation/web/browser_navigation_filter.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "foundation/web/url_host.h"
#include "rtl/sysutils.h"

bool openForeignUrlExternally(const TBrowserNavigationRequest& request) {
  if (!request.isMainFrame) return false;
  const std::string host = urlHostOf(request.url);
  // A blank setting matches no host, so it allows nothing.
  for (const char* key : {INI_KEY_OWN_WEB_DOMAIN, INI_KEY_NOTE_SERVICE_WEB_DOMAIN})
    if (isHostInDomain(host, Trim(quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, key, ""))))
      return false;
  shellOpenDocument(request.url);
  return true;
}
