// The server core's session recording: the start and stop commands with their refusals, the
// three store writers handed to the robot's streams, the movie job filled and written with its
// companion files when the recording stops (by command or at the call's end), the movie maker
// started on it (through the face) and its exit code told to the guest by chat. GUI thread only:
// the commands come through processCCJPackage, the movie maker's end through the main form's
// process component. A failure never shows a box: it goes to the Errors tab and the log and to
// the guest.
#include <cmath>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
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
#include "server/hubrion_server_core.h"
#include "server/recording_store_writer.h"
#include "server/reelwright_note_body.h"
#include "server/rovio_stream_operations.h"
#include "server/smtp_tls_setting.h"
#include "skype/skype_comm_manager_interface.h"
#include "transport/simple_results.h"

namespace {

// These prefixes put the name of a routine in front of an error text, so that the detail shown in
// the Errors tab or sent to the guest can be traced to a step.
constexpr const char* kStop = "(TfrmMainHubrion.dodoStopRecordingReelwright) ";
constexpr const char* kTerminate = "(TfrmMainHubrion.JvCreateProcess1Terminate) ";
constexpr const char* kWizard = "(TfrmWizardMovieMakerOptions.cmdTestCompressionSettings_Click) ";
// Used exactly as written: movieMakerProgramPath adds the folder in front and no extension behind.
constexpr const char* kMovieMakerProgramFile = "reelwrightmaker";
constexpr const char* kLaunching =
    "Launching ReelwrightMaker to make a movie with your current compression settings, please "
    "wait.  This will take a few minutes...";

void sendGeneralError(const IPtr<ITinySocketEasyInterface>& requester, const std::string& text) {
  requester->sendErrorToRemoteClient(
      IPtr<IErrorObject>(new TErrorObject(text, GENERAL_ERROR, false, false, "", nullptr)), false);
}

// Keeps both sides of the title and of the movie's file name filled when there is no call partner
// or no Skype link.
std::string orLocal(const std::string& name) { return name.empty() ? std::string("LOCAL") : name; }

// The mail subject and the FTP details share this title, so a change of wording here shows in
// both.
std::string noteTitle(const std::string& host, const std::string& guest) {
  return Format("Reelwright - between host %s and guest %s.", {host, guest});
}

// The tags without repeated entries (letter case ignored), in their first order.
std::vector<std::string> uniqueTags(const TDynamicStringArray& tags) {
  // Each tag is compared with those already kept: "Robot", "home", "ROBOT" gives "Robot", "home".
  // The spelling met first wins.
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
  // The name is returned unchanged, so a caller can check and assign in one step. what goes into
  // the message, as in "The audio input storage file name is empty."
  if (name.empty())
    throw Exception(std::string(kStop) + "The " + what + " storage file name is empty.");
  if (!FileExists(name))
    throw Exception(std::string(kStop) + "The " + what + " storage file does not exist: " + name);
  return name;
}

}  // namespace

// Puts the path together without looking at the disk; dodoStopRecordingReelwright checks that the
// program is there.
std::string THubrionServerCore::movieMakerProgramPath() {
  return getExeFolder() + kMovieMakerProgramFile;
}

// --- the commands ---

void THubrionServerCore::doStartRecordingReelwright(
    const IPtr<ICustomCommandPackage>& package, const IPtr<ITinySocketEasyInterface>& requester) {
  // Conditions are tested one after the other, and the first that fails answers the requester and
  // ends the command before any store is opened. When all hold, the stores are opened, the clock
  // is started and the requester is told.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  TDynamicNameVariantPairArray pairs;
  package->getNameVariantPairsCopy(pairs);
  state_.FIntfStartRecReelwright =
      IPtr<IStartRecordingReelwright>(new TStartRecordingReelwright(std::move(pairs)));
  // The partner's handle is stored in the request now because the recording may be ended by the
  // end of the call. The movie's name and the messages to the guest are later taken from the
  // request, not from the call.
  if (const IPtr<ISkypeCommManager> link = ports_.skypeCommManager.get())
    state_.FIntfStartRecReelwright->setDestSkypeHandle(link->getCurrentCall().partnerHandle);

  // A refusal has two texts, one for the log and one for the requester. It does not end the
  // command by itself, so each caller returns right after it.
  const auto refuse = [&](const char* logLine, const char* text) {
    logRemoteRequest(logLine);
    sendGeneralError(requester, text);
  };
  // Zero stands for a compressor that has not been chosen, and one missing is enough to refuse.
  // The check is repeated when the recording stops, since the settings are read afresh there.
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
  // The settings are asked for when e-mail delivery was requested and not otherwise. Here the yes
  // or no is what counts; doEmailPreProcessing fetches the record again for its contents.
  if (state_.FIntfStartRecReelwright->getEmailDeliveryRequested() &&
      !ports_.getMovieMakerEmailSettingsTested(settings)) {
    refuse(
        "Notifying return-to-sender that the E-mail server settings have not been configured yet "
        "so the Start-Recording-Reelwright command was not be started since E-mail delivery was "
        "requested.",
        "Hubrion does not have a valid set of E-mail server settings yet.  Please contact the "
        "robot owner and ask them to do this since E-mail delivery of the movie was requested.  "
        "The command to start recording a movie was not executed.");
    return;
  }
  if (!face_.isRecordingSwitchOn()) {
    refuse(
        "Notifying return-to-sender that recording is not enabled so the "
        "Start-Recording-Reelwright command was not executed.",
        "Movie recording is not enabled so the request to record a movie can not be executed.  "
        "Please contact the robot owner and ask them to enable recording.");
    return;
  }
  // The flag stays set after the recording has stopped, until the movie maker ends or the launch
  // fails. So a start is also refused while the last movie is still being made, which protects the
  // job record and the job file that both would use.
  if (state_.FRecordingInProgress) {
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
  face_.startRecordingClock();
  // Set after the three stores and the clock have started, as dodoStopRecordingReelwright takes
  // this flag as its sign that there is something to stop.
  state_.FRecordingInProgress = true;
  logRemoteRequest(
      "Notifying return-to-sender that the Start-Recording-Reelwright command was successful.");
  requester->sendSimpleResult(newSimpleResult_basic("Movie recording has begun."));
  // Makes the stop command effective again; until this reset a repeated stop is ignored.
  state_.FStopRecordingRequested = false;
}

void THubrionServerCore::doStopRecordingReelwright(
    const IPtr<ICustomCommandPackage>&, const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // A second stop returns without an answer. The mark is taken before the work starts and is
  // cleared by the next successful start.
  if (state_.FStopRecordingRequested) return;
  state_.FStopRecordingRequested = true;
  if (state_.FRecordingInProgress) {
    // On return the movie is at best being made, as the maker is launched and not waited for. The
    // reply below therefore speaks of the recording alone, and movieMakerTerminated tells the
    // guest about the movie.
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

void THubrionServerCore::startVideoRecording() {
  // Creates the frame store, keeps its file name, and then hands the writer to the streams. The
  // hand-over comes last, so no frame can arrive before the store and its name are in place.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // A writer still assigned belongs to a store that has not been stopped. Replacing it would lose
  // the pointer through which stopVideoRecording closes it.
  if (state_.FVideoWriter)
    throw Exception(
        "(TfrmMainHubrion.startVideoRecording) The JPEG frames storage object is already "
        "assigned.");
  // Size and rate are those known at this moment; a later change of FVideoFormat does not reach
  // the store through this code.
  TMovieStorageFrameParameters parameters;
  parameters.width = state_.FVideoFormat.width;
  parameters.height = state_.FVideoFormat.height;
  parameters.framesPerSecond = state_.FVideoFormat.frameRate;
  state_.FVideoWriter =
      TRecordingStoreWriter::newFrameStore(parameters, "IndyStreamingClient_videoin_");
  // Kept apart from the writer, because stopping empties the writer pointer and the name is still
  // needed for the job.
  state_.FVideoStoreFileName = state_.FVideoWriter->fileName();
  // Without streams the store is still created and named; it is just not handed to anyone here.
  if (state_.FStreams) state_.FStreams->setVideoWriter(state_.FVideoWriter);
}

void THubrionServerCore::startAudioInRecording() {
  // Follows the same order as the video store: refuse a second writer, create, keep the name, hand
  // over. A sound store needs no format parameters here.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (state_.FAudioInWriter)
    throw Exception(
        "(TfrmMainHubrion.startAudioInRecording) The audio frames storage object is already "
        "assigned.");
  state_.FAudioInWriter = TRecordingStoreWriter::newSoundStore("IndyStreamingClient_audioin_");
  state_.FAudioInStoreFileName = state_.FAudioInWriter->fileName();
  if (state_.FStreams) state_.FStreams->setAudioInWriter(state_.FAudioInWriter);
}

void THubrionServerCore::startAudioOutRecording() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (state_.FAudioOutWriter)
    throw Exception(
        "(TfrmMainHubrion.startAudioInRecording) The audio frames storage object is already "
        "assigned.");
  // The prefix of the file name is what tells this sound store apart from the incoming one, as
  // both are made by newSoundStore.
  state_.FAudioOutWriter = TRecordingStoreWriter::newSoundStore("IndySendingClient_audioout_");
  state_.FAudioOutStoreFileName = state_.FAudioOutWriter->fileName();
  if (state_.FStreams) state_.FStreams->setAudioOutWriter(state_.FAudioOutWriter);
}

void THubrionServerCore::stopVideoRecording() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Stopping twice does no harm: with no writer assigned there is nothing to close. That matters
  // because a disconnect may have closed the store before the stop command arrives.
  if (!state_.FVideoWriter) return;
  // Taken back from the streams first: no camera thread appends once the setter returns.
  if (state_.FStreams) {
    state_.FStreams->setVideoWriter(nullptr);
    // The adjustments in force at the stop are given to the writer while it is still open. Without
    // streams there is nowhere to read them from, and the step is left out.
    state_.FVideoWriter->setVideoAdjustments(state_.FStreams->getVideoAdjustments());
  }
  // The move empties the member before close runs, so the next start finds no writer assigned even
  // if close raises.
  std::shared_ptr<TRecordingStoreWriter> writer = std::move(state_.FVideoWriter);
  writer->close();
}

void THubrionServerCore::stopAudioInRecording() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!state_.FAudioInWriter) return;
  // As with the video, the streams let go of the writer before it is closed, so that no sound is
  // appended to a closed store.
  if (state_.FStreams) state_.FStreams->setAudioInWriter(nullptr);
  std::shared_ptr<TRecordingStoreWriter> writer = std::move(state_.FAudioInWriter);
  writer->close();
}

void THubrionServerCore::stopAudioOutRecording() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!state_.FAudioOutWriter) return;
  if (state_.FStreams) state_.FStreams->setAudioOutWriter(nullptr);
  // The local pointer keeps the writer alive through close after the member has been emptied.
  std::shared_ptr<TRecordingStoreWriter> writer = std::move(state_.FAudioOutWriter);
  writer->close();
}

// --- stop, job and launch ---

bool THubrionServerCore::isEmailDisabledByCommandLine() {
  std::string value;
  // E-mail is allowed when the parameter is missing. When it is present, its trimmed value
  // decides: one that stringToBoolean reads as false makes this function return true, meaning
  // disabled.
  if (!getCommandLineValue(CMD_LINE_PARAM_EMAIL, value)) return false;
  return !stringToBoolean(Trim(value));
}

void THubrionServerCore::dodoStopRecordingReelwright() {
  // Ends the recording and turns it into a job for the movie maker: close the stores, fill the job
  // record, write the companion files, write the job file, launch. An Exception on the way is
  // reported and clears FRecordingInProgress; after a launch the flag stays set for
  // movieMakerTerminated.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The stop command and the end of a call both lead here, so a call without a recording in
  // progress must simply return.
  if (!state_.FRecordingInProgress) return;
  try {
    if (!state_.FIntfStartRecReelwright)
      throw Exception(
          std::string(kStop) +
          "There is no active start recording movie request (state_.FIntfStartRecReelwright).");
    // The names kept from the writers' creation: the disconnect may have closed the writers.
    const std::string audioIn = state_.FAudioInStoreFileName;
    const std::string audioOut = state_.FAudioOutStoreFileName;
    const std::string video = state_.FVideoStoreFileName;
    // The stores are closed before anything else is checked. The movie maker reads these files, so
    // they have to be finished, and the recording ends even if a missing setting then prevents the
    // movie.
    stopVideoRecording();
    stopAudioInRecording();
    stopAudioOutRecording();
    face_.stopRecordingClock();

    const FOURCC videoCompressor = loadVideoCompressorFOURCC();
    const FOURCC audioCompressor = loadAudioCompressorFOURCC();
    if (videoCompressor == 0)
      throw Exception(std::string(kStop) + "The Video Compressor has not been selected yet.");
    if (audioCompressor == 0)
      throw Exception(std::string(kStop) + "The Audio Compressor has not been selected yet.");

    // The record lives in state_ and is used again for each movie, so it is initialised before the
    // first field is filled. movieMakerTerminated reads it later, so it must stay untouched while
    // the maker runs.
    initReelwrightMakerJobRec(state_.FJobRec);
    state_.FJobRec.audioInFileName = checkedStore(audioIn, "audio input");
    state_.FJobRec.audioOutFileName = checkedStore(audioOut, "audio output");
    state_.FJobRec.videoInFileName = checkedStore(video, "video input");

    const IPtr<ISkypeCommManager> link = ports_.skypeCommManager.get();
    // Without a Skype link the host becomes "LOCAL"; the guest becomes "LOCAL" when the request
    // holds no handle.
    const std::string host = orLocal(link ? link->getCurrentUserHandle() : std::string());
    const std::string guest = orLocal(state_.FIntfStartRecReelwright->getDestSkypeHandle());

    const std::string recordings = getAppDataSubFolder("recordings");
    // The GUID keeps two movies of the same pair from sharing a name. The encoding is applied to
    // the name alone, not to the folder or the ".avi", because handles can hold characters that a
    // file name must not.
    state_.FJobRec.outputMovieFileName =
        recordings +
        encodeNonAlphaNumericChars(Format("Reelwright - between host %s and guest %s on %s",
                                          {host, guest, createGUID()})) +
        ".avi";
    // The options file is chosen by compressor code, using the same codes that were checked above.
    state_.FJobRec.audioCompressorOptionsFileName = getCompressorOptionsFileName(audioCompressor);
    state_.FJobRec.videoCompressorOptionsFileName = getCompressorOptionsFileName(videoCompressor);

    std::string logFolder;
    try {
      logFolder = getFullLogFilePath();
    } catch (const Exception&) {
      // The original message is replaced by one that names the folder, which is of more use to the
      // robot's owner.
      throw Exception(std::string(kStop) +
                      "The log file path could not be created: " + getSettingsFolder() + "log/");
    }

    const bool email = state_.FIntfStartRecReelwright->getEmailDeliveryRequested();
    const bool ftp = state_.FIntfStartRecReelwright->getFtpDeliveryRequested();
    // One movie has one way of delivery, so a request for both is refused before any companion
    // file is written.
    if (email && ftp)
      throw Exception(std::string(kStop) + "You can not specify both E-mail and FTP delivery.");
    // With e-mail switched off on the command line neither branch runs: ftp is known to be false
    // here if email is true. The movie is still made, but no delivery is prepared for it.
    if (email && !isEmailDisabledByCommandLine())
      doEmailPreProcessing(host, guest);
    else if (ftp)
      doFtpPreProcessing(host, guest);

    // movieMakerTerminated reads this file back to add details to a failure report.
    state_.FJobRec.logFileName = logFolder + "reelwright.log";

    const std::string jobsFolder = getJobsFolder();
    if (!ForceDirectories(jobsFolder))
      throw Exception(std::string(kWizard) +
                      "The job file path could not be created: " + jobsFolder);
    // The name is fixed, so each movie overwrites the job file of the one before. This works
    // because FRecordingInProgress allows one movie at a time.
    state_.FJobFileName = jobsFolder + "ReelwrightMaker.jbx";

    const std::string program = movieMakerProgramPath();
    // No shell between: the path travels as one token without quotes.
    face_.setMovieMakerCommand(program, "job=" + state_.FJobFileName);
    // Checked before the job is saved, so a missing program is reported by its full path and not
    // as a failed launch.
    if (!FileExists(program))
      throw Exception(std::string(kWizard) + "Unable to find ReelwrightMaker: " + program);

    face_.logMessage(kLaunching);
    face_.showStatusText(kLaunching);
    {
      // The job file has to be complete before the program starts, as its path is all the program
      // is given. The inner block also destroys the job object before the launch.
      TReelwrightMakerJob job;
      job.saveToFile(state_.FJobRec, state_.FJobFileName);
    }
    // The result arrives later through movieMakerTerminated, which is why FRecordingInProgress is
    // not cleared on this path.
    face_.startMovieMaker();
  } catch (const Exception& E) {
    // After a failure here movieMakerTerminated cannot be counted on to clear the flag, and a flag
    // left set would refuse each later start.
    state_.FRecordingInProgress = false;
    reportRecordingError(
        state_.FIntfStartRecReelwright,
        Format("An error occurred during an attempt to create a Reelwright. Please re-run the "
               "Hubrion movie configuration wizard if you are the robot owner. If the problem "
               "persists, please report the error to the robot owner and on the technical "
               "support forum.  Details: %s",
               {E.Message}),
        E.ClassName());
  }
}

void THubrionServerCore::doEmailPreProcessing(const std::string& host, const std::string& guest) {
  // Both requirements, tested server settings and a destination address, are checked before the
  // job record is changed. If one is missing, the exception ends up in the report made by
  // dodoStopRecordingReelwright.
  const IPtr<IStartRecordingReelwright>& request = state_.FIntfStartRecReelwright;
  if (!request)
    throw Exception("(doEmailPreProcessing) The start-recording details object is unassigned.");
  TEmailServerSettingsRecord settings{};
  // Asked again although the start command has done so: the settings may have changed during the
  // recording, and this time the contents are copied into the job.
  if (!ports_.getMovieMakerEmailSettingsTested(settings))
    throw Exception(
        "(doEmailPreProcessing) E-mail delivery was requestes but the E-mail server settings "
        "have not been tested or configured yet.");
  if (request->getDestEmailAddress().empty())
    throw Exception(
        "(doEmailPreProcessing) E-mail delivery was requestes yet the destination E-mail address "
        "is empty.");
  state_.FJobRec.emailMovie = true;
  state_.FJobRec.emailServerSettings = settings;
  state_.FJobRec.smtpTlsMode = loadSmtpTlsMode(MOVIE_MAKER_APPLICATION_NAME);
  state_.FJobRec.emailAddress = request->getDestEmailAddress();

  // Notebook and tags are appended in the form Evernote reads from a mail's subject. With the
  // notebook "Trips" and the tags "home" and "robot" the title is followed by " @Trips #home
  // #robot".
  std::string subject = noteTitle(host, guest);
  const std::string notebook = Trim(request->getEvernoteNotebook());
  if (!notebook.empty()) subject += " @" + notebook;
  const std::vector<std::string> tags = uniqueTags(request->getEvernoteTags());
  if (!tags.empty()) {
    // The first tag's mark is added here and the loop adds one before each later tag, so there is
    // no mark left over at the end. Without tags nothing is appended.
    subject += " #";
    for (size_t i = 0; i < tags.size(); ++i) subject += (i ? " #" : "") + tags[i];
  }
  state_.FJobRec.emailSubject = subject;

  // These tags are kept out of the subject and go into the body instead, together with the chat
  // log and the guest's comment.
  const TDynamicStringArray orphans = request->getEvernoteOrphanTags();
  const std::string folder = getJobsFolder();
  ForceDirectories(folder);  // the companion file goes in before the job file
  state_.FJobRec.emailBodyFileName = makeEmailBody(
      folder, std::vector<std::string>(orphans.begin(), orphans.end()), true,
      face_.callChatLogText(), request->getDestSkypeHandle(), request->getEvernoteComment());
}

void THubrionServerCore::doFtpPreProcessing(const std::string& host, const std::string& guest) {
  // Marks the job for FTP delivery and writes a details file holding the call's chat, the host,
  // the title and the whole request. The job carries nothing but the name of that file.
  const IPtr<IStartRecordingReelwright>& request = state_.FIntfStartRecReelwright;
  if (!request)
    throw Exception("(doFtpPreProcessing) The start-recording details object is unassigned.");
  state_.FJobRec.ftpMovie = true;
  // The note service needs the request whole (its sign-in fields included, in the wire form the
  // movie maker reads back): the file is enciphered and readable by its owner only.
  TDynamicNameVariantPairArray pairs;
  // Works on a copy, which the array below takes over; the request itself stays whole for the
  // messages sent to the guest later.
  request->getNameVariantPairsCopy(pairs);
  std::string serialized;
  IPtr<IAssociativeArray>(new TAssociativeArray(std::move(pairs)))->getAsNvp2String(serialized);
  std::vector<std::string> chatLines;
  // Blank lines are dropped. Splitting at the line feed leaves a carriage return behind in CRLF
  // text, and TrimRight removes it while keeping the indentation: "  hello \r" becomes "  hello".
  for (const std::string& line : splitStringToArray(face_.callChatLogText(), '\n', false))
    if (!Trim(line).empty()) chatLines.push_back(TrimRight(line));
  const std::string folder = getJobsFolder();
  ForceDirectories(folder);  // the companion file goes in before the job file
  // A fixed name again, so the details of the previous movie are replaced.
  const std::string fileName = folder + kFtpDetailsFileName;
  saveCompanionFile(buildFtpDetailsText(chatLines, host, noteTitle(host, guest), serialized),
                    fileName);
  // Set after the save, so the job never names a details file whose writing raised.
  state_.FJobRec.ftpDetailsFileName = fileName;
}

// --- the movie maker's end ---

void THubrionServerCore::movieMakerTerminated(uint32_t exitCode) {
  // Takes the exit code, judges the movie file and tells the guest how it went. It depends on the
  // request, the job record and the job file name that dodoStopRecordingReelwright left in state_.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The maker's code arrives unsigned, and the conversion brings negative codes back: 4294967295
  // becomes -1 before the text is looked up.
  const int code = int(exitCode);
  try {
    if (code != 0) {
      std::string text =
          "The compression test failed with the following error message from ReelwrightMaker: " +
          movieMakerExitCodeToString(code);
      // For code 1 the job file's path is added to the text; other codes get their description
      // alone.
      if (code == 1) text += std::string(CRLF) + state_.FJobFileName;
      // The log is optional: a maker that ended before writing one still gets a report, just
      // without details.
      if (!state_.FJobRec.logFileName.empty() && FileExists(state_.FJobRec.logFileName))
        text += std::string(CRLF) + CRLF + "Details: " + CRLF +
                loadStringFromFile(state_.FJobRec.logFileName);
      // An unattended server shows no box: the Errors tab, the log and the guest.
      reportRecordingError(state_.FIntfStartRecReelwright, text, "");
    } else {
      const std::string& movie = state_.FJobRec.outputMovieFileName;
      // An exit code of 0 is not taken as proof. The file must exist, hold at least one byte and
      // play for at least a second before the guest is told of success.
      if (!FileExists(movie))
        throw Exception(std::string(kTerminate) + "Unable to find the output video file: " + movie);
      const int64_t size = getFileSize64(movie);
      if (size < 1)
        throw Exception(std::string(kTerminate) +
                        "Output video file has a size less than 1 bytes in length: " + movie);
      const long double seconds = getAviDurationSecs(movie);
      // A movie of 0.9 seconds counts as a failure, and one of exactly 1 second passes.
      if (seconds < 1)
        throw Exception(std::string(kTerminate) +
                        "Output video file has a duration less than 1 second: " + movie);
      // Rounds up to whole megabytes of 1000000 bytes: 1 byte and 1000000 bytes both give 1, and
      // 1000001 bytes give 2. An existing movie is thus never announced as 0 MB.
      const int64_t megabytes = (size + 999999) / 1000000;
      const std::string sizeAndDuration = Format(
          std::string(CRLF) + "Final movie size: %d MB." + CRLF + "Duration: %s (hrs:mins:secs).",
          {megabytes, secondsToTimeSpanString(false, double(seconds))});
      // Either way of delivery selects the upload text; with neither, the guest learns that the
      // movie stays on the server.
      const bool delivered = state_.FJobRec.emailMovie || state_.FJobRec.ftpMovie;
      notifyRecordingGuest(
          state_.FIntfStartRecReelwright,
          (delivered ? std::string("Your Reelwright has been created successfully and has been "
                                   "uploaded to your Evernote account.It should be visible in "
                                   "your Evernote account shortly.")
                     : std::string("Your Reelwright has been created successfully and is kept "
                                   "on the robot's server.")) +
              sizeAndDuration);
    }
  } catch (const Exception& E) {
    // Receives the failed checks above as well as an Exception raised while reading the log or the
    // movie.
    reportRecordingError(
        state_.FIntfStartRecReelwright,
        Format("An error was reported by ReelwrightMaker during the creation of a Reelwright. "
               "Please re-run the Hubrion movie configuration wizard if you are the robot owner. "
               "If the problem persists, please report the error to the robot owner and on the "
               "technical support forum.  Details: %s",
               {E.Message}),
        E.ClassName());
  }
  // Placed after the try block, so a good movie, a failed one and a caught Exception all make room
  // for the next recording.
  state_.FRecordingInProgress = false;
}

// --- reports to the guest ---

void THubrionServerCore::sendChatToGuest(const IPtr<IStartRecordingReelwright>& request,
                                         const std::string& text) {
  // A recording without a guest's handle, such as a local one, has nobody to write to, and that is
  // not an error.
  if (!request || request->getDestSkypeHandle().empty()) return;
  const IPtr<ISkypeCommManager> link = ports_.skypeCommManager.get();
  // The link is fetched anew for each message, because it may have gone since the recording began.
  // The message is then dropped without a report.
  if (!link) return;
  std::string sent;
  // The call needs somewhere to put its result; nothing is done with it here.
  link->sendChatMessage(request->getDestSkypeHandle(), text, createGUID(), sent);
}

void THubrionServerCore::notifyRecordingGuest(const IPtr<IStartRecordingReelwright>& request,
                                              const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Logged first, so the text is kept even when there is no guest or no link to send it over.
  face_.logMessage(text);
  sendChatToGuest(request, text);
}

void THubrionServerCore::reportRecordingError(const IPtr<IStartRecordingReelwright>& request,
                                              const std::string& text, const std::string& detail) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The local reports come before the chat, so that trouble with Skype cannot keep the error out
  // of the Errors tab and the log. detail is shown in the Errors tab alone; the guest receives
  // text.
  face_.reportError(text, detail);
  face_.logMessage(text);
  sendChatToGuest(request, text);
}
