// TfrmMainHubrion's face to its user: the page control with its log tabs, the main menu and its
// actions, the debug tabs and controls, the two periodic timers and the Log and Errors boxes.
// GUI thread only.
#include <cstdio>
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/logs/component_log.h"
#include "foundation/logs/show_errors_component.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/numbers_dates.h"
#include "plat/system_info.h"
#include "requests/error_report_component.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/client_thread_roviosendcmd.h"
#include "robot/rovio_send_commands_frame.h"
#include "rtl/datetime.h"
#include "rtl/strings.h"
#include "server/main_hubrion_form.h"
#include "server/server_local_chains.h"
#include "shellkit/check_box_extended.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/tech_support_forum_form.h"
#include "skype/edit_telepresence_users_form.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/named_child.h"
#include "vcl/tab_controls.h"

namespace {

constexpr const char* kCpuTimerComponent = "timCpuUsage";

// Shows a form without blocking, or writes to the main form's log when the form is null. Callers
// look the form up inside the click action rather than when the menu is made, so a form created
// after the menu is still found and a missing one costs only a log line.
void showFormOrSay(TCustomForm* form, TfrmMainHubrion* main, const std::string& what) {
  if (form)
    form->Show();
  else
    main->logMessage("The " + what + " has not been made: nothing shown.");
}

}  // namespace

// Looks the call manager up afresh on each call and keeps no pointer to it. The result can be
// null, so each caller tests it before use.
TfrmManageSkypeCallToRobot* TfrmMainHubrion::callManagerForm() const {
  return findProgramForm<TfrmManageSkypeCallToRobot>();
}

// Makes the page control, log boxes, error components, debug controls and menu in one pass.
// frameRovioSendCommands1 and both timers are used here but not made here, so they must exist
// before this runs. Within the method, a parent is made before its children: pagMain, then the
// tabs, then the memos on them.
void TfrmMainHubrion::makeMenusTabsAndLogs() {
  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  const auto tab = [this](const std::string& name, const std::string& caption) {
    return newTabSheet(this, pagMain, name, caption);
  };
  tabWelcome = tab("tabWelcome", "Welcome");
  tabRovioVideoStream = tab("tabRovioVideoStream", "Rovio Video Stream");
  tabRovioAudioIn = tab("tabRovioAudioIn", "Rovio Audio (In)");
  tabRovioAudioOut = tab("tabRovioAudioOut", "Rovio Audio (Out)");
  tabSendRobotCommands = tab("tabSendRobotCommands", "Send Robot Commands");
  tabComponents = tab("tabComponents", "Components");
  tabRRM = tab("tabRRM", "RRM");
  tabStateMachineStatuses = tab("tabStateMachineStatuses", "State Machine Statuses");
  tabRemoteRequestsLog = tab("tabRemoteRequestsLog", "Remote Requests Log");
  tabLog = tab("tabLog", "Log");
  tabErrors = tab("tabErrors", "Errors");
  // The frame only changes parent here; layOutMainHubrion later aligns it to fill the tab.
  frameRovioSendCommands1->SetParent(tabSendRobotCommands);
  // The form owns each memo while the tab is its parent, so it shows on that tab and is aligned to
  // fill it.
  const auto memo = [this](TTabSheet* parent, const std::string& name) {
    TMemo* m = newNamedChild<TMemo>(this, parent, name);
    m->SetAlign(alClient);
    m->SetScrollBars(ssVertical);
    return m;
  };
  memoLog = memo(tabLog, "memoLog");
  memoErrors = memo(tabErrors, "memoErrors");

  ShowErrorsComponent1 = newNamedChild<TShowErrorsComponent>(this, this, "ShowErrorsComponent1");
  ShowErrorsComponent1->SetAlign(alBottom);
  ShowErrorsComponent1->setActiveColor(clBlack);
  ShowErrorsComponent1->setInactiveColor(clBlack);
  ShowErrorsComponent1->OnViewErrors = [this](TShowErrorsComponent* s, bool& clear) {
    ShowErrorsComponent1ViewErrors(s, clear);
  };
  errGlobal_ = newNamedChild<TErrorReportRecoverComponent>(this, this, "errGlobal_");
  // This closes the path of an unhandled exception: myExceptionHandler posts it to errGlobal_,
  // which hands it back through this hook to errGlobal_Report. That ends in reportError, which
  // needs memoErrors and ShowErrorsComponent1, both made above.
  errGlobal_->vsi_Report = [this](TObject* s, const IPtr<IUnhandledException>& report) {
    errGlobal_Report(s, report);
  };

  // The debug check boxes and the button start as direct children of the form; layOutMainHubrion
  // moves them to the bottom panel, and showDebugTabs shows or hides them as a group.
  chkFullMemoryScanIsActive = newNamedChild<TCheckBox>(this, this, "chkFullMemoryScanIsActive");
  chkFullMemoryScanIsActive->SetCaption("Full Memory Is Scan Active");
  chkMic2RovSpkrOnSgAssigned = newNamedChild<TCheckBox>(this, this, "chkMic2RovSpkrOnSgAssigned");
  chkMic2RovSpkrOnSgAssigned->SetCaption("Mic2RovSpkr OnSG Assigned");
  chkSendStatusUpdates = newNamedChild<TCheckBoxExtended>(this, this, "chkSendStatusUpdates");
  chkSendStatusUpdates->SetCaption("Send Status Updates");
  chkSendStatusUpdates->vsi_DefaultValue = false;
  chkSendStatusUpdates->OnClick = [this](TObject* s) { chkSendStatusUpdatesClick(s); };
  cmdForceCloseSendCmdsConnect = newNamedChild<TButton>(this, this, "cmdForceCloseSendCmdsConnect");
  cmdForceCloseSendCmdsConnect->SetCaption("Force Close Send Cmds Connection");
  cmdForceCloseSendCmdsConnect->OnClick = [this](TObject* s) {
    cmdForceCloseSendCmdsConnectClick(s);
  };

  // Hooked only after the check boxes exist, because timOnceASecondTimer writes to two of them
  // without testing for null.
  timOnceASecond->OnTimer = [this](TObject* s) { timOnceASecondTimer(s); };
  timCpuUsage->OnTimer = [this](TObject* s) { timCpuUsageTimer(s); };

  // The main menu in its order: each item with its caption and its action.
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  // Makes one menu item. A null parent puts it on the menu bar, an empty name leaves it unnamed,
  // and an empty action leaves OnClick unset, which is how the submenu heads, section headings and
  // separators are made.
  const auto item = [this](TMenuItem* parent, const std::string& name, const std::string& caption,
                           std::function<void()> action) {
    auto* m = new TMenuItem(this);
    if (!name.empty()) m->SetName(name);
    m->SetCaption(caption);
    // The action is captured by copy, since the parameter is gone by the time the item is clicked.
    if (action) m->OnClick = [action](TObject*) { action(); };
    if (parent)
      parent->Add(m);
    else
      MainMenu1->Items()->Add(m);
    return m;
  };
  // Builds the action for an item that has no screen behind it. The returned closure holds its own
  // copy of the text, so it stays valid after this method and its local helpers have gone; a click
  // only writes the log line.
  const auto notBuilt = [this](const std::string& what) {
    return [this, what] { logMessage(what + " is not built yet: nothing shown."); };
  };
  mnuMiniNav = item(nullptr, "mnuMiniNav", "Vova Zurizovez", notBuilt("The Vova Zurizovez"));
  // Unlike the debug screens, the editor is shown modally, so the click action does not return
  // until it is closed.
  mnuEditRemoteUserList1 = item(nullptr, "mnuEditRemoteUserList1", "Edit Remote User List", [this] {
    if (auto* editor = findProgramForm<TfrmEditTelepresenceUsers>())
      editor->ShowModal();
    else
      logMessage("The remote user list editor has not been made: nothing shown.");
  });
  mnuDebug = item(nullptr, "mnuDebug", "&Debug", nullptr);
  mnuDebugReportTool1 =
      item(mnuDebug, "mnuDebugReportTool1", "DEBUG REPORT TOOL", [this] { runDebugReportTool(); });
  DebugScreens1 = item(mnuDebug, "DebugScreens1", "--- Debug Screens ---", nullptr);
  ComponentLogs2 = item(mnuDebug, "ComponentLogs2", "&Component Logs", [this] {
    showFormOrSay(findProgramForm<TfrmComponentLogs>(), this, "component log viewer");
  });
  SkypeRRM1 = item(mnuDebug, "SkypeRRM1", "Skype &RRM", [this] {
    showFormOrSay(findProgramForm<TfrmRequestResultManagerForSkype>(), this,
                  "Skype request result manager form");
  });
  DebugSettings1 = item(mnuDebug, "DebugSettings1", "--- Debug Settings ---", nullptr);
  // The lambda captures this and reads the member when clicked, so it does not matter that
  // mnuShowDebugTabs is assigned only after item returns.
  mnuShowDebugTabs = item(mnuDebug, "mnuShowDebugTabs", "Show Debug Tabs",
                          [this] { mnuShowDebugTabsClick(mnuShowDebugTabs); });
  // A caption of "-" makes a VCL menu draw a separator. The name is left empty because component
  // names must be unique within their owner and several separators share this form.
  item(mnuDebug, "", "-", nullptr);
  mnuShowSkypeCallManager =
      item(mnuDebug, "mnuShowSkypeCallManager", "Show Skype Call Manager",
           [this] { showFormOrSay(callManagerForm(), this, "call manager"); });
  item(mnuDebug, "", "-", nullptr);
  mnuShowEmotivExpressivLab1 =
      item(mnuDebug, "mnuShowEmotivExpressivLab1", "Show Emotiv Expressiv Lab",
           notBuilt("The headset expression lab"));
  mnuShowEmotivExpressivLab1->SetVisible(false);
  mnuShowTelepresenceUsers1 =
      item(mnuDebug, "mnuShowTelepresenceUsers1", "Show Telepresence Users", [this] {
        TDynamicStringArray names;
        // Without the data module pointer the list stays empty, and the log then shows the BEGIN
        // and END lines around an empty text.
        if (frmD) frmD->getTelepresenceUserNames(names);
        std::string joined;
        // The line break goes before each name except the first, so "ann" and "bob" become
        // "ann\r\nbob" with no trailing break. The whole list is then logged by one call.
        for (const std::string& name : names) joined += (joined.empty() ? "" : "\r\n") + name;
        logMessage("----------- BEGIN TELEPRESENCE USERS LIST -----------");
        logMessage(joined);
        logMessage("----------- END TELEPRESENCE USERS LIST -----------");
      });
  mnuHelp = item(nullptr, "mnuHelp", "&Help", nullptr);
  N1 = item(mnuHelp, "N1", "---- Wizards ---", nullptr);
  mnuSkypeAccountConfigWizard1 =
      item(mnuHelp, "mnuSkypeAccountConfigWizard1", "Skype &Account Config Wizard",
           notBuilt("The Skype account wizard"));
  mnuRovioConfigWizard1 = item(mnuHelp, "mnuRovioConfigWizard1", "&Rovio Config Wizard",
                               notBuilt("The Rovio configuration wizard"));
  mnuEmotivConfigWizardBasic1 =
      item(mnuHelp, "mnuEmotivConfigWizardBasic1", "Emotiv Config Wizard (Basic)",
           notBuilt("The headset configuration wizard"));
  mnuEmotivConfigWizardBasic1->SetVisible(false);
  mnuEmotivConfigWizardAdvanced1 =
      item(mnuHelp, "mnuEmotivConfigWizardAdvanced1", "Emotiv Config Wizard (Advanced)", nullptr);
  mnuEmotivConfigWizardAdvanced1->SetVisible(false);
  mnuEvernoteConfigWizard1 = item(mnuHelp, "mnuEvernoteConfigWizard1", "Movie Maker Config Wizard",
                                  notBuilt("The movie maker options wizard"));
  mnuSkypeDetectionWizard2 = item(mnuHelp, "mnuSkypeDetectionWizard2", "&Skype Detection Wizard",
                                  notBuilt("The Skype detection wizard"));
  item(mnuHelp, "", "-", nullptr);
  mnuTechSupportForum1 = item(mnuHelp, "mnuTechSupportForum1", "&Tech Support Forum", [this] {
    // The configuration is tested before the form is looked up, so an unconfigured forum gives its
    // own message and not the one about a form that has not been made.
    if (!TfrmTechSupportForum::isForumConfigured())
      logMessage(TECH_SUPPORT_FORUM_NOT_CONFIGURED);
    else
      showFormOrSay(findProgramForm<TfrmTechSupportForum>(), this, "support forum browser");
  });
  mnuTestModalMessageBox1 =
      item(nullptr, "mnuTestModalMessageBox1", "Test Modal Message Box",
           [this] { MessageBox(Handle(), "Test.", "", MB_OK | MB_ICONWARNING | MB_TASKMODAL); });
  mnuTestModalMessageBox1->SetVisible(false);
  mnuSettings = item(nullptr, "mnuSettings", "Settings", nullptr);
  mnuDisableAuxiliaryControls1 =
      item(mnuSettings, "mnuDisableAuxiliaryControls1", "Disable Auxiliary Controls",
           [this] { setDisableAuxiliaryControls(!areAuxiliaryControlsDisabled()); });
  // The item's check mark is its own state: a click inverts it and does nothing more here. The
  // lambda reads the pointer through this, as it is assigned only once item has returned.
  mnuDisableRobot1 = item(mnuSettings, "mnuDisableRobot1", "Disable Robot",
                          [this] { mnuDisableRobot1->SetChecked(!mnuDisableRobot1->Checked()); });
}

// --- logs ---

void TfrmMainHubrion::logMessage(const std::string& text) {
  addToMemoLog(memoLog, text, LOG_BOX_MAX_LINES);
}

// Writes to the Errors box only. Use reportError when the indicator should light as well.
void TfrmMainHubrion::logErrorMessage(const std::string& text) {
  addToMemoLog(memoErrors, text, LOG_BOX_MAX_LINES);
}

// Adds the text to the Errors box and switches the errors indicator on. The second argument is
// ignored, so the "Exception" that errGlobal_Report passes does not appear in the box.
void TfrmMainHubrion::reportError(const std::string& text, const std::string&) {
  logErrorMessage(text);
  ShowErrorsComponent1->setActive(true);
}

// Brings the Errors tab to the front. The clear flag is left as the component passed it in.
void TfrmMainHubrion::ShowErrorsComponent1ViewErrors(TShowErrorsComponent*, bool&) {
  pagMain->SetActivePage(tabErrors);
}

// --- the debug surface ---

void TfrmMainHubrion::mnuShowDebugTabsClick(TObject*) {
  // The menu item's check mark holds the current state, so the new value is its inverse: unchecked
  // gives true, which shows the tabs and sets the mark.
  const bool value = !mnuShowDebugTabs->Checked();
  showDebugTabs(value);
  logMessage("The Vova Zurizovez is not built yet: its debug tabs are left as they are.");
  // The call manager gets the same value, so its debug tabs follow this form's; without a call
  // manager only this form changes.
  if (TfrmManageSkypeCallToRobot* callManager = callManagerForm())
    callManager->showDebugTabs(value);
}

// Applies one value to every debug tab and control listed here. The check mark is set in this
// method and not in the click handler, so a direct call also leaves the menu in step and the next
// click inverts the right state. Welcome, Rovio Video Stream, Log and Errors are not in the lists
// and keep their visibility.
void TfrmMainHubrion::showDebugTabs(bool value) {
  mnuShowDebugTabs->SetChecked(value);
  for (TTabSheet* sheet : {tabComponents, tabSendRobotCommands, tabRRM})
    sheet->SetTabVisible(value);
  // The camera frame's own debug tabs, once the frame is on the form.
  if (TComponent* video = FindComponent("frameRovioVideo1"))
    for (const char* name : {"tabComponents_video", "tabInformation_video", "tabRRM_video"})
      if (auto* sheet = dynamic_cast<TTabSheet*>(video->FindComponent(name)))
        sheet->SetTabVisible(value);
  for (TTabSheet* sheet :
       {tabRovioAudioIn, tabRovioAudioOut, tabStateMachineStatuses, tabRemoteRequestsLog})
    sheet->SetTabVisible(value);
  // The list type is spelled out because the elements are pointers to different control classes,
  // from which a plain braced list could not deduce a single type.
  for (TControl* control :
       std::initializer_list<TControl*>{chkFullMemoryScanIsActive, chkMic2RovSpkrOnSgAssigned,
                                        chkSendStatusUpdates, cmdForceCloseSendCmdsConnect})
    control->SetVisible(value);
  Repaint();
}

// --- timers ---

void TfrmMainHubrion::timOnceASecondTimer(TObject*) {
  // Both check boxes serve as indicators: each tick overwrites them with the measured state, so a
  // click by the user lasts only until the next tick.
  chkFullMemoryScanIsActive->SetChecked(plat::memoryManagerFullScanActive());
  // Checked means that the component currently has a sample grabber callback assigned; the
  // callback is only tested, not called.
  chkMic2RovSpkrOnSgAssigned->SetChecked(
      bool(localChains().DXChainComponent_mic2Rovspkr_->vsi_OnSampleGrabberBuffer));
  localChains().refreshChainInfo();
}

void TfrmMainHubrion::timCpuUsageTimer(TObject*) {
  // FCpuUsage is a replaceable source and may be unset, in which case the reading is 0 and the
  // line says 0.00.
  const double reading = FCpuUsage ? FCpuUsage() : 0.0;
  char percent[32];
  // Two decimals are always written, so 7.5 becomes "7.50"; snprintf keeps the text within the
  // buffer.
  std::snprintf(percent, sizeof percent, "%.2f", reading);
  // The reading goes to the component log under the timer's name, not to the form's Log box. The
  // marker is wrapped in std::string so that the + operators join strings.
  postComponentDiagnosticMessage(std::string(COMBINED_LOG_MARKER) + "CPU usage is " + percent +
                                     " at time: " + formatTimeOfDay(true, Now()),
                                 kCpuTimerComponent);
}

// --- buttons and check boxes ---

void TfrmMainHubrion::cmdForceCloseSendCmdsConnectClick(TObject*) {
  // The frame and its component must exist, but the thread may be null; then nothing is aborted
  // and the log says so.
  TClientThread_roviosendcmd_* sender =
      frameRovioSendCommands1->BgRovioSendCommands_indy1->thread();
  if (sender) sender->abortConnection();
  logMessage(sender ? "The send commands connection was closed."
                    : "The send commands connection has no sender thread: nothing closed.");
}

void TfrmMainHubrion::chkSendStatusUpdatesClick(TObject*) {}
