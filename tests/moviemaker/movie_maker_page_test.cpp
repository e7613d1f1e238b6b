// The movie maker's main form on the web face's page, as a person sees it without a job: the
// "Current Operation:" label, the progress bar from 0 to 100, the log memo, the "Source Files"
// group with its edits ("Audio Ofs (MS)" holding "0"), the "Test" button and the "Debug" menu
// with "Component Logs" beside "Wax To Wav"; a log line and the current operation reach the
// page, and progress steps within one tenth of a second are drawn once. "Wax To Wav" chosen in
// the page shows the Wax-to-WAV form with its "Convert" button. The test run's compressor choice
// shows modally in the page with the build's compressors, and the person's choice there is the
// one set.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings/app_settings.h"
#include "common/temp_root.h"
#include "media/avi_results.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/compressor_choice.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/support/movie_files.h"
#include "moviemaker/wax_to_wav_form.h"
#include "vcl/application.h"
#include "vcl/progress_bar.h"
#include "webui/support/face_fixture.h"

namespace {

using nlohmann::json;

class MovieMakerPage : public webuitest::FaceTest {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/ReelwrightMaker");
    std::filesystem::create_directories(getSettingsFolder());
    FaceTest::SetUp();
    Application->CreateForm(maker_);
    maker_->Show();
    page_ = connect();
    for (const json& form : page_->texts.front()["forms"])
      if (form["name"] == "frmMain_moviemaker_") page_form_ = form;
    page_->clear();
  }
  void TearDown() override {
    FaceTest::TearDown();
    setProgramFilePathOverride("");
  }
  // The changes of the control of this name.
  std::vector<json> changesOf(const std::vector<json>& changes, const std::string& name) {
    std::vector<json> mine;
    for (const json& c : changes)
      if (c["id"] == webuitest::findControl(page_form_, name)["id"]) mine.push_back(c);
    return mine;
  }

  TfrmMain_moviemaker_* maker_ = nullptr;
  json page_form_;
};

TEST_F(MovieMakerPage, ThePageShowsTheDesignedControls) {
  ASSERT_FALSE(page_form_.is_null());
  EXPECT_EQ(page_form_["text"].get<std::string>().rfind(MOVIE_MAKER_CAPTION_PREFIX, 0), 0u);
  EXPECT_EQ(webuitest::findControl(page_form_, "lblCurrentOperation")["text"],
            "Current Operation:");
  const json bar = webuitest::findControl(page_form_, "JvProgressBar1");
  EXPECT_EQ(bar["kind"], "TProgressBar");
  EXPECT_EQ(bar["state"]["min"], 0);
  EXPECT_EQ(bar["state"]["max"], 100);
  EXPECT_EQ(webuitest::findControl(page_form_, "memoLog")["kind"], "TMemo");
  EXPECT_EQ(webuitest::findControl(page_form_, "grpSourceFiles")["text"], "Source Files");
  for (const char* edit : {"txtVideoInSource", "txtAudioInSource", "txtAudioOutSource"})
    EXPECT_EQ(webuitest::findControl(page_form_, edit)["kind"], "TEdit") << edit;
  EXPECT_EQ(webuitest::findControl(page_form_, "lblAddMSToSyncStartTime")["text"],
            "Audio Ofs (MS)");
  EXPECT_EQ(webuitest::findControl(page_form_, "txtAddMSToSyncStartTime")["text"], "0");
  EXPECT_EQ(webuitest::findControl(page_form_, "cmdTest")["text"], "Test");
  EXPECT_EQ(webuitest::findControl(page_form_, "Button1")["text"], "Button1");
  const json menu = page_form_["menu"];
  ASSERT_EQ(menu.size(), 2u) << menu.dump();
  EXPECT_EQ(menu[0]["caption"], "Debug");
  EXPECT_EQ(menu[0]["menu"][0]["caption"], "Component Logs");
  EXPECT_EQ(menu[1]["caption"], "Wax To Wav");
  EXPECT_EQ(menu[1]["enabled"], true);
}

TEST_F(MovieMakerPage, WaxToWavChosenInThePageShowsItsForm) {
  TfrmWaxToWav* wax = nullptr;
  Application->CreateForm(wax);
  maker_->setWaxToWavForm(wax);
  const std::vector<json> changes = changesAfter(*page_, [this] {
    page_->sendJson({{"t", "menu"}, {"id", page_form_["menu"][1]["id"]}});
  });
  json shown;
  for (const json& c : changes)
    if (c["p"] == "Showing" && c["v"] == true && c["form"]["name"] == "frmWaxToWav")
      shown = c["form"];
  ASSERT_FALSE(shown.is_null()) << json(changes).dump();
  EXPECT_EQ(shown["text"], WAX_TO_WAV_CAPTION);
  EXPECT_EQ(webuitest::findControl(shown, "cmdConvert")["text"], "Convert");
  EXPECT_EQ(webuitest::findControl(shown, "cmdConvert")["enabled"], true);
  EXPECT_EQ(webuitest::findControl(shown, "StatusBar1")["kind"], "TStatusBar");
  EXPECT_FALSE(webuitest::findControl(shown, "frameHelpInstructionsLite1").is_null());
}

TEST_F(MovieMakerPage, LogLinesAndTheCurrentOperationReachThePage) {
  const std::vector<json> changes = changesAfter(*page_, [this] {
    maker_->showCurrentOperation("Initializing...");
    maker_->addLogLine("Making movie...");
  });
  bool label = false, memo = false;
  for (const json& c : changesOf(changes, "lblCurrentOperation"))
    label |= c["p"] == "Text" && c["v"] == "Current Operation: Initializing...";
  for (const json& c : changesOf(changes, "memoLog"))
    memo |= c["p"] == "Text" && c["v"] == "Making movie...\r\n";
  EXPECT_TRUE(label) << json(changes).dump();
  EXPECT_TRUE(memo) << json(changes).dump();
}

TEST_F(MovieMakerPage, ProgressStepsWithinATenthOfASecondAreDrawnOnce) {
  const std::vector<json> changes = changesAfter(*page_, [this] {
    maker_->showProgress(10);  // drawn: the first step
    maker_->showProgress(20);  // the same instant: left out
    maker_->showProgress(100);  // the maximum: drawn
  });
  std::vector<int> drawn;
  for (const json& c : changesOf(changes, "JvProgressBar1"))
    if (c.contains("state")) drawn.push_back(c["state"]["position"].get<int>());
  EXPECT_EQ(drawn, (std::vector<int>{10, 100})) << json(changes).dump();
}

TEST_F(MovieMakerPage, TheCompressorChoiceIsAnsweredInThePage) {
  json shown;
  page_->onText = [&](const json& m) {
    if (m["t"] != "changes" || !shown.is_null()) return;
    for (const json& c : m["changes"]) {
      if (c["p"] != "Showing" || c["v"] != true || c["form"]["name"] != "frmVideoCompressorChoice")
        continue;
      shown = c["form"];
      // The person picks the third compressor and presses OK.
      page_->sendJson({{"t", "input"},
                       {"id", webuitest::findControl(shown, "cboCompressor")["id"]},
                       {"e", "select"},
                       {"index", 2}});
      page_->sendJson(
          {{"t", "input"}, {"id", webuitest::findControl(shown, "btnOK")["id"]}, {"e", "click"}});
    }
  };
  TAviWriterWithCompression writer(hubtest::testTempPath("movie.avi"), movietest::pcmFormat(), 0);
  AVICOMPRESSOPTIONS options;
  EXPECT_EQ(chooseVideoCompressor(writer, maker_->Handle(), movietest::frameHeader(64, 48),
                                  options, 1000, 15),
            AVIERR_OK);
  page_->onText = nullptr;
  ASSERT_FALSE(shown.is_null());
  EXPECT_EQ(shown["text"], "Choose Video Compressor");
  EXPECT_EQ(shown["state"]["modal"], true);
  const json items = webuitest::findControl(shown, "cboCompressor")["state"]["items"];
  EXPECT_EQ(items, json({"Uncompressed (DIB )", "Motion JPEG (MJPG)", "MPEG-4 Part 2 (XVID)"}));
  EXPECT_EQ(webuitest::findControl(shown, "btnCancel")["text"], "Cancel");
  EXPECT_EQ(options.fccHandler, mmioFOURCC('X', 'V', 'I', 'D'));
  EXPECT_EQ(options.dwKeyFrameEvery, 15u);
}

}  // namespace
