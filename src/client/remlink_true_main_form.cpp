/*
 * Runs the client's outer window: a page control with three tabs that host other forms, plus the
 * menus that open the rest. The logic form and the driving screen are docked by startUpForm, so
 * they must be handed in before it runs; without them the window still starts and the trace says
 * what was absent. Posted errors are passed to the logic form, or written to the debug output when
 * there is none. Closing and destruction both lead to shutDownForm, whose flag keeps the work from
 * running twice.
 */
#include "client/remlink_true_main_form.h"

#include "client/about_form.h"
#include "client/logs_remlink_form.h"
#include "client/mini_nav_form.h"
#include "client/remlink_logic_form.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/system/controls_windows.h"
#include "plat/debug_output.h"
#include "requests/request_step_subscribers.h"
#include "foundation/web/welcome_page.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/tech_support_forum_form.h"
#include "vcl/status_bar.h"

namespace {

// These prefixes tell trace lines apart by origin; a menu click without an about form gives
// "(TfrmRemlinkTrueMain.menu) No about form: nothing shown."
constexpr const char* kTrueMainStartUp = "(TfrmRemlinkTrueMain.WMAppStartup) ";
constexpr const char* kMenus = "(TfrmRemlinkTrueMain.menu) ";
constexpr const char* kTrueMainShutDown = "(TfrmRemlinkTrueMain.shutDownForm) ";
constexpr const char* kWelcome = "(TfrmRemlinkTrueMain.showWelcomePage) ";

// The program's form of that class that the menus show (nil when none has been made).
template <class T>
T* programForm() {
  // The cast also accepts derived classes, and hidden forms count too. With several matches the
  // first in the Screen's list wins.
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<T*>(Screen->Forms(i))) return form;
  return nullptr;
}

}  // namespace

TfrmRemlinkTrueMain::TfrmRemlinkTrueMain(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmRemlinkTrueMain");
  SetCaption(REMLINK_CAPTION);
  restorePositionAtStartUp_ = true;
  SetWidth(800);
  SetHeight(800);
  SetPosition(poDesktopCenter);
  StatusBar1->SetVisible(false);

  pagHolder = addControl<TPageControl>(this, "pagHolder");
  pagHolder->SetAlign(alClient);
  pagHolder->SetTabPosition(tpRight);
  pagHolder->SetOwnerDraw(true);
  tabMiniNavigator = newTabSheet(this, pagHolder, "tabMiniNavigator", "Mini-Navigator");
  embedMiniNav = addControl<TPanel>(tabMiniNavigator, "embedMiniNav");
  tabDebug = newTabSheet(this, pagHolder, "tabDebug", "Debug");
  embedMain = addControl<TPanel>(tabDebug, "embedMain");
  tabWelcome = newTabSheet(this, pagHolder, "tabWelcome", "Welcome");
  // Covers tab changes made by the user. The VCL does not raise OnChange for SetActivePage, which
  // is why showMiniNavigatorTab calls miniNavigatorTabShown itself.
  pagHolder->OnChange = [this](TObject*) {
    if (pagHolder->ActivePage() == tabMiniNavigator) miniNavigatorTabShown();
  };

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* root = MainMenu1->Items();
  mnuSettings = addMenuItem(root, "mnuSettings", "&Settings", nullptr);
  mnuShowHints = addMenuItem(mnuSettings, "mnuShowHints", "Show &Hints", nullptr);
  mnuShowHints->SetChecked(true);
  mnuSetHeight600 = addMenuItem(mnuSettings, "mnuSetHeight600", "Set Height to 600 pixels",
                                [this] { SetHeight(REMLINK_SET_HEIGHT_PIXELS); });

  mnuDebug = addMenuItem(root, "mnuDebug", "Debug", nullptr);
  mnuDebugReportTool = addNotBuiltItem(mnuDebug, "mnuDebugReportTool", "DEBUG REPORT TOOL",
                                       "The problem-report tool");
  mnuDebugScreens = addMenuItem(mnuDebug, "mnuDebugScreens", "--- Debug Screens ---", nullptr);
  mnuComponentLogs =
      addMenuItem(mnuDebug, "mnuComponentLogs", "Component Logs", [this] { showComponentLogs(); });
  // The form is looked up at each click instead of being kept, so one made or freed after this
  // window was built is handled correctly.
  mnuLogFiles = addMenuItem(mnuDebug, "mnuLogFiles", "Log Files", [this] {
    if (auto* logs = programForm<TfrmLogs_remlink>())
      logs->Show();
    else
      traceStep(std::string(kMenus) + "No log file monitor: nothing shown.");
  });
  mnuDebugSettings = addMenuItem(mnuDebug, "mnuDebugSettings", "--- Debug Settings ---", nullptr);
  // The check mark is flipped first and then passed on, so the first click turns an unchecked item
  // on and sends true. The mark flips even when no driving screen is set.
  mnuShowDebugTabs = addMenuItem(mnuDebug, "mnuShowDebugTabs", "Show Debug Tabs", [this] {
    mnuShowDebugTabs->SetChecked(!mnuShowDebugTabs->Checked());
    if (miniNav_) miniNav_->showDebugTabs(mnuShowDebugTabs->Checked());
  });

  mnuHelp = addMenuItem(root, "mnuHelp", "&Help", nullptr);
  mnuAbout = addMenuItem(mnuHelp, "mnuAbout", "&About", [this] {
    if (auto* about = programForm<TfrmAbout>())
      about->ShowModal();
    else
      traceStep(std::string(kMenus) + "No about form: nothing shown.");
  });
  mnuComponentLogFiles = addMenuItem(mnuHelp, "mnuComponentLogFiles", "&Component Log Files",
                                     [this] { showComponentLogs(); });
  mnuEmotivConfigBasic =
      addNotBuiltItem(mnuHelp, "mnuEmotivConfigBasic", "Emotiv Config Wizard (Basic)",
                      "The Emotiv basic configuration wizard");
  // Hidden only until start-up: startUpForm makes this item and the advanced one visible.
  mnuEmotivConfigBasic->SetVisible(false);
  mnuEmotivConfigAdvanced =
      addMenuItem(mnuHelp, "mnuEmotivConfigAdvanced", "Emotiv Config Wizard (Advanced)", nullptr);
  mnuEmotivConfigAdvanced->SetVisible(false);
  mnuSkypeDetectionWizard = addNotBuiltItem(
      mnuHelp, "mnuSkypeDetectionWizard", "&Skype Detection Wizard", "The Skype detection wizard");
  mnuSkypeManualAuthorization =
      addNotBuiltItem(mnuHelp, "mnuSkypeManualAuthorization", "Skype &Manual Authorization Wizard",
                      "The manual Skype authorization wizard");
  mnuTechSupportForum =
      addMenuItem(mnuHelp, "mnuTechSupportForum", "&Tech Support Forum", [this] {
        // Configuration is tested before the form is looked up, so an unconfigured forum only
        // leaves a trace line even if its form exists.
        if (!TfrmTechSupportForum::isForumConfigured()) {
          traceStep(std::string(kMenus) + TECH_SUPPORT_FORUM_NOT_CONFIGURED);
          return;
        }
        if (auto* forum = programForm<TfrmTechSupportForum>()) {
          forum->Show();
          return;
        }
        traceStep(std::string(kMenus) + "No support forum form: nothing shown.");
      });
  mnuTestEvernoteDetails = addNotBuiltItem(root, "mnuTestEvernoteDetails",
                                           "Test Evernote Details Entry", "The note details form");
  mnuTestEvernoteDetails->SetVisible(false);

  SetMessageHandler(WM_ERROR_TO_MAIN_FORM, &TfrmRemlinkTrueMain::WMErrorToMainForm);
}

TfrmRemlinkTrueMain::~TfrmRemlinkTrueMain() { shutDownForm(); }

TMenuItem* TfrmRemlinkTrueMain::addMenuItem(TMenuItem* parent, const std::string& name,
                                            const std::string& caption,
                                            std::function<void()> action) {
  // The leading :: is needed: the member of the same name hides the free function, which takes the
  // owner as an extra first argument.
  return ::addMenuItem(this, parent, name, caption, std::move(action));
}

TMenuItem* TfrmRemlinkTrueMain::addNotBuiltItem(TMenuItem* parent, const std::string& name,
                                                const std::string& caption,
                                                const std::string& target) {
  // target is captured by value because the click comes long after the caller's string is gone.
  return addMenuItem(parent, name, caption, [this, target] {
    traceStep(std::string(kMenus) + target + " is not built yet.");
  });
}

void TfrmRemlinkTrueMain::traceStep(const std::string& line) {
  trace_.push_back(line);
  OutputDebugString(line);
}

void TfrmRemlinkTrueMain::startUpForm() {
  const std::string s = kTrueMainStartUp;
  // Re-arms shutDownForm, which returns at once while this flag is set.
  shutDown_ = false;
  traceStep(s + "1. Window position restored.");
  SetCaption(REMLINK_CAPTION_PREFIX + getFileVersionString(""));
  traceStep(s + "2. Caption: " + Caption());
  mnuEmotivConfigBasic->SetVisible(true);
  mnuEmotivConfigAdvanced->SetVisible(true);
  traceStep(s + "3. Emotiv wizard menu items shown.");
  ensureUserSignature();
  traceStep(s + "4. User signature ensured.");
  traceStep(s + "5. Started.");
  if (logicForm_) makeFormAChildOf(logicForm_, tabDebug, true);
  if (miniNav_) makeFormAChildOf(miniNav_, tabMiniNavigator, true);
  traceStep(s + (logicForm_ ? "6. Logic form docked into Debug" : "6. No logic form to dock") +
            (miniNav_ ? "; the Vova Zurizovez docked into Mini-Navigator."
                      : "; no Vova Zurizovez to dock."));
  traceStep(s + "7. Frame start-up messages go out with the start-up.");
  showDebugTab();
  if (logicForm_) {
    // Installed before the form is shown, so the callback is already in place if showing the form
    // sets off its start chain, whose last step calls it.
    logicForm_->setShowWelcomePage([this] { showWelcomePage(); });
    logicForm_->Show();
  }
  traceStep(s + "8. Debug tab active" + (logicForm_ ? "; logic form shown." : "."));
}

// The free notification moves with the pointer: the old form is unregistered before the new one
// registers. Passing nil just lets go, and passing the same form again leaves it registered once.
void TfrmRemlinkTrueMain::setMiniNavForm(TfrmMiniNav* form) {
  if (miniNav_) miniNav_->RemoveFreeNotification(this);
  miniNav_ = form;
  if (miniNav_) miniNav_->FreeNotification(this);
}

void TfrmRemlinkTrueMain::Notification(TComponent* AComponent, TOperation Operation) {
  TShellForm::Notification(AComponent, Operation);
  // Forgets a driving screen that is freed first; otherwise the next tab change or the shut-down
  // would use a dangling pointer. Insert notifications change nothing.
  if (Operation == opRemove && AComponent == miniNav_) miniNav_ = nullptr;
}

void TfrmRemlinkTrueMain::showMiniNavigatorTab() {
  pagHolder->SetActivePage(tabMiniNavigator);
  miniNavigatorTabShown();
}

void TfrmRemlinkTrueMain::miniNavigatorTabShown() {
  // Posted, so the driving screen reacts only after the current tab switch has returned to the
  // message loop.
  if (miniNav_) PostMessage(miniNav_->Handle(), WM_MININAV_SHOW_PAGES, 0, 0);
}

void TfrmRemlinkTrueMain::showDebugTab() { pagHolder->SetActivePage(tabDebug); }

void TfrmRemlinkTrueMain::showWelcomePage() {
  // The tab is brought forward before the site is checked, so it is active even when no address
  // can be built.
  pagHolder->SetActivePage(tabWelcome);
  const std::string site = quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_MAKER_WEB_SITE);
  // An early return leaves welcomePageAddress_ as it was, so it may still hold the address of an
  // earlier call.
  if (site.empty()) {
    traceStep(std::string(kWelcome) + "The maker's web site is not set: no welcome page fetched.");
    return;
  }
  welcomePageAddress_ =
      welcomePageUrl(site, REMLINK_WELCOME_PAGE_PATH, gUserSignature,
                     getFileVersionString(""), getApplicationName());
  traceStep(std::string(kWelcome) + "The welcome page browser is not built yet: not loaded " +
            welcomePageAddress_);
}

bool TfrmRemlinkTrueMain::Chromium1BeforeBrowse(const TBrowserNavigationRequest& request) {
  // The answer is passed back unchanged; this form adds no rule of its own about which addresses
  // count as foreign.
  return openForeignUrlExternally(request);
}

void TfrmRemlinkTrueMain::showComponentLogs() {
  // Uses the form held in componentLogsForm_ rather than searching the Screen as the other menu
  // items do. Both the Debug and the Help item end here.
  if (componentLogsForm_) {
    componentLogsForm_->Show();
    return;
  }
  traceStep(std::string(kMenus) + "No component log form: nothing shown.");
}

void TfrmRemlinkTrueMain::WMErrorToMainForm(TMessage& Message) {
  // The logic form shows these; the message is handed on unchanged (it adopts the object).
  if (logicForm_) {
    logicForm_->WMErrorLog(Message);
    // This return matters: the logic form has already taken the posted object, and going on would
    // try to take it from the same message a second time.
    return;
  }
  // Nobody to show it: the posted object is still taken, so its reference is not lost.
  IPtr<IPostMessageUserData> obj;
  // obj now owns the reference and releases it when the method ends; it stays nil if the message
  // yielded no object, hence the check below.
  postedMessageToUserDataIntf(Message, obj);
  if (obj) OutputDebugString("(TfrmRemlinkTrueMain.WMErrorToMainForm) " + obj->getName());
}

// The argument is ignored, so shut-down runs whether or not the form was ever started.
void TfrmRemlinkTrueMain::closeForm(bool) { shutDownForm(); }

void TfrmRemlinkTrueMain::shutDownForm() {
  if (shutDown_) return;
  // Set before the work begins, so a call that comes back here during the steps below, or later
  // from the destructor, returns at once.
  shutDown_ = true;
  const std::string s = kTrueMainShutDown;
  // Raised ahead of the other steps so that code running during them already sees it; the logic
  // form, for one, ignores posted errors from here on.
  applicationClosing.store(true);
  // From now on closing the driving screen closes it instead of hiding it.
  if (miniNav_) miniNav_->setProgramShuttingDown(true);
  traceStep(s + "a. The application is closing; window position saved; status text cleared.");
  // Comes before clearSingletons so that the notifications go out while the request step
  // subscribers are still held.
  cleanUpApplication();
  traceStep(s + "b. Shut-down notifications sent.");
  clearSingletons();
  traceStep(s + "c. Request step subscribers released.");
  // Written on each shut-down whatever the stored value was. A run that ends without reaching this
  // line leaves the setting untouched.
  quickSaveIniVar_boolean(INI_SECTION_MISCELLANEOUS_VARIABLES, INI_KEY_FIRST_RUN, false);
  traceStep(s + "d. FIRST_RUN stored as false.");
}
