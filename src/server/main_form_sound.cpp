// The main form's side of the server's sound processing: the processing, its controls and the
// local chains made with the form (and the camera's preview frame beside the controls), the
// pause and resume of the sound for the robot's movements, and the finished-command event of the
// Rovio command sender.
#include "media/chain_info_frame.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/rovio_video_frame.h"
#include "robot/rovio_send_commands_frame.h"
#include "robot/rovio_sender_records.h"
#include "plat/debug_output.h"
#include "rtl/sysutils.h"
#include "server/main_hubrion_form.h"
#include "server/server_local_chains.h"
#include "server/server_sound_controls.h"
#include "server/server_sound_processing.h"
#include "skype/skype_comm_manager_interface.h"
#include "vcl/named_child.h"
#include "vcl/tab_controls.h"

// Builds the sound objects in dependency order and keeps the form's state fields in step with
// them. The processing comes first, because the controls and the local chains are both given a
// reference to it. A changed control reaches the form's F fields through the processing's gains,
// and syncStreamsHost then passes those fields on. Pausing and resuming switch the processing,
// FIsRobotMoving and the controls' display together, and the finished event of a single-shot
// motion command resumes the sound.
void TfrmMainHubrion::makeSoundProcessing() {
  frameRovioVideo1 = newNamedChild<TframeRovioVideo>(this, tabRovioVideoStream, "frameRovioVideo1");
  frameRovioVideo1->SetBounds(440, 8, frameRovioVideo1->Width(), frameRovioVideo1->Height());
  // FCpuUsage is empty until runStartUp sets it, so the frame reads 0.0 before then. The test is
  // made at each reading, so the meter is picked up as soon as it exists.
  frameRovioVideo1->systemCpuUsage = [this] { return FCpuUsage ? FCpuUsage() : 0.0; };

  soundProcessing_ = std::make_unique<TServerSoundProcessing>();
  soundProcessing_->resetAudioTimes(Now());
  soundControls_ =
      std::make_unique<TServerSoundControls>(this, tabRovioVideoStream, *soundProcessing_);
  soundControls_->onValuesChanged = [this] { takeSoundValuesFromControls(); };
  localChains_ = std::make_unique<TServerLocalChains>(this, tabRovioAudioIn, *soundProcessing_);
  localChains_->isRemlinkSessionInProgress = [] {
    return isGlobalSkypeCommManagerAssigned() && getGlobalSkypeCommManager()->isCallInProgress();
  };
  localChains_->onStatusText = [this](const std::string& text) { setStatusText(text, clRed); };
  localChains_->onReportError = [this](const std::string& text, const std::string& className) {
    reportError(text, className);
  };

  // The sender's own handler first, then the form's.
  TBgRovioSendCommands_indy* sender = frameRovioSendCommands1->BgRovioSendCommands_indy1;
  // The capture copies the present handler before the assignment replaces it. Calling
  // sender->OnCommandFinished from inside the lambda would make it call itself without end.
  sender->OnCommandFinished = [this, frameHandler = sender->OnCommandFinished](
                                  const IPtr<IRovioCommandIsFinished>& finished) {
    if (frameHandler) frameHandler(finished);
    frameRovioSendCommands1BgRovioSendCommands_indy1CommandFinished(finished);
  };
  syncStreamsHost();
}

// The fields must be set before the sync, which works from them and not from the controls.
void TfrmMainHubrion::takeSoundValuesFromControls() {
  const TServerSoundGains gains = soundProcessing_->gains();
  FMicVolumeMultiplier = gains.micVolumeMultiplier;
  FAutoMuteVolumeMultiplier = gains.autoMuteVolumeMultiplier;
  FSpeakerVolumeMultiplier = gains.speakerVolumeMultiplier;
  FTalkDetectionThreshold = gains.talkDetectionThreshold;
  syncStreamsHost();
}

void TfrmMainHubrion::pauseAudioProcessing() {
  OutputDebugString("(TfrmMainHubrion.pauseAudioProcessing) The sound to the robot is paused.");
  // Handed over at each pause, so a changed FAudioPauseMs counts from the next pause on.
  soundProcessing_->setAudioPauseMs(FAudioPauseMs);
  soundProcessing_->pauseAudioProcessing();
  FIsRobotMoving = true;
  soundControls_->showRobotMoving(true);
}

void TfrmMainHubrion::resumeAudioProcessing() {
  OutputDebugString("(TfrmMainHubrion.resumeAudioProcessing) The sound to the robot is resumed.");
  soundProcessing_->resumeAudioProcessing();
  FIsRobotMoving = false;
  FLastAudioResumeTime = soundProcessing_->lastAudioResumeTime();
  soundControls_->showRobotMoving(false);
}

void TfrmMainHubrion::frameRovioSendCommands1BgRovioSendCommands_indy1CommandFinished(
    const IPtr<IRovioCommandIsFinished>& finished) {
  if (!finished) return;
  const std::string name = finished->getCommandName();
  // A repeating command keeps the sound paused until CLEAR.
  if (!isMotionCommand(name) || finished->getIsRepeating()) return;
  setStatusText(
      Format("RE-STARTING audio stream processing after single-shot command(%s). ", {name}),
      clBlack);
  // Nothing here asks whether a pause is on: a single-shot motion command that ends without one
  // still runs the whole resume.
  resumeAudioProcessing();
}
