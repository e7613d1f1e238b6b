// The developer's test run on the main form ("Test"): the job it hands the making port (the
// three stores of the recordings folder named in the edits, trimmed, and the test movie there;
// every other field empty: no options files, no delivery, no log file), outside job mode, the
// Test button disabled while the movie is made (also while the person is asked for the
// compressors in a loop of its own) and enabled again after a failure, one block in the jobs
// log; and the compressors the person chooses there reaching the movie's video-only file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/temp_root.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/vocabulary.h"
#include "media/avi_results.h"
#include "media/avi_stream_headers.h"
#include "media/movie_job_record.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/compressor_choice.h"
#include "moviemaker/compressor_choice_form.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_job_logs.h"
#include "moviemaker/support/movie_files.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/edit.h"
#include "vcl/memo.h"
#include "vcl/status_bar.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

namespace fs = std::filesystem;

// A making port that runs the test's own making.
class ScriptedMaking : public IMovieMaking {
 public:
  explicit ScriptedMaking(
      std::function<std::string(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&)> make)
      : make_(std::move(make)) {}
  // Runs inside the form's own handling of the click. What the function throws passes on to the
  // form, which is how the tests below play a failed movie.
  std::string makeMovie(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec& job) override {
    return make_(form, job);
  }

 private:
  std::function<std::string(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&)> make_;
};

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Gives each test a fresh form whose edits name three stores, and takes the application down again
// afterwards. A test wires in its own making and clicks cmdTest; the click returns only when the
// run is over, so results can be checked on the next line.
class MovieTestRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/ReelwrightMaker");
    fs::create_directories(getSettingsFolder());
    Application->CreateForm(form);
    // The blanks and the tab around the three names must be trimmed away, while those around the
    // dashes are part of the file names and must survive.
    form->txtVideoInSource->SetText("  session -- cam.jpx ");
    form->txtAudioInSource->SetText("session -- mic.wax\t");
    form->txtAudioOutSource->SetText(" session -- spk.wax");
  }
  void TearDown() override {
    vcl::resetApplication();
    setProgramFilePathOverride("");
  }
  // The form owns the port from here on. The functions passed in mostly capture the test's locals
  // by reference, which holds because they run only during the click.
  void wire(std::function<std::string(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&)> make) {
    form->setMovieMaking(std::make_unique<ScriptedMaking>(std::move(make)));
  }
  // A log that cannot be read comes back as an empty text, so checks that look for something in it
  // fail instead of passing unnoticed.
  std::string jobsLog() const {
    std::string text;
    return plat::readWholeFile(getMovieMakerJobsLogFileName(), text) ? text : "";
  }

  hubtest::VirtualTime clock_;
  vcl::ScopedDialogScript dialogs_;
  // Set by CreateForm in SetUp; the fixture does not delete it itself.
  TfrmMain_moviemaker_* form = nullptr;
};

TEST_F(MovieTestRun, TheThreeStoresOfTheRecordingsFolderAreMadeIntoTheTestMovie) {
  const std::string folder = getAppDataSubFolder(RECORDINGS_FOLDER);
  TReelwrightMakerJobRec made;
  // Both start at the opposite of what is expected, so the test fails if the making is never
  // called.
  bool buttonDuringRun = true, jobModeDuringRun = true;
  std::string statusDuringRun;
  wire([&](TfrmMain_moviemaker_& f, const TReelwrightMakerJobRec& job) {
    made = job;
    // The state has to be taken in here, as the button is enabled again by the time the click
    // returns.
    buttonDuringRun = f.cmdTest->Enabled();
    statusDuringRun = f.StatusBar1->SimpleText();
    jobModeDuringRun = f.jobMode();
    return std::string("sound.wav");
  });
  form->cmdTest->Click();

  TReelwrightMakerJobRec expected;
  expected.videoInFileName = folder + "session -- cam.jpx";
  expected.audioInFileName = folder + "session -- mic.wax";
  expected.audioOutFileName = folder + "session -- spk.wax";
  expected.outputMovieFileName = folder + "reelwrightmaker-test-out.avi";
  // Every other field empty: the whole record is these four texts.
  EXPECT_EQ(jobRecordToImage(made), jobRecordToImage(expected));
  EXPECT_FALSE(buttonDuringRun);
  EXPECT_EQ(statusDuringRun, "Making movie...");
  EXPECT_FALSE(jobModeDuringRun);
  EXPECT_TRUE(form->cmdTest->Enabled());
  // Exactly one banner: a second block for the same run would be as wrong as none.
  EXPECT_EQ(count(jobsLog(), JOB_BEGIN_BANNER), 1) << jobsLog();
  EXPECT_NE(jobsLog().find("Result code (possibly system exit code): 0\r\n"), std::string::npos);
}

TEST_F(MovieTestRun, AFailedMovieLeavesTheButtonEnabledAndSaysWhyInTheLog) {
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void, which does not fit the function type wire takes.
  wire([](TfrmMain_moviemaker_&, const TReelwrightMakerJobRec& job) -> std::string {
    throw Exception("(TfrmMain_moviemaker_.cmdTestClick) The video-in source file does not exist: " +
                    job.videoInFileName);
  });
  // The exception must not leave the click: the form catches it, logs it and enables the button
  // again.
  form->cmdTest->Click();
  EXPECT_TRUE(form->cmdTest->Enabled());
  const std::string memo = form->memoLog->Lines()->Text();
  EXPECT_NE(memo.find("EXCEPTION occurred while making movie(Exception), details: "
                      "(TfrmMain_moviemaker_.cmdTestClick) The video-in source file does not "
                      "exist: " +
                      getAppDataSubFolder(RECORDINGS_FOLDER) + "session -- cam.jpx\r\n"),
            std::string::npos)
      << memo;
  // A making that raises ends with result code 2, where one that returns ends with 0.
  EXPECT_NE(memo.find("Result code (possibly system exit code): 2\r\n"), std::string::npos);
}

TEST_F(MovieTestRun, TheCompressorsThePersonChoosesReachTheMovie) {
  const BITMAPINFOHEADER header = movietest::frameHeader(64, 48);
  bool buttonWhileAsked = true;
  int asked = 0;
  // The person answers each choice form as it shows: the sound format as offered, then XVID.
  std::function<void()> answer = [&] {
    // Looks through all open forms, since the main form is among them; only a choice form that is
    // showing modally is answered.
    for (int i = 0; i < Screen->FormCount(); ++i) {
      auto* choice = dynamic_cast<TfrmCompressorChoice*>(Screen->Forms(i));
      if (!choice || !choice->IsShowingModal()) continue;
      ++asked;
      // Gathers over both questions: once the button is found enabled, the value stays false.
      buttonWhileAsked = buttonWhileAsked && !form->cmdTest->Enabled();
      if (choice->kind() == TCompressorChoiceKind::Video) {
        choice->cboCompressor->SetItemIndex(2);
        // Setting the index in code does not raise OnChange in the VCL, so the handler is called
        // by hand, as a person's pick would do.
        choice->cboCompressor->OnChange(choice->cboCompressor);
      }
      // Ends the modal loop, and with it the chooser call that was waiting in the making.
      choice->btnOK->Click();
    }
  };
  // What the making does in a test run, without options files: asks for both compressors on a
  // writer of the test movie, then writes a frame.
  std::string videoOnly;
  wire([&](TfrmMain_moviemaker_& f, const TReelwrightMakerJobRec& job) {
    TAviWriterWithCompression writer(job.outputMovieFileName, movietest::pcmFormat(), 0);
    AVICOMPRESSOPTIONS audio, video;
    // Queued before the chooser is called, because that call does not return until the form is
    // answered; its modal loop is what runs the queued function. Each queued run answers one form,
    // so it is queued again for the video choice.
    plat::QueueOnMainThread(answer);
    checkAviResult("TfrmMain_moviemaker_.cmdTestClick",
                   chooseAudioCompressor(writer, f.Handle(), movietest::pcmFormat(), audio),
                   "Error querying the user for the desired audio compressor");
    plat::QueueOnMainThread(answer);
    checkAviResult("TfrmMain_moviemaker_.cmdTestClick",
                   chooseVideoCompressor(writer, f.Handle(), header, video, 1000, 15),
                   "Error querying the user for the desired video compressor");
    const std::vector<uint8_t> frame = movietest::syntheticFrame(64, 48, 0);
    checkAviResult("TfrmMain_moviemaker_.cmdTestClick",
                   writer.addVideoFrame(header, header.biSizeImage, 1000, 15, frame.data()),
                   "Unable add video frame");
    videoOnly = writer.getVideoOnlyFileName();
    return std::string();
  });
  // The writer creates its files in this folder, so it has to exist before the click. The tests
  // whose making opens no writer do without it.
  fs::create_directories(getAppDataSubFolder(RECORDINGS_FOLDER));
  form->cmdTest->Click();
  // One question for the sound and one for the video. This also guards the next check, which would
  // hold by itself if no form had ever shown.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(buttonWhileAsked);
  EXPECT_NE(form->memoLog->Lines()->Text().find("Result code (possibly system exit code): 0"),
            std::string::npos)
      << form->memoLog->Lines()->Text();
  std::vector<TAviStreamHeader> streams;
  ASSERT_TRUE(readAviStreamHeaders(videoOnly, streams));
  // The video-only file holds a single stream, so stream 0 is the video and its handler shows
  // which compressor was used.
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].fccHandler, mmioFOURCC('X', 'V', 'I', 'D'));
}

TEST_F(MovieTestRun, ACancelledChoiceEndsTheMovieWithTheDesignedText) {
  wire([&](TfrmMain_moviemaker_& f, const TReelwrightMakerJobRec& job) {
    TAviWriterWithCompression writer(job.outputMovieFileName, movietest::pcmFormat(), 0);
    AVICOMPRESSOPTIONS audio;
    // Queued ahead of the chooser for the same reason as above, but presses Cancel. The chooser
    // then returns an error code, which checkAviResult raises as an exception, so the making stops
    // before its return.
    plat::QueueOnMainThread([] {
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (auto* choice = dynamic_cast<TfrmCompressorChoice*>(Screen->Forms(i)))
          if (choice->IsShowingModal()) choice->btnCancel->Click();
    });
    checkAviResult("TfrmMain_moviemaker_.cmdTestClick",
                   chooseAudioCompressor(writer, f.Handle(), movietest::pcmFormat(), audio),
                   "Error querying the user for the desired audio compressor");
    return std::string();
  });
  fs::create_directories(getAppDataSubFolder(RECORDINGS_FOLDER));
  form->cmdTest->Click();
  EXPECT_TRUE(form->cmdTest->Enabled());
  // The text joins three parts: the place and message given to checkAviResult, and the name of the
  // code the cancelled form produced.
  EXPECT_NE(form->memoLog->Lines()->Text().find(
                "EXCEPTION occurred while making movie(Exception), details: "
                "(TfrmMain_moviemaker_.cmdTestClick) Error querying the user for the desired "
                "audio compressor: AVIERR_USERABORT\r\n"),
            std::string::npos)
      << form->memoLog->Lines()->Text();
}

}  // namespace
