/*
 * Shows a configured web page in an embedded browser and answers that host's login request from
 * the settings. The constructor installs one callback for navigations and one for login requests;
 * startUpForm, called by the base form's start-up, loads the page. The host setting is looked up
 * at each use, not kept in the form.
 */
#include "shellkit/tech_support_forum_form.h"

#include "foundation/settings/app_settings.h"
#include "foundation/web/browser_navigation_filter.h"
#include "rtl/sysutils.h"
#include "shellkit/help_frames.h"
#include "webui/chromium.h"

namespace {

// Trimmed, so a value of blanks counts as not set.
std::string setting(const char* key) {
  return Trim(quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, key, ""));
}

}  // namespace

TfrmTechSupportForum::TfrmTechSupportForum(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmTechSupportForum");
  SetCaption("Kinetrove Technical Support Forum");
  SetBounds(0, 0, 900, 700);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  Chromium1 = addControl<TChromium>(this, "Chromium1");
  Chromium1->SetAlign(alClient);
  // The flag is read at each navigation, so setForeignLinksOutside also works after construction;
  // while it is false, cancel is left as it came.
  Chromium1->OnBeforeBrowse = [this](TChromium*, const std::string& url, bool main, bool& cancel) {
    if (foreignLinksOutside_) cancel = openForeignUrlExternally({url, main});
  };
  Chromium1->OnAuthCredentials = [this](TChromium*, const TChromiumAuthChallenge& c,
                                        std::string& user, std::string& password) {
    return giveGuestLogin(c.origin, c.fromProxy, user, password);
  };
}

TfrmTechSupportForum::~TfrmTechSupportForum() = default;

std::string TfrmTechSupportForum::forumPageUrl() {
  const std::string host = setting(INI_KEY_TECH_SUPPORT_FORUM_HOST);
  return host.empty() ? std::string() : "http://" + host + "/talk/";
}

bool TfrmTechSupportForum::giveGuestLogin(const std::string& origin, bool fromProxy,
                                          std::string& user, std::string& password) const {
  // Scheme and port count too: an https origin or a different port gets false, and user and
  // password stay untouched.
  const std::string host = setting(INI_KEY_TECH_SUPPORT_FORUM_HOST);
  // The challenge's origin is the whole "scheme://host[:port]": only the forum's own.
  if (fromProxy || host.empty() || !SameText(origin, "http://" + host)) return false;
  user = setting(INI_KEY_TECH_SUPPORT_FORUM_GUEST_USER);
  if (user.empty()) return false;
  // Read without setting(), so no blanks are trimmed from the password here.
  password = quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION,
                             INI_KEY_TECH_SUPPORT_FORUM_GUEST_PASSWORD, "");
  return true;
}

void TfrmTechSupportForum::startUpForm() {
  // started_ is already true here, so a host set later is loaded only after the form is closed and
  // shown again.
  const std::string page = forumPageUrl();
  if (page.empty()) {
    setStatusText(TECH_SUPPORT_FORUM_NOT_CONFIGURED);
    return;
  }
  setStatusText("Right-click for browser menu");
  Chromium1->LoadURL(page);
}
