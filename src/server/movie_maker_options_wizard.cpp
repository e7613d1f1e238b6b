/*
 * Runs a wizard in which the user picks an audio and a video compressor and proves the pair by
 * having ReelwrightMaker produce a short test movie. The constructor builds the pages and then
 * attaches their handlers; startUpForm loads the saved choices before showing the first page. A
 * test travels through testJob_: it is filled in, written to a job file and handed to a separate
 * process, whose exit code comes back through the terminate handler. Only when the finished movie
 * can be measured are the two compressors and the size ratio saved. Until then a new choice lives
 * in the form's fields, where zero means that no compressor is selected.
 */
#include "server/movie_maker_options_wizard.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "foundation/system/shell_open.h"
#include "foundation/text/enumeration_texts.h"
#include "media/compression_test_files.h"
#include "media/compression_test_result.h"
#include "media/compressor_registry.h"
#include "media/compressor_settings.h"
#include "media/movie_job_file.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "server/email_server_settings_frame.h"
#include "server/users_compressor_choice.h"
#include "server/wizard_link_frames.h"
#include "shellkit/get_evernote_frame.h"
#include "shellkit/help_frames.h"
#include "shellkit/template_wizards.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/group_box.h"
#include "vcl/label.h"

namespace {

// Starts the text of the exceptions thrown while a test is prepared, so it also shows in the
// failure box the user gets.
constexpr const char* kWhere = "(TfrmWizardMovieMakerOptions.cmdTestCompressionSettings_Click) ";
constexpr const char* kEmailApplicationName = "ReelwrightMaker";
// Added to failures reported through an exception; a nonzero exit code from ReelwrightMaker is
// reported without it.
constexpr const char* kTryAgainText =
    "Please try different compression settings.  If the problem persists, \r\n"
    "please report the error to the technical support forum (see button\r\n"
    "column on the left).";

constexpr const char* kWelcomeHelp =
    "This wizard helps you choose how Hubrion's movies are compressed.  You will pick an audio "
    "encoder and a video encoder, then Hubrion makes a short test movie with your choice and "
    "tells you how many minutes of video fit in a note.";
constexpr const char* kAudioHelp =
    "Press \"Select Audio Encoder\" and confirm the sound format.  The movie's sound track is "
    "written in GSM 6.10, 8000 Hz, mono.";
constexpr const char* kVideoHelp =
    "Press \"Select Video Encoder\" and choose the video encoder with its quality, key frame "
    "interval and data rate.  Motion JPEG gives good pictures; MPEG-4 Part 2 (XVID) gives the "
    "smallest movies.";
constexpr const char* kTestHelp =
    "Press \"Test Compression Settings\".  ReelwrightMaker makes a short test movie with the "
    "encoders you selected; when it is done you see how large your movies will be and may look "
    "at the test movie.";
constexpr const char* kSuccessHelp =
    "Your encoders are saved.  Movies of your recorded sessions are made with them from now on.";

TframeHelpInstructionsLite* addHelp(TComponent* owner, TWinControl* page, const std::string& name,
                                    const char* text) {
  // Owner and page are separate arguments: the owner governs the frame's lifetime, the page is
  // where it appears. With alClient the frame takes whatever room the page's top-aligned controls
  // leave.
  auto* help = newNamedChild<TframeHelpInstructionsLite>(owner, page, name);
  help->SetAlign(alClient);
  help->setFixedText(text);
  return help;
}

// A panel along the page's top holding one button.
TButton* addButtonPanel(TComponent* owner, TWinControl* page, const std::string& panelName,
                        TPanel*& panel, const std::string& buttonName, const char* caption) {
  // The panel goes back through the reference parameter, so the caller's field is set as a side
  // effect, while the button is the return value.
  panel = newNamedChild<TPanel>(owner, page, panelName);
  panel->SetAlign(alTop);
  panel->SetHeight(41);
  panel->SetCaption("");
  panel->SetBevelOuter(bvNone);
  auto* button = newNamedChild<TButton>(owner, panel, buttonName);
  button->SetCaption(caption);
  // Centred in the panel: 8 pixels above, 25 of button and 8 below make up the panel's height of
  // 41, so change these numbers together.
  button->SetBounds(8, 8, 200, 25);
  return button;
}

// The folder made when missing, or the designed refusal naming it.
std::string madeFolder(const std::string& folder, const char* what) {
  // ForceDirectories also creates missing parent folders. It is tried only if the folder does not
  // exist, and its failure ends the test before a process is started.
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception(std::string(kWhere) + what + folder);
  // Handing the name back lets a caller create a folder and store its path in one expression.
  return folder;
}

}  // namespace

TfrmWizardMovieMakerOptions::TfrmWizardMovieMakerOptions(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmWizardMovieMakerOptions");
  SetCaption(MOVIE_MAKER_OPTIONS_WIZARD_CAPTION);
  SetBounds(0, 0, 1100, 640);
  SetPosition(poDesktopCenter);
  restorePositionAtStartUp_ = true;
  // Gives the job record its starting values once; each test then fills it again in
  // startCompressionTest.
  initReelwrightMakerJobRec(testJob_);

  pnlLinks = addControl<TPanel>(this, "pnlLinks");
  pnlLinks->SetAlign(alLeft);
  pnlLinks->SetWidth(336);
  pnlLinks->SetCaption("");
  pnlLinks->SetBevelOuter(bvNone);
  // The column from the top: the support forum, the note service, the XVID page.
  frameGetTechnicalSupport =
      addControl<TframeGetTechnicalSupport>(pnlLinks, "frameGetTechnicalSupport");
  frameGetEvernote = addControl<TframeGetEvernote>(pnlLinks, "frameGetEvernote");
  frameGetXVid = addControl<TframeGetXVid>(pnlLinks, "frameGetXVid");
  int top = 0;
  for (TFrame* frame : {static_cast<TFrame*>(frameGetTechnicalSupport),
                        static_cast<TFrame*>(frameGetEvernote), static_cast<TFrame*>(frameGetXVid)}) {
    // The VCL stacks alTop controls by their Top value, so each frame is placed below the previous
    // one before it is aligned. With heights of 100 and 80, the three tops would be 0, 100 and
    // 180. Without this the column could come out in another order.
    frame->SetTop(top);
    frame->SetAlign(alTop);
    top += frame->Height();
  }

  wizMovieMakerOptions = newWizard(this, this, "wizMovieMakerOptions", &routeMap);
  setUpTemplateWizard(wizMovieMakerOptions);
  wizMovieMakerOptions->ButtonStart()->SetCaption("To &Start Page");
  wizMovieMakerOptions->ButtonLast()->SetCaption("To &Last Page");
  // The form owns the process component, so it is freed with the form and the handler's captured
  // pointer does not outlive its target.
  JvCreateProcess1 = new TJvCreateProcess(this);
  JvCreateProcess1->SetName("JvCreateProcess1");
  JvCreateProcess1->OnTerminate = [this](TObject* sender, uint32_t exitCode) {
    JvCreateProcess1Terminate(sender, exitCode);
  };
  // The pages must exist before wirePages runs, because it dereferences the buttons, pages and
  // e-mail frame created here.
  makePages();
  wirePages();
}

TfrmWizardMovieMakerOptions::~TfrmWizardMovieMakerOptions() = default;

void TfrmWizardMovieMakerOptions::makePages() {
  TJvWizardExtended* w = wizMovieMakerOptions;
  wizPageWelcome_ = addWelcomePage(w, "wizPageWelcome_", "Movie Maker Options Wizard",
                                   "This wizard will help configure your system for creating "
                                   "movies with Hubrion");
  wizPageWelcome_->Watermark().SetVisible(false);
  frameHelpWelcome_ = addHelp(this, wizPageWelcome_, "frameHelpWelcome_", kWelcomeHelp);

  wizPageEMailSettings_ =
      addPlainPage(w, "wizPageEMailSettings_", "Configure E-Mail Settings",
                   "This step will help you set up Hubrion to E-mail you movies created remotely");
  frameEmailServerSettings =
      addControl<TframeEmailServerSettings>(wizPageEMailSettings_, "frameEmailServerSettings");
  frameEmailServerSettings->SetAlign(alClient);
  // The page is created disabled, yet its frame is still initialized in startUpForm and its
  // validation handler is still attached, so enabling it needs no further wiring.
  wizPageEMailSettings_->SetEnabled(false);

  wizPageSelectAudioEncoder_ =
      addPlainPage(w, "wizPageSelectAudioEncoder_", "Configure Audio Encoder",
                   "Helps you choose the audio encoder you use to make movies and how to "
                   "configure it");
  cmdSelectAudioEncoder_ =
      addButtonPanel(this, wizPageSelectAudioEncoder_, "pnlSelectAudioEncoder_",
                     pnlSelectAudioEncoder_, "cmdSelectAudioEncoder_", "Select Audio Encoder");
  frameHelpSelectAudioEncoder_ =
      addHelp(this, wizPageSelectAudioEncoder_, "frameHelpSelectAudioEncoder_", kAudioHelp);

  wizPageVideoEncoderSelection_ =
      addPlainPage(w, "wizPageVideoEncoderSelection_", "Configure Video Encoder",
                   "Helps you choose the video encoder you use to make movies and how to "
                   "configure it");
  cmdSelectVideoEncoder_ =
      addButtonPanel(this, wizPageVideoEncoderSelection_, "pnlSelectVideoEncoder_",
                     pnlSelectVideoEncoder_, "cmdSelectVideoEncoder_", "Select Video Encoder");
  frameHelpVideoEncoderSelection_ =
      addHelp(this, wizPageVideoEncoderSelection_, "frameHelpVideoEncoderSelection_", kVideoHelp);

  wizPageTestCompressionSettings_ =
      addPlainPage(w, "wizPageTestCompressionSettings_", "Test Audio/Video Compression Settings",
                   "This step will test the audio and video compression settings you selected");
  cmdTestCompressionSettings_ = addButtonPanel(
      this, wizPageTestCompressionSettings_, "pnlTestCompressionSettings_",
      pnlTestCompressionSettings_, "cmdTestCompressionSettings_", "Test Compression Settings");
  // The compressor description and the status line get their own top-aligned strips, and the help
  // frame added last fills the rest. Both labels start empty and are written by
  // refreshVideoCompressorLabel and setStatus.
  grpVideoCompressionSettings =
      addControl<TGroupBox>(wizPageTestCompressionSettings_, "grpVideoCompressionSettings");
  grpVideoCompressionSettings->SetCaption("Video Compression Settings");
  grpVideoCompressionSettings->SetAlign(alTop);
  grpVideoCompressionSettings->SetHeight(64);
  lblVideoCompressor = addControl<TLabel>(grpVideoCompressionSettings, "lblVideoCompressor");
  lblVideoCompressor->SetAlign(alClient);
  lblVideoCompressor->SetWordWrap(true);
  lblVideoCompressor->SetCaption("");
  pnlStatus = addControl<TPanel>(wizPageTestCompressionSettings_, "pnlStatus");
  pnlStatus->SetAlign(alTop);
  pnlStatus->SetHeight(48);
  pnlStatus->SetCaption("");
  pnlStatus->SetBevelOuter(bvNone);
  lblStatus = addControl<TLabel>(pnlStatus, "lblStatus");
  lblStatus->SetAlign(alClient);
  lblStatus->SetWordWrap(true);
  lblStatus->SetCaption("");
  frameHelpTestCompressionSettings_ = addHelp(this, wizPageTestCompressionSettings_,
                                              "frameHelpTestCompressionSettings_", kTestHelp);

  wizPageSuccess_ = addWelcomePage(w, "wizPageSuccess_", "Success!",
                                   "You have successfully configured Hubrion to create movies");
  wizPageSuccess_->Watermark().SetVisible(false);
  using enum TJvWizardButtonKind;
  // This page names its buttons explicitly; the start page and last page buttons captioned in the
  // constructor are not among them.
  wizPageSuccess_->SetVisibleButtons({bkBack, bkNext, bkFinish, bkCancel});
  frameHelpSuccess_ = addHelp(this, wizPageSuccess_, "frameHelpSuccess_", kSuccessHelp);
}

void TfrmWizardMovieMakerOptions::wirePages() {
  cmdSelectAudioEncoder_->OnClick =
      EventOf(this, &TfrmWizardMovieMakerOptions::cmdSelectAudioEncoder_Click);
  cmdSelectVideoEncoder_->OnClick =
      EventOf(this, &TfrmWizardMovieMakerOptions::cmdSelectVideoEncoder_Click);
  cmdTestCompressionSettings_->OnClick =
      EventOf(this, &TfrmWizardMovieMakerOptions::cmdTestCompressionSettings_Click);

  // The validation handlers return true to accept the page and false to refuse it. This one tests
  // the value held in the form, so a compressor loaded from the settings passes without the user
  // clicking the select button.
  wizPageSelectAudioEncoder_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    if (audioCompressor_ != 0) return true;
    MessageBox(Handle(), "A valid audio compressor needs to be selected first.",
               "Invalid Audio Compressor", MB_OK | MB_ICONWARNING);
    return false;
  };
  wizPageVideoEncoderSelection_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    if (videoCompressor_ != 0) return true;
    MessageBox(Handle(), "A valid video compressor needs to be selected first.",
               "Invalid Video Compressor", MB_OK | MB_ICONWARNING);
    return false;
  };
  // Two conditions in order: the settings must have been tested, and then saving them must
  // succeed. Nothing is saved while they are untested, and the result of saveSettings becomes the
  // page's answer.
  wizPageEMailSettings_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    if (!frameEmailServerSettings->isSettingsTested()) {
      MessageBox(Handle(), "Please test the new E-mail settings first.",
                 "E-mail Settings Need Testing", MB_OK | MB_ICONWARNING);
      return false;
    }
    return frameEmailServerSettings->saveSettings();
  };
  // Refuses without a message of its own; the flag turns true in compressionTestSucceeded, once a
  // movie has been measured.
  wizPageTestCompressionSettings_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    return compressionTestPassed_;
  };
}

// ---- the form ----

void TfrmWizardMovieMakerOptions::startUpForm() {
  // Must run before the wizard is used, since it loads the compressor codes that the label, the
  // validation handlers and the test rely on. The label is refreshed after the video code is
  // loaded because it is built from that code.
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  audioOptionsFile_ = std::make_unique<TAviCompressionOptionsFile>();
  videoOptionsFile_ = std::make_unique<TAviCompressionOptionsFile>();
  audioCompressor_ = loadAudioCompressorFOURCC();
  videoCompressor_ = loadVideoCompressorFOURCC();
  refreshVideoCompressorLabel();
  frameEmailServerSettings->initialize(kEmailApplicationName);
  wizMovieMakerOptions->SetActivePageIndex(0);
}

// Releases the option files that startUpForm creates anew at each start. The compressor codes and
// the test result are left as they are.
void TfrmWizardMovieMakerOptions::closeForm(bool) {
  audioOptionsFile_.reset();
  videoOptionsFile_.reset();
}

// Shows the video compressor as its name, a dash and its description. A code of zero means there
// is nothing to look up, so the label is emptied and the query skipped.
void TfrmWizardMovieMakerOptions::refreshVideoCompressorLabel() {
  if (videoCompressor_ == 0) {
    lblVideoCompressor->SetCaption("");
    return;
  }
  ICINFO info;
  getCompressorInfoString(videoCompressor_, ICTYPE_VIDEO, info);
  // The ICINFO texts are fixed-size wide character arrays, so the array length goes along with
  // each to bound the conversion.
  lblVideoCompressor->SetCaption(wideFieldToString(info.szName, std::size(info.szName)) + " - " +
                                 wideFieldToString(info.szDescription, std::size(info.szDescription)));
}

void TfrmWizardMovieMakerOptions::setStatus(const std::string& text) {
  lblStatus->SetCaption(text);
}

// ---- the compressors ----

void TfrmWizardMovieMakerOptions::cmdSelectAudioEncoder_Click(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The result replaces the previous choice whatever it is; a zero makes both the page's
  // validation and the test button refuse. Nothing is written to the settings here.
  audioCompressor_ = doGetUsersCompressorChoice(this, streamtypeAUDIO);
  refreshVideoCompressorLabel();
}

void TfrmWizardMovieMakerOptions::cmdSelectVideoEncoder_Click(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  videoCompressor_ = doGetUsersCompressorChoice(this, streamtypeVIDEO);
  refreshVideoCompressorLabel();
}

// ---- the compression test ----

void TfrmWizardMovieMakerOptions::showTestFailure(const std::string& message) {
  MessageBox(Handle(), message, COMPRESSION_TEST_FAILED_CAPTION, MB_OK | MB_ICONWARNING);
}

// Checks both compressors before any file or folder is touched, so a missing choice costs just a
// message box.
void TfrmWizardMovieMakerOptions::cmdTestCompressionSettings_Click(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (audioCompressor_ == 0) {
    MessageBox(Handle(), "The Audio Compressor has not been selected yet.",
               "Invalid Audio Compressor", MB_OK | MB_ICONWARNING);
    return;
  }
  if (videoCompressor_ == 0) {
    MessageBox(Handle(), "The Video Compressor has not been selected yet.",
               "Invalid Video Compressor", MB_OK | MB_ICONWARNING);
    return;
  }
  try {
    startCompressionTest();
  } catch (const Exception& e) {
    // The launching text may already be showing if writing the job file or starting the process
    // threw. No terminate handler would then clear it, so it is cleared here.
    setStatus("");
    showTestFailure(e.Message + kTryAgainText);
  }
}

void TfrmWizardMovieMakerOptions::startCompressionTest() {
  // The log folder comes first because its path goes into the job record on the next step. The
  // subfolder name is appended directly, so getSettingsFolder has to return a path ending in a
  // separator; the same holds for the jobs and program folders below.
  const std::string logFolder =
      madeFolder(getSettingsFolder() + "log/", "The log file path could not be created: ");
  fillCompressionTestJob(testJob_, audioCompressor_, videoCompressor_, logFolder);
  const std::string jobsFolder =
      madeFolder(getJobsFolder(), "The job file path could not be created: ");
  // Kept in a field because the terminate handler may need to quote the path after this method has
  // returned.
  jobFileName_ = jobsFolder + MOVIE_JOB_FILE;
  const std::string program =
      getExeFolder() + REELWRIGHTMAKER_PROGRAM_FILE;
  // Checked before the status text changes and before a job file is written, so a missing program
  // leaves neither behind.
  if (!FileExists(program)) throw Exception(std::string(kWhere) + "Unable to find ReelwrightMaker: " + program);
  JvCreateProcess1->SetApplicationName(program);
  // The quotes keep a path containing spaces together as one argument.
  JvCreateProcess1->SetCommandLine("job=\"" + jobFileName_ + "\"");
  setStatus(COMPRESSION_TEST_LAUNCHING_TEXT);
  // The job file has to be complete before the process starts, as the command line gives the
  // program nothing but its path. This method does not wait for the outcome; it arrives in
  // JvCreateProcess1Terminate.
  TReelwrightMakerJob().saveToFile(testJob_, jobFileName_);
  JvCreateProcess1->startProcess();
}

void TfrmWizardMovieMakerOptions::JvCreateProcess1Terminate(TObject*, uint32_t ExitCode) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  setStatus("");
  // Exit code zero is not yet a pass: compressionTestSucceeded still has to measure the movie, and
  // an exception from it is shown as a failed test.
  if (ExitCode == 0) {
    try {
      compressionTestSucceeded();
    } catch (const Exception& e) {
      showTestFailure(e.Message + kTryAgainText);
    }
    return;
  }
  // The exit code arrives unsigned and is converted to int for the lookup, so 0xFFFFFFFF is looked
  // up as -1.
  std::string text =
      "The compression test failed with the following error message from ReelwrightMaker: " +
      movieMakerExitCodeToString(int(ExitCode));
  // For exit code 1 the job file's path is added on its own line, so the user can see which file
  // was passed.
  if (ExitCode == 1) text += "\r\n" + jobFileName_;
  // The log is optional: if the process ended without leaving one, the message consists of the
  // exit code text alone.
  if (FileExists(testJob_.logFileName))
    text += "\r\n\r\nDetails: \r\n" + loadStringFromFile(testJob_.logFileName);
  showTestFailure(text);
}

void TfrmWizardMovieMakerOptions::compressionTestSucceeded() {
  // The movie is judged before anything is kept: a test passes only with a movie that does.
  const TCompressionTestMovie movie = measureCompressionTestMovie(testJob_.outputMovieFileName);
  compressionTestPassed_ = true;
  // Stores the pair just tested; startUpForm reads these two values back the next time.
  saveAudioCompressorFOURCC(audioCompressor_);
  saveVideoCompressorFOURCC(videoCompressor_);
  saveCompressionRatioMBperSec(movie.ratioMBperSec);
  // OK opens the test movie and Cancel just closes the box. Either way the settings have already
  // been saved, so Cancel does not undo them.
  if (MessageBox(Handle(), compressionTestResultsText(movie.ratioMBperSec),
                 COMPRESSION_TEST_RESULTS_CAPTION, MB_OKCANCEL | MB_ICONWARNING) == IDOK)
    shellOpenDocument(testJob_.outputMovieFileName);
}
