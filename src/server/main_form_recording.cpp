// The main form's side of the session recording: the "Record Incoming Calls" switch, the
// recording clock, the movie maker's process component and "Show Recordings Directory", made
// with the form; the switch's check that recording is configured (the wizard shown when it is
// not); the form's designed methods of the recording, each handed to the server core. GUI
// thread only.
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/data_folders.h"
#include "foundation/system/create_process.h"
#include "foundation/system/shell_open.h"
#include "media/compressor_settings.h"
#include "rtl/sysutils.h"
#include "server/hubrion_server_core.h"
#include "server/main_hubrion_form.h"
#include "shellkit/recording_time_frame.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"
#include "vcl/memo.h"
#include "vcl/named_child.h"

// Makes the recording controls as children of the form; layOutMainHubrion later moves the visible
// ones to the recording row. The other recording methods use these members, mostly without a null
// test, so this must run first.
void TfrmMainHubrion::makeRecordingControls() {
  switchRecordingOnOff_ = newNamedChild<TCheckBox>(this, this, "switchRecordingOnOff_");
  switchRecordingOnOff_->SetCaption("Record Incoming Calls");
  switchRecordingOnOff_->SetHint(
      "Flick this switch on to record incoming calls to a movie that will post to your Evernote "
      "account");
  // Set before OnClick is hooked, so this assignment cannot run switchRecordingOnOff_Click and
  // open its message or wizard while the form is being made. The configuration check therefore
  // starts with the user's clicks.
  switchRecordingOnOff_->SetChecked(true);
  switchRecordingOnOff_->OnClick = [this](TObject* Sender) { switchRecordingOnOff_Click(Sender); };
  frameRecordingTime1 = newNamedChild<TframeRecordingTime>(this, this, "frameRecordingTime1");
  cmdShowRecordingsDir_ = newNamedChild<TButton>(this, this, "cmdShowRecordingsDir_");
  cmdShowRecordingsDir_->SetCaption("Show Recordings Directory");
  cmdShowRecordingsDir_->OnClick = [this](TObject* Sender) { cmdShowRecordingsDir_Click(Sender); };
  JvCreateProcess1 = new TJvCreateProcess(this);
  JvCreateProcess1->SetName("JvCreateProcess1");
  // The end of the movie maker's process comes back through this hook and is passed on to the core
  // by JvCreateProcess1Terminate.
  JvCreateProcess1->OnTerminate = [this](TObject* Sender, uint32_t exitCode) {
    JvCreateProcess1Terminate(Sender, exitCode);
  };
}

// The answer comes from the recording clock, not from the switch: the switch can be on while
// nothing is recorded. A missing clock frame counts as not recording.
bool TfrmMainHubrion::isRecording() const {
  return frameRecordingTime1 && frameRecordingTime1->isRecording();
}

// --- the recording's designed methods ---

std::string TfrmMainHubrion::movieMakerProgramPath() {
  // Asked of the core's class and not of core_, so it works without a core object.
  return THubrionServerCore::movieMakerProgramPath();
}

// Passes both interfaces on unchanged. Like the other forwards through core_, it does not test the
// pointer, so the core must be in place before any of them is called.
void TfrmMainHubrion::doStartRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                                 const IPtr<ITinySocketEasyInterface>& requester) {
  core_->doStartRecordingReelwright(package, requester);
}

void TfrmMainHubrion::doStopRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                                const IPtr<ITinySocketEasyInterface>& requester) {
  core_->doStopRecordingReelwright(package, requester);
}

void TfrmMainHubrion::dodoStopRecordingReelwright() { core_->dodoStopRecordingReelwright(); }

void TfrmMainHubrion::startVideoRecording() { core_->startVideoRecording(); }

void TfrmMainHubrion::startAudioInRecording() { core_->startAudioInRecording(); }

void TfrmMainHubrion::startAudioOutRecording() { core_->startAudioOutRecording(); }

void TfrmMainHubrion::stopVideoRecording() { core_->stopVideoRecording(); }

void TfrmMainHubrion::stopAudioInRecording() { core_->stopAudioInRecording(); }

void TfrmMainHubrion::stopAudioOutRecording() { core_->stopAudioOutRecording(); }

bool TfrmMainHubrion::isEmailDisabledByCommandLine() {
  return THubrionServerCore::isEmailDisabledByCommandLine();
}

void TfrmMainHubrion::notifyRecordingGuest(const IPtr<IStartRecordingReelwright>& request,
                                           const std::string& text) {
  core_->notifyRecordingGuest(request, text);
}

void TfrmMainHubrion::reportRecordingError(const IPtr<IStartRecordingReelwright>& request,
                                           const std::string& text, const std::string& detail) {
  core_->reportRecordingError(request, text, detail);
}

// Hands the exit code to the core without judging it here, so what counts as a failed movie is not
// decided by the form.
void TfrmMainHubrion::JvCreateProcess1Terminate(TObject*, uint32_t exitCode) {
  core_->movieMakerTerminated(exitCode);
}

// --- the face's recording operations ---

bool TfrmMainHubrion::isRecordingSwitchOn() const { return switchRecordingOnOff_->Checked(); }

// Starts the same frame that isRecording asks.
void TfrmMainHubrion::startRecordingClock() { frameRecordingTime1->start(); }

void TfrmMainHubrion::stopRecordingClock() { frameRecordingTime1->stop(); }

// Returns an empty string when there is no call manager, so a caller cannot tell that case from an
// empty chat log.
std::string TfrmMainHubrion::callChatLogText() const {
  TfrmManageSkypeCallToRobot* callManager = callManagerForm();
  return callManager ? callManager->memoChatLog->Lines()->Text() : std::string();
}

// Only stores the program and its command line; nothing runs until startMovieMaker, so call this
// first.
void TfrmMainHubrion::setMovieMakerCommand(const std::string& program,
                                           const std::string& commandLine) {
  JvCreateProcess1->SetApplicationName(program);
  JvCreateProcess1->SetCommandLine(commandLine);
}

// The outcome is not returned here: the exit code arrives later through OnTerminate.
void TfrmMainHubrion::startMovieMaker() { JvCreateProcess1->startProcess(); }

// --- the switch and the folder ---

void TfrmMainHubrion::switchRecordingOnOff_Click(TObject*) {
  // Switching off needs no check. This also ends the handler at once if the SetChecked(false)
  // below raises another click, so the message cannot appear twice.
  if (!switchRecordingOnOff_->Checked()) return;
  // Both compressors must have been chosen, a stored code of 0 meaning none. With an audio code
  // set and a video code of 0 this is false, and the message speaks of creating movies, not of
  // E-mail.
  const bool compressors = loadAudioCompressorFOURCC() != 0 && loadVideoCompressorFOURCC() != 0;
  // A null frmD counts as untested E-mail settings, so the user is sent to the wizard instead of
  // the pointer being followed.
  if (compressors && frmD && frmD->isMovieMakerEmailSettingsTested()) return;
  // Not configured yet: the person is told, the switch goes off and the wizard that configures
  // it is shown.
  const std::string text =
      std::string(compressors ? "You have not configured Hubrion to deliver movies by E-mail yet."
                              : "You have not configured Hubrion to create movies yet.") +
      "  The wizard that will help\r\nyou do that will be launched now.  Please complete the "
      "wizard before attempting to\r\nturn on recording.";
  vcl::applicationMessageBox(text, "Movie Creation Configuration Required", MB_OK | MB_ICONWARNING);
  // The switch goes off before the wizard opens, and nothing here turns it on again afterwards.
  // The user must flick it once more, which repeats the check against the new settings.
  switchRecordingOnOff_->SetChecked(false);
  // The wizard is supplied from outside this method and may be null; the log line then explains
  // why the switch went off.
  if (movieMakerOptionsWizard_)
    movieMakerOptionsWizard_->ShowModal();
  else
    logMessage(
        "The movie maker options wizard was not handed to the main form: recording "
        "stays off.");
}

void TfrmMainHubrion::cmdShowRecordingsDir_Click(TObject*) {
  shellOpenDocument(getAppDataSubFolder("recordings"));
}
