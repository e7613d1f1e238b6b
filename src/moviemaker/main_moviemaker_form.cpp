/*
 * Runs a movie job given on the command line, or a test job typed into the form, and shows its log
 * and progress meanwhile. At start-up the job parameter leads to reading the arguments, loading
 * and deleting the job file, and running the job, whose result becomes the exit code. The making
 * and delivery objects must be handed in before a job needs them; each is passed the form along
 * with the job record. Failures in a stage become log lines and result codes, so cleanup and log
 * writing still follow. Log and progress updates pump messages, so other handlers can fire in the
 * middle of a job.
 */
#include "moviemaker/main_moviemaker_form.h"

#include <algorithm>
#include <exception>

#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vigenere_cipher.h"
#include "foundation/text/vocabulary.h"
#include "media/fourcc.h"
#include "media/movie_job_file.h"
#include "moviemaker/movie_job_logs.h"
#include "moviemaker/movie_job_result.h"
#include "moviemaker/program_identity.h"
#include "moviemaker/wax_to_wav_form.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/help_frames.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"
#include "vcl/edit.h"
#include "vcl/group_box.h"
#include "vcl/label.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/progress_bar.h"
#include "vcl/status_bar.h"

namespace {

constexpr const char* kCurrentOperation = "Current Operation:";
constexpr plat::Ticks kProgressInterval = 100;  // ten a second at most

// "(" + class name + "), details: " + message, for the exception being handled.
std::string caughtDetails() {
  // Rethrowing the current exception lets one function sort it by type. Call it only from inside a
  // catch block: with no exception being handled, a bare throw ends the program. An Exception of
  // class EFoo with the message "bad" gives "(EFoo), details: bad".
  try {
    throw;
  } catch (const Exception& e) {
    return "(" + e.ClassName() + "), details: " + e.Message;
  } catch (const std::exception& e) {
    return std::string("(Exception), details: ") + e.what();
  }
}

TLabel* addLabel(TfrmMain_moviemaker_* form, TWinControl* parent, const std::string& name,
                 const std::string& caption, int left, int top) {
  auto* label = newNamedChild<TLabel>(form, parent, name);
  label->SetCaption(caption);
  label->SetBounds(left, top, 120, 16);
  return label;
}

TEdit* addEdit(TfrmMain_moviemaker_* form, TWinControl* parent, const std::string& name, int left,
               int top, int width) {
  auto* edit = newNamedChild<TEdit>(form, parent, name);
  edit->SetBounds(left, top, width, 21);
  return edit;
}

}  // namespace

TfrmMain_moviemaker_::TfrmMain_moviemaker_(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmMain_moviemaker_");
  SetCaption(MOVIE_MAKER_CAPTION);
  restorePositionAtStartUp_ = true;
  SetBounds(0, 0, 640, 560);
  SetPosition(poDesktopCenter);

  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(80);

  grpSourceFiles = addControl<TGroupBox>(this, "grpSourceFiles");
  grpSourceFiles->SetCaption("Source Files");
  grpSourceFiles->SetAlign(alTop);
  grpSourceFiles->SetHeight(130);
  lblVideoInSource = addLabel(this, grpSourceFiles, "lblVideoInSource", "Video In source", 8, 20);
  txtVideoInSource = addEdit(this, grpSourceFiles, "txtVideoInSource", 136, 18, 360);
  lblAudioInSource = addLabel(this, grpSourceFiles, "lblAudioInSource", "Audio In source", 8, 46);
  txtAudioInSource = addEdit(this, grpSourceFiles, "txtAudioInSource", 136, 44, 360);
  lblAudioOutSource =
      addLabel(this, grpSourceFiles, "lblAudioOutSource", "Audio Out source", 8, 72);
  txtAudioOutSource = addEdit(this, grpSourceFiles, "txtAudioOutSource", 136, 70, 360);
  lblAddMSToSyncStartTime =
      addLabel(this, grpSourceFiles, "lblAddMSToSyncStartTime", "Audio Ofs (MS)", 8, 98);
  txtAddMSToSyncStartTime = addEdit(this, grpSourceFiles, "txtAddMSToSyncStartTime", 136, 96, 80);
  txtAddMSToSyncStartTime->SetText("0");
  cmdTest = addControl<TButton>(grpSourceFiles, "cmdTest");
  cmdTest->SetCaption("Test");
  cmdTest->SetBounds(512, 18, 90, 25);
  cmdTest->OnClick = [this](TObject* sender) { cmdTestClick(sender); };
  Button1 = addControl<TButton>(grpSourceFiles, "Button1");
  Button1->SetCaption("Button1");
  Button1->SetBounds(512, 70, 90, 25);
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

  lblCurrentOperation = addControl<TLabel>(this, "lblCurrentOperation");
  lblCurrentOperation->SetCaption(kCurrentOperation);
  lblCurrentOperation->SetAlign(alTop);
  JvProgressBar1 = addControl<TProgressBar>(this, "JvProgressBar1");
  JvProgressBar1->SetRange(0, 100);
  JvProgressBar1->SetAlign(alTop);
  JvProgressBar1->SetHeight(18);

  // Client alignment gives the log whatever height the top-aligned controls leave over, so it
  // grows with the window.
  memoLog = addControl<TMemo>(this, "memoLog");
  memoLog->SetAlign(alClient);
  memoLog->SetScrollBars(ssVertical);
  memoLog->SetReadOnly(true);

  // The menu and its items get the form as their owner, which frees them, so there is no matching
  // delete.
  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  mnuDebug = new TMenuItem(this);
  mnuDebug->SetName("mnuDebug");
  mnuDebug->SetCaption("Debug");
  MainMenu1->Items()->Add(mnuDebug);
  mnuComponentLogs1 = new TMenuItem(this);
  mnuComponentLogs1->SetName("mnuComponentLogs1");
  mnuComponentLogs1->SetCaption("Component Logs");
  mnuComponentLogs1->OnClick = [this](TObject*) { showComponentLogs(); };
  mnuDebug->Add(mnuComponentLogs1);
  mnuWaxToWav1 = new TMenuItem(this);
  mnuWaxToWav1->SetName("mnuWaxToWav1");
  mnuWaxToWav1->SetCaption("Wax To Wav");
  mnuWaxToWav1->OnClick = [this](TObject* sender) { mnuWaxToWav1Click(sender); };
  MainMenu1->Items()->Add(mnuWaxToWav1);

  // The job file loader is given this cipher, so it has to exist before start-up loads a job.
  JvVigenereCipher1 = new TJvVigenereCipher(this);
  JvVigenereCipher1->SetName("JvVigenereCipher1");
  initReelwrightMakerJobRec(job_);
}

TfrmMain_moviemaker_::~TfrmMain_moviemaker_() = default;

// Takes ownership and destroys any maker set before. Without one, doJob logs an exception and ends
// with the movie-failed code.
void TfrmMain_moviemaker_::setMovieMaking(std::unique_ptr<IMovieMaking> making) {
  making_ = std::move(making);
}

// Takes ownership as well. A job that asks for neither e-mail nor FTP runs without a delivery
// object.
void TfrmMain_moviemaker_::setMovieDelivery(std::unique_ptr<IMovieDelivery> delivery) {
  delivery_ = std::move(delivery);
}

// --- the form helpers ---

void TfrmMain_moviemaker_::addLogLine(const std::string& text) {
  // The memo is also the source of the written logs: endJobLog reads all its lines back. Pumping
  // messages afterwards repaints the form during a long job, but also lets clicks and menu
  // handlers run before this returns.
  memoLog->Lines()->Add(text);
  Application->ProcessMessages();
}

// Puts the bar back to 0 but leaves the time stamp of showProgress alone, so a first step arriving
// within 100 ms of the last one shown can still be skipped.
void TfrmMain_moviemaker_::showCurrentOperation(const std::string& text) {
  lblCurrentOperation->SetCaption(std::string(kCurrentOperation) + " " + text);
  JvProgressBar1->SetPosition(0);
  Application->ProcessMessages();
}

void TfrmMain_moviemaker_::resetProgress() { JvProgressBar1->SetPosition(0); }

// A value above the maximum is capped, so 130 shows as 100. The first call is always drawn. After
// that, a step to 41 coming 40 ms after 40 was shown is dropped, not queued, while one that comes
// 100 ms or more later, or that reaches 100, gets through.
void TfrmMain_moviemaker_::showProgress(int percent) {
  // Every position set is drawn on the page: a step within a tenth of a second of the last one
  // shown is left out, the maximum never.
  const int position = std::min(JvProgressBar1->Max(), percent);
  const plat::Ticks now = plat::clock().ticks();
  if (progressShown_ && now - lastProgressShown_ < kProgressInterval &&
      position != JvProgressBar1->Max())
    return;
  // Only a drawn step moves the time stamp; if dropped ones did too, a rapid stream of steps could
  // hold back drawing until the maximum.
  progressShown_ = true;
  lastProgressShown_ = now;
  JvProgressBar1->SetPosition(position);
  Application->ProcessMessages();
}

void TfrmMain_moviemaker_::showStatusText(const std::string& text, TColor color) {
  setStatusText(text, color);
}

std::string TfrmMain_moviemaker_::testRecordingsFolder() const {
  return getAppDataSubFolder(RECORDINGS_FOLDER);
}

// --- start-up and the command line's job ---

void TfrmMain_moviemaker_::startUpForm() {
  initReelwrightMakerJobRec(job_);
  SetCaption(MOVIE_MAKER_CAPTION_PREFIX + getFileVersionString(""));
  std::string jobFileName;
  // Without the job parameter the form simply stays open for use by hand, with the job record at
  // its initial values.
  if (!getCommandLineValue(CMD_LINE_PARAM_JOB, jobFileName)) return;
  jobMode_ = true;
  runCommandLineJob();
}

// Each early failure goes through failBeforeJob and returns, so finishCommandLineJob is reached
// only with the result of a job that was really run.
void TfrmMain_moviemaker_::runCommandLineJob() {
  try {
    readMovieJobArguments(arguments_);
  } catch (const Exception& e) {
    failBeforeJob(kJobResultMovieFailed,
                  "EXCEPTION occurred while reading the command line" + caughtDetails(), &e);
    return;
  }
  const std::string fileName = Trim(arguments_.jobFileName);
  if (!FileExists(fileName)) {
    failBeforeJob(kJobResultJobFileNotFound, "Job file not found:" + fileName, nullptr);
    return;
  }
  try {
    loadReelwrightMakerFromFile(fileName, job_);
  } catch (const Exception& e) {
    // Deleted before the failure is reported, because failBeforeJob may open a dialog or ask the
    // application to end.
    deleteJobFile(fileName);
    failBeforeJob(kJobResultJobFileNotFound,
                  "EXCEPTION occurred while reading the job file" + caughtDetails(), &e);
    return;
  }
  // The record now holds what the job needs, so the file goes before the run starts and a long or
  // broken run cannot leave it behind.
  deleteJobFile(fileName);
  finishCommandLineJob(doJob(job_));
}

void TfrmMain_moviemaker_::deleteJobFile(const std::string& fileName) {
  // The job file names the delivery's secrets, and the next recording reuses its name: once
  // read, readable or not, it goes.
  if (!DeleteFile(fileName))
    OutputDebugString("(TfrmMain_moviemaker_.WMAppStartup) Unable to delete the job file: " +
                      fileName);
}

// Gives a job that never started the same banners, result line and log writing as one that ran,
// with an empty job log name. A null error stands for the missing job file and selects the message
// box; otherwise the exception itself is shown.
void TfrmMain_moviemaker_::failBeforeJob(int32_t code, const std::string& logLine,
                                         const Exception* error) {
  beginJobLog();
  addLogLine(logLine);
  endJobLog(code, "");
  setExitCode(code);
  // Returning here, ahead of both dialogs, keeps an unattended run from waiting for someone to
  // click.
  if (arguments_.exitWhenDone) {
    Application->Terminate();
    return;
  }
  if (error)
    Application->ShowException(*error);
  else
    vcl::applicationMessageBox("Job file not found:" + Trim(arguments_.jobFileName),
                               "Job file not found", MB_OK | MB_ICONWARNING);
}

void TfrmMain_moviemaker_::finishCommandLineJob(int32_t code) {
  setExitCode(code);
  if (arguments_.exitWhenDone) Application->Terminate();
}

// The leading :: in the call is needed: the plain name would find this member, which takes no
// cipher, and would not compile.
void TfrmMain_moviemaker_::loadReelwrightMakerFromFile(const std::string& fileName,
                                                       TReelwrightMakerJobRec& record) {
  ::loadReelwrightMakerFromFile(JvVigenereCipher1, fileName, record);
}

// --- the job run ---

void TfrmMain_moviemaker_::beginJobLog() {
  // Clearing first makes the logs written at the end cover this job alone.
  memoLog->Lines()->Clear();
  addLogLine(JOB_BEGIN_BANNER);
  addLogLine("");
  addLogLine("Date/time of new job: " + formatDateAndTime(Now()));
}

// The result line and end banner are added before the files are written, so the written text
// includes them. If writing fails, the failure line reaches only the memo, and the returned code
// takes it into account although the logged line shows the earlier one.
int32_t TfrmMain_moviemaker_::endJobLog(int32_t result, const std::string& jobLogFileName) {
  addLogLine("Result code (possibly system exit code): " + IntToStr(int64_t(result)));
  addLogLine("");
  addLogLine(JOB_END_BANNER);
  try {
    writeMovieJobLogs(memoLog->Lines()->Text(), jobLogFileName);
  } catch (...) {
    addLogLine("EXCEPTION occurred while finishing up and logging results" + caughtDetails());
    result = worseJobResult(result, kJobResultLoggingFailed);
  }
  return result;
}

// Every stage has its own catch, so a failed one is logged and merged into the result while the
// steps after it still run.
int32_t TfrmMain_moviemaker_::doJob(const TReelwrightMakerJobRec& record) {
  int32_t result = kJobResultOk;
  beginJobLog();

  std::string soundFileName;
  bool made = false;
  try {
    if (!making_) throw Exception("(TfrmMain_moviemaker_.doJob) No movie making is wired.");
    soundFileName = making_->makeMovie(*this, record);
    made = true;
  } catch (...) {
    addLogLine("EXCEPTION occurred while making movie" + caughtDetails());
    result = worseJobResult(result, kJobResultMovieFailed);
  }

  // The record is const, so a copy takes the e-mail address from the command line. The maker was
  // given the original; deliveries and cleanup use the copy.
  TReelwrightMakerJobRec job = record;
  if (arguments_.emailAddressGiven) job.emailAddress = arguments_.emailAddress;
  // Nothing is sent unless makeMovie returned normally, and the suppressing argument blocks both
  // deliveries even where the job asks for them.
  const bool deliver = made && !arguments_.deliveriesSuppressed;
  if (deliver && job.emailMovie) {
    try {
      if (!delivery_) throw Exception("(TfrmMain_moviemaker_.doJob) No delivery is wired.");
      delivery_->sendMovieViaEmail(*this, job, soundFileName);
    } catch (...) {
      addLogLine("EXCEPTION occurred while sending movie via E-mail" + caughtDetails());
      result = worseJobResult(result, kJobResultDeliveryFailed);
    }
  }
  // Tested apart from the e-mail branch, so a failed e-mail does not stop the upload; if both
  // fail, both are logged.
  if (deliver && job.ftpMovie) {
    try {
      if (!delivery_) throw Exception("(TfrmMain_moviemaker_.doJob) No delivery is wired.");
      delivery_->sendMovieViaFtp(*this, job, soundFileName);
    } catch (...) {
      addLogLine("EXCEPTION occurred while sending movie via FTP" + caughtDetails());
      result = worseJobResult(result, kJobResultDeliveryFailed);
    }
  }
  // Also reached after a failed movie or with deliveries suppressed, so the companion files do not
  // outlive the job in those cases either.
  deleteCompanionFiles(job);

  return endJobLog(result, job.logFileName);
}

// Empty names and files already gone are skipped. A failed deletion goes to the debug output only
// and leaves the job's result as it was.
void TfrmMain_moviemaker_::deleteCompanionFiles(const TReelwrightMakerJobRec& job) {
  // The e-mail body and the FTP details hold the delivery's secrets: gone after the delivery.
  for (const std::string& name : {job.emailBodyFileName, job.ftpDetailsFileName})
    if (!name.empty() && FileExists(name) && !DeleteFile(name))
      OutputDebugString("(TfrmMain_moviemaker_.doJob) Unable to delete the companion file: " +
                        name);
}

// --- the developer's handlers ---

void TfrmMain_moviemaker_::cmdTestClick(TObject*) {
  TReelwrightMakerJobRec record;
  initReelwrightMakerJobRec(record);
  // The job pumps messages while it logs, so a second click could start another job inside this
  // one; disabling the button prevents that.
  cmdTest->SetEnabled(false);
  showStatusText("Making movie...", clBlack);
  try {
    // Folder and name are joined as they stand, with no separator added, so an empty box yields
    // the folder alone.
    const std::string folder = testRecordingsFolder();
    record.videoInFileName = folder + Trim(txtVideoInSource->Text());
    record.audioInFileName = folder + Trim(txtAudioInSource->Text());
    record.audioOutFileName = folder + Trim(txtAudioOutSource->Text());
    record.outputMovieFileName = folder + TEST_RUN_OUTPUT_MOVIE;
    // The returned code is not used here: a test run shows it in the log and leaves the exit code
    // alone.
    doJob(record);
  } catch (...) {
    // Without this an exception would leave the button disabled for as long as the form lives.
    cmdTest->SetEnabled(true);
    throw;
  }
  cmdTest->SetEnabled(true);
}

void TfrmMain_moviemaker_::Button1Click(TObject*) {
  showStatusText("FOURCC as string: " + FOURCCToString(stringToFOURCC("xvid")), clBlack);
}

void TfrmMain_moviemaker_::mnuWaxToWav1Click(TObject*) {
  // With no such form set, the menu click does nothing.
  if (waxToWavForm_) waxToWavForm_->Show();
}

void TfrmMain_moviemaker_::showComponentLogs() {
  if (componentLogsForm_) componentLogsForm_->Show();
}
