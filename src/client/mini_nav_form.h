#pragma once
// TfrmMiniNav ("Vova Zurizovez"): the remote user's driving screen, docked into the main
// window's "Mini-Navigator" tab. The form itself: its controls, tabs and menus, its life cycle
// (start-up once on the first show, closing hides it until the program shuts down, a once-only
// shut-down), the drive and camera controls with their command table, the refusal of the driving
// tabs while no Rovio is connected, and the list of remote servers with their Skype online
// status (the names from the client's datasets, the statuses kept in the form's server info
// collection). The command path is TMiniNavCommandPath (mini_nav_commands.h); the call and the Rovio
// connection are TMiniNavSession (mini_nav_session.h); the "Emotiv EPOC" tab's headset driving
// is TMiniNavHeadset (mini_nav_headset.h). The Rovio settings, recording and home controls
// exist as designed; the recording controls are TMiniNavRecording (mini_nav_recording.h), the
// sound settings TMiniNavAudioSettings (mini_nav_audio_settings.h); the others only write a
// line that they are not built yet.
//
// The form and its parts reach the Skype link, the headset objects, the command packages and the
// command mode only through the ports main hands it (TMiniNavPorts, mini_nav_ports.h).
//
// GUI thread only. Skype notifications, request results and timers arrive as window messages.
// It never blocks; the boxes it shows are task-modal warnings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/mini_nav_commands.h"
#include "client/mini_nav_headset.h"
#include "client/mini_nav_ports.h"
#include "client/mini_nav_audio_settings.h"
#include "client/mini_nav_recording.h"
#include "client/mini_nav_server_list.h"
#include "client/mini_nav_session.h"
#include "client/skype_server_info.h"
#include "crossthread/global_initialization_component.h"
#include "foundation/logs/show_errors_component.h"
#include "foundation/messaging/message_numbers.h"
#include "requests/request_result_manager.h"
#include "requests/rrm_events.h"
#include "shellkit/peak_meter.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/label.h"
#include "vcl/list_box.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/status_bar.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"
#include "vcl/track_bar.h"

inline constexpr const char* MINI_NAV_CAPTION = "Vova Zurizovez";
inline constexpr int32_t MINI_NAV_DEFAULT_WIDTH = 500;
inline constexpr const char* MINI_NAV_NOT_CONNECTED_CAPTION = "Rovio Is Not Connected";
inline constexpr const char* MINI_NAV_NOT_CONNECTED_TEXT =
    "Please connect to a Rovio robot before trying to drive.";

// Which speed a drive control sends.
enum class TMiniNavSpeed { None, Driving, Turning };

// One row of the command table: a control of the form and what it sends.
struct TMiniNavControlCommand {
  const char* control;  // the control's name
  const char* hint;
  const char* command;  // on mouse down (drive buttons) or click
  TMiniNavSpeed speed;
  const char* releaseCommand;  // on mouse up; nullptr: none
};
// The drive buttons, the STOP buttons, the camera buttons and the rotate and test controls.
const std::vector<TMiniNavControlCommand>& miniNavControlCommands();

class TframeRovioCommandMode;
class TframeRovioVideoPreview;

class TfrmMiniNav : public TShellForm,
                    private TMiniNavCommandFace,
                    private TMiniNavSessionFace,
                    private TMiniNavHeadsetFace,
                    private TMiniNavServerListFace,
                    private TMiniNavRecordingFace {
 public:
  RTL_CLASS_NAME(TfrmMiniNav, TShellForm)
  explicit TfrmMiniNav(TComponent* AOwner);
  ~TfrmMiniNav() override;

  // --- design-time components ---
  TPageControl* pagMain;
  TTabSheet* tabConnect;
  TTabSheet* tabNavigate;
  TTabSheet* tabEmotiv;
  TTabSheet* tabErrors;
  TTabSheet* tabComponents;
  TTabSheet* tabRobotCommands;
  TTabSheet* tabRRMForLocalMode;
  TTabSheet* tabStateMachineStatuses;
  TPageControl* pagInfo_;
  TTabSheet* tabHelp;
  TTabSheet* tabSessionLog;
  TMemo* memoRobotCommandsLog;
  TMemo* memoSessionLog;
  TMemo* memoErrors;
  TButton* cmdClearErrors;
  TButton* cmdClearRobotCommands;
  TCheckBox* chkSuppressRobotCmds;
  TShowErrorsComponent* ShowErrorsComponent1;
  TframeRequestResultManager* frameRRMForLocalMode;

  // CONNECT!: the server list and the call controls.
  TListBox* lstServerNames;
  TPanel* pnlCallControls;
  TButton* cmdConnect;
  TButton* cmdAdd;
  TButton* cmdHangUp;

  // Navigate and Emotiv EPOC: the drive controls (named as in the command table).
  TButton* cmdUpButton;
  TButton* cmdButtonDown;
  TButton* cmdButtonLeft;
  TButton* cmdButtonRight;
  TButton* cmdArrowLeft;
  TButton* cmdArrowRight;
  TButton* cmdButtonStop;
  TButton* cmdStop;
  TButton* cmdButtonCameraDown;
  TButton* cmdButtonCameraMiddle;
  TButton* cmdButtonCameraUp;
  TButton* zledRotate_45_Left;
  TButton* zledRotate_90_Left;
  TButton* zledRotate_135_Left;
  TButton* zledRotate_45_Right;
  TButton* zledRotate_90_Right;
  TButton* zledRotate_135_Right;
  TButton* zledRotate_180;
  TCheckBox* switchHeadlight;
  TCheckBox* switchInfraredDetector;
  TButton* cmdButtonHome;
  TButton* cmdButtonSaveHome;
  TButton* cmdCheckBattery;
  TButton* cmdButtonTakeAPicture;
  TTrackBar* trkbarFastDrivingSpeed;
  TTrackBar* trkbarFastTurningSpeed;

  // Status of the Rovio (Navigate tab).
  TPeakMeter* peakBattery;
  TPeakMeter* peakWiFi;
  TCheckBox* ledDocked;
  TCheckBox* ledIR;
  TCheckBox* ledObstacle;
  TPanel* pnlChargingStatus;
  TLabel* lblLastUpdate;

  // Emotiv EPOC: the local preview of the Rovio's video and the command-mode indicator.
  TframeRovioVideoPreview* frameRovioVideoPreview1;
  TframeRovioCommandMode* frameRovioCommandMode1;

  TTimer* timInitialize;
  TGlobalInitializationComponent* GlobalInitializationComponent1;
  TRRMEvents* RRMEvents1;
  TMainMenu* MainMenu1;
  TMenuItem* mnuShowDebugTabs;
  TMenuItem* mnuDisableCognitivTriggering;

  // --- the pieces ---
  TMiniNavCommandPath& commands() { return *commands_; }
  TMiniNavSession& session() { return *session_; }
  TMiniNavServerList& serverList() { return *serverList_; }
  // The remote servers of the last refresh and the Skype online status of each.
  TSkypeServerInfoCollection& serverInfo() { return serverInfo_; }
  TMiniNavHeadset& headset() { return *headset_; }
  // RECORD, STOP RECORDING, the recording time and the note size meter.
  TMiniNavRecording& recording() { return *recording_; }
  // The Rovio's sound settings and "Reset Volumes".
  TMiniNavAudioSettings& audioSettings() { return *audioSettings_; }

  // The ports the form and its parts use: main hands them right after making the form, before
  // its first show.
  void setPorts(const TMiniNavPorts& ports);

  // --- the form's operations ---
  bool isRovioConnected() override { return session_->isConnected(); }
  // Set while a drive button is held down (read by the once-a-second report request).
  bool isDriveButtonHeld() const { return driveButtonHeld_; }
  void showDrivingTabs() override;
  void showConnectTab() override;
  void showDebugTabs(bool visible);
  // The request result manager the command steps run with (the client logic form's); none: the
  // ports' Skype request result manager.
  void setCommandRequestResultManager(const IPtr<IManageRequestSteps>& manager) {
    commandManager_ = manager;
  }
  // Hands the form's request events to the Skype request result manager's form.
  std::function<void(TRRMEvents* events)> vsi_HandOffRRMEvents;
  // Shows the select-remote-server wizard modally and answers its modal result (2: cancelled).
  std::function<int()> vsi_RunSelectRemoteServerWizard;
  // The server the wizard last added (its selected name).
  std::function<std::string()> vsi_SelectedRemoteServerName;

  // Connect!, Add and Hang up.
  void cmdConnectClick();
  void cmdAddClick();
  void cmdHangUpClick();
  // The wizard, then the list refreshed; after a completed wizard with callTheNewServer, the
  // refreshed list selects the server it added and Connect! calls it.
  int runSelectRemoteServerWizard(bool callTheNewServer = false);

  // The stream the commands go to (the Skype link's main stream unless replaced).
  void setStream(std::unique_ptr<TMiniNavStream> stream) { stream_ = std::move(stream); }
  bool isObstacleBlinking() const { return obstacleBlinking_; }

  // The program is shutting down: closing no longer only hides the form.
  void setProgramShuttingDown(bool value) { programShuttingDown_ = value; }
  bool isShutDown() const { return shutDown_; }

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;
  void DoClose(TCloseAction& Action) override;
  void DoDestroy() override;
  void DoShow() override;

 private:
  void makeComponents();
  void makeDriveControls();
  void bindHandlers();
  void bindControlCommand(const TMiniNavControlCommand& row);
  TButton* button(const std::string& name) const;
  int speedOf(TMiniNavSpeed speed) const;
  void driveReleased(TObject* Sender, const char* releaseCommand);
  void pageChanged();
  void WMShowPages(TMessage& message);
  // Message 1167 of the note details form: wParam 1 confirmed, 0 cancelled.
  void WMNoteDetailsClosed(TMessage& message);
  void notBuiltYet(const std::string& what);
  void shutDownOnce();

  // --- TMiniNavCommandFace ---
  bool isStreamReady(std::string& reason) override;
  void getStreamResourceID(TExtendedResourceID& resourceID) override;
  void writeToStream(const std::string& pipeMessage) override;
  IPtr<IManageRequestSteps> getRequestResultManager() override;
  bool areRobotCommandsSuppressed() override { return chkSuppressRobotCmds->Checked(); }
  void showWarning(const std::string& text) override;
  void addSessionLogLine(const std::string& text) override;
  void recordingCommandAnswered(const std::string& name, bool succeeded) override {
    recording_->commandAnswered(name, succeeded);
  }
  void recordingCommandDropped(const std::string& name) override {
    recording_->commandDropped(name);
  }
  // --- TMiniNavRecordingFace ---
  std::string currentSkypeUserName() override;
  double compressionRatioMBperSec() override { return session_->compressionRatioMBperSec(); }
  // --- TMiniNavSessionFace ---
  IPtr<IManageRequestSteps> getOwnRequestResultManager() override;
  const TExtendedResourceID& getOwnResourceID() override { return ownResourceID_; }
  void showConnectButton() override;
  void showHangUpButton() override;
  void setCallStatusText(const std::string& text) override;
  void setErrorsPerMinuteText(const std::string& text) override;
  void showRovioStatus(const TMiniNavRovioStatus& status) override;
  bool isDriveButtonHeldNow() override { return driveButtonHeld_; }
  void startVideoPreview() override;
  void resetRecordingControls() override { recording_->resetRecordingControls(); }
  void stopVideoPreview() override;
  void showRovioConnectFailure(const std::string& text) override;
  // --- TMiniNavHeadsetFace ---
  int32_t drivingSpeed() override { return speedOf(TMiniNavSpeed::Driving); }
  int32_t turningSpeed() override { return speedOf(TMiniNavSpeed::Turning); }
  bool isCognitivTriggeringDisabled() override { return mnuDisableCognitivTriggering->Checked(); }
  void adjustRovioCommandMode() override { session_->adjustRovioCommandMode(); }
  void showWarningBox(const std::string& caption, const std::string& text) override;
  void showStatusText(const std::string& text) override { setStatusText(text); }
  void showUserProfiles() override;
  // --- TMiniNavServerListFace ---
  void setCallControlsEnabled(bool enabled) override;
  void fillServerList(const std::vector<std::string>& names) override;
  // The server list reads the client datasets' remote servers and keeps the statuses here.
  void bindServerList();

  TSkypeServerInfoCollection serverInfo_;
  // Made before the parts, which hold it; filled by setPorts.
  TMiniNavPorts ports_;
  std::unique_ptr<TMiniNavStream> stream_;
  std::unique_ptr<TMiniNavCommandPath> commands_;
  std::unique_ptr<TMiniNavSession> session_;
  std::unique_ptr<TMiniNavServerList> serverList_;
  std::unique_ptr<TMiniNavHeadset> headset_;
  std::unique_ptr<TMiniNavAudioSettings> audioSettings_;
  std::unique_ptr<TMiniNavRecording> recording_;
  IPtr<IManageRequestSteps> commandManager_;
  TExtendedResourceID ownResourceID_;
  bool driveButtonHeld_ = false;
  bool programShuttingDown_ = false;
  // The server a completed wizard added, called once the refreshed list shows it.
  std::string serverToCallAfterRefresh_;
  bool obstacleBlinking_ = false;
  bool shutDown_ = false;
  bool globalInitComplete_ = false;
};
