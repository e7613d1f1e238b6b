// The Rovio preview frame showing, through its filter graph, the frame buffer the camera stream
// writes, and the command-mode frames with their one process-wide mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "plat/shared_event.h"
#include "robot/rovio_command_mode_frame.h"
#include "robot/rovio_video_preview_frame.h"
#include "robot/support/form_host.h"
#include "robot/support/preview_pictures.h"
#include "transport/shared_memory_with_mutex.h"
#include "vcl/application.h"
#include "vcl/jpeg_image.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

std::string taggedJpegPicture(int w, int h, char tag) {
  return robottest::previewPicture(w, h, std::string(1, tag));
}

class PreviewFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    preview = host.add<TframeRovioVideoPreview>("frameRovioVideoPreview1");
    form->Show();
  }
  // The camera stream's side: its own frame buffer under the device's name.
  void makeFrameBuffer() { writer = robottest::makePreviewFrameBuffer(); }
  void write(const std::string& picture) { robottest::writePreviewPicture(writer, picture); }
  std::string shownBytes() const {
    auto* jpeg = dynamic_cast<TJPEGImage*>(preview->VideoWindow->Picture()->Graphic());
    return jpeg ? jpeg->Bytes() : std::string();
  }
  void startUp() { preview->Perform(WM_FRAMESTARTUP); }

  hubtest::VirtualTime time_{46000.0};
  vcl::ScopedDialogScript dialogs;
  TframeRovioVideoPreview* preview = nullptr;
  IPtr<ISharedMemoryWithMutex> writer;
  // Last: the form goes before everything the frame may still look at.
  robottest::FormHost host;
  TForm* form = host.form();
};

TEST_F(PreviewFrameTest, TheDesignedControls) {
  EXPECT_EQ(preview->chkPreview->Caption(), "Preview");
  EXPECT_TRUE(preview->chkPreview->Checked());
  EXPECT_EQ(preview->chkPreview->Hint(), "Shows you a preview of the video stream from Rovio");
  EXPECT_EQ(preview->VideoWindow->Color(), clBlack);
  EXPECT_EQ(preview->VideoWindow->Picture()->Graphic(), nullptr);
  EXPECT_FALSE(preview->isPreviewActive());
}

// A start that comes before the frame's start-up (a connection made first) waits for it, and is
// carried out then; the frame shows the picture in the buffer at once.
TEST_F(PreviewFrameTest, AStartBeforeStartUpIsCarriedOutAtStartUp) {
  makeFrameBuffer();
  const std::string first = taggedJpegPicture(352, 288, '1');
  write(first);
  preview->startPreview();
  EXPECT_TRUE(preview->isPreviewStartPending());
  EXPECT_FALSE(preview->isPreviewActive());
  startUp();
  EXPECT_TRUE(preview->isInitialized());
  EXPECT_FALSE(preview->isPreviewStartPending());
  ASSERT_TRUE(preview->isPreviewActive());
  time_->advance(0);  // the device's first look, at once
  EXPECT_EQ(shownBytes(), first);
  EXPECT_EQ(preview->VideoWindow->Picture()->Width(), 352);
  EXPECT_EQ(preview->VideoWindow->Picture()->Height(), 288);
  startUp();  // a second start-up changes nothing
  EXPECT_EQ(preview->picturesShown(), 1);
}

// Once initialised, a start while the frame is hidden does nothing and is not kept for later; a
// start while the preview runs does nothing either (it does not start over).
TEST_F(PreviewFrameTest, AStartWhileHiddenOrRunningDoesNothing) {
  makeFrameBuffer();
  write(taggedJpegPicture(320, 240, 'a'));
  startUp();
  preview->SetVisible(false);
  preview->startPreview();
  EXPECT_FALSE(preview->isPreviewActive());
  EXPECT_FALSE(preview->isPreviewStartPending());
  preview->SetVisible(true);
  form->Hide();
  preview->startPreview();
  EXPECT_FALSE(preview->isPreviewActive());
  form->Show();
  hubtest::pumpUntilIdle();
  EXPECT_FALSE(preview->isPreviewActive());  // nothing was kept from the hidden starts
  EXPECT_EQ(preview->picturesShown(), 0);

  preview->startPreview();
  ASSERT_TRUE(preview->isPreviewActive());
  time_->advance(0);
  EXPECT_EQ(preview->picturesShown(), 1);
  preview->startPreview();  // starting over would show the same picture once more
  EXPECT_TRUE(preview->isPreviewActive());
  time_->advance(0);
  EXPECT_EQ(preview->picturesShown(), 1);
}

// Without the frame buffer there is no device "_ Kinetrove 5": the error box names it, and the
// preview stays stopped.
TEST_F(PreviewFrameTest, WithoutTheFrameBufferTheErrorBoxNamesTheMissingDevice) {
  dialogs.expect(ROVIO_PREVIEW_ERROR_CAPTION)
      .withText(
          "An error occurred while trying to render the Rovio video stream.\r\n Details: "
          "(TframeRovioVideoPreview.selectVideoDevice) Unable to find the Kinetrove video stream "
          "device using the device name: _ Kinetrove 5")
      .answer(IDOK);
  startUp();
  preview->startPreview();
  EXPECT_FALSE(preview->isPreviewActive());
  EXPECT_FALSE(preview->FilterGraph().running());
  const auto shown = dialogs.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.flags & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(shown[0].request.owner, HWND(0));

  // Another name is not the device either, whatever the buffer.
  makeFrameBuffer();
  dialogs.expect(ROVIO_PREVIEW_ERROR_CAPTION).textContains("the device name: _ Kinetrove");
  preview->selectVideoDevice("_ Kinetrove");
  EXPECT_FALSE(preview->isPreviewActive());
  // The device's name is matched without regard to case.
  preview->selectVideoDevice("_ KINETROVE 5");
  EXPECT_TRUE(preview->isPreviewActive());
}

// The running preview shows the newest picture of the buffer, byte for byte, on its timer; the
// pictures it never saw are passed over, bytes that are not a JPEG picture are not shown, and a
// stopped preview shows nothing new. It never resets the buffer's event: the virtual camera's
// wake-ups stay its own.
TEST_F(PreviewFrameTest, ShowsTheNewestPictureOfTheFrameBufferByteForByte) {
  makeFrameBuffer();
  startUp();
  preview->startPreview();
  ASSERT_TRUE(preview->isPreviewActive());
  time_->advance(0);  // the device's first look finds nothing
  EXPECT_EQ(preview->VideoWindow->Picture()->Graphic(), nullptr);  // no picture yet

  const std::string first = taggedJpegPicture(640, 480, 'A');
  const std::string second = taggedJpegPicture(176, 144, 'B');
  write(first);
  write(second);  // before the preview looks again
  time_->advance(ROVIO_PREVIEW_INTERVAL_MS);
  EXPECT_EQ(shownBytes(), second);
  EXPECT_EQ(preview->picturesShown(), 1);
  EXPECT_EQ(preview->VideoWindow->Picture()->Width(), 176);
  plat::SharedEvent event(sharedMemoryEventName(SHARED_FRAME_BUFFER_NAME), true, false);
  EXPECT_TRUE(event.isSet());

  write("not a picture \x80\xFF");
  time_->advance(ROVIO_PREVIEW_INTERVAL_MS);
  EXPECT_EQ(shownBytes(), second);
  EXPECT_EQ(preview->brokenPictures(), 1);

  time_->advance(5 * ROVIO_PREVIEW_INTERVAL_MS);  // nothing new: nothing repainted
  EXPECT_EQ(preview->picturesShown(), 1);

  const std::string third = taggedJpegPicture(320, 240, 'C');
  write(third);
  time_->advance(ROVIO_PREVIEW_INTERVAL_MS);
  EXPECT_EQ(shownBytes(), third);

  preview->stopPreview();
  EXPECT_FALSE(preview->isPreviewActive());
  write(first);
  time_->advance(5 * ROVIO_PREVIEW_INTERVAL_MS);
  EXPECT_EQ(shownBytes(), third);  // the last picture stays
  EXPECT_EQ(preview->picturesShown(), 2);
}

TEST_F(PreviewFrameTest, ShutdownStopsThePreview) {
  makeFrameBuffer();
  startUp();
  preview->startPreview();
  ASSERT_TRUE(preview->isPreviewActive());
  preview->notifyShutdown();
  EXPECT_FALSE(preview->isPreviewActive());
  EXPECT_FALSE(preview->FilterGraph().running());
}

// ---- The command mode ----

class CommandModeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
  }
  void TearDown() override {
    form->Free();
    TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_DISCONNECTED);
    vcl::resetApplication();
  }
  TframeRovioCommandMode* make() {
    auto* f = new TframeRovioCommandMode(form);
    f->SetName("frameRovioCommandMode" + std::to_string(++made));
    f->SetParent(form);
    return f;
  }

  hubtest::VirtualTime time_{46000.0};
  TForm* form = nullptr;
  int made = 0;
};

struct ModeLook {
  uint8_t mode;
  const char* text;
  TColor color;
  bool blinking;
  const char* hint;
};

void expectLook(TframeRovioCommandMode& f, const ModeLook& look) {
  EXPECT_EQ(f.segCommandMode->Text(), look.text);
  EXPECT_EQ(f.segCommandMode->Font().Color(), look.color);
  EXPECT_EQ(f.ledRed->isBlinking(), look.blinking);
  EXPECT_EQ(f.ledRed->getLEDColor(), 0);  // red
  EXPECT_EQ(f.Hint(), look.hint);
}

const ModeLook kLooks[] = {
    {0, "DISCONNECTED", TColor(RGB(128, 128, 128)), false, "Rovio is not currently connected."},
    {1, "WEBCAM", TColor(RGB(0, 128, 0)), false,
     "You can hear, speak, and see through Rovio but not move it."},
    {2, "COMMAND MODE", TColor(RGB(255, 0, 0)), true,
     "You can hear, speak, and see through Rovio and move it."},
};

TEST_F(CommandModeFrameTest, EachModePaintsItsTextColourLEDAndHintOnThisFrameOnly) {
  TframeRovioCommandMode* a = make();
  TframeRovioCommandMode* b = make();
  EXPECT_EQ(a->segCommandMode->Text(), "DISCONNECTED");
  EXPECT_FALSE(a->ledRed->isBlinking());
  for (const ModeLook& look : kLooks) {
    SCOPED_TRACE(look.text);
    EXPECT_EQ(rovioCommandModeToString(look.mode), look.text);
    a->setCommandMode(look.mode);
    EXPECT_EQ(a->commandMode(), look.mode);
    expectLook(*a, look);
    EXPECT_EQ(b->segCommandMode->Text(), "DISCONNECTED");
    EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), 0);
  }
}

// The process-wide mode repaints every live frame; a frame made afterwards shows DISCONNECTED
// until the next process-wide change, and a frame painted on its own keeps its mode till then.
TEST_F(CommandModeFrameTest, TheGlobalModeRepaintsEveryLiveFrame) {
  TframeRovioCommandMode* a = make();
  TframeRovioCommandMode* b = make();
  TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_COMMAND);
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), 2);
  for (TframeRovioCommandMode* f : {a, b}) {
    expectLook(*f, kLooks[2]);
    EXPECT_EQ(f->commandMode(), 0);  // the frame's own mode is not the process-wide one
  }
  TframeRovioCommandMode* later = make();
  expectLook(*later, kLooks[0]);
  EXPECT_EQ(TframeRovioCommandMode::liveFrames(),
            (std::vector<TframeRovioCommandMode*>{a, b, later}));

  b->setCommandMode(ROVIO_COMMAND_MODE_WEBCAM);
  expectLook(*b, kLooks[1]);
  expectLook(*a, kLooks[2]);

  b->Free();
  EXPECT_EQ(TframeRovioCommandMode::liveFrames(), (std::vector<TframeRovioCommandMode*>{a, later}));
  TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_WEBCAM);
  expectLook(*a, kLooks[1]);
  expectLook(*later, kLooks[1]);
}

TEST_F(CommandModeFrameTest, TheRedLEDBlinksEvery333MillisecondsInCommandMode) {
  TframeRovioCommandMode* f = make();
  TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_COMMAND);
  // The kit's LED shows OFF at the first tick and ON at the second.
  EXPECT_FALSE(f->ledRed->isLit());
  time_->advance(665);
  EXPECT_FALSE(f->ledRed->isLit());
  time_->advance(1);
  EXPECT_TRUE(f->ledRed->isLit());
  time_->advance(333);
  EXPECT_FALSE(f->ledRed->isLit());
  time_->advance(333);
  EXPECT_TRUE(f->ledRed->isLit());
  TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_FALSE(f->ledRed->isLit());
  time_->advance(1000);
  EXPECT_FALSE(f->ledRed->isLit());
}

TEST_F(CommandModeFrameTest, AModeAbove2RaisesAndPaintsNothing) {
  TframeRovioCommandMode* f = make();
  f->setCommandMode(ROVIO_COMMAND_MODE_WEBCAM);
  for (uint8_t mode : {uint8_t(3), uint8_t(255)}) {
    try {
      f->doUpdateVisibleElements(mode);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "(TframeRovioCommandMode.doUpdateVisibleElements) Invalid command mode.");
    }
    try {
      rovioCommandModeToString(mode);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "(rovioCommandModeToString) Invalid command mode.");
    }
    expectLook(*f, kLooks[1]);
  }
}

TEST_F(CommandModeFrameTest, StartUpAndShutdownOnlyMarkTheFrame) {
  TframeRovioCommandMode* f = make();
  f->setCommandMode(ROVIO_COMMAND_MODE_COMMAND);
  f->Perform(WM_FRAMESTARTUP);
  EXPECT_TRUE(f->isInitialized());
  f->notifyShutdown();
  EXPECT_TRUE(f->isShutDown());
  expectLook(*f, kLooks[2]);
}

}  // namespace
