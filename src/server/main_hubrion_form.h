#pragma once
// TfrmMainHubrion: the robot server's main form, its state and its start-up and shut-down. The
// first show posts WM_APP_STARTUP once; its handler brings the server up in its designed steps
// (each step leaves a line in the start-up trace and in the debug output), then hands over to
// the start-up barrier, whose completion starts the CPU log timer, runs the first-run wizards
// that exist and opens the welcome page when the maker's web site is set. Closing and
// destroying the form both run the shut-down, once for the life of the form.
//
// GUI thread only. Start-up never shows a dialog except the error box of a start-up that cannot
// go on (that one also ends the program with a non-zero exit code); nothing is sent off the
// machine unless the maker's web site is set.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

class TGlobalInitializationComponent;
class TframeRequestResultManager;
class TframeRovioSendCommands;
class TMemo;
class TMessageAccumulator;
class TReceiveBufferForClientSocket;
class TSkypeComponent;
class TTinySocketFake;
class TStatusBar;
class TTimer;
class ITinySocketInterface;
class ITinySocketEasyInterface;
class IRovioStreamOperations;
class TRequestStepComponent;
// Skype call events
class ISKD_CallStatus;
class ISkypeCallEnvironmentIsReady;
class ISkypeIncomingCallIsReady;
class TfrmManageSkypeCallToRobot;
// menus, timers, logs and error handling
class Exception;
class IUnhandledException;
class TButton;
class TCheckBox;
class TCheckBoxExtended;
class TErrorReportRecoverComponent;
class TMainMenu;
class TMenuItem;
class TPageControl;
class TShowErrorsComponent;
class TTabSheet;

// The lines the Log and Errors boxes keep before a line is added.
inline constexpr int LOG_BOX_MAX_LINES = 200;
// The ini key (section MAIN_CONFIGURATION) of the maker's problem-report e-mail address; empty
// by default.
inline constexpr const char* INI_KEY_PROBLEM_REPORT_EMAIL = "PROBLEM_REPORT_EMAIL";
inline constexpr const char* DEBUG_REPORT_FOLDER = "debug-report-tool";
inline constexpr const char* DEBUG_REPORT_FILE = "debug-report.txt";
// Installs TfrmMainHubrion::myExceptionHandler as the application's exception handler (the
// program block does so before any form exists).
void installMyExceptionHandler();
// The program's one form of the class (nil when none has been made).
template <class T>
T* findProgramForm() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<T*>(Screen->Forms(i))) return form;
  return nullptr;
}

// The ini key (section MAIN_CONFIGURATION) of the maker's web site; empty by default.
inline constexpr const char* INI_KEY_MAKER_WEB_SITE = "MAKER_WEB_SITE";
inline constexpr const char* HUBRION_MAIN_FORM_SECTION = "frmMainHubrion";
inline constexpr const char* INI_KEY_DISABLE_ROVIO_AUX_CONTROLS =
    "Disable Rovio Auxiliary Controls";
inline constexpr const char* HUBRION_CAPTION_PREFIX =
    "Hubrion (for Kinetrove, Emotiv EPOC version) version : ";
inline constexpr const char* MORE_THAN_ONE_DEVICE_MESSAGE =
    "(TfrmMain.WMAppStartup) More than one hardware device was found.  This is currently not "
    "supported.";

// The server's welcome page on the maker's site.
inline constexpr const char* HUBRION_WELCOME_PAGE_PATH = "/quick-install.php";

// The server's welcome page address (server_miscellany.h) on HUBRION_WELCOME_PAGE_PATH.
std::string welcomePageUrl(const std::string& site, const std::string& userSignature,
                           const std::string& version, const std::string& programName);

struct TVideoFormat {
  int32_t width = 320;
  int32_t height = 240;
  int32_t frameRate = 15;
};

class TfrmMainHubrion : public TForm {
 public:
  RTL_CLASS_NAME(TfrmMainHubrion, TForm)
  explicit TfrmMainHubrion(TComponent* AOwner);
  ~TfrmMainHubrion() override;

  // --- design-time components ---
  TStatusBar* StatusBar1;
  TMemo* memoLog;
  TMemo* memoErrors;
  TTimer* timOnceASecond;
  TTimer* timCpuUsage;
  TGlobalInitializationComponent* GlobalInitializationComponent1;
  TSkypeComponent* SkypeComponent1;
  TframeRovioSendCommands* frameRovioSendCommands1;
  // The request result manager of the Rovio command frame (the barrier's manager).
  TframeRequestResultManager* frameRequestResultManager_sendrobotcmds;
  bool mnuDisableAuxControlsChecked = false;

  // --- state ---
  bool FStartUpDone = false;
  bool FShutDownDone = false;
  IPtr<ITinySocketInterface> FFakeTinySocket;
  bool FIsRobotMoving = false;
  bool FRecordingInProgress = false;
  bool FSavedAuxControlsDisabled = false;
  bool FStopRecordingRequested = false;
  int32_t FAudioPauseMs = 500;
  bool FTalkDetected = false;
  bool FPrevTalkDetected = false;
  long double FMicVolumeMultiplier = 1.0L;
  long double FAutoMuteVolumeMultiplier = 0.1L;
  long double FSpeakerVolumeMultiplier = 1.0L;
  int32_t FTalkDetectionThreshold = 0;
  bool FAutoMuteActive = false;
  TDateTime FLastAudioResumeTime = 0;
  TDateTime FLastTalkEndTime = 0;
  bool FRovioConnected = false;
  bool FSendUpdates = false;
  bool FAP2APStreamReady = false;
  IPtr<ITinySocketEasyInterface> FMasterConnection;
  TVideoFormat FVideoFormat;
  std::string FJobFileName;
  TMessageAccumulator* FVideoAccumulator = nullptr;
  IPtr<TReceiveBufferForClientSocket> FRtspReceiveBuffer;

  // The program-wide values start-up set.
  const std::string& currentRobotName() const { return currentRobotName_; }

  // The steps start-up, the barrier completion and shut-down took, in order.
  const std::vector<std::string>& trace() const { return trace_; }
  // How many start-up messages the form posted itself.
  int startUpMessagesPosted() const { return startUpMessagesPosted_; }

  void setStatusText(const std::string& text, TColor color);
  void doFormShutdown();

  // --- the robot's streams (camera, microphone, speaker) ---
  // The streams the connection machines start and stop; not owned. Nil until the streams are
  // made (tests hand in a fake).
  IRovioStreamOperations* FStreams = nullptr;
  void setStreamOperations(IRovioStreamOperations* streams) { FStreams = streams; }

  // --- remote command dispatch and the Rovio connection machines ---
  // Runs the disconnect machine for the end of a call.
  TRequestStepComponent* RQS_DisconnectRovio_ = nullptr;

  // --- Skype call events ---
  // The handlers of SkypeComponent1's events (GUI thread); each answers True.
  bool SkypeComponent1vsi_OnCallIsRinging(TSkypeComponent* Sender,
                                          const IPtr<ISKD_CallStatus>& intfCallStatus);
  // A call of a telepresence user (letter case ignored) is answered; any other keeps ringing.
  // A nil detail raises.
  bool SkypeComponent1vsi_OnIncomingCallIsReady(TSkypeComponent* Sender,
                                                const IPtr<ISkypeIncomingCallIsReady>& intf);
  // Logs the call and shows the call manager form.
  bool SkypeComponent1vsi_OnCallInProgress(TSkypeComponent* Sender,
                                           const IPtr<ISKD_CallStatus>& intfCallStatus);
  // Sets FAP2APStreamReady.
  bool SkypeComponent1vsi_OnAP2APStreamIsReady(TSkypeComponent* Sender,
                                               const IPtr<ISkypeCallEnvironmentIsReady>& intf);
  // Stops a running recording, runs RQS_DisconnectRovio_, clears FAP2APStreamReady.
  bool SkypeComponent1vsi_OnCallIsFinished(TSkypeComponent* Sender,
                                           const IPtr<ISKD_CallStatus>& intfCallStatus);
  // Error replies to a caller: not implemented, both raise.
  void sendPlainTextErrorToCaller(const std::string& text);
  void sendRichErrorDocumentToCaller(const std::string& text, const std::string& document);

  // --- menus, timers, logs and error handling ---
  TPageControl* pagMain;
  TTabSheet* tabWelcome;
  TTabSheet* tabRovioVideoStream;
  TTabSheet* tabRovioAudioIn;
  TTabSheet* tabRovioAudioOut;
  TTabSheet* tabSendRobotCommands;
  TTabSheet* tabComponents;
  TTabSheet* tabRRM;
  TTabSheet* tabStateMachineStatuses;
  TTabSheet* tabRemoteRequestsLog;
  TTabSheet* tabLog;
  TTabSheet* tabErrors;
  TShowErrorsComponent* ShowErrorsComponent1;
  TErrorReportRecoverComponent* errGlobal_;
  TCheckBox* chkFullMemoryScanIsActive;
  TCheckBox* chkMic2RovSpkrOnSgAssigned;
  TCheckBoxExtended* chkSendStatusUpdates;
  TButton* cmdForceCloseSendCmdsConnect;
  TMainMenu* MainMenu1;
  TMenuItem* mnuMiniNav;
  TMenuItem* mnuEditRemoteUserList1;
  TMenuItem* mnuDebug;
  TMenuItem* mnuDebugReportTool1;
  TMenuItem* DebugScreens1;
  TMenuItem* ComponentLogs2;
  TMenuItem* SkypeRRM1;
  TMenuItem* DebugSettings1;
  TMenuItem* mnuShowDebugTabs;
  TMenuItem* mnuShowSkypeCallManager;
  TMenuItem* mnuShowEmotivExpressivLab1;
  TMenuItem* mnuShowTelepresenceUsers1;
  TMenuItem* mnuHelp;
  TMenuItem* N1;
  TMenuItem* mnuSkypeAccountConfigWizard1;
  TMenuItem* mnuRovioConfigWizard1;
  TMenuItem* mnuEmotivConfigWizardBasic1;
  TMenuItem* mnuEmotivConfigWizardAdvanced1;
  TMenuItem* mnuEvernoteConfigWizard1;
  TMenuItem* mnuSkypeDetectionWizard2;
  TMenuItem* mnuTechSupportForum1;
  TMenuItem* mnuTestModalMessageBox1;
  TMenuItem* mnuSettings;
  TMenuItem* mnuDisableAuxiliaryControls1;
  TMenuItem* mnuDisableRobot1;
  // The CPU-usage reading (percent) of the five-second log; made by start-up.
  std::function<double()> FCpuUsage;

  // The Log and Errors boxes, trimmed to LOG_BOX_MAX_LINES before each line is added.
  void logMessage(const std::string& text);
  void logErrorMessage(const std::string& text);
  // The Errors box gets the text and the indicator blinks; the class name is not shown.
  void reportError(const std::string& text, const std::string& className);
  // The debug tabs (seven of pagMain, three of the camera frame when it exists) and the four
  // debug controls; the menu check follows.
  void showDebugTabs(bool value);
  void mnuShowDebugTabsClick(TObject* Sender);
  void timOnceASecondTimer(TObject* Sender);
  void timCpuUsageTimer(TObject* Sender);
  [[noreturn]] void raiseExceptionNow();
  void runDebugReportTool();
  // The application's exception handler: nothing while the program shuts down, never a dialog.
  static void myExceptionHandler(TObject* Sender, const Exception& E);
  void errGlobal_Report(TObject* Sender, const IPtr<IUnhandledException>& report);
  void ShowErrorsComponent1ViewErrors(TShowErrorsComponent* Sender, bool& bClear);
  void cmdForceCloseSendCmdsConnectClick(TObject* Sender);
  void chkSendStatusUpdatesClick(TObject* Sender);

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;
  void DoDestroy() override;

 private:
  void WMAppStartup(TMessage& Message);
  void runStartUp();
  void GlobalInitializationComponent1vsi_OnGlobalInitComplete(TObject* Sender);
  void runShutDownSteps();
  // Adds the line to the trace and the debug output.
  void traceStep(const std::string& line);
  // A start-up that cannot go on: the error box, the Errors memo, a non-zero exit code.
  void failStartUp(const std::string& message);
  void takeDeviceAlias();
  // The components of the menus, the log tabs and the debug controls (from the constructor).
  void makeMenusTabsAndLogs();
  void bindSkypeCallEvents();
  // The call manager form of the program (nil when it has not been made).
  TfrmManageSkypeCallToRobot* callManagerForm() const;

  TTinySocketFake* fakeTinySocket_ = nullptr;
  std::string currentRobotName_;
  std::vector<std::string> trace_;
  int startUpMessagesPosted_ = 0;
};
