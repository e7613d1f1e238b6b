// The road of the Rovio's picture to the screen beside the virtual camera: the camera stream's
// frame buffer read at once by the camera-reader stand-in (in its own process) and by the
// preview frame. Both get every picture whole; the preview takes none of the camera's wake-ups.
#include <gtest/gtest.h>

#include <string>

#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/text/vocabulary.h"
#include "plat/messages.h"
#include "robot/rovio_video_preview_frame.h"
#include "transport/shared_memory_with_mutex.h"
#include "transport/support/camera_reader_process.h"
#include "vcl/application.h"
#include "vcl/jpeg_image.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// A JPEG picture of w x h: SOI, the frame header, n bytes of scan (0x80 and above, no 0xFF), EOI.
std::string jpegPicture(int w, int h, size_t n, int seed) {
  std::string s = "\xFF\xD8";
  s += std::string("\xFF\xC0\x00\x0B\x08", 5);
  for (int v : {h >> 8, h & 0xFF, w >> 8, w & 0xFF, 1, 1, 0x11, 0}) s += char(v);
  for (size_t i = 0; i < n; ++i) s += char(0x80 + (seed + i) % 0x7F);
  s += "\xFF\xD9";
  return s;
}

TEST(RovioPreviewCameraRoad, ThePreviewAndTheVirtualCameraEachGetEveryPicture) {
  hubtest::VirtualTime time{46000.0};
  vcl::ScopedDialogScript dialogs;
  vcl::resetApplication();
  TForm* form = Construct<TForm>(nullptr);
  auto* preview = new TframeRovioVideoPreview(form);
  preview->SetParent(form);
  form->Show();

  IPtr<ISharedMemoryWithMutex> camera(
      new TSharedMemoryWithMutex(SHARED_FRAME_BUFFER_DATA_SIZE, SHARED_FRAME_BUFFER_NAME));
  const int count = 4;
  cameratest::CameraReaderProcess reader(std::string(SHARED_FRAME_BUFFER_NAME) +
                                         " --until=" + std::to_string(count));
  ASSERT_TRUE(reader.waitForLine("opened kinetrove_ipcam capacity=1000000"));
  preview->Perform(WM_FRAMESTARTUP);
  preview->startPreview();
  ASSERT_TRUE(preview->isPreviewActive());

  for (int i = 1; i <= count; ++i) {
    SCOPED_TRACE(i);
    const std::string picture = jpegPicture(320 + i, 240, size_t(5000 * i), i);
    ASSERT_TRUE(camera->lock(5000));
    camera->saveBuffer_jpeg(picture.data(), int64_t(picture.size()), false, 0, 0);
    camera->unlock();
    time->advance(ROVIO_PREVIEW_INTERVAL_MS);
    auto* shown = dynamic_cast<TJPEGImage*>(preview->VideoWindow->Picture()->Graphic());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Bytes(), picture);
    EXPECT_EQ(shown->Width(), 320 + i);
    ASSERT_TRUE(reader.waitForLine(cameratest::pictureLine(i, picture.size())));
  }
  EXPECT_EQ(reader.waitExit(), 0);
  EXPECT_EQ(reader.lines().back(), "read=4 skipped=0 broken=0");
  EXPECT_EQ(preview->picturesShown(), count);

  form->Free();
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
  vcl::resetApplication();
}

}  // namespace
