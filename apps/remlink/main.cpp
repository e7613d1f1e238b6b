// Remlink, the remote client: the program block. It registers the programs' broadcast messages,
// makes the forms that are built in their designed order (the main window first, the driving
// screen second, the others not built skipped with a debug line), joins them, and runs the
// message loop; the main window's start-up docks the driving screen and the logic form and shows
// the logic form, whose start-up brings the client up. Its exit code is the application's.
#include <cstdio>
#include <memory>
#include <string>

#include "client/about_form.h"
#include "client/alerts_form.h"
#include "client/confirm_choice_form.h"
#include "client/curqs_form.h"
#include "client/dataset_manager_remlink.h"
#include "client/launch_skype_form.h"
#include "client/logs_remlink_form.h"
#include "client/mini_nav_form.h"
#include "client/need_two_skype_accounts_form.h"
#include "client/new_server_access_privileges_form.h"
#include "client/remlink_logic_form.h"
#include "client/remlink_true_main_form.h"
#include "client/request_result_manager_main_form.h"
#include "client/select_remote_server_wizard.h"
#include "client/skype_search_for_new_contacts_wizard.h"
#include "client/skype_user_management_form.h"
#include "crossthread/curqs_form_interface.h"
#include "crossthread/state_machine_thread_safe_component.h"
#include "foundation/messaging/kinetrove_messages.h"
#include "foundation/telepresence/telepresence_services.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/frm_emotiv_user_profiles.h"
#include "headset/shipped_sound_fx.h"
#include "plat/debug_output.h"
#include "plat/file_version.h"
#include "requests/global_skype_rrm.h"
#include "robot/ccj_package_builder.h"
#include "robot/rovio_command_mode_frame.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/evernote_note_details_form.h"
#include "shellkit/kit_state_describers.h"
#include "shellkit/new_alerts.h"
#include "shellkit/program_block.h"
#include "shellkit/prompt_for_input.h"
#include "shellkit/safe_message_dialog.h"
#include "shellkit/tech_support_forum_form.h"
#include "shellkit/wizard_button_icons.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_account_config_wizard.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_contacts_list_wizard.h"
#include "skype/skype_detection_wizards.h"
#include "skype/skype_link_ports.h"
#include "skype/wizard_set_form.h"
#include "vcl/application.h"
#include "webui/face_switch.h"
#include "webui/web_face.h"

// The main form's caption shows the version read from this marker in the program file.
HUB_FILE_VERSION_MARKER

namespace {

std::string usageText() {
  return programUsageText("remlink", "The remote client.",
                          std::string("  skypeInstance=N  attach to the Skype client of account N "
                                      "only\n") +
                              webui::kFaceSwitchHelp);
}

void skipped(const char* formClass) {
  OutputDebugString(std::string("(Remlink) Form not built yet, skipped: ") + formClass);
}

}  // namespace

int main(int argc, char** argv) {
  if (programHelpAsked(argc, argv)) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  const webui::FaceChoice face = webui::chooseFace(argc, argv);
  if (!face.ok) {
    std::fprintf(stderr, "remlink: %s\n", face.error.c_str());
    std::fputs(usageText().c_str(), stderr);
    return 2;
  }
  if (!joinProgramDesktop("remlink")) return 2;
  installShippedSoundFX();
  registerKinetroveMessages();

  Application->Initialize();
  Application->SetTitle("Remlink");
  installRemlinkExceptionHandler();
  addKitStateDescribers();
  std::unique_ptr<webui::WebFace> webFace = webui::startFace(face.kind, stdout);
  // The Skype link's services go down to the request machinery before the first form that
  // makes a request result manager (the driving screen).
  setSkypeLinkServices(newSkypeLinkServices());
  // Every state machine gets its component for calls from other threads.
  setStateMachineThreadSafeComponentFactory(newStateMachineThreadSafeRequestStepComponent);
  TfrmRemlinkTrueMain* frmRemlinkTrueMain = nullptr;
  Application->CreateForm(frmRemlinkTrueMain);
  TfrmMiniNav* frmMiniNav = nullptr;
  Application->CreateForm(frmMiniNav);
  // The driving screen's ports. The package builder is the program's own. The Skype link's comm
  // manager and its request result manager come with the Skype request result manager's form
  // below and go before the driving screen; the headset objects come at the headset's first
  // activation and go at the program's end: those are asked for each time.
  TMiniNavPorts miniNavPorts;
  miniNavPorts.packageBuilder = IPtr<ICCJPackageBuilder>(new TCCJPackageBuilder());
  miniNavPorts.skypeCommManager = [] {
    return isGlobalSkypeCommManagerAssigned() ? getGlobalSkypeCommManager()
                                              : IPtr<ISkypeCommManager>();
  };
  miniNavPorts.skypeRequestResultManager = [] { return findGlobalSkypeRRM(); };
  miniNavPorts.headset = {initializeGlobalEmotivObjects, getGlobalEmoStatePublisher};
  miniNavPorts.commandMode = {TframeRovioCommandMode::getGlobalCommandMode,
                              TframeRovioCommandMode::setGlobalCommandMode};
  frmMiniNav->setPorts(miniNavPorts);
  frmRemlinkTrueMain->setMiniNavForm(frmMiniNav);
  TfrmMain* logicForm = nullptr;
  Application->CreateForm(logicForm);
  frmRemlinkTrueMain->setLogicForm(logicForm);
  logicForm->setMiniNavForm(frmMiniNav);
  TfrmManualSkypeAuthorization* frmManualSkypeAuthorization = nullptr;
  Application->CreateForm(frmManualSkypeAuthorization);
  TfrmAbout* frmAbout = nullptr;
  Application->CreateForm(frmAbout);
  TfrmLaunchSkype* frmLaunchSkype = nullptr;
  Application->CreateForm(frmLaunchSkype);
  TfrmWizardLaunchSkype* frmWizardLaunchSkype = nullptr;
  Application->CreateForm(frmWizardLaunchSkype);
  Application->CreateForm(frmSafeMessageDialog);
  TfrmRequestResultManager_main* frmRequestResultManager_main = nullptr;
  Application->CreateForm(frmRequestResultManager_main);
  TfrmWizardSkypeContactsList* frmWizardSkypeContactsList = nullptr;
  Application->CreateForm(frmWizardSkypeContactsList);
  TfrmWizardSkypeSearchForNewContacts* frmWizardSkypeSearchForNewContacts = nullptr;
  Application->CreateForm(frmWizardSkypeSearchForNewContacts);
  frmWizardSkypeContactsList->setSearchWizard(frmWizardSkypeSearchForNewContacts);
  TfrmConfirmChoice* frmConfirmChoice = nullptr;
  Application->CreateForm(frmConfirmChoice);
  TfrmRequestResultManagerForSkype* frmRequestResultManagerForSkype = nullptr;
  Application->CreateForm(frmRequestResultManagerForSkype);
  // Its result manager is the process's Skype request step manager (the form lets go of it when
  // it goes).
  setGlobalSkypeRequestStepManager(frmRequestResultManagerForSkype->getRequestResultManager());
  logicForm->setSkypeRequestResultManagerForm(frmRequestResultManagerForSkype);
  // The driving screen's request events go to the Skype request result manager's form, which is
  // made after the driving screen and so freed before it: it never holds them past their form.
  frmMiniNav->vsi_HandOffRRMEvents = [frmRequestResultManagerForSkype](TRRMEvents* events) {
    frmRequestResultManagerForSkype->setRRMEvents(events);
  };
  TfrmDSANeedTwoSkypeAccounts* frmDSANeedTwoSkypeAccounts = nullptr;
  Application->CreateForm(frmDSANeedTwoSkypeAccounts);
  TfrmWizardSelectRemoteServer* frmWizardSelectRemoteServer = nullptr;
  Application->CreateForm(frmWizardSelectRemoteServer);
  frmWizardSelectRemoteServer->setContactsWizard(frmWizardSkypeContactsList);
  Application->CreateForm(frmD_remlink);
  TfrmLogs_remlink* frmLogs_remlink = nullptr;
  Application->CreateForm(frmLogs_remlink);
  TfrmNewServerAccessPrivileges* frmNewServerAccessPrivileges = nullptr;
  Application->CreateForm(frmNewServerAccessPrivileges);
  TfrmCURQS* frmCURQS = nullptr;
  Application->CreateForm(frmCURQS);
  // The procedural-call simulators find it as the global CURQS form (it lets go at its shut-down).
  setGlobalCURQSForm(frmCURQS);
  TfrmAlerts* frmAlerts = nullptr;
  Application->CreateForm(frmAlerts);
  // The client's alerts (access granted, a refused request) go to its alerts window.
  setTelepresenceAlertsFunction(
      [frmAlerts](const std::string& text) { showNewAlerts(frmAlerts, text); });
  TfrmSkypeUserManagement1* frmSkypeUserManagement1 = nullptr;
  Application->CreateForm(frmSkypeUserManagement1);
  // The logic form's test tab shows it; its dormant pending-request machine would show the new
  // server access form.
  logicForm->setSkypeUserManagementForm(frmSkypeUserManagement1);
  logicForm->setNewServerAccessForm(frmNewServerAccessPrivileges);
  TfrmComponentLogs* frmComponentLogs = nullptr;
  Application->CreateForm(frmComponentLogs);
  frmRemlinkTrueMain->setComponentLogsForm(frmComponentLogs);
  TfrmWizardSet1* frmWizardSet1 = nullptr;
  Application->CreateForm(frmWizardSet1);
  TfrmWizardSkypeDetection* frmWizardSkypeDetection = nullptr;
  Application->CreateForm(frmWizardSkypeDetection);
  // The client starts the remote user's account and knows no skypeInstance switch.
  frmWizardSkypeDetection->setAccount({"SKYPE_NAME_FOR_REMLINK", false});
  TdatamGlobal* datamGlobal = nullptr;
  Application->CreateForm(datamGlobal);
  // Made as in the server, but the client's set links it into no tab.
  TfrmWizardSkypeAccountConfig_* frmWizardSkypeAccountConfig_ = nullptr;
  Application->CreateForm(frmWizardSkypeAccountConfig_);
  TfrmTechSupportForum* frmTechSupportForum = nullptr;
  Application->CreateForm(frmTechSupportForum);
  frmTechSupportForum->setForeignLinksOutside(true);
  Application->CreateForm(frmPromptForInput2);
  skipped("TfrmWizardEmoBasicConfig");
  skipped("TfrmDebugNudgeTurn");
  Application->CreateForm(frmPromptForInput);
  TfrmEmotivUserProfiles* emotivUserProfiles = nullptr;
  Application->CreateForm(emotivUserProfiles);
  TfrmEvernoteNoteDetails* frmEvernoteNoteDetails = nullptr;
  Application->CreateForm(frmEvernoteNoteDetails);
  // RECORD asks the note details form, which answers the driving screen with 1167 when it
  // closes; a confirmed answer's request is the form's.
  frmMiniNav->recording().vsi_GetEvernoteNoteDetails =
      [frmEvernoteNoteDetails, frmMiniNav](const std::string& userName) {
        frmEvernoteNoteDetails->getEvernoteNoteDetails(frmMiniNav, userName);
      };
  frmMiniNav->recording().vsi_BuildStartRecordingReelwright = [frmEvernoteNoteDetails] {
    return frmEvernoteNoteDetails->buildStartRecordingReelwright();
  };
  // The wizards: the detection wizard calls the launch and manual authorization wizards inside
  // the one "Wizards" window; every wizard gets its assistant before any frame start-up.
  frmWizardSkypeDetection->setCalledWizards(frmWizardLaunchSkype, frmManualSkypeAuthorization);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeDetection, frmWizardSkypeDetection);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeAuthorization,
                                  frmManualSkypeAuthorization);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeLaunch, frmWizardLaunchSkype);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeContactsList,
                                  frmWizardSkypeContactsList);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSearchForNewServers,
                                  frmWizardSkypeSearchForNewContacts);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeRemote, frmWizardSelectRemoteServer);
  // The driving screen's Add (and Connect! with no server) shows the access wizard in the set.
  frmMiniNav->vsi_RunSelectRemoteServerWizard = [frmWizardSet1, frmWizardSelectRemoteServer] {
    return frmWizardSet1->showWizard(frmWizardSelectRemoteServer, true);
  };
  frmMiniNav->vsi_SelectedRemoteServerName = [frmWizardSelectRemoteServer] {
    return frmWizardSelectRemoteServer->selectedServerName();
  };
  setWizardSetForm(frmWizardSet1);
  if (!installWizardButtonIcons())
    OutputDebugString("(Remlink) The wizard button pictures could not be written.");
  // The start chain: the two-accounts notice, the Skype detection wizard (at every start), then
  // the headset configuration wizard unless completed (not built yet: skipped with a line).
  logicForm->setStartChainForms(frmDSANeedTwoSkypeAccounts,
                                {{"TfrmWizardSkypeDetection", frmWizardSkypeDetection, false},
                                 {"TfrmWizardEmoBasicConfig", nullptr, true}});
  const int exitCode = Application->Run();
  webFace.reset();
  // The forms go before the program ends: their threads are joined, their files closed.
  setWizardSetForm(nullptr);
  setTelepresenceAlertsFunction(nullptr);
  vcl::resetApplication();
  // The driving screen's headset objects: the engine workers stop, the publisher goes.
  finalizeGlobalEmotivObjects();
  setSkypeLinkServices(nullptr);
  return exitCode;
}
