// The movie maker options wizard with the real movie maker (build/reelwrightmaker, its own
// process) on the test recordings made at build (build/test-recordings, put in the recordings
// folder as the installation puts them), through a scripted dialog service: the pages'
// validations and the skipped e-mail page; the compressor chooser writing fake.opt and one
// options file per video choice, Cancel choosing nothing; the compression test's job file, its
// results box computed here from the movie's size and play time, the settings it stores and the
// movie's play time as ffprobe reads it; a missing recording, a movie under a second and the
// movie maker's failures, each in the "Compression Test Failed" box with nothing stored.
#include "server/movie_maker_options_wizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "common/pumps.h"
#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "foundation/support/csv_header.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/avi_duration.h"
#include "media/compression_test_files.h"
#include "media/compressor_options_file.h"
#include "media/compressor_settings.h"
#include "media/movie_job_file.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "server/compressor_options_dialog.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/edit.h"
#include "vcl/label.h"
#include "vcl/support/scoped_dialog_script.h"
#include "vcl/track_bar.h"

namespace {

namespace fs = std::filesystem;

// These tests walk a wizard that has a person choose an audio and a video compressor, runs an
// external movie maker on short recordings and stores the choice only if the movie that comes out
// passes. The fixture sets up folders, tables, recordings and the wizard page by page control; its
// helpers answer the modal options dialog and pump messages until the process ends. Message boxes
// are scripted, so each expectation has to be registered before the click that brings up its box.
// Later tests swap the recordings or the movie maker's program file to reach the failure paths.
const FOURCC kMJPG = mmioFOURCC('M', 'J', 'P', 'G');
const FOURCC kXVID = mmioFOURCC('X', 'V', 'I', 'D');
// Ends the text of failures the wizard raises itself. It follows the message directly, with no
// separator, so the expected texts below simply add it on.
const std::string kTryAgain =
    "Please try different compression settings.  If the problem persists, \r\n"
    "please report the error to the technical support forum (see button\r\n"
    "column on the left).";

// Falls back to the current directory when the variable is not set, so a run by hand has to start
// in the build folder.
std::string binaryDir() {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  return dir ? dir : ".";
}

// The options dialog showing modally now, or null.
TfrmCompressorOptions* shownOptionsDialog() {
  // Being on the screen's form list is not enough: the form must also be in its modal loop, or a
  // button click from the test would not end that loop.
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* form = dynamic_cast<TfrmCompressorOptions*>(Screen->Forms(i)))
      if (form->IsShowingModal()) return form;
  return nullptr;
}

// Returns what the command writes to standard output; errors are not captured. A command that
// cannot be started gives an empty string, so callers should check for that before reading a
// number from it. Lines longer than the buffer arrive in pieces and are joined again.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

class MovieMakerOptionsWizard : public ::testing::Test {
 protected:
  // The program folder is set first and the recordings are in place before any test opens the
  // chooser. The wizard finishes its start-up through messages, so SetUp pumps until it reports
  // itself initialised; a test that clicked sooner would meet a wizard that is not ready.
  void SetUp() override {
    // The program folder is the build folder, where the movie maker's program file is.
    setProgramFilePathOverride(binaryDir() + "/hubrion");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    ASSERT_TRUE(foundationtest::writeCatalogueTables({}));
    frmD = new TfrmD(nullptr);
    frmD->initializeDatasets();
    recordings = getSettingsFolder() + "recordings/";
    ASSERT_TRUE(ForceDirectories(recordings));
    // The FALSE lets the copy replace a file left from before, so that each test starts from the
    // recordings made at build even after another test has deleted or overwritten one.
    for (const char* name : {TEST_AUDIO_IN_FILE, TEST_AUDIO_OUT_FILE, TEST_VIDEO_IN_FILE,
                             TEST_SOURCE_MOVIE_FILE})
      ASSERT_TRUE(CopyFile(binaryDir() + "/test-recordings/" + name, recordings + name, FALSE))
          << name << ": the test recordings are made at build (target test_recordings)";
    wizard = new TfrmWizardMovieMakerOptions(nullptr);
    initializeAllWizards(wizard);
    wizard->Show();
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return wiz()->isInitialized(); }));
  }
  void TearDown() override {
    // A test that stopped early may leave the movie maker running. Its end is awaited before the
    // wizard is deleted, because the process component and its end handler belong to the wizard.
    // The null check covers a SetUp that failed before the wizard was made.
    if (wizard && wizard->JvCreateProcess1->State() != psReady)
      hubtest::pumpMessagesUntil([&] { return wizard->JvCreateProcess1->State() == psReady; },
                                 120000, 10);
    delete wizard;
    delete frmD;
    // The data module is a global, so the pointer is cleared to keep the next test from reaching
    // the deleted form.
    frmD = nullptr;
    vcl::resetApplication();
    setProgramFilePathOverride("");
  }
  TJvWizardExtended* wiz() const { return wizard->wizMovieMakerOptions; }

  // Clicks the button; the person answers the options dialog once it shows.
  void choose(TButton* button, std::function<void(TfrmCompressorOptions&)> answer) {
    bool seen = false;
    // The answer is queued before the click because the click does not return until the modal
    // dialog has closed; the queued call runs from inside the dialog's own message loop. The
    // answer must therefore close the dialog, by OK or Cancel. If no dialog is found, the
    // assertion leaves only this lambda, and the check of seen after the click reports it in the
    // test.
    plat::QueueOnMainThread([&seen, answer] {
      TfrmCompressorOptions* form = shownOptionsDialog();
      ASSERT_NE(form, nullptr);
      seen = true;
      answer(*form);
    });
    button->Click();
    EXPECT_TRUE(seen) << "the options dialog did not show";
  }
  static void pick(TfrmCompressorOptions& form, int index) {
    form.cboCompressor->SetItemIndex(index);
    // The change handler is called by hand, since setting the index from code does not count as a
    // person's choice and in the VCL does not fire the event.
    form.cboCompressor->OnChange(form.cboCompressor);
  }
  // Accepts the dialog as it opens, with whatever compressor it offers first.
  void chooseAudio() {
    choose(wizard->cmdSelectAudioEncoder_, [](TfrmCompressorOptions& f) { f.btnOK->Click(); });
  }
  // The index is the place in the dialog's list. As the tests below show, 0 gives the options file
  // "DIB .opt", 1 gives MJPG and 2 gives XVID.
  void chooseVideo(int index) {
    choose(wizard->cmdSelectVideoEncoder_, [index](TfrmCompressorOptions& f) {
      pick(f, index);
      f.btnOK->Click();
    });
  }
  // Clicks "Test Compression Settings" and waits for the movie maker's end.
  void runTest() {
    // The click returns as soon as the process is started. Its end, and the box that follows, are
    // handled while messages are pumped, so the box must be scripted before this call. The
    // assertion leaves only this helper: a test goes on after a time-out.
    wizard->cmdTestCompressionSettings_->Click();
    ASSERT_TRUE(hubtest::pumpMessagesUntil(
        [&] { return wizard->JvCreateProcess1->State() == psReady; }, 120000, 10))
        << "the movie maker did not end";
  }
  // The six paths and the log path of the test job, nothing else.
  void expectTestJob(const TReelwrightMakerJobRec& job, const std::string& movie) {
    // Both records start from the same initialiser, so comparing the whole images at the end also
    // catches a field that should have stayed at its default. The three single comparisons before
    // it only make a wrong path readable in the failure output.
    TReelwrightMakerJobRec expected;
    initReelwrightMakerJobRec(expected);
    expected.audioInFileName = recordings + "testAudioIn.wax";
    expected.audioOutFileName = recordings + "testAudioOut.wax";
    expected.videoInFileName = recordings + "testVideoIn.jpx";
    expected.outputMovieFileName = movie;
    expected.audioCompressorOptionsFileName = getSettingsFolder() + "compressor/fake.opt";
    expected.videoCompressorOptionsFileName = getSettingsFolder() + "compressor/" + videoFile;
    expected.logFileName = getSettingsFolder() + "log/reelwright.log";
    EXPECT_EQ(job.videoCompressorOptionsFileName, expected.videoCompressorOptionsFileName);
    EXPECT_EQ(job.audioInFileName, expected.audioInFileName);
    EXPECT_EQ(job.outputMovieFileName, expected.outputMovieFileName);
    EXPECT_EQ(jobRecordToImage(job), jobRecordToImage(expected));
  }
  void expectNothingStored() {
    EXPECT_FALSE(wizard->compressionTestPassed());
    // The default "none" comes back only when the key has no stored value, so these checks tell a
    // missing key from one written as empty.
    EXPECT_EQ(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_AUDIO_COMPRESSOR, "none"), "none");
    EXPECT_EQ(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_VIDEO_COMPRESSOR, "none"), "none");
    EXPECT_EQ(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_COMPRESSION_RATIO_MB_PER_SEC, "none"),
              "none");
  }

  vcl::ScopedDialogScript dialogs;
  std::string recordings;
  // The options file the job should name for the video. It fits chooseVideo(1); a test that picks
  // another compressor has to change it before calling expectTestJob.
  std::string videoFile = "MJPG.opt";
  // Null until SetUp has come far enough to make it; TearDown deletes it.
  TfrmWizardMovieMakerOptions* wizard = nullptr;
};

TEST_F(MovieMakerOptionsWizard, EachPageHoldsThePersonUntilItsChoiceIsMadeAndSkipsTheEmailPage) {
  EXPECT_EQ(wizard->Caption(), "Movie Maker Options Wizard");
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageWelcome_);
  // One Next from the welcome page must land on the audio page, passing over the e-mail page
  // between them.
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageSelectAudioEncoder_) << "the e-mail page is shown";

  dialogs.expect("Invalid Audio Compressor")
      .withText("A valid audio compressor needs to be selected first.")
      .answer(IDOK);
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageSelectAudioEncoder_);
  chooseAudio();
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageVideoEncoderSelection_);

  dialogs.expect("Invalid Video Compressor")
      .withText("A valid video compressor needs to be selected first.")
      .answer(IDOK);
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageVideoEncoderSelection_);
  // Cancelling the dialog after a choice leaves no choice: the page holds again.
  chooseVideo(1);
  EXPECT_EQ(wizard->videoCompressor(), kMJPG);
  // Cancel does more than keep the old choice: it clears it. The compressor goes from MJPG back to
  // 0 and its label empties, which is why the next click on Next is refused again.
  choose(wizard->cmdSelectVideoEncoder_, [](TfrmCompressorOptions& f) { f.btnCancel->Click(); });
  EXPECT_EQ(wizard->videoCompressor(), 0u);
  EXPECT_EQ(wizard->lblVideoCompressor->Caption(), "");
  dialogs.expect("Invalid Video Compressor").answer(IDOK);
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageVideoEncoderSelection_);
  chooseVideo(2);
  EXPECT_EQ(wizard->lblVideoCompressor->Caption(),
            "MPEG-4 Part 2 - MPEG-4 Part 2 video with key frames at the chosen interval (XVID tag)");
  // The earlier refusals came from a missing choice alone; with XVID chosen the same click moves
  // on.
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), wizard->wizPageTestCompressionSettings_);
  // No test has passed: the test page holds without a word.
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageTestCompressionSettings_);
  // Nothing is stored before a test passes.
  expectNothingStored();
}

TEST_F(MovieMakerOptionsWizard, TheChooserFilesTheAudioAsFakeAndEachVideoChoiceUnderItsHandler) {
  // Accepting the dialog unchanged must select the fake audio compressor, whose options go to a
  // fixed file name rather than one taken from a handler code.
  chooseAudio();
  EXPECT_EQ(wizard->audioCompressor(), FOURCC_FAKE_AUDIO);
  std::string fake;
  ASSERT_TRUE(plat::readWholeFile(getSettingsFolder() + "compressor/fake.opt", fake));
  // The record (type "auds", no handler, valid, cbFormat 20, no parameters), then the wave format.
  std::string expected = std::string("auds") + std::string(4, '\0') + std::string(12, '\0');
  // The lengths are given explicitly because the literals contain zero bytes, which would
  // otherwise end the string early. The record is 4 + 4 + 12 + 4 + 4 + 4 + 12 = 44 bytes, and the
  // 20 bytes of format follow it, which is the size the record states.
  expected += std::string("\x08\0\0\0", 4) + std::string(4, '\0') + std::string("\x14\0\0\0", 4) +
              std::string(12, '\0');
  expected += std::string("\x31\0\x01\0\x40\x1f\0\0\x59\x06\0\0\x41\0\0\0\x02\0\x40\x01", 20);
  EXPECT_EQ(fake, expected);

  // Sets each control away from what a plain OK would give, so that the file shows the values came
  // from the dialog.
  choose(wizard->cmdSelectVideoEncoder_, [](TfrmCompressorOptions& f) {
    pick(f, 2);
    f.trkQuality->SetPosition(60);
    f.txtKeyFrameEvery->SetText("30");
    f.chkDataRate->SetChecked(true);
    f.txtDataRate->SetText("200");
    f.btnOK->Click();
  });
  EXPECT_EQ(wizard->videoCompressor(), kXVID);
  AVICOMPRESSOPTIONS xvid;
  ASSERT_EQ(loadCompressOptionsFromFile(getSettingsFolder() + "compressor/XVID.opt", xvid), 0);
  EXPECT_EQ(xvid.fccType, streamtypeVIDEO);
  EXPECT_EQ(xvid.fccHandler, kXVID);
  // The track bar runs in percent and the file in hundredths of a percent: 60 becomes 6000. The
  // data rate is typed in kilobytes and stored in bytes, so 200 becomes 204800. Its flag is there
  // because the box was ticked.
  EXPECT_EQ(xvid.dwQuality, 6000u);
  EXPECT_EQ(xvid.dwKeyFrameEvery, 30u);
  EXPECT_EQ(xvid.dwBytesPerSecond, 200u * 1024);
  EXPECT_EQ(xvid.dwFlags, AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE);
  EXPECT_TRUE(xvid.format.empty());
  EXPECT_EQ(xvid.parms, (std::vector<uint8_t>{0x70, 0x17, 0, 0, 30, 0, 0, 0, 0, 0x20, 3, 0}));

  // Another compressor adds its file and keeps the first; Motion JPEG takes no key frames.
  chooseVideo(1);
  EXPECT_EQ(wizard->videoCompressor(), kMJPG);
  AVICOMPRESSOPTIONS mjpg;
  ASSERT_EQ(loadCompressOptionsFromFile(getSettingsFolder() + "compressor/MJPG.opt", mjpg), 0);
  // Without a change to the track bar the quality is 7500, which is 75 percent. Neither the key
  // frame flag nor the data rate flag is set, and the interval is written as 0.
  EXPECT_EQ(mjpg.dwQuality, 7500u);
  EXPECT_EQ(mjpg.dwKeyFrameEvery, 0u);
  EXPECT_EQ(mjpg.dwFlags, AVICOMPRESSF_VALID);
  // Choosing again adds a file and removes none, so the earlier choice's options remain on disk
  // although the wizard now holds MJPG.
  EXPECT_TRUE(FileExists(getSettingsFolder() + "compressor/XVID.opt"));
  // The dialog worked on a copy of the source movie.
  EXPECT_TRUE(FileExists(recordings + "test-settings-q-medium.mixed.comptest.avi"));
}

TEST_F(MovieMakerOptionsWizard, WithoutTheSourceMovieTheChooserRefusesByItsPath) {
  ASSERT_TRUE(DeleteFile(recordings + TEST_SOURCE_MOVIE_FILE));
  // The handler is called directly, so the exception arrives at raisedMessage and its text can be
  // compared. A missing source movie is caught before any attempt to open it.
  EXPECT_EQ(raisedMessage([&] { wizard->cmdSelectVideoEncoder_Click(nullptr); }),
            "(doGetUsersCompressorChoice) Unable to find the test video file: " + recordings +
                TEST_SOURCE_MOVIE_FILE);
  // A source that is no AVI file: the open's result.
  ASSERT_TRUE(plat::writeWholeFile(recordings + TEST_SOURCE_MOVIE_FILE, "not a movie"));
  // This time the file exists, so the first check passes and the failure comes from the open. The
  // audio button takes the same path as the video one, and the compressor stays 0.
  EXPECT_EQ(raisedMessage([&] { wizard->cmdSelectAudioEncoder_Click(nullptr); }),
            "(doGetUsersCompressorChoice) Unable to open the test video file "
            "(AVIStreamOpenFromFile): AVIERR_FILEOPEN: disk error while opening file");
  EXPECT_EQ(wizard->audioCompressor(), 0u);
}

TEST_F(MovieMakerOptionsWizard, AMissingChoiceStopsTheTestBeforeAnythingRuns) {
  dialogs.expect("Invalid Audio Compressor")
      .withText("The Audio Compressor has not been selected yet.")
      .answer(IDOK);
  // With neither compressor chosen only the audio box appears, so audio is checked first and the
  // click stops there. Once audio is chosen, the same click gets as far as the video check.
  wizard->cmdTestCompressionSettings_->Click();
  chooseAudio();
  dialogs.expect("Invalid Video Compressor")
      .withText("The Video Compressor has not been selected yet.")
      .answer(IDOK);
  wizard->cmdTestCompressionSettings_->Click();
  EXPECT_EQ(wizard->JvCreateProcess1->State(), psReady);
  // The refusal comes before the job file is written, not merely before the process starts.
  EXPECT_FALSE(FileExists(getJobsFolder() + "ReelwrightMaker.jbx"));
}

TEST_F(MovieMakerOptionsWizard, ThePassedTestStoresTheChoiceAndTellsTheMinutesOfTheMeasuredMovie) {
  chooseAudio();
  chooseVideo(1);
  const std::string movie = recordings + "testVideoOut.avi";
  std::string resultsText;
  // The checks inside run while the box is up, which is the only moment to see that the status
  // line was cleared before the person is asked. Cancel is the answer that skips the preview of
  // the movie.
  dialogs.expect("Compression Test Results")
      .whileShown([&](const vcl::DialogRequest& r) {
        resultsText = r.text;
        EXPECT_EQ(r.flags & MB_TYPEMASK, UINT(MB_OKCANCEL));
        EXPECT_EQ(r.flags & MB_ICONMASK, UINT(MB_ICONWARNING));
        EXPECT_EQ(wizard->lblStatus->Caption(), "") << "the status stays on after the end";
      })
      .answer(IDCANCEL);
  wizard->cmdTestCompressionSettings_->Click();
  // Read straight after the click, before any message is pumped: the process has been launched but
  // its end cannot have been handled yet, so the waiting text must still be there.
  EXPECT_EQ(wizard->lblStatus->Caption(),
            "Launching ReelwrightMaker to test your compression settings, please wait.  This "
            "could a few minutes...");
  ASSERT_TRUE(hubtest::pumpMessagesUntil(
      [&] { return wizard->JvCreateProcess1->State() == psReady; }, 120000, 10));

  // The job the movie maker was given (it deletes the job file once read: the file itself is
  // read back in the exit-code test).
  EXPECT_EQ(wizard->jobFileName(), getSettingsFolder() + "jobs/ReelwrightMaker.jbx");
  // Compares the record the wizard kept in memory.
  expectTestJob(wizard->testJob(), movie);
  EXPECT_TRUE(FileExists(getSettingsFolder() + "log/reelwright.log"));

  // The results text from the movie's size and play time, computed here.
  const double size = double(getFileSize64(movie));
  const double seconds = double(getAviDurationSecs(movie));
  const double ratio = size / (seconds * 1e6);
  char perMinute[32];
  std::snprintf(perMinute, sizeof perMinute, "%3.1f", ratio * 60);
  const long freeMinutes = long(25 / (ratio * 60)), premiumMinutes = long(50 / (ratio * 60));
  EXPECT_EQ(resultsText,
            std::string("Video encoded!  With your current compression settings each minute of "
                        "video\r\nwill add ") +
                perMinute +
                " MB to the size of the movie.\r\n\r\nNote: For Evernote free users that would "
                "allow you to record and store videos\r\nup to about " +
                std::to_string(freeMinutes) + " minutes in length or " +
                std::to_string(premiumMinutes) +
                " minutes for Premium users.\r\n\r\n(Estimates based on the Evernote account "
                "upload limits in effect as of May 2012).\r\n\r\nPress OK to view the compressed "
                "video and check the video quality.  Press\r\nCancel to go back and try new "
                "settings without previewing the video.");
  EXPECT_TRUE(wizard->compressionTestPassed());
  // The stored names are those of the options files without their extension, fake.opt and
  // MJPG.opt.
  EXPECT_EQ(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_AUDIO_COMPRESSOR), "fake");
  EXPECT_EQ(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_VIDEO_COMPRESSOR), "MJPG");
  // The tolerance is relative, one part in 1e9, because the ratio has been written out as a
  // setting and read back.
  EXPECT_NEAR(loadCompressionRatioMBperSec(), ratio, ratio * 1e-9);

  // ffprobe reads the play time within one frame (10 pictures a second).
  const std::string probed = commandOutput(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + movie + "'");
  // Without this check an ffprobe that is not installed would look like a play time of 0, as atof
  // gives 0 for empty text.
  ASSERT_FALSE(probed.empty()) << "ffprobe gave nothing";
  EXPECT_NEAR(std::atof(probed.c_str()), seconds, 0.1) << probed;

  // The page may now be left.
  wiz()->SetActivePage(wizard->wizPageTestCompressionSettings_);
  // The page was reached by setting it directly, without going through the earlier ones. What lets
  // Next through is the passed test alone.
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageSuccess_);
}

TEST_F(MovieMakerOptionsWizard, AMissingRecordingFailsTheTestByItsPathBeforeTheMovieMakerRuns) {
  chooseAudio();
  chooseVideo(1);
  // Deleted after both choices are made, so the dialogs work as usual and the gap is first met
  // when the job's paths are collected.
  ASSERT_TRUE(DeleteFile(recordings + TEST_AUDIO_OUT_FILE));
  dialogs.expect("Compression Test Failed")
      .withText("(addPath) Unable to find the test file named: " + recordings +
                TEST_AUDIO_OUT_FILE + kTryAgain)
      .answer(IDOK);
  wizard->cmdTestCompressionSettings_->Click();
  // The failure is complete by the time the click returns: no process was started, so nothing
  // needs to be pumped, and the waiting text is gone again.
  EXPECT_EQ(wizard->JvCreateProcess1->State(), psReady);
  EXPECT_EQ(wizard->lblStatus->Caption(), "");
  expectNothingStored();
}

TEST_F(MovieMakerOptionsWizard, AMovieUnderASecondLeavesTheTestNotPassedAndTheKeysUnchanged) {
  // Recordings of 0.9 seconds in place of the installation's.
  const std::string tool = binaryDir() + "/hub-make-test-recordings";
  // Writes the shorter recordings over those SetUp copied. The source movie is left alone by
  // --no-movie, as the compressor dialogs below still need it. The quotes keep paths with spaces
  // whole.
  ASSERT_EQ(std::system(("'" + tool + "' --seconds 0.9 --no-movie '" + recordings + "' >/dev/null")
                            .c_str()),
            0);
  chooseAudio();
  chooseVideo(1);
  const std::string movie = recordings + "testVideoOut.avi";
  dialogs.expect("Compression Test Failed")
      .withText("(TfrmWizardMovieMakerOptions.JvCreateProcess1Terminate) Output video file has a "
                "duration less than 1 second: " +
                movie + kTryAgain)
      .answer(IDOK);
  runTest();
  // The movie maker itself succeeds here, so the failure box can only come from the wizard's own
  // check of the movie's length.
  EXPECT_EQ(wizard->JvCreateProcess1->ExitCode(), 0u) << "the movie maker failed";
  EXPECT_LT(double(getAviDurationSecs(movie)), 1.0);
  expectNothingStored();
  wiz()->SetActivePage(wizard->wizPageTestCompressionSettings_);
  // The movie exists and the process ended with 0, yet the page still holds: what counts is the
  // passed test, not the presence of a movie.
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), wizard->wizPageTestCompressionSettings_);
}

// The movie maker's failures, from a stand-in program file that ends with the code.
TEST_F(MovieMakerOptionsWizard, TheMovieMakersExitCodeIsToldWithTheJobFileOrTheLog) {
  const std::string folder = hubtest::testTempPath("program");
  ASSERT_TRUE(ForceDirectories(folder));
  // Moves the program folder to one where the test can write its own movie maker; the wizard looks
  // for that program beside the overridden path.
  setProgramFilePathOverride(folder + "/hubrion");
  const std::string maker = folder + "/reelwrightmaker";
  chooseAudio();
  chooseVideo(0);
  // The handler code has four characters, so DIB is padded with a blank, and the blank is kept in
  // the file name.
  videoFile = "DIB .opt";
  const std::string jobFile = getSettingsFolder() + "jobs/ReelwrightMaker.jbx";
  {
    SCOPED_TRACE("exit code 1, no log");
    ASSERT_TRUE(plat::writeWholeFile(maker, "#!/bin/sh\nexit 1\n"));
    // The script needs the execute right, or the launch would fail before any exit code could be
    // returned.
    fs::permissions(maker, fs::perms::owner_all);
    dialogs.expect("Compression Test Failed")
        .withText("The compression test failed with the following error message from "
                  "ReelwrightMaker: Job file not found\r\n" +
                  jobFile)
        .answer(IDOK);
    runTest();
    // The script exits without touching the job file, unlike the real movie maker, which deletes
    // it once read. That leaves the file on disk to be read back through the cipher and compared
    // field for field with the expected job.
    TJvVigenereCipher cipher;
    TReelwrightMakerJobRec job;
    loadReelwrightMakerFromFile(&cipher, jobFile, job);
    expectTestJob(job, recordings + "testVideoOut.avi");
  }
  {
    SCOPED_TRACE("exit code 2 with the job's log");
    // Written over the same file with no new call to set permissions, so this step relies on the
    // write keeping the execute right given above.
    ASSERT_TRUE(plat::writeWholeFile(maker, "#!/bin/sh\nexit 2\n"));
    // The script writes no log, so the test supplies one before the run. For exit code 2 its whole
    // text must appear after "Details:", with its line ends unchanged. Neither exit-code text ends
    // with the hint to try other settings.
    ASSERT_TRUE(plat::writeWholeFile(getSettingsFolder() + "log/reelwright.log",
                                     "line one\r\nline two\r\n"));
    dialogs.expect("Compression Test Failed")
        .withText("The compression test failed with the following error message from "
                  "ReelwrightMaker: Movie creation process failed\r\n\r\nDetails: \r\nline "
                  "one\r\nline two\r\n")
        .answer(IDOK);
    runTest();
  }
  {
    SCOPED_TRACE("no program file");
    // With the program gone the click itself fails, so there is no run to wait for. This failure
    // is raised by the wizard and carries the hint again.
    ASSERT_TRUE(DeleteFile(maker));
    dialogs.expect("Compression Test Failed")
        .withText("(TfrmWizardMovieMakerOptions.cmdTestCompressionSettings_Click) Unable to find "
                  "ReelwrightMaker: " +
                  maker + kTryAgain)
        .answer(IDOK);
    wizard->cmdTestCompressionSettings_->Click();
  }
  // One check after all three failures is enough, since a value stored by any of them would still
  // be there.
  expectNothingStored();
}

}  // namespace
