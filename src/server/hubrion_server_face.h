#pragma once
// THubrionServerFace: what the server core (THubrionServerCore) needs of the main form that
// shows it, each a narrow operation: the Log, Errors and Remote Requests Log boxes, the status
// bar, the two menu checks that gate robot commands, the connection LED and countdown, the
// pause and resume of the sound, the Rovio command frame's queue and command link, the request
// step manager the machines run on, the recording's switch, clock and movie maker process, the
// call manager, the "Rovio Video Stream" tab and the local sound chains. The main form implements
// it.
//
// The program-wide tables the core reads (the robot's commands, the device table) come through
// it too, so that the core never reads a program-wide getter of them.
//
// Threads: the GUI thread calls every operation, but playRovioAudioInLocally, which the robot
// microphone's thread calls. Never: an operation waits for the robot or shows a dialog.
#include <cstdint>
#include <string>

#include "foundation/csv/shared_records.h"
#include "rtl/interfaces.h"
#include "transport/ccj_records.h"
#include "transport/custom_command_job.h"
#include "transport/tiny_socket_interfaces.h"

class IManageRequestSteps;
class IRobosapienCommands;

class THubrionServerFace {
 public:
  // The form's name (its component log's name and the name it answers calls under).
  virtual std::string componentName() const = 0;
  // Its class name (what its own requesters are described under).
  virtual std::string componentClassName() const = 0;

  // The robot's command table of the current robot (raises before start-up has made it).
  virtual IPtr<IRobosapienCommands> robotCommands() = 0;
  // The current device's row of the device table.
  virtual void getDeviceConfig(TDeviceConfiguration_remote& config) = 0;

  // --- the boxes and the status bar ---
  // The Log, trimmed to its lines before the line is added.
  virtual void logMessage(const std::string& text) = 0;
  // The Log and the Errors box, the line added as it is.
  virtual void addLogLine(const std::string& text) = 0;
  virtual void addErrorsLine(const std::string& text) = 0;
  // The Errors box gets the text and the indicator blinks.
  virtual void reportError(const std::string& text, const std::string& className) = 0;
  // The Remote Requests Log, the line as it is (its time stamp already in front).
  virtual void addRemoteRequestLine(const std::string& line) = 0;
  // The status bar's text, in black.
  virtual void showStatusText(const std::string& text) = 0;

  // --- the menu checks ---
  // "Disable Robot" and "Disable Auxiliary Controls" as they are checked now.
  virtual bool isRobotDisabledChecked() const = 0;
  virtual bool isAuxiliaryControlsDisabledChecked() const = 0;
  // The "Disable Auxiliary Controls" check alone (not stored).
  virtual void setAuxiliaryControlsDisabledChecked(bool checked) = 0;

  // --- the connection's LED and countdown ---
  virtual void showConnectedLED(bool lit) = 0;
  virtual void showConnectionCountdown(int32_t remainingSeconds) = 0;

  // --- the sound to the robot ---
  virtual void pauseAudioProcessing() = 0;
  virtual void resumeAudioProcessing() = 0;

  // --- the Rovio command frame ---
  // The job queued for the robot (priority 0 first).
  virtual void queueRobotCommand(const IPtr<ICustomCommandJob>& job, int32_t priority) = 0;
  // Every queued job dropped.
  virtual void clearRobotCommandQueue() = 0;
  // The command link opened to the device, a held command's repeats that far apart.
  virtual void openSendCommands(const IPtr<ITinySocketEasyInterface>& requester,
                                const TDeviceConfiguration_remote& config,
                                int32_t repeatIntervalMs) = 0;
  // The command link closed for good: the next command opens a new one.
  virtual void closeSendCommands(const IPtr<ITinySocketEasyInterface>& requester) = 0;
  // The request step manager the connection machines and the call's end disconnect run on.
  virtual IPtr<IManageRequestSteps> requestStepManager() = 0;

  // --- the recording ---
  // "Record Incoming Calls" as it is checked now.
  virtual bool isRecordingSwitchOn() const = 0;
  // The recording clock started and stopped.
  virtual void startRecordingClock() = 0;
  virtual void stopRecordingClock() = 0;
  // The call's chat so far (empty without a call manager form).
  virtual std::string callChatLogText() const = 0;
  // The movie maker's program and command line; then the program started (its end comes back
  // through THubrionServerCore::movieMakerTerminated).
  virtual void setMovieMakerCommand(const std::string& program, const std::string& commandLine) = 0;
  virtual void startMovieMaker() = 0;

  // --- the call ---
  // The call manager form shown; False when it has not been made.
  virtual bool showCallManager() = 0;
  // The call in progress starts its remote session for the requester; False when no call is in
  // progress or no call manager form has been made.
  virtual bool startRemlinkSession(const IPtr<ITinySocketEasyInterface>& requester) = 0;

  // --- what the robot's streams ask of the form ---
  virtual void selectVideoStreamTab() = 0;
  virtual void startLocalChains() = 0;
  virtual void stopLocalChains() = 0;
  // The robot microphone's thread: the sound to the local loudspeaker chain.
  virtual bool playRovioAudioInLocally(const std::string& senderName, const int16_t* samples,
                                       int byteCount) = 0;

 protected:
  ~THubrionServerFace() = default;
};
