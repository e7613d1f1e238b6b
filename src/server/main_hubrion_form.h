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
#include <cstdint>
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

  // --- menus, timers, logs and error handling ---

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

  TTinySocketFake* fakeTinySocket_ = nullptr;
  std::string currentRobotName_;
  std::vector<std::string> trace_;
  int startUpMessagesPosted_ = 0;
};
