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
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/error_objects.h"  // remote command dispatch
#include "media/movie_job_record.h"  // recording and the movie maker
#include "transport/skype_records.h"
#include "foundation/web/welcome_page.h"  // INI_KEY_MAKER_WEB_SITE
#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "skype/first_run_wizard_chain.h"
#include "server/hubrion_server_face.h"
#include "server/hubrion_server_ports.h"
#include "server/hubrion_server_state.h"
#include "server/program_forms.h"
#include "server/rovio_connection_machines.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
// remote command dispatch and the Rovio connection machines
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/rovio_records.h"
#include "transport/tiny_socket_interfaces.h"

class TGlobalInitializationComponent;
// recording and the movie maker
class IRovioRecordingWriter;
class IRovioCommandIsFinished;
class IStartRecordingReelwright;
class TJvCreateProcess;
class TframeRecordingTime;
class TframeRequestResultManager;
class TframeRovioSendCommands;
class TframeRovioVideo;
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
class ICallToRobotHost;
class TMainFormCallToRobotHost;
class THubrionServerCore;
// the server's sound processing and its controls
class TServerLocalChains;
class TServerSoundControls;
class TServerSoundProcessing;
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
// The report interval: the driving screen asks for a fresh report once a second, and the
// full-report machine asks the robot again for missing fields no sooner.
inline constexpr int ROVIO_REPORT_INTERVAL_MS = 1000;
// The ini key (section MAIN_CONFIGURATION) of the maker's problem-report e-mail address; empty
// by default.
inline constexpr const char* INI_KEY_PROBLEM_REPORT_EMAIL = "PROBLEM_REPORT_EMAIL";
inline constexpr const char* DEBUG_REPORT_FOLDER = "debug-report-tool";
inline constexpr const char* DEBUG_REPORT_FILE = "debug-report.txt";
// Installs TfrmMainHubrion::myExceptionHandler as the application's exception handler (the
// program block does so before any form exists).
void installMyExceptionHandler();
// remote command dispatch and the Rovio connection machines
class TImage;
class TImageList;
class TSegmentDisplay;
class TVSI_StateMachine;
class TVSI_StateMachineStep;
class ICustomCommandJob;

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

// The state the form shares with its server core (THubrionServerState) and the connection
// machines the core drives (TRovioConnectionMachines) are the form's own fields; the core (the
// remote command dispatch, the machines' handlers, the streams, the recording and the call
// events) reaches the form through its face (THubrionServerFace), which the form implements; the form's designed
// methods of those concerns hand over to the core.
class TfrmMainHubrion : public TForm,
                        public THubrionServerState,
                        public TRovioConnectionMachines,
                        private THubrionServerFace {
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
  // The camera's preview with its frame-drop decision, on the "Rovio Video Stream" tab.
  TframeRovioVideo* frameRovioVideo1 = nullptr;
  // The request result manager of the Rovio command frame (the barrier's manager).
  TframeRequestResultManager* frameRequestResultManager_sendrobotcmds;

  // --- state ---
  bool FStartUpDone = false;
  bool FShutDownDone = false;
  IPtr<ITinySocketInterface> FFakeTinySocket;
  bool FTalkDetected = false;
  bool FPrevTalkDetected = false;
  bool FAutoMuteActive = false;
  TDateTime FLastAudioResumeTime = 0;
  TDateTime FLastTalkEndTime = 0;
  TMessageAccumulator* FVideoAccumulator = nullptr;
  IPtr<TReceiveBufferForClientSocket> FRtspReceiveBuffer;

  // The program-wide values start-up set.
  const std::string& currentRobotName() const { return currentRobotName_; }

  // The first-run wizards the barrier's completion shows in turn through the wizard set, the
  // Skype account wizard first (the program's main hands them in; none: the step is skipped).
  void setFirstRunWizards(std::vector<TFirstRunWizard> wizards) {
    firstRunWizards_ = std::move(wizards);
  }
  // What the server core is handed in place of process-wide objects (THubrionServerPorts): the
  // program's main fills them right after making the form, before its first show; the form keeps
  // them for the core.
  void setPorts(const THubrionServerPorts& ports);
  // The movie maker options wizard the recording switch opens when recording is not yet
  // configured (the program's main hands it in; none: the switch only says so in the Log).
  void setMovieMakerOptionsWizard(TForm* wizard) { movieMakerOptionsWizard_ = wizard; }

  // The steps start-up, the barrier completion and shut-down took, in order.
  const std::vector<std::string>& trace() const { return trace_; }
  // How many start-up messages the form posted itself.
  int startUpMessagesPosted() const { return startUpMessagesPosted_; }

  void setStatusText(const std::string& text, TColor color);
  void doFormShutdown();

  // --- the robot's streams (camera, microphone, speaker) ---
  // FStreams (THubrionServerState): the streams the connection machines start and stop.
  // Also where the sound processing sends the robot's speaker sound.
  void setStreamOperations(IRovioStreamOperations* streams);
  // Hands the streams' host and the sound processing the form's gains, master connection and
  // call manager as they are now (after each change of them).
  void syncStreamsHost();

  // --- the server's sound processing and its controls ---
  // The processing of the sound to the robot's speaker (any thread may transmit through it), the
  // local chains with the "Rovio Audio (In)" tab's controls, and the controls of the "Rovio Video
  // Stream" tab; made with the form.
  TServerSoundProcessing& soundProcessing() const { return *soundProcessing_; }
  TServerLocalChains& localChains() const { return *localChains_; }
  TServerSoundControls& soundControls() const { return *soundControls_; }
  bool isRobotMoving() const { return FIsRobotMoving; }
  void pauseAudioProcessing() override;
  void resumeAudioProcessing() override;
  // The finished command's event of the Rovio command sender: passed to the frame's own handler
  // first; a single-shot motion command then resumes the sound.
  void frameRovioSendCommands1BgRovioSendCommands_indy1CommandFinished(
      const IPtr<IRovioCommandIsFinished>& intfRovioCommandIsFinished);

  // --- remote command dispatch and the Rovio connection machines (the server core's) ---
  // The machines, their steps and RQS_DisconnectRovio_ (TRovioConnectionMachines).
  // The Remote Requests Log; the main form's tab "tabRemoteRequestsLog" takes it by name.
  TMemo* memoLog_cmdrequests_ = nullptr;
  TImage* ledConnectedToRovio = nullptr;     // lit while the Rovio is connected
  TImageList* imglstConnectedLED = nullptr;  // OFF 0, ON 1
  TSegmentDisplay* segRovioConnectionCountdown = nullptr;
  // The two menu checks that gate robot commands: "Disable Robot" (mnuDisableRobot1, not stored,
  // unchecked at start) and "Disable Auxiliary Controls" (mnuDisableAuxiliaryControls1).
  bool isRobotDisabled() const;
  bool areAuxiliaryControlsDisabled() const;
  // Sets the "Disable Auxiliary Controls" check and stores it in the ini.
  void setDisableAuxiliaryControls(bool checked);

  // What the call-to-robot form asks of this form, made with it: the program's main hands it to
  // that form; the shut-down takes it back. GUI thread.
  std::shared_ptr<ICallToRobotHost> getCallToRobotHost() const;

  // The one entry of every robot command: refused while a critical machine runs (but for its
  // own steps), logged, then a simple command, CLEAR, or a job for the Rovio command frame.
  void processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                         const IPtr<ITinySocketEasyInterface>& requester,
                         const IPtr<IPipeMessageHeaderHelper>& returnHeaderFields);
  // A robot command by name with "name=value" parameters, through processCCJPackage.
  void sendRobotCommandToRovio_direct(const std::string& robotCommandName,
                                      const IPtr<ITinySocketEasyInterface>& requester,
                                      const std::vector<std::string>& parameters);
  template <typename... Parameters>
  void sendRobotCommandToRovio_direct(const std::string& robotCommandName,
                                      const IPtr<ITinySocketEasyInterface>& requester,
                                      const Parameters&... parameters) {
    sendRobotCommandToRovio_direct(robotCommandName, requester,
                                   std::vector<std::string>{std::string(parameters)...});
  }
  void processSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                            const IPtr<ITinySocketEasyInterface>& requester);
  // notify False: the command sends no reply of its own (its refusals and errors still go).
  void dispatchSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                             const IPtr<ITinySocketEasyInterface>& requester, bool notify);
  void doBulkSettingsUpdate(const IPtr<ICustomCommandPackage>& package,
                            const IPtr<ITinySocketEasyInterface>& requester);
  void sendCommandToRobot(const IPtr<ICustomCommandJob>& job);
  void clearRobotCommands();
  void buildStateMachineErrMsg(const std::string& commandName, TVSI_StateMachine* stateMachine,
                               IPtr<IErrorObject>& errorObject);
  static bool isMotionCommand(const std::string& name);
  static bool isAuxiliaryCommand(const std::string& name);
  void logRemoteRequest(const std::string& text);

  void connectRovio(const IPtr<ITinySocketEasyInterface>& requester);
  void disconnectRovio(const IPtr<ITinySocketEasyInterface>& requester);
  void reconnectRovioAudio(const IPtr<ITinySocketEasyInterface>& requester);
  void startFullRovioReport(const IPtr<ITinySocketEasyInterface>& requester);
  void setMasterConnection(const IPtr<ITinySocketEasyInterface>& requester);
  void clearMasterConnection();
  void startSendCommands(const IPtr<ITinySocketEasyInterface>& requester);
  void stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester);
  bool isConnectedLEDLit() const;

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

  // --- recording and the movie maker (main_form_recording.cpp) ---
  // "Record Incoming Calls" (on at design time), the recording clock, the movie maker's process
  // and "Show Recordings Directory".
  TCheckBox* switchRecordingOnOff_ = nullptr;
  TframeRecordingTime* frameRecordingTime1 = nullptr;
  TJvCreateProcess* JvCreateProcess1 = nullptr;
  TButton* cmdShowRecordingsDir_ = nullptr;
  // The recording's request, writers, store names and job (THubrionServerState); the server core
  // runs the recording.

  // The movie maker's program file (<program folder>reelwrightmaker).
  static std::string movieMakerProgramPath();

  void doStartRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                  const IPtr<ITinySocketEasyInterface>& requester);
  // No answer at all for a second stop of one recording.
  void doStopRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                 const IPtr<ITinySocketEasyInterface>& requester);
  // Stops the writers, fills and writes the job and starts the movie maker; a failure ends the
  // recording state and reaches the guest. Nothing unless a recording is in progress.
  void dodoStopRecordingReelwright();
  void startVideoRecording();
  void startAudioInRecording();
  void startAudioOutRecording();
  void stopVideoRecording();
  void stopAudioInRecording();
  void stopAudioOutRecording();
  bool isRecording() const;
  // The server's command line has email=<false>; a value that is no Boolean raises.
  static bool isEmailDisabledByCommandLine();
  // The text to the Log (notify) or Errors (report, never a box), then to the guest by chat.
  void notifyRecordingGuest(const IPtr<IStartRecordingReelwright>& request,
                            const std::string& text);
  void reportRecordingError(const IPtr<IStartRecordingReelwright>& request,
                            const std::string& text, const std::string& detail);
  // The movie maker has ended.
  void JvCreateProcess1Terminate(TObject* Sender, uint32_t exitCode);
  void switchRecordingOnOff_Click(TObject* Sender);
  void cmdShowRecordingsDir_Click(TObject* Sender);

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
  void logMessage(const std::string& text) override;
  void logErrorMessage(const std::string& text);
  // The Errors box gets the text and the indicator blinks; the class name is not shown.
  void reportError(const std::string& text, const std::string& className) override;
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
  // The robot's streams, their host and the call-to-robot form's host: made with the form,
  // ended first at shut-down.
  void makeStreams();
  void freeStreams();
  // The sound processing, its controls and the local chains (made before the streams, freed
  // after them).
  void makeSoundProcessing();
  // The controls' values into the form's fields.
  void takeSoundValuesFromControls();
  std::unique_ptr<TServerSoundProcessing> soundProcessing_;
  std::unique_ptr<TServerLocalChains> localChains_;
  std::unique_ptr<TServerSoundControls> soundControls_;
  std::shared_ptr<TMainFormCallToRobotHost> callToRobotHost_;
  // Made before the core, which reads them; filled by setPorts.
  THubrionServerPorts ports_;
  // The server core: made once the sound processing is, freed with the form.
  std::unique_ptr<THubrionServerCore> core_;

  void WMAppStartup(TMessage& Message);
  void runStartUp();
  void GlobalInitializationComponent1vsi_OnGlobalInitComplete(TObject* Sender);
  // The barrier completion's steps 3 (the first-run wizards) and 4 (the welcome page), from the
  // message the completion posts, so that the wizards' modal loops run from the message loop.
  void WMRunFirstRunWizards(TMessage& Message);
  void runShutDownSteps();
  // Adds the line to the trace and the debug output.
  void traceStep(const std::string& line);
  // A start-up that cannot go on: the error box, the Errors memo, a non-zero exit code.
  void failStartUp(const std::string& message);
  void takeDeviceAlias();
  // The components of the menus, the log tabs and the debug controls (from the constructor).
  void makeMenusTabsAndLogs();
  // The recording switch, clock, process component and button (from the constructor).
  void makeRecordingControls();
  void bindSkypeCallEvents();
  // The call manager form of the program (nil when it has not been made).
  TfrmManageSkypeCallToRobot* callManagerForm() const;

  // --- the server core ---
  // The Remote Requests Log, the connection LED, the countdown and the machines (from the
  // constructor).
  void makeConnectionMachines();

  // THubrionServerFace
  std::string componentName() const override;
  std::string componentClassName() const override;
  IPtr<IRobosapienCommands> robotCommands() override;
  void getDeviceConfig(TDeviceConfiguration_remote& config) override;
  void addLogLine(const std::string& text) override;
  void addErrorsLine(const std::string& text) override;
  void addRemoteRequestLine(const std::string& line) override;
  void showStatusText(const std::string& text) override;
  bool isRobotDisabledChecked() const override;
  bool isAuxiliaryControlsDisabledChecked() const override;
  void setAuxiliaryControlsDisabledChecked(bool checked) override;
  void showConnectedLED(bool lit) override;
  void showConnectionCountdown(int32_t remainingSeconds) override;
  void queueRobotCommand(const IPtr<ICustomCommandJob>& job, int32_t priority) override;
  void clearRobotCommandQueue() override;
  void openSendCommands(const IPtr<ITinySocketEasyInterface>& requester,
                        const TDeviceConfiguration_remote& config,
                        int32_t repeatIntervalMs) override;
  void closeSendCommands(const IPtr<ITinySocketEasyInterface>& requester) override;
  IPtr<IManageRequestSteps> requestStepManager() override;
  bool isRecordingSwitchOn() const override;
  void startRecordingClock() override;
  void stopRecordingClock() override;
  std::string callChatLogText() const override;
  void setMovieMakerCommand(const std::string& program, const std::string& commandLine) override;
  void startMovieMaker() override;
  bool showCallManager() override;
  bool startRemlinkSession(const IPtr<ITinySocketEasyInterface>& requester) override;
  void selectVideoStreamTab() override;
  void startLocalChains() override;
  void stopLocalChains() override;
  bool playRovioAudioInLocally(const std::string& senderName, const int16_t* samples,
                               int byteCount) override;

  TTinySocketFake* fakeTinySocket_ = nullptr;
  std::string currentRobotName_;
  std::vector<std::string> trace_;
  int startUpMessagesPosted_ = 0;
  std::vector<TFirstRunWizard> firstRunWizards_;
  TForm* movieMakerOptionsWizard_ = nullptr;
  bool firstRunWizardsRun_ = false;
};
