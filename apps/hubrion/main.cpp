// Hubrion, the robot server: the program block. It installs the robot tables the program ships
// (a user's own are kept), registers the programs' broadcast messages, makes the forms that are
// built in their designed order (the main form first) and runs the message loop; the main form's
// start-up brings the server up. Its forms are drawn in a browser page (the web face, whose address
// it prints) unless --ui=console is given. Its exit code is the application's (non-zero when
// start-up could not go on), 2 for a command line it refuses.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crossthread/state_machine_thread_safe_component.h"
#include "foundation/csv/global_dataset_manager.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/shipped_graphics.h"
#include "headset/wizard_emo_basic_config_form.h"
#include "plat/debug_output.h"
#include "plat/desktop.h"
#include "plat/file_version.h"
#include "requests/global_skype_rrm.h"
#include "robot/ccj_package_builder.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/python_interpreter.h"
#include "robot/robot_list.h"
#include "robot/rovio_client_form.h"
#include "robot/rovio_configuration_wizard.h"
#include "robot/shipped_robot_data.h"
#include "server/shipped_note_templates.h"
#include "server/hubrion_server_ports.h"
#include "server/main_hubrion_form.h"
#include "server/movie_maker_options_wizard.h"
#include "server/server_miscellany.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/dsa_template_form.h"
#include "shellkit/kit_state_describers.h"
#include "shellkit/prompt_for_input.h"
#include "shellkit/safe_message_dialog.h"
#include "shellkit/tech_support_forum_form.h"
#include "shellkit/template_wizards.h"
#include "shellkit/wizard_button_icons.h"
#include "skype/datam_global.h"
#include "skype/edit_telepresence_users_form.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_account_config_wizard.h"
#include "skype/new_telepresence_user_form.h"
#include "skype/skype_contacts_list_wizard.h"
#include "skype/skype_detection_wizards.h"
#include "skype/skype_link_ports.h"
#include "skype/wizard_set_form.h"
#include "vcl/application.h"
#include "webui/face_switch.h"

// The main form's caption shows the version read from this marker in the program file.
HUB_FILE_VERSION_MARKER

namespace {

constexpr const char* kHelp =
    "Usage: hubrion [SDGBPUCFZKWR=kscesgdfs] [--ui=web|console] [name=value ...]\n"
    "The robot server. Its arguments are name=value pairs; a first argument that is the dummy\n"
    "token SDGBPUCFZKWR=kscesgdfs (the command line of every program the system starts begins\n"
    "with it) is skipped.\n"
    "  restarted        written by the server when it restarts itself after Skype\n"
    "                   authorization\n"
    "  skypeInstance=N  attach to the Skype client of account N only\n"
    "  email=false      no movie delivery by e-mail\n";
constexpr const char* kHelpLine = "  --help           this text\n";

void usage(std::FILE* out) {
  std::fputs(kHelp, out);
  std::fputs(webui::kFaceSwitchHelp, out);
  std::fputs(kHelpLine, out);
}

void skipped(const char* formClass) {
  OutputDebugString(std::string("(Hubrion) Form not built yet, skipped: ") + formClass);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      return 0;
    }
  const webui::FaceChoice face = webui::chooseFace(argc, argv);
  if (!face.ok) {
    std::fprintf(stderr, "hubrion: %s\n", face.error.c_str());
    usage(stderr);
    return 2;
  }
  if (!plat::JoinDesktop()) {
    std::fputs("hubrion: the desktop cannot be reached.\n", stderr);
    return 2;
  }
  installShippedRobotList();
  loadGlobalRobotList();
  // The data store finds each robot's folder where the robot list says the robot is.
  setRobotDataPathFunction(robotDataPath);
  installShippedRobotTables();
  installShippedGraphics();
  installShippedNoteTemplates();
  registerKinetroveMessages();

  Application->Initialize();
  Application->SetTitle("Hubrion");
  // The embedded Python interpreter, whose module search path the Python script jobs search
  // first: started here on the GUI thread, finalised once the forms are gone. One that cannot
  // start leaves the program running without Python jobs (building one raises).
  std::unique_ptr<TPythonInterpreter> python;
  try {
    python = std::make_unique<TPythonInterpreter>();
  } catch (const Exception& E) {
    OutputDebugString("(Hubrion) " + E.Message);
  }
  installMyExceptionHandler();
  addKitStateDescribers();
  std::unique_ptr<webui::WebFace> webFace = webui::startFace(face.kind, stdout);
  // The Skype link's services go down to the request machinery before the first form that makes
  // a request result manager (the main form's Rovio command frame).
  setSkypeLinkServices(newSkypeLinkServices());
  // Every state machine gets its component for calls from other threads.
  setStateMachineThreadSafeComponentFactory(newStateMachineThreadSafeRequestStepComponent);
  TfrmMainHubrion* frmMainHubrion = nullptr;
  Application->CreateForm(frmMainHubrion);
  // The server core's ports. The package builder is the program's own. The Skype link's comm
  // manager comes with the Skype request result manager's form and the data module is made
  // below, both after the main form, and both go before it: those are asked for each time.
  frmMainHubrion->setPorts(
      processWideServerPorts(IPtr<ICCJPackageBuilder>(new TCCJPackageBuilder())));
  skipped("TForm1");
  TfrmRequestResultManagerForSkype* frmRequestResultManagerForSkype = nullptr;
  Application->CreateForm(frmRequestResultManagerForSkype);
  // Its result manager is the process's Skype request step manager (the form lets go of it when
  // it goes).
  setGlobalSkypeRequestStepManager(frmRequestResultManagerForSkype->getRequestResultManager());
  TfrmWizardLaunchSkype* frmWizardLaunchSkype = nullptr;
  Application->CreateForm(frmWizardLaunchSkype);
  TfrmWizardSet1* frmWizardSet1 = nullptr;
  Application->CreateForm(frmWizardSet1);
  TfrmTemplateForDSAs* frmTemplateForDSAs = nullptr;
  Application->CreateForm(frmTemplateForDSAs);
  skipped("TfrmSkypeDetectionWizard_DSA");
  TfrmWizardSkypeDetection* frmWizardSkypeDetection = nullptr;
  Application->CreateForm(frmWizardSkypeDetection);
  TfrmManualSkypeAuthorization* frmManualSkypeAuthorization = nullptr;
  Application->CreateForm(frmManualSkypeAuthorization);
  TfrmWizardSkypeContactsList* frmWizardSkypeContactsList = nullptr;
  Application->CreateForm(frmWizardSkypeContactsList);
  TfrmComponentLogs* frmComponentLogs = nullptr;
  Application->CreateForm(frmComponentLogs);
  TfrmDummyWizard* frmDummyWizard = nullptr;
  Application->CreateForm(frmDummyWizard);
  TfrmDummyWizard2* frmDummyWizard2 = nullptr;
  Application->CreateForm(frmDummyWizard2);
  TfrmWizardConfigure_quillax* frmWizardConfigure_quillax = nullptr;
  Application->CreateForm(frmWizardConfigure_quillax);
  TfrmManageSkypeCallToRobot* frmManageSkypeCallToRobot = nullptr;
  Application->CreateForm(frmManageSkypeCallToRobot);
  frmManageSkypeCallToRobot->setRequestResultManagerHost(frmRequestResultManagerForSkype);
  frmManageSkypeCallToRobot->setCallToRobotHost(frmMainHubrion->getCallToRobotHost());
  // The audio bridge form: made with the program, never shown (nothing opens its devices).
  TfrmRovioClient* frmRovioClient = nullptr;
  Application->CreateForm(frmRovioClient);
  TfrmWizardRovioConfiguration* frmWizardRovioConfiguration = nullptr;
  Application->CreateForm(frmWizardRovioConfiguration);
  frmWizardRovioConfiguration->setCommandRoad(rovioCommandRoadOf(frmMainHubrion));
  skipped("TfrmTestVoiceCommand");
  Application->CreateForm(frmD);
  TdatamGlobal* datamGlobal = nullptr;
  Application->CreateForm(datamGlobal);
  skipped("TfrmMiniNav");
  Application->CreateForm(frmSafeMessageDialog);
  TfrmWizardSkypeAccountConfig_* frmWizardSkypeAccountConfig_ = nullptr;
  Application->CreateForm(frmWizardSkypeAccountConfig_);
  TfrmTechSupportForum* frmTechSupportForum = nullptr;
  Application->CreateForm(frmTechSupportForum);
  skipped("TfrmEmoExpressivLab");
  TfrmWizardEmoBasicConfig* frmWizardEmoBasicConfig = nullptr;
  Application->CreateForm(frmWizardEmoBasicConfig);
  Application->CreateForm(frmPromptForInput2);
  skipped("TfrmDebugNudgeTurn");
  skipped("TfrmEmotivUserProfiles");
  Application->CreateForm(frmPromptForInput);
  TfrmNewTelepresenceUser* frmNewTelepresenceUser = nullptr;
  Application->CreateForm(frmNewTelepresenceUser);
  TfrmEditTelepresenceUsers* frmEditTelepresenceUsers = nullptr;
  Application->CreateForm(frmEditTelepresenceUsers);
  frmEditTelepresenceUsers->frameEditTelepresenceUsers1->setNewUserForm(frmNewTelepresenceUser);
  TfrmWizardMovieMakerOptions* frmWizardMovieMakerOptions = nullptr;
  Application->CreateForm(frmWizardMovieMakerOptions);
  skipped("TfrmEvernoteNoteDetails_");
  // The wizards: the detection wizard calls the launch and manual authorization wizards inside
  // the one "Wizards" window; every wizard gets its assistant before any frame start-up.
  frmWizardSkypeDetection->setCalledWizards(frmWizardLaunchSkype, frmManualSkypeAuthorization);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeDetection, frmWizardSkypeDetection);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeAuthorization,
                                  frmManualSkypeAuthorization);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeLaunch, frmWizardLaunchSkype);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeAccountConfiguration,
                                  frmWizardSkypeAccountConfig_);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedSkypeContactsList,
                                  frmWizardSkypeContactsList);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedRovioConfiguration,
                                  frmWizardRovioConfiguration);
  frmWizardSet1->linkEmbeddedForm(frmWizardSet1->embedEmotivConfiguration, frmWizardEmoBasicConfig);
  setWizardSetForm(frmWizardSet1);
  if (!installWizardButtonIcons())
    OutputDebugString("(Hubrion) The wizard button pictures could not be written.");
  // The first-run chain, in its designed order; the Skype detection wizard runs at every start.
  frmMainHubrion->setFirstRunWizards({
      {"TfrmWizardSkypeAccountConfig_", frmWizardSkypeAccountConfig_, true},
      {"TfrmWizardSkypeDetection", frmWizardSkypeDetection, false},
      {"TfrmWizardRovioConfiguration", frmWizardRovioConfiguration, true},
      {"TfrmWizardEmoBasicConfig", frmWizardEmoBasicConfig, true},
  });
  frmMainHubrion->mnuSkypeDetectionWizard2->OnClick = [frmWizardSkypeDetection](TObject*) {
    showWizard(frmWizardSkypeDetection, true);
  };
  frmMainHubrion->mnuSkypeAccountConfigWizard1->OnClick = [frmWizardSkypeAccountConfig_](TObject*) {
    showWizard(frmWizardSkypeAccountConfig_, true);
  };
  frmMainHubrion->mnuRovioConfigWizard1->OnClick = [frmWizardRovioConfiguration](TObject*) {
    showWizard(frmWizardRovioConfiguration, true);
  };
  frmMainHubrion->mnuEmotivConfigWizardBasic1->OnClick = [frmWizardEmoBasicConfig](TObject*) {
    showWizard(frmWizardEmoBasicConfig, true);
  };
  frmMainHubrion->setMovieMakerOptionsWizard(frmWizardMovieMakerOptions);
  frmMainHubrion->mnuEvernoteConfigWizard1->OnClick = [frmWizardMovieMakerOptions](TObject*) {
    frmWizardMovieMakerOptions->ShowModal();
  };
  const int exitCode = Application->Run();
  // The page stops following the forms, then the forms go before the program ends: their
  // threads are joined, their files closed.
  webFace.reset();
  setWizardSetForm(nullptr);
  vcl::resetApplication();
  // The headset objects the wizards made: the engine workers stop, the publisher goes.
  finalizeGlobalEmotivObjects();
  setSkypeLinkServices(nullptr);
  python.reset();
  return exitCode;
}
