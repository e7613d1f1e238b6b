#pragma once
// TfrmRemlinkTrueMain ("Remlink"): the client program's main window. A page control on the
// right (Mini-Navigator, Debug, Welcome) holds the driving screen, the logic form and the
// welcome page; the main menu carries the settings, debug and help items. Its start-up (on the
// first show, once) restores the window, sets the versioned caption, ensures the user
// signature, docks the driving screen into "Mini-Navigator" (which starts it) and the logic form
// into "Debug" and shows the logic form, which starts the client; switching to "Mini-Navigator"
// has the driving screen show its pages, and "Show Debug Tabs" shows its debug tabs. The
// welcome page is fetched only when the maker's web site is set, with every value of its
// address URL-encoded; a navigation of the page to another site opens in the default browser.
// Error texts posted to this window (0x40E) go to the logic form's Errors tab. Closing or
// destroying the window shuts the program's shared services down, once.
//
// GUI thread only. It shows no dialog of its own; nothing leaves the machine unless the maker's
// web site is set.
#include <functional>
#include <string>
#include <vector>

#include "foundation/web/browser_navigation_filter.h"
#include "shellkit/shell_form.h"
#include "vcl/extctrls.h"
#include "vcl/menus.h"
#include "vcl/tab_controls.h"

class TfrmMain;
class TfrmMiniNav;
class TfrmComponentLogs;

inline constexpr const char* REMLINK_CAPTION = "Remlink";
inline constexpr const char* REMLINK_CAPTION_PREFIX =
    "Remlink (for Kinetrove, Emotiv EPOC version) version: ";
// The client's welcome page on the maker's site.
inline constexpr const char* REMLINK_WELCOME_PAGE_PATH = "/remlink-welcome.php";
// What "Set Height to 600 pixels" sets (the window's outer height as designed).
inline constexpr int REMLINK_SET_HEIGHT_PIXELS = 580;

class TfrmRemlinkTrueMain : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmRemlinkTrueMain, TShellForm)
  explicit TfrmRemlinkTrueMain(TComponent* AOwner);
  ~TfrmRemlinkTrueMain() override;

  // --- design-time components ---
  TPageControl* pagHolder = nullptr;
  TTabSheet* tabMiniNavigator = nullptr;
  TPanel* embedMiniNav = nullptr;
  TTabSheet* tabDebug = nullptr;
  TPanel* embedMain = nullptr;
  TTabSheet* tabWelcome = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* mnuSettings = nullptr;
  TMenuItem* mnuShowHints = nullptr;
  TMenuItem* mnuSetHeight600 = nullptr;
  TMenuItem* mnuDebug = nullptr;
  TMenuItem* mnuDebugReportTool = nullptr;
  TMenuItem* mnuDebugScreens = nullptr;
  TMenuItem* mnuComponentLogs = nullptr;
  TMenuItem* mnuLogFiles = nullptr;
  TMenuItem* mnuDebugSettings = nullptr;
  TMenuItem* mnuShowDebugTabs = nullptr;
  TMenuItem* mnuHelp = nullptr;
  TMenuItem* mnuAbout = nullptr;
  TMenuItem* mnuComponentLogFiles = nullptr;
  TMenuItem* mnuEmotivConfigBasic = nullptr;
  TMenuItem* mnuEmotivConfigAdvanced = nullptr;
  TMenuItem* mnuSkypeDetectionWizard = nullptr;
  TMenuItem* mnuSkypeManualAuthorization = nullptr;
  TMenuItem* mnuTechSupportForum = nullptr;
  TMenuItem* mnuTestEvernoteDetails = nullptr;

  // The forms the window docks or shows (the program block hands them in; nil: none).
  void setLogicForm(TfrmMain* form) { logicForm_ = form; }
  // The driving screen; the window lets go of it when it is freed first.
  void setMiniNavForm(TfrmMiniNav* form);
  void setComponentLogsForm(TfrmComponentLogs* form) { componentLogsForm_ = form; }

  void showMiniNavigatorTab();
  void showDebugTab();
  // Activates "Welcome" and asks for the welcome page when the maker's site is set.
  void showWelcomePage();
  // The address the welcome page was last asked for ("" while none was).
  const std::string& welcomePageAddress() const { return welcomePageAddress_; }
  // The embedded browser's before-browse guard: true (cancelled, and opened in the default
  // browser) for a main-frame navigation off the allowed sites.
  bool Chromium1BeforeBrowse(const TBrowserNavigationRequest& request);

  // Once for the life of the window (close, then destroy, runs it once).
  void shutDownForm();

  // The steps start-up, the menus and shut-down took, in order.
  const std::vector<std::string>& trace() const { return trace_; }

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMenuItem* addMenuItem(TMenuItem* parent, const std::string& name, const std::string& caption,
                         std::function<void()> action);
  // A menu item whose target is not built: it says so.
  TMenuItem* addNotBuiltItem(TMenuItem* parent, const std::string& name, const std::string& caption,
                             const std::string& target);
  void showComponentLogs();
  // The driving screen shows its pages when its tab is shown.
  void miniNavigatorTabShown();
  void WMErrorToMainForm(TMessage& Message);
  void traceStep(const std::string& line);

  TfrmMain* logicForm_ = nullptr;
  TfrmMiniNav* miniNav_ = nullptr;
  TfrmComponentLogs* componentLogsForm_ = nullptr;
  std::string welcomePageAddress_;
  std::vector<std::string> trace_;
  bool shutDown_ = false;
};
