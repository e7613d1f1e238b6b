// The server core's remote command dispatch: the one entry of every robot command, the server's
// own simple commands with their replies, the bulk settings update, the queueing of robot jobs
// on the Rovio command frame and the two menu checks that refuse robot commands. GUI thread
// only; it never waits for the robot (every answer goes back through the requester).
#include <array>
#include <cmath>
#include <string_view>

#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/text_splitting.h"
#include "foundation/text/vocabulary.h"
#include "media/compressor_settings.h"
#include "requests/vsi_state_machine.h"
#include "robot/ccj_package_builder.h"
#include "robot/robosapien_commands.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "server/hubrion_server_core.h"
#include "server/rovio_stream_operations.h"
#include "server/server_miscellany.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/simple_results.h"

namespace {

// A name in this list makes sendCommandToRobot pause the audio before the command is queued; a
// robot command that is not listed is queued with the sound left as it is.
constexpr std::array<std::string_view, 23> kMotionCommands = {
    "Go_Home",
    "camera_middle",
    "camera_up",
    "camera_down",
    "move_forward",
    "move_backward",
    "straight_left",
    "straight_right",
    "rotate_left_by_speed",
    "rotate_right_by_speed",
    "diagonal_forward_left",
    "diagonal_forward_right",
    "diagonal_backward_right",
    "diagonal_backward_left",
    "rotate_left_by_20_degrees",
    "rotate_right_by_20_degrees",
    "rotate_right_45_degrees",
    "rotate_right_90_degrees",
    "rotate_right_135_degrees",
    "rotate_right_180_degrees",
    "rotate_left_135_degrees",
    "rotate_left_90_degrees",
    "rotate_left_45_degrees",
};

// The names refused while the auxiliary controls are disabled. The turns by a fixed angle stand in
// both lists, so they can be refused here and, when let through, also pause the sound.
constexpr std::array<std::string_view, 12> kAuxiliaryCommands = {
    "Go_Home_And_Dock",
    "rotate_left_by_20_degrees",
    "rotate_right_by_20_degrees",
    "rotate_right_45_degrees",
    "rotate_right_90_degrees",
    "rotate_right_135_degrees",
    "rotate_right_180_degrees",
    "rotate_left_135_degrees",
    "rotate_left_90_degrees",
    "rotate_left_45_degrees",
    "infrared_on",
    "infrared_off",
};

// SameText ignores case, so "go_home" counts as "Go_Home". The simple command names in
// dispatchSimpleCommand are compared exactly.
template <size_t N>
bool isIn(const std::array<std::string_view, N>& names, const std::string& name) {
  for (std::string_view n : names)
    if (SameText(n, name)) return true;
  return false;
}

// Makes the prefix of the exception texts: at("processCCJPackage") gives
// "(TfrmMainHubrion.processCCJPackage) ", with the space that separates it from the message.
std::string at(const char* method) { return std::string("(TfrmMainHubrion.") + method + ") "; }

void sendError(const IPtr<ITinySocketEasyInterface>& requester, const std::string& message,
               const std::string& errorType) {
  requester->sendErrorToRemoteClient(
      IPtr<IErrorObject>(new TErrorObject(message, errorType, false, false, "", nullptr)), false);
}

// Handlers need no check of their own for a missing parameter: the exception leaves them and
// dispatchSimpleCommand turns it into an error reply that names the parameter.
Variant parameter(const IPtr<ICustomCommandPackage>& package, const char* name) {
  Variant value;
  package->getVariable(name, value);  // a missing one raises EAA_VariableNotFound
  return value;
}

}  // namespace

bool THubrionServerCore::isMotionCommand(const std::string& name) {
  return isIn(kMotionCommands, name);
}

bool THubrionServerCore::isAuxiliaryCommand(const std::string& name) {
  return isIn(kAuxiliaryCommands, name);
}

void THubrionServerCore::logRemoteRequest(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  face_.addRemoteRequestLine("[" + FormatDateTime("hh:nn:ss", Now()) + "] " + text);
}

// Only builds the error object; sending it is left to the caller. A machine without an active step
// is allowed and shows "(none)" for the step's name and description, while a null machine raises.
void THubrionServerCore::buildStateMachineErrMsg(const std::string& commandName,
                                                 TVSI_StateMachine* stateMachine,
                                                 IPtr<IErrorObject>& errorObject) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!stateMachine) throw Exception("(buildStateMachineErrMsg) The state machine is unassigned.");
  TVSI_StateMachineStep* active = stateMachine->activeStep();
  const std::string message =
      "A critical state machine is busy communicating with Rovio.  Command Ignored: " +
      commandName + CRLF + "State machine description: " + stateMachine->vsi_Description + CRLF +
      "  >> Active Step : " + (active ? active->Name() : std::string("(none)")) + CRLF +
      "  >>  Description: " + (active ? active->description : std::string("(none)"));
  errorObject =
      IPtr<IErrorObject>(new TErrorObject(message, BUSY_ERROR, false, false, "", nullptr));
}

// Sorts a package in a fixed order: refuse it while a connection machine is busy, end a running
// report, log it, then pass it on as a simple command, a CLEAR or a robot job. The robot command
// table is asked before the simple commands, so a name found in the table never reaches
// processSimpleCommand.
void THubrionServerCore::processCCJPackage(
    const IPtr<ICustomCommandPackage>& package, const IPtr<ITinySocketEasyInterface>& requester,
    const IPtr<IPipeMessageHeaderHelper>& returnHeaderFields) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string where = at("processCCJPackage");
  if (!package) throw Exception(where + "The custom command job package is unassigned.");
  if (!requester) throw Exception(where + "The tiny easy socket interface is unassigned.");
  const std::string name = package->getCmdPkgCommandName();
  for (TVSI_StateMachine* machine :
       {m_.statemConnectToRovio_, m_.statemDisconnectFromRovio_, m_.statemReconnectAudio_}) {
    // The requester that the busy machine recognises as its own may go on; others get a BUSY_ERROR
    // reply. This comes before the log line, so a refused command leaves no "Request received"
    // entry.
    if (machine->isBusy() && !machine->isOurEasyTinySocketInterface(requester)) {
      IPtr<IErrorObject> busy;
      buildStateMachineErrMsg(name, machine, busy);
      requester->sendErrorToRemoteClient(busy, false);
      return;
    }
  }
  // A new command takes precedence over a running full report, which is ended through its success
  // path and not as an error. A get_report leaves the report running.
  if (name != "get_report" && m_.statemFullRovioReport_->isBusy())
    m_.statemFullRovioReport_->triggerSuccess(nullptr);
  logRemoteRequest("Request received: " + name);
  // CLEAR is recognised in either case and need not be in the robot command table. Without this
  // flag a CLEAR missing from the table would be treated as a simple command.
  const bool isClear = UpperCase(name) == "CLEAR";
  if (!face_.robotCommands()->isValidCommand(name) && !isClear) {
    processSimpleCommand(package, requester);
    return;
  }
  if (isClear) {
    clearRobotCommands();
    return;
  }
  sendCommandToRobot(ccjPackageToCCJ(package, requester, returnHeaderFields));
}

// Issues a robot command from inside the server. It builds the package and header that a client's
// request would bring and goes through processCCJPackage, so the same busy checks and logging
// apply.
void THubrionServerCore::sendRobotCommandToRovio_direct(
    const std::string& robotCommandName, const IPtr<ITinySocketEasyInterface>& requester,
    const std::vector<std::string>& parameters) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string where = at("sendRobotCommandToRovio_direct");
  if (robotCommandName.empty()) throw Exception(where + "The robot command name is empty.");
  if (!requester) throw Exception(where + "The tiny easy socket interface is unassigned.");
  // A missing command raises the table's own error.
  const TCommandDetails& details = face_.robotCommands()->getCommandByName(robotCommandName);
  // The package carries the table's spelling of the name and not the caller's; later steps compare
  // names such as get_report exactly.
  const IPtr<ICustomCommandPackage> package =
      ports_.packageBuilder->buildCCJPackage(details.name, parameters);
  IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
  // There is no incoming header to take a request ID from, so each call gets a new GUID.
  header->setPipeRequestID(createGUID());
  processCCJPackage(package, requester, header);
}

// Entry for a simple command that arrives on its own, with replies switched on. A blank name
// raises here, whereas dispatchSimpleCommand would answer it as an unknown command.
void THubrionServerCore::processSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                                              const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string where = at("processSimpleCommand");
  if (!package) throw Exception(where + "The custom command job package is unassigned.");
  if (Trim(package->getCmdPkgCommandName()).empty())
    throw Exception(where + "The command name is empty.");
  if (!requester) throw Exception(where + "The easy tiny socket interface is unassigned.");
  dispatchSimpleCommand(package, requester, true);
}

// Runs one simple command by its exact name. With notify false, as the bulk update calls it, the
// reply helper neither logs nor answers, but error replies still go to the requester. Only a
// missing parameter is caught here; other exceptions go on to the caller.
void THubrionServerCore::dispatchSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                                               const IPtr<ITinySocketEasyInterface>& requester,
                                               bool notify) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string where = at("dispatchSimpleCommand");
  if (!package) throw Exception(where + "The custom command job package is unassigned.");
  if (!requester) throw Exception(where + "The easy tiny socket interface is unassigned.");
  const std::string name = package->getCmdPkgCommandName();
  const auto reply = [&](const std::string& logLine, const std::string& text) {
    if (!notify) return;
    if (!logLine.empty()) logRemoteRequest(logLine);
    requester->sendSimpleResult(newSimpleResult_basic(text));
  };
  try {
    if (name == "BULK_ROVIO_SETTINGS_UPDATE") {
      doBulkSettingsUpdate(package, requester);
    } else if (name == "START_SENDING_UPDATES") {
      state_.FSendUpdates = true;
      reply("Notifying return-to-sender that send updates command was successful.",
            "Hubrion will now start sending updates.");
    } else if (name == "SIMPCMDNAME_FULL_ROVIO_REPORT") {
      startFullRovioReport(requester);
    } else if (name == "CONNECT_ROVIO") {
      connectRovio(requester);
    } else if (name == "DISCONNECT_ROVIO") {
      disconnectRovio(requester);
    } else if (name == "ADJUST_VIDEO") {
      doAdjustVideo(package);
      reply("Notifying return-to-sender that the Adjust Video command was successful.",
            "Video stream adjusted successfully.");
    } else if (name == "CHANGE_MICROPHONE_VOLUME_MULTIPLIER") {
      // On false the refusal has already been sent, so a success reply must not follow it. The log
      // line is empty because doChangeVolume writes its own entries. The same holds for the
      // speaker and auto-mute branches.
      if (doChangeVolume("doChangeMicrophoneVolume", "Microphone", package, requester, notify,
                         state_.FMicVolumeMultiplier))
        reply("", "Microphone volume successfully updated.");
    } else if (name == "CHANGE_SPEAKER_VOLUME_MULTIPLIER") {
      if (doChangeVolume("doChangeSpeakerVolume", "Speaker", package, requester, notify,
                         state_.FSpeakerVolumeMultiplier))
        reply("", "Speaker volume successfully updated.");
    } else if (name == "CHANGE_AUTOMUTE_VOLUME") {
      if (doChangeVolume("doChangeAutoMuteVolume", "Auto-Mute", package, requester, notify,
                         state_.FAutoMuteVolumeMultiplier))
        reply("", "Auto-mute volume successfully updated.");
    } else if (name == "CHANGE_TALK_DETECTION_THRESHOLD") {
      state_.FTalkDetectionThreshold = parameter(package, "volume_threshold").AsInteger();
      syncStreamsHost();
      reply(
          "Notifying return-to-sender that the Change Talk Detection Threshold Volume command "
          "was successful.",
          "Auto-mute volume successfully updated.");
    } else if (name == "START_RECORDING_REELWRIGHT") {
      doStartRecordingReelwright(package, requester);
    } else if (name == "STOP_RECORDING_REELWRIGHT") {
      doStopRecordingReelwright(package, requester);
    } else if (name == "REQUEST_COMPRESS_RATIO_MB_PER_SEC") {
      // The client's connect asks for it every time: the stored measurement, 0 before any.
      reply(
          "Notifying return-to-sender that of the current compression ratio for movies (MB per "
          "second).",
          Format("%s: %3.9f", {name, loadCompressionRatioMBperSec()}));
    } else if (name == "RECONNECT_ROVIO_AUDIO") {
      reconnectRovioAudio(requester);
    } else {
      sendError(requester, "Unknown simple command: " + name, UNKNOWN_COMMAND);
    }
  } catch (const EAA_VariableNotFound& E) {
    // A missing parameter carries the same error type as an unknown command, so only the message
    // text tells the two apart.
    sendError(requester,
              "Missing a command parameter for the \"" + name +
                  "\".  Missing parameter name: " + E.VariableName,
              UNKNOWN_COMMAND);
  }
}

void THubrionServerCore::doAdjustVideo(const IPtr<ICustomCommandPackage>& package) {
  // All three values are read before the streams are touched, so a missing parameter leaves the
  // current adjustments unchanged.
  const bool adjusted = parameter(package, "isBrightnessAdjusted").AsBoolean();
  const int32_t boost = parameter(package, "brightnessBoost").AsInteger();
  const int32_t contrast = parameter(package, "contrastAsInt").AsInteger();
  streams("doAdjustVideo").setVideoAdjustments(adjusted, boost, contrast);
}

// A multiplier is a finite number from 0 to 1; anything else is refused and names the value.
bool THubrionServerCore::doChangeVolume(const std::string& handler, const std::string& what,
                                        const IPtr<ICustomCommandPackage>& package,
                                        const IPtr<ITinySocketEasyInterface>& requester,
                                        bool notify, long double& multiplier) {
  const Variant value = parameter(package, "volume");
  const std::string where = "(TfrmMainHubrion." + handler + ") ";
  // Starting from NaN means that a value which fails to convert ends up in the same refusal as NaN
  // and infinity.
  double volume = std::nan("");
  try {
    volume = value.AsDouble();
  } catch (const Exception&) {
    // Not a number: refused below.
  }
  // Finite values above 1 get their own message; the isfinite test sends infinity to the next
  // refusal. So 1.5 is refused here, -0.2 and text that does not convert are refused below, and 0
  // and 1 themselves pass.
  if (std::isfinite(volume) && volume > 1.0) {
    sendError(requester,
              where + "The volume multiplier is greater than 1 (unity).  Value: " + VarToStr(value),
              UNKNOWN_COMMAND);
    return false;
  }
  if (!std::isfinite(volume) || volume < 0.0) {
    sendError(
        requester,
        where + "The volume multiplier is not a number from 0 to 1.  Value: " + VarToStr(value),
        UNKNOWN_COMMAND);
    return false;
  }
  // The reference is to the caller's field in state_. Both refusals return before this line, so a
  // bad value leaves the old multiplier in force.
  multiplier = volume;
  syncStreamsHost();
  const std::string sentence = Format(
      "Change %s Volume command was successful.  Volume multiplier is now: %f.", {what, volume});
  logRemoteRequest(sentence);
  if (notify) logRemoteRequest("Notifying return-to-sender that the " + sentence);
  return true;
}

// Applies several settings from one package by running each name and value pair as a simple
// command of its own: the name is the command and the value holds its parameters, separated by
// commas. A pair ADJUST_VIDEO with "true, 10, 5" becomes that command with the three items "true",
// "10" and "5".
void THubrionServerCore::doBulkSettingsUpdate(const IPtr<ICustomCommandPackage>& package,
                                              const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string where = at("doBulkSettingsUpdate");
  if (!package) throw Exception(where + "The custom command job package is unassigned.");
  if (!requester) throw Exception(where + "The tiny easy socket interface object is unassigned.");
  if (package->getCmdPkgCommandName() != "BULK_ROVIO_SETTINGS_UPDATE")
    throw Exception(where +
                    "The custom command job package is not a bulk Rovio settings update package.");
  TDynamicNameVariantPairArray pairs;
  package->getNameVariantPairsCopy(pairs);
  for (const TNameVariantPair& pair : pairs) {
    // These fields belong to the package itself; without the skip they would be dispatched as if
    // they were commands.
    if (isCustomCommandPackageReservedField(pair.name) || isSelfClassNameField(pair.name)) continue;
    std::vector<std::string> items;
    for (const std::string& item : splitStringToArray(VarToStr(pair.value), ',', false)) {
      const std::string trimmed = Trim(item);
      // Empty items are dropped and the later ones move up, so "0.5," gives one parameter and
      // "1,,3" gives two.
      if (!trimmed.empty()) items.push_back(trimmed);
    }
    dispatchSimpleCommand(ports_.packageBuilder->buildCCJPackage(pair.name, items),
                          requester, false);
  }
  logRemoteRequest(
      "Notifying return-to-sender that Bulk Rovio settings update completed successfully.");
  // The commands above ran with notify false, so this is the one success reply for the whole
  // update.
  requester->sendSimpleResult(
      newSimpleResult_basic("Bulk Rovio settings update completed successfully."));
}

// The last gate before the robot's queue: it refuses the job, or sets the audio for it and then
// queues it. A CLEAR that comes through processCCJPackage goes to clearRobotCommands instead, so
// it still works while the robot is disabled.
void THubrionServerCore::sendCommandToRobot(const IPtr<ICustomCommandJob>& job) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  const std::string where = at("sendCommandToRobot");
  if (!job) throw Exception(where + "The custom command job is unassigned.");
  const std::string name = job->getCustomCommandJobKeyFields().commandName;
  job->setName(name);

  // A refused command neither reaches the robot nor pauses the sound.
  std::string refusal;
  // A disabled robot is tested first and covers every command that gets here, so a job gets one
  // refusal text even when both menu checks are set.
  if (face_.isRobotDisabledChecked())
    refusal = "The robot is currently disabled.  Ignoring the command: " + name;
  else if (face_.isAuxiliaryControlsDisabledChecked() && isAuxiliaryCommand(name))
    refusal = "Auxiliary commands are currently disabled.  Ignoring the command: " + name;
  if (!refusal.empty()) {
    face_.showStatusText(refusal);
    face_.addLogLine(refusal);
    // A job may have no sender; the refusal then shows only in the status text and the log.
    if (const IPtr<ITinySocketEasyInterface> sender = job->getReturnToSender())
      sender->sendErrorToRemoteClient(IPtr<IErrorObject>(new TErrorObject(refusal)), false);
    return;
  }

  // Resuming the sound does not replace the command: both names still go on to the queue below.
  if (name == "CLEAR" || name == "STOP") {
    face_.showStatusText("RE-STARTING audio stream processing after receipt of " + name +
                         " command.");
    face_.resumeAudioProcessing();
  } else if (isMotionCommand(name)) {
    const TCommandDetails& details = face_.robotCommands()->getCommandByName(name);
    // A repeat count of -1 gives a fixed pause of 500 ms. Otherwise the pause is the command's
    // default wait time plus 1000, so a wait time of 700 gives 1700.
    state_.FAudioPauseMs = job->getRepeatCount() == -1 ? 500 : details.defaultWaitTime + 1000;
    face_.showStatusText("STOPPING audio stream processing...");
    face_.pauseAudioProcessing();
  }
  face_.queueRobotCommand(job, name == "get_report" ? 0 : 1);
}

// Handles CLEAR without queueing a job: it resumes the audio that an earlier motion command may
// have paused and empties the command queue. The requester gets no reply from here.
void THubrionServerCore::clearRobotCommands() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  face_.showStatusText("RE-STARTING audio stream processing after receipt of CLEAR command.");
  face_.resumeAudioProcessing();
  face_.clearRobotCommandQueue();
}
