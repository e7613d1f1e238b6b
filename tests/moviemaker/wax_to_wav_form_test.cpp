// The Wax-to-WAV form and the main form's developer controls: "Wax To Wav" opens the form,
// "Convert" asks for a store in the open-file dialog (default extension, file name and filter
// "*.wax", the recordings folder to start in) and writes the WAV file and the report beside a
// store the server's writer made, read through the store reader (a backward timestamp shows a
// negative delta); Cancel writes nothing; a damaged store reaches the error dialog; Button1
// shows the FOURCC round trip.
#include "moviemaker/wax_to_wav_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "common/virtual_time.h"
#include "foundation/audio/audio_formats.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/vocabulary.h"
#include "media/movie_storage_writer.h"
#include "moviemaker/main_moviemaker_form.h"
#include "foundation/text/numbers_dates.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/menus.h"
#include "vcl/status_bar.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

namespace fs = std::filesystem;

const TDateTime kFormT0 = EncodeDateTime(2026, 12, 19, 14, 30, 0, 0);

std::string fileText(const std::string& name) {
  std::string text;
  return plat::readWholeFile(name, text) ? text : std::string("<missing>");
}

// A sound store as the server's writer leaves it: records of 1600, 1600 and 800 bytes of 16-bit
// mono sound at 8000 Hz, 200 ms apart, the third stamped 100 ms before the second (a clock step
// back).
std::string writeStore(const std::string& folder) {
  WAVEFORMATEX format{};
  waveFormatExBuilder(1, 16, 8000, format);
  TMovieStorageWav_writer writer(format, "robot mic", folder);
  const size_t sizes[] = {1600, 1600, 800};
  const int64_t ms[] = {0, 200, 100};
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> data(sizes[i], uint8_t(i + 1));
    writer.addRecord(data.data(), int32_t(data.size()), dateTimeForward(ms[i], kFormT0));
  }
  writer.close();
  return writer.fileName();
}

class WaxToWavForm : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/ReelwrightMaker");
    fs::create_directories(getSettingsFolder());
    Application->CreateForm(main);
    Application->CreateForm(form);
    main->setWaxToWavForm(form);
  }
  void TearDown() override {
    vcl::resetApplication();
    setProgramFilePathOverride("");
  }

  hubtest::VirtualTime clock_;
  vcl::ScopedDialogScript dialogs_;
  TfrmMain_moviemaker_* main = nullptr;
  TfrmWaxToWav* form = nullptr;
};

TEST_F(WaxToWavForm, TheMenuItemOpensTheFormWithItsButton) {
  ASSERT_TRUE(main->mnuWaxToWav1->Enabled());
  EXPECT_FALSE(form->Visible());
  main->mnuWaxToWav1->Click();
  EXPECT_TRUE(form->Visible());
  Application->ProcessMessages();
  EXPECT_TRUE(form->started());
  EXPECT_EQ(form->Caption(), "Convert Wax file to Wav file");
  EXPECT_EQ(form->cmdConvert->Caption(), "Convert");
  EXPECT_TRUE(form->cmdConvert->Enabled());
}

TEST_F(WaxToWavForm, ConvertWritesTheWavAndTheReportBesideTheChosenStore) {
  const std::string store = writeStore(hubtest::testTempPath("stores"));
  ASSERT_EQ(fs::file_size(store), 53u + 3 * 21 + 4000);
  vcl::FileDialogRequest asked;
  dialogs_.expect("Open")
      .kind(vcl::DialogKind::OpenFile)
      .whileShown([&](const vcl::DialogRequest& r) { asked = r.file; })
      .answerFile(store);
  form->cmdConvert->Click();
  EXPECT_EQ(asked.defaultExt, "wax");
  EXPECT_EQ(asked.fileName, "*.wax");
  EXPECT_EQ(asked.filter, "*.wax|*.wax");
  EXPECT_EQ(asked.initialDir, getAppDataSubFolder(RECORDINGS_FOLDER));

  const std::string wav = fileText(ChangeFileExt(store, ".wav"));
  ASSERT_EQ(wav.size(), 46u + 4000u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(38, 4), "data");
  // The samples in record order.
  EXPECT_EQ(wav[46], '\x01');
  EXPECT_EQ(wav[46 + 1600], '\x02');
  EXPECT_EQ(wav[46 + 3200], '\x03');

  const std::string log = fileText(ChangeFileExt(store, ".log"));
  const std::string expected =
      "STATISTICS FOR WAX FILE: " + store + "\r\n\r\n" +
      "Timestamp for record number(0) / frame(0) is: 14:30:00:000\r\n"
      "    >> Num samples in this record(800).  Millseconds: 100\r\n"
      "Timestamp for record number(1) / frame(1) is: 14:30:00:200\r\n"
      "    >> Num samples in this record(800).  Millseconds: 100\r\n"
      "    >> Delta timestamps in milliseconds: 200\r\n"
      "Timestamp for record number(2) / frame(2) is: 14:30:00:100\r\n"
      "    >> Num samples in this record(400).  Millseconds: 50\r\n"
      "    >> Delta timestamps in milliseconds: -100\r\n"
      "\r\n"
      "Total number of audio bytes in file: 4000\r\n"
      "Duration of file according to first and last timestamp:  0: 0: 0\r\n"
      "Total number of actual samples found in the file: 2000\r\n"
      "Duration of file according the number of samples found in the file:  0: 0: 0\r\n"
      "\r\n"
      " ------------ END REPORT ---------------------\r\n";
  EXPECT_EQ(log, expected);
  // The store itself is not changed.
  EXPECT_EQ(fs::file_size(store), 53u + 3 * 21 + 4000);
}

TEST_F(WaxToWavForm, CancelWritesNothing) {
  const std::string store = writeStore(hubtest::testTempPath("stores"));
  dialogs_.expect("Open").kind(vcl::DialogKind::OpenFile).cancel();
  form->cmdConvert->Click();
  EXPECT_FALSE(FileExists(ChangeFileExt(store, ".wav")));
  EXPECT_FALSE(FileExists(ChangeFileExt(store, ".log")));
}

TEST_F(WaxToWavForm, ADamagedStoreRaisesFromTheClickAndWritesNoReport) {
  const std::string store = hubtest::testTempPath("broken.wax");
  saveStringToFile("$!wav!$ and nothing of a header", store);
  dialogs_.expect("Open").kind(vcl::DialogKind::OpenFile).answerFile(store);
  // The click's error goes on to the loop, whose exception hook shows the error dialog.
  EXPECT_EQ(raisedMessage([&] { form->cmdConvert->Click(); }),
            "(TMovieStorageWav_writer.doHeader) Unable to read the file header.");
  EXPECT_FALSE(FileExists(ChangeFileExt(store, ".log")));
}

TEST_F(WaxToWavForm, Button1ShowsTheFourccRoundTrip) {
  ASSERT_TRUE(main->Button1->Enabled());
  main->Button1->Click();
  EXPECT_EQ(main->StatusBar1->SimpleText(), "FOURCC as string: xvid");
}

}  // namespace
