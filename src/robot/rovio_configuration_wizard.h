#pragma once
// TfrmWizardRovioConfiguration ("Rovio Configuration Wizard"): sets the server up for one Rovio.
// The robot's alias, address, port and administrator login are entered in the device editor and
// saved in the device configuration table; a test command (the robot command labelled "test")
// and, 2000 ms later, "Camera_Down" prove them; a full status report (asked again until every
// field the robot's firmware gives has come) shows whether the login is an administrator's
// (privilege 0) and whether the home position is saved; on a docked robot without one the
// wizard saves it ("Update_Home_Location") and checks a fresh report afterwards. Each check is a
// state machine whose commands take the main form's road (IRovioCommandRoad), as a local
// requester's would; replies come back to the machine's live request step. As a carrier
// (ITinySocketInterface) it takes the pipe messages the request result manager addresses to its
// extended resource ID: an error fails the active step, a job result completes the test page.
// It is a page of the wizard set (embedded through embedRovioConfiguration).
//
// GUI thread only: its pages, machines, timer and the replies all run there. It never waits or
// pumps; the 2000 ms before "Camera_Down" is a timer of plat's clock. Freed, it ends every run
// of its machines that has not ended (the program's shut-down notice comes first and makes the
// machines forget them): no request step of its outlives the form.
#include <map>
#include <memory>
#include <string>

#include "plat/thread_checker.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "robot/rovio_command_road.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_interfaces.h"
#include "shellkit/wizard_pages.h"
#include "transport/rovio_records.h"
#include "transport/tiny_socket_interfaces.h"

class TButton;
class TGroupBox;
class TLabel;
class TPanel;
class TTimer;
class TframeDeviceConfigEditor;
class TframeGetWirelessAccessPoint;
class TframeHelpInstructionsLite;
class TJvVigenereCipher;
class ICustomCommandJob;

// Ini keys (section MAIN_CONFIGURATION) of the two web pages the wizard opens; empty by default:
// nothing opens while one is not set.
inline constexpr const char* INI_KEY_ROVIO_SOFTWARE_DOWNLOAD_PAGE = "ROVIO_SOFTWARE_DOWNLOAD_PAGE";
// The custom tabs of the test page that a 401, 404 or 407 reply to the test command selects.
inline constexpr const char* ROVIO_TEST_CUSTOM_TABS[] = {"testCustomTab", "tab401", "tab404",
                                                         "tab407"};
inline constexpr int ROVIO_UNTEST_WAIT_MS = 2000;

class TfrmWizardRovioConfiguration : public TShellForm,
                                     public virtual IWizardSetMember,
                                     public virtual ITinySocketInterface {
 public:
  RTL_CLASS_NAME(TfrmWizardRovioConfiguration, TShellForm)
  explicit TfrmWizardRovioConfiguration(TComponent* AOwner);
  ~TfrmWizardRovioConfiguration() override;
  // Free() frees the form's own components (its timers among them) before the destructor runs:
  // the machines' runs end here, while every part of the form still exists.
  void BeforeDestruction() override;

  TJvWizardExtended* wizRovioConfiguration;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizPageWelcome;
  TframeHelpInstructionsLite* frameHelpWelcome;
  TJvWizardInteriorPage* wizPageWirelessAccessPoint;
  TframeHelpInstructionsLite* frameHelpWirelessAccessPoint;
  TJvWizardInteriorPage* wizPageEditConfiguration;
  TframeDeviceConfigEditor* frameDeviceConfigEditor1;
  TWizardStepPage wizPageTestYourSettings;
  TWizardStepPage wizpageValidateSettings_;
  TWizardStepPage wizPageSaveHomeLocation_;
  TJvWizardWelcomePage* wizpageSuccess;
  TframeHelpInstructionsLite* frameHelpSuccess;
  TPanel* pnlAuxButtons;
  TframeGetWirelessAccessPoint* frameGetWirelessAccessPoint1;
  TButton* cmdTechSupport;
  TGroupBox* grpLinks;
  TLabel* lblDownloadSoftware;
  TTimer* timUntest;

  TVSI_StateMachine* statemDoRobotCommand_;
  TVSI_StateMachineStep* stepStartSendCommands_dorobotcmd_;
  TVSI_StateMachineStep* stepDoSendRobotCommand_dorobotcmd_;
  TVSI_StateMachineStep* stepUntestCommand_dorobotcmd_;
  TVSI_StateMachineStep* stepStopSendCommands_dorobotcmd_;
  TVSI_StateMachineStep* stepSuccess_dorobotcmd_;
  TVSI_StateMachine* statemValidateSettings_;
  TVSI_StateMachineStep* stepRequestStatusUpdate_validsettings_;
  TVSI_StateMachineStep* stepCheckAdminStatus_validsettings_;
  TVSI_StateMachineStep* stepCheckHomeLocation_validsettings_;
  TVSI_StateMachineStep* stepSuccess_validsettings_;
  TVSI_StateMachine* statemGetFullRovioReport_;
  TVSI_StateMachineStep* stepStartSendCommands_fullrovreport_;
  TVSI_StateMachineStep* stepRequestStatusUpdate_fullrovreport_;
  TVSI_StateMachineStep* stepStopSendCommands_fullrovreport_;
  TVSI_StateMachineStep* stepSuccess_fullrovreport_;
  TVSI_StateMachine* statemSaveHomeLocation_;
  TVSI_StateMachineStep* stepRequestStatusUpdate1_savehomeloc_;
  TVSI_StateMachineStep* stepCheckDockedStatus_savehomeloc_;
  TVSI_StateMachineStep* stepSetHomeLocation_savehomeloc_;
  TVSI_StateMachineStep* stepRequestStatusUpdate2_savehomeloc_;
  TVSI_StateMachineStep* stepCheckHomeLocationStatus_savehomeloc_;
  TVSI_StateMachineStep* stepSuccess_savehomeloc_;

  // The main form's road to the robot (the program's main hands it in before the first show).
  void setCommandRoad(std::shared_ptr<IRovioCommandRoad> road) { road_ = std::move(road); }
  // Runs statemDoRobotCommand_ for that command (the untest flag left as it is).
  void runRobotCommand(const std::string& commandName);

  // What the checks read, for the form's own steps and its tests.
  const IPtr<IRovioReport>& mergedRovioReport() const { return mergedReport_; }
  int statusRequestCount() const { return statusRequestCount_; }
  const std::string& testCommandName() const { return testCommandName_; }
  // The custom tab the test page shows when it fails ("" for none).
  const std::string& customTabToSelect() const { return customTabToSelect_; }

  // The report check: the merged report must exist and hold every field the robot's firmware
  // gives, else "(<caller>) The merged Rovio Report object is unassigned." / "... is
  // incomplete."; an empty caller raises.
  IRovioReport& checkedReport(const std::string& callerName);
  // The text of a failed home save for the report's responses code.
  static std::string homeSaveFailedText(int32_t responsesCode);

  // A finished job addressed to the wizard: its HTTP error fails the test page on the tab of its
  // status (the tab text "" for other codes), else the page succeeds.
  void ccjCompleted(const IPtr<ICustomCommandJob>& job);
  const TExtendedResourceID& extendedResourceID() const { return resourceID_; }
  TJvVigenereCipher* cipher() const { return cipher_.get(); }

  // ITinySocketInterface, for pipe messages addressed to the wizard's extended resource ID.
  HUB_TINY_SOCKET_CARRIER_OPERATIONS

  // IWizardSetMember: nothing to do on entry or exit.
  void enterWizardSet() override {}
  void leaveWizardSet() override {}

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  void makePages();
  void makeMachines();
  void wirePages();
  void wireCommandMachine();
  void wireFullReportMachine();
  void wireValidateMachine();
  void wireSaveHomeMachine();
  // Handlers every machine shares: failures and background exceptions reach the page.
  void wireCommonHandlers(TVSI_StateMachine* machine);
  // Each run of the machine is noted from its first step until its end (runs_).
  void trackRunOf(TVSI_StateMachine* machine);
  // Deletes the request step of every run still noted.
  void endMachineRuns() noexcept;
  bool runsEnded_ = false;
  IRovioCommandRoad& road(const char* method) const;
  IPtr<IWizardAssistant> assistant() const;
  IPtr<ITinySocketEasyInterface> requesterOf(TVSI_StateMachine* machine) const;
  void runMachine(TVSI_StateMachine* machine);
  void runChild(TVSI_StateMachine* parent, TVSI_StateMachine* child);
  // The page's step fails with the error (nil: without details), once: only while it tests.
  void pageFailed(const IPtr<IErrorObject>& error, bool showDetails);
  void pageSucceeded(TJvWizardCustomPage* destination);
  // The HTTP-error rule: false (and the page failed) for an error of the robot's reply.
  bool httpResultPassed(const IPtr<IPostMessageUserData>& result);
  void selectTabForStatus(int32_t statusCode);
  void requestStatusUpdate(TVSI_StateMachineStep* step);
  // The step's simple result is the child machine's answer: the report check follows.
  void onChildReport(TVSI_StateMachineStep* step, const char* callerName);

  // The resource ID must be the wizard's, else the message given (after "(Class.method) ").
  void checkOurResourceID(const TExtendedResourceID& resourceID, const std::string& method,
                          const std::string& message) const;
  std::shared_ptr<IRovioCommandRoad> road_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TExtendedResourceID resourceID_;
  std::string testCommandName_;
  std::string commandToSend_;
  bool untest_ = false;
  int statusRequestCount_ = 0;
  IPtr<IRovioReport> mergedReport_;
  std::string customTabToSelect_;
  // The machine that runs a child now, per child (nil: run on its own).
  TVSI_StateMachine* parentOfCommand_ = nullptr;
  TVSI_StateMachine* parentOfReport_ = nullptr;
  // The request step of each machine's run that has begun and not yet ended.
  std::map<TVSI_StateMachine*, IPtr<IRQS2_StateMachine>> runs_;
  plat::ThreadChecker ownerThread_;
};
