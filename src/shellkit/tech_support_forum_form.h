#pragma once
// TfrmTechSupportForum: the maker's technical support forum inside the program, in an embedded
// browser, signed in with the shared guest login. The login goes to the browser only as the
// answer to the forum host's own request for it (HTTP authentication): never in an address,
// never to another host, never into a log. In the client every main-frame navigation off the
// system's own and the note-creation service's domains opens in the default browser; in the
// server every navigation stays inside.
//
// GUI thread only. Nothing is loaded while the forum's host is not set.
#include <string>

#include "shellkit/shell_form.h"

class TChromium;
class TframeHelpInstructionsLite;

// The settings (ini section MAIN_CONFIGURATION; empty by default): the forum's host (a host
// name or address, with ":port" where it is not 80) and the guest login.
inline constexpr const char* INI_KEY_TECH_SUPPORT_FORUM_HOST = "TECH_SUPPORT_FORUM_HOST";
inline constexpr const char* INI_KEY_TECH_SUPPORT_FORUM_GUEST_USER =
    "TECH_SUPPORT_FORUM_GUEST_USER";
inline constexpr const char* INI_KEY_TECH_SUPPORT_FORUM_GUEST_PASSWORD =
    "TECH_SUPPORT_FORUM_GUEST_PASSWORD";

// What the program says where the forum would be, while its host is not set.
inline constexpr const char* TECH_SUPPORT_FORUM_NOT_CONFIGURED =
    "The support forum is not configured.";

class TfrmTechSupportForum : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmTechSupportForum, TShellForm)
  explicit TfrmTechSupportForum(TComponent* AOwner);
  // The client's navigation filter on (the server's form keeps every link inside, as made).
  void setForeignLinksOutside(bool outside) { foreignLinksOutside_ = outside; }
  ~TfrmTechSupportForum() override;

  // The forum page's address, "http://<host>/talk/" ("" while the host is not set).
  static std::string forumPageUrl();
  static bool isForumConfigured() { return !forumPageUrl().empty(); }

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TChromium* Chromium1 = nullptr;

 protected:
  void startUpForm() override;

 private:
  bool giveGuestLogin(const std::string& origin, bool fromProxy, std::string& user,
                      std::string& password) const;
  bool foreignLinksOutside_ = false;
};
