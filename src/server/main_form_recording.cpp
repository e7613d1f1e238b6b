// TfrmMainHubrion's session recording: the start and stop commands with their refusals, the
// three store writers handed to the robot's streams, the movie job filled and written with its
// companion files when the recording stops (by command or at the call's end), the movie maker
// started on it and its exit code told to the guest by chat. GUI thread only: the commands come
// through processCCJPackage, the movie maker's end through the process component's event. A
// failure never shows a box: it goes to the Errors tab and the log and to the guest.
#include <cmath>
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "foundation/system/create_process.h"
#include "foundation/system/shell_open.h"
#include "foundation/text/enumeration_texts.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/text_splitting.h"
#include "foundation/text/vocabulary.h"
#include "media/avi_duration.h"
#include "media/compressor_options_file.h"
#include "media/compressor_settings.h"
#include "media/movie_job_companion_files.h"
#include "media/movie_job_file.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "server/main_hubrion_form.h"
#include "server/recording_store_writer.h"
#include "server/reelwright_note_body.h"
#include "server/smtp_tls_setting.h"
#include "server/rovio_stream_operations.h"
#include "shellkit/recording_time_frame.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "vcl/dialogs.h"
#include "skype/skype_comm_manager_interface.h"
#include "transport/simple_results.h"
#include "vcl/button_controls.h"
#include "vcl/memo.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kStop = "(TfrmMainHubrion.dodoStopRecordingReelwright) ";
constexpr const char* kTerminate = "(TfrmMainHubrion.JvCreateProcess1Terminate) ";
constexpr const char* kWizard = "(TfrmWizardMovieMakerOptions.cmdTestCompressionSettings_Click) ";
constexpr const char* kMovieMakerProgramFile = "reelwrightmaker";
constexpr const char* kLaunching =
    "Launching ReelwrightMaker to make a movie with your current compression settings, please "
    "wait.  This will take a few minutes...";

void sendGeneralError(const IPtr<ITinySocketEasyInterface>& requester, const std::string& text) {
  requester->sendErrorToRemoteClient(
      IPtr<IErrorObject>(new TErrorObject(text, GENERAL_ERROR, false, false, "", nullptr)), false);
}

std::string orLocal(const std::string& name) { return name.empty() ? std::string("LOCAL") : name; }

std::string noteTitle(const std::string& host, const std::string& guest) {
  return Format("Reelwright - between host %s and guest %s.", {host, guest});
}

// The tags without repeated entries (letter case ignored), in their first order.
std::vector<std::string> uniqueTags(const TDynamicStringArray& tags) {
  std::vector<std::string> out;
  for (const std::string& tag : tags) {
    bool seen = false;
    for (const std::string& kept : out) seen = seen || SameText(kept, tag);
    if (!seen) out.push_back(tag);
  }
  return out;
}

// A store's file name must be set and the file must exist.
std::string checkedStore(const std::string& name, const char* what) {
  if (name.empty())
    throw Exception(std::string(kStop) + "The " + what + " storage file name is empty.");
  if (!FileExists(name))
    throw Exception(std::string(kStop) + "The " + what + " storage file does not exist: " + name);
  return name;
}

}  // namespace

void TfrmMainHubrion::makeRecordingControls() {
  switchRecordingOnOff_ = newNamedChild<TCheckBox>(this, this, "switchRecordingOnOff_");
  switchRecordingOnOff_->SetCaption("Record Incoming Calls");
  switchRecordingOnOff_->SetHint(
      "Flick this switch on to record incoming calls to a movie that will post to your Evernote "
      "account");
  switchRecordingOnOff_->SetChecked(true);
  switchRecordingOnOff_->OnClick = [this](TObject* Sender) { switchRecordingOnOff_Click(Sender); };
  frameRecordingTime1 = newNamedChild<TframeRecordingTime>(this, this, "frameRecordingTime1");
  cmdShowRecordingsDir_ = newNamedChild<TButton>(this, this, "cmdShowRecordingsDir_");
  cmdShowRecordingsDir_->SetCaption("Show Recordings Directory");
  cmdShowRecordingsDir_->OnClick = [this](TObject* Sender) { cmdShowRecordingsDir_Click(Sender); };
  JvCreateProcess1 = new TJvCreateProcess(this);
  JvCreateProcess1->SetName("JvCreateProcess1");
  JvCreateProcess1->OnTerminate = [this](TObject* Sender, uint32_t exitCode) {
    JvCreateProcess1Terminate(Sender, exitCode);
  };
}

std::string TfrmMainHubrion::movieMakerProgramPath() {
  return getExeFolder() + kMovieMakerProgramFile;
}

bool TfrmMainHubrion::isRecording() const {
  return frameRecordingTime1 && frameRecordingTime1->isRecording();
}

// --- the commands ---

void TfrmMainHubrion::doStartRecordingReelwright(const IPtr<ICustomCommandPackage>& package,
                                                 const IPtr<ITinySocketEasyInterface>& requester) {
  TDynamicNameVariantPairArray pairs;
  package->getNameVariantPairsCopy(pairs);
  FIntfStartRecReelwright =
      IPtr<IStartRecordingReelwright>(new TStartRecordingReelwright(std::move(pairs)));
  if (const IPtr<ISkypeCommManager> link = getGlobalSkypeCommManager())
    FIntfStartRecReelwright->setDestSkypeHandle(link->getCurrentCall().partnerHandle);

  const auto refuse = [&](const char* logLine, const char* text) {
    logRemoteRequest(logLine);
    sendGeneralError(requester, text);
  };
  if (loadAudioCompressorFOURCC() == 0 || loadVideoCompressorFOURCC() == 0) {
    refuse(
        "Notifying return-to-sender that recording has not been configured yet (compressors not "
        "selected) so the Start-Recording-Reelwright command was not be started.",
        "Hubrion has not been configured for movie recording yet (compressors not selected).  "
        "Please contact the robot owner and ask them to do this.  The command to start recording "
        "a movie was not executed.");
    return;
  }
  TEmailServerSettingsRecord settings{};
  if (FIntfStartRecReelwright->getEmailDeliveryRequested() &&
      !(frmD && frmD->getMovieMakerEmailSettingsTested(settings))) {
    refuse(
        "Notifying return-to-sender that the E-mail server settings have not been configured yet "
        "so the Start-Recording-Reelwright command was not be started since E-mail delivery was "
        "requested.",
        "Hubrion does not have a valid set of E-mail server settings yet.  Please contact the "
        "robot owner and ask them to do this since E-mail delivery of the movie was requested.  "
        "The command to start recording a movie was not executed.");
    return;
  }
  if (!switchRecordingOnOff_->Checked()) {
    refuse(
        "Notifying return-to-sender that recording is not enabled so the "
        "Start-Recording-Reelwright command was not executed.",
        "Movie recording is not enabled so the request to record a movie can not be executed.  "
        "Please contact the robot owner and ask them to enable recording.");
    return;
  }
  if (FRecordingInProgress) {
    refuse(
        "Notifying return-to-sender that a recording is already in progress so the "
        "Start-Recording-Reelwright command was not be started.",
        "A previous or current movie recording session has not finished yet.  Please wait until "
        "it has completely finished.  The command to start recording a movie was not executed.");
    return;
  }
  startVideoRecording();
  startAudioInRecording();
  startAudioOutRecording();
  frameRecordingTime1->start();
  FRecordingInProgress = true;
  logRemoteRequest(
      "Notifying return-to-sender that the Start-Recording-Reelwright command was successful.");
  requester->sendSimpleResult(newSimpleResult_basic("Movie recording has begun."));
  FStopRecordingRequested = false;
}

void TfrmMainHubrion::doStopRecordingReelwright(const IPtr<ICustomCommandPackage>&,
                                                const IPtr<ITinySocketEasyInterface>& requester) {
  if (FStopRecordingRequested) return;
  FStopRecordingRequested = true;
  if (FRecordingInProgress) {
    dodoStopRecordingReelwright();
    logRemoteRequest(
        "Notifying return-to-sender that the Stop-Recording-Reelwright command was successful.");
    requester->sendSimpleResult(newSimpleResult_basic("Movie recording has halted."));
    return;
  }
  logRemoteRequest(
      "Notifying return-to-sender that a recording is not in progress so the "
      "Stop-Recording-Reelwright command was not executed.");
  sendGeneralError(requester,
                   "A movie recording is not in progress so the request to stop recording a movie "
                   "was not executed.");
}

// --- the store writers ---

void TfrmMainHubrion::startVideoRecording() {
  if (FVideoWriter)
    throw Exception(
        "(TfrmMainHubrion.startVideoRecording) The JPEG frames storage object is already "
        "assigned.");
  TMovieStorageFrameParameters parameters;
  parameters.width = FVideoFormat.width;
  parameters.height = FVideoFormat.height;
  parameters.framesPerSecond = FVideoFormat.frameRate;
  FVideoWriter = TRecordingStoreWriter::newFrameStore(parameters, "IndyStreamingClient_videoin_");
  FVideoStoreFileName = FVideoWriter->fileName();
  if (FStreams) FStreams->setVideoWriter(FVideoWriter);
}

void TfrmMainHubrion::startAudioInRecording() {
  if (FAudioInWriter)
    throw Exception(
        "(TfrmMainHubrion.startAudioInRecording) The audio frames storage object is already "
        "assigned.");
  FAudioInWriter = TRecordingStoreWriter::newSoundStore("IndyStreamingClient_audioin_");
  FAudioInStoreFileName = FAudioInWriter->fileName();
  if (FStreams) FStreams->setAudioInWriter(FAudioInWriter);
}

void TfrmMainHubrion::startAudioOutRecording() {
  if (FAudioOutWriter)
    throw Exception(
        "(TfrmMainHubrion.startAudioInRecording) The audio frames storage object is already "
        "assigned.");
  FAudioOutWriter = TRecordingStoreWriter::newSoundStore("IndySendingClient_audioout_");
  FAudioOutStoreFileName = FAudioOutWriter->fileName();
  if (FStreams) FStreams->setAudioOutWriter(FAudioOutWriter);
}

void TfrmMainHubrion::stopVideoRecording() {
  if (!FVideoWriter) return;
  // Taken back from the streams first: no camera thread appends once the setter returns.
  if (FStreams) {
    FStreams->setVideoWriter(nullptr);
    FVideoWriter->setVideoAdjustments(FStreams->getVideoAdjustments());
  }
  std::shared_ptr<TRecordingStoreWriter> writer = std::move(FVideoWriter);
  writer->close();
}

void TfrmMainHubrion::stopAudioInRecording() {
  if (!FAudioInWriter) return;
  if (FStreams) FStreams->setAudioInWriter(nullptr);
  std::shared_ptr<TRecordingStoreWriter> writer = std::move(FAudioInWriter);
  writer->close();
}

void TfrmMainHubrion::stopAudioOutRecording() {
  if (!FAudioOutWriter) return;
  if (FStreams) FStreams->setAudioOutWriter(nullptr);
  std::shared_ptr<TRecordingStoreWriter> writer = std::move(FAudioOutWriter);
  writer->close();
}

// --- stop, job and launch ---

bool TfrmMainHubrion::isEmailDisabledByCommandLine() {
  std::string value;
  if (!getCommandLineValue(CMD_LINE_PARAM_EMAIL, value)) return false;
  return !stringToBoolean(Trim(value));
}

std::string TfrmMainHubrion::callChatLogText() const {
  TfrmManageSkypeCallToRobot* callManager = callManagerForm();
  return callManager ? callManager->memoChatLog->Lines()->Text() : std::string();
}

void TfrmMainHubrion::dodoStopRecordingReelwright() {
  if (!FRecordingInProgress) return;
  try {
    if (!FIntfStartRecReelwright)
      throw Exception(std::string(kStop) +
                      "There is no active start recording movie request (FIntfStartRecReelwright).");
    // The names kept from the writers' creation: the disconnect may have closed the writers.
    const std::string audioIn = FAudioInStoreFileName;
    const std::string audioOut = FAudioOutStoreFileName;
    const std::string video = FVideoStoreFileName;
    stopVideoRecording();
    stopAudioInRecording();
    stopAudioOutRecording();
    frameRecordingTime1->stop();

    const FOURCC videoCompressor = loadVideoCompressorFOURCC();
    const FOURCC audioCompressor = loadAudioCompressorFOURCC();
    if (videoCompressor == 0)
      throw Exception(std::string(kStop) + "The Video Compressor has not been selected yet.");
    if (audioCompressor == 0)
      throw Exception(std::string(kStop) + "The Audio Compressor has not been selected yet.");

    initReelwrightMakerJobRec(FJobRec);
    FJobRec.audioInFileName = checkedStore(audioIn, "audio input");
    FJobRec.audioOutFileName = checkedStore(audioOut, "audio output");
    FJobRec.videoInFileName = checkedStore(video, "video input");

    const IPtr<ISkypeCommManager> link = getGlobalSkypeCommManager();
    const std::string host = orLocal(link ? link->getCurrentUserHandle() : std::string());
    const std::string guest = orLocal(FIntfStartRecReelwright->getDestSkypeHandle());

    const std::string recordings = getAppDataSubFolder("recordings");
    FJobRec.outputMovieFileName =
        recordings + encodeNonAlphaNumericChars(Format(
                         "Reelwright - between host %s and guest %s on %s",
                         {host, guest, createGUID()})) +
        ".avi";
    FJobRec.audioCompressorOptionsFileName = getCompressorOptionsFileName(audioCompressor);
    FJobRec.videoCompressorOptionsFileName = getCompressorOptionsFileName(videoCompressor);

    std::string logFolder;
    try {
      logFolder = getFullLogFilePath();
    } catch (const Exception&) {
      throw Exception(std::string(kStop) + "The log file path could not be created: " +
                      getSettingsFolder() + "log/");
    }

    const bool email = FIntfStartRecReelwright->getEmailDeliveryRequested();
    const bool ftp = FIntfStartRecReelwright->getFtpDeliveryRequested();
    if (email && ftp)
      throw Exception(std::string(kStop) + "You can not specify both E-mail and FTP delivery.");
    if (email && !isEmailDisabledByCommandLine())
      doEmailPreProcessing(host, guest);
    else if (ftp)
      doFtpPreProcessing(host, guest);

    FJobRec.logFileName = logFolder + "reelwright.log";

    const std::string jobsFolder = getJobsFolder();
    if (!ForceDirectories(jobsFolder))
      throw Exception(std::string(kWizard) + "The job file path could not be created: " +
                      jobsFolder);
    FJobFileName = jobsFolder + "ReelwrightMaker.jbx";

    const std::string program = movieMakerProgramPath();
    JvCreateProcess1->SetApplicationName(program);
    // No shell between: the path travels as one token without quotes.
    JvCreateProcess1->SetCommandLine("job=" + FJobFileName);
    if (!FileExists(program))
      throw Exception(std::string(kWizard) + "Unable to find ReelwrightMaker: " + program);

    logMessage(kLaunching);
    setStatusText(kLaunching, clBlack);
    {
      TReelwrightMakerJob job;
      job.saveToFile(FJobRec, FJobFileName);
    }
    JvCreateProcess1->startProcess();
  } catch (const Exception& E) {
    FRecordingInProgress = false;
    reportRecordingError(
        FIntfStartRecReelwright,
        Format("An error occurred during an attempt to create a Reelwright. Please re-run the "
               "Hubrion movie configuration wizard if you are the robot owner. If the problem "
               "persists, please report the error to the robot owner and on the technical "
               "support forum.  Details: %s",
               {E.Message}),
        E.ClassName());
  }
}

void TfrmMainHubrion::doEmailPreProcessing(const std::string& host, const std::string& guest) {
  const IPtr<IStartRecordingReelwright>& request = FIntfStartRecReelwright;
  if (!request)
    throw Exception("(doEmailPreProcessing) The start-recording details object is unassigned.");
  TEmailServerSettingsRecord settings{};
  if (!(frmD && frmD->getMovieMakerEmailSettingsTested(settings)))
    throw Exception(
        "(doEmailPreProcessing) E-mail delivery was requestes but the E-mail server settings "
        "have not been tested or configured yet.");
  if (request->getDestEmailAddress().empty())
    throw Exception(
        "(doEmailPreProcessing) E-mail delivery was requestes yet the destination E-mail address "
        "is empty.");
  FJobRec.emailMovie = true;
  FJobRec.emailServerSettings = settings;
  FJobRec.smtpTlsMode = loadSmtpTlsMode(MOVIE_MAKER_APPLICATION_NAME);
  FJobRec.emailAddress = request->getDestEmailAddress();

  std::string subject = noteTitle(host, guest);
  const std::string notebook = Trim(request->getEvernoteNotebook());
  if (!notebook.empty()) subject += " @" + notebook;
  const std::vector<std::string> tags = uniqueTags(request->getEvernoteTags());
  if (!tags.empty()) {
    subject += " #";
    for (size_t i = 0; i < tags.size(); ++i) subject += (i ? " #" : "") + tags[i];
  }
  FJobRec.emailSubject = subject;

  const TDynamicStringArray orphans = request->getEvernoteOrphanTags();
  const std::string folder = getJobsFolder();
  ForceDirectories(folder);  // the companion file goes in before the job file
  FJobRec.emailBodyFileName = makeEmailBody(
      folder, std::vector<std::string>(orphans.begin(), orphans.end()), true,
      callChatLogText(), request->getDestSkypeHandle(), request->getEvernoteComment());
}

void TfrmMainHubrion::doFtpPreProcessing(const std::string& host, const std::string& guest) {
  const IPtr<IStartRecordingReelwright>& request = FIntfStartRecReelwright;
  if (!request)
    throw Exception("(doFtpPreProcessing) The start-recording details object is unassigned.");
  FJobRec.ftpMovie = true;
  // The note service needs the request whole (its sign-in fields included, in the wire form the
  // movie maker reads back): the file is enciphered and readable by its owner only.
  TDynamicNameVariantPairArray pairs;
  request->getNameVariantPairsCopy(pairs);
  std::string serialized;
  IPtr<IAssociativeArray>(new TAssociativeArray(std::move(pairs)))->getAsNvp2String(serialized);
  std::vector<std::string> chatLines;
  for (const std::string& line : splitStringToArray(callChatLogText(), '\n', false))
    if (!Trim(line).empty()) chatLines.push_back(TrimRight(line));
  const std::string folder = getJobsFolder();
  ForceDirectories(folder);  // the companion file goes in before the job file
  const std::string fileName = folder + kFtpDetailsFileName;
  saveCompanionFile(buildFtpDetailsText(chatLines, host, noteTitle(host, guest), serialized),
                    fileName);
  FJobRec.ftpDetailsFileName = fileName;
}

// --- the movie maker's end ---

void TfrmMainHubrion::JvCreateProcess1Terminate(TObject*, uint32_t exitCode) {
  const int code = int(exitCode);
  try {
    if (code != 0) {
      std::string text =
          "The compression test failed with the following error message from ReelwrightMaker: " +
          movieMakerExitCodeToString(code);
      if (code == 1) text += std::string(CRLF) + FJobFileName;
      if (!FJobRec.logFileName.empty() && FileExists(FJobRec.logFileName))
        text += std::string(CRLF) + CRLF + "Details: " + CRLF + loadStringFromFile(FJobRec.logFileName);
      // An unattended server shows no box: the Errors tab, the log and the guest.
      reportRecordingError(FIntfStartRecReelwright, text, "");
    } else {
      const std::string& movie = FJobRec.outputMovieFileName;
      if (!FileExists(movie))
        throw Exception(std::string(kTerminate) + "Unable to find the output video file: " + movie);
      const int64_t size = getFileSize64(movie);
      if (size < 1)
        throw Exception(std::string(kTerminate) +
                        "Output video file has a size less than 1 bytes in length: " + movie);
      const long double seconds = getAviDurationSecs(movie);
      if (seconds < 1)
        throw Exception(std::string(kTerminate) +
                        "Output video file has a duration less than 1 second: " + movie);
      const int64_t megabytes = (size + 999999) / 1000000;
      const std::string sizeAndDuration =
          Format(std::string(CRLF) + "Final movie size: %d MB." + CRLF + "Duration: %s (hrs:mins:secs).",
                 {megabytes, secondsToTimeSpanString(false, double(seconds))});
      const bool delivered = FJobRec.emailMovie || FJobRec.ftpMovie;
      notifyRecordingGuest(
          FIntfStartRecReelwright,
          (delivered ? std::string("Your Reelwright has been created successfully and has been "
                                   "uploaded to your Evernote account.It should be visible in "
                                   "your Evernote account shortly.")
                     : std::string("Your Reelwright has been created successfully and is kept "
                                   "on the robot's server.")) +
              sizeAndDuration);
    }
  } catch (const Exception& E) {
    reportRecordingError(
        FIntfStartRecReelwright,
        Format("An error was reported by ReelwrightMaker during the creation of a Reelwright. "
               "Please re-run the Hubrion movie configuration wizard if you are the robot owner. "
               "If the problem persists, please report the error to the robot owner and on the "
               "technical support forum.  Details: %s",
               {E.Message}),
        E.ClassName());
  }
  FRecordingInProgress = false;
}

// --- reports to the guest ---

void TfrmMainHubrion::sendChatToGuest(const IPtr<IStartRecordingReelwright>& request,
                                      const std::string& text) {
  if (!request || request->getDestSkypeHandle().empty()) return;
  const IPtr<ISkypeCommManager> link = getGlobalSkypeCommManager();
  if (!link) return;
  std::string sent;
  link->sendChatMessage(request->getDestSkypeHandle(), text, createGUID(), sent);
}

void TfrmMainHubrion::notifyRecordingGuest(const IPtr<IStartRecordingReelwright>& request,
                                           const std::string& text) {
  logMessage(text);
  sendChatToGuest(request, text);
}

void TfrmMainHubrion::reportRecordingError(const IPtr<IStartRecordingReelwright>& request,
                                           const std::string& text, const std::string& detail) {
  reportError(text, detail);
  logMessage(text);
  sendChatToGuest(request, text);
}

// --- the switch and the folder ---

void TfrmMainHubrion::switchRecordingOnOff_Click(TObject*) {
  if (!switchRecordingOnOff_->Checked()) return;
  const bool compressors = loadAudioCompressorFOURCC() != 0 && loadVideoCompressorFOURCC() != 0;
  if (compressors && frmD && frmD->isMovieMakerEmailSettingsTested()) return;
  // Not configured yet: the person is told, the switch goes off and the wizard that configures
  // it is shown.
  const std::string text =
      std::string(compressors ? "You have not configured Hubrion to deliver movies by E-mail yet."
                              : "You have not configured Hubrion to create movies yet.") +
      "  The wizard that will help\r\nyou do that will be launched now.  Please complete the "
      "wizard before attempting to\r\nturn on recording.";
  vcl::applicationMessageBox(text, "Movie Creation Configuration Required",
                             MB_OK | MB_ICONWARNING);
  switchRecordingOnOff_->SetChecked(false);
  if (movieMakerOptionsWizard_)
    movieMakerOptionsWizard_->ShowModal();
  else
    logMessage("The movie maker options wizard was not handed to the main form: recording "
               "stays off.");
}

void TfrmMainHubrion::cmdShowRecordingsDir_Click(TObject*) {
  shellOpenDocument(getAppDataSubFolder("recordings"));
}
