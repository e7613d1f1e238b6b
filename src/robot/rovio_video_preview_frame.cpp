#include "robot/rovio_video_preview_frame.h"

#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"
#include "vcl/dialogs.h"
#include "vcl/graphics.h"
#include "vcl/jpeg_image.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kDeviceNotFound =
    "(TframeRovioVideoPreview.selectVideoDevice) Unable to find the Kinetrove video stream device "
    "using the device name: ";
constexpr const char* kRenderError = "An error occurred while trying to render the Rovio video stream.";

}  // namespace

TframeRovioVideoPreview::TframeRovioVideoPreview(TComponent* AOwner) : TFrame(AOwner) {
  SetWidth(328);
  SetHeight(272);
  VideoWindow = newNamedChild<TImage>(this, this, "VideoWindow");
  VideoWindow->SetBounds(4, 4, 320, 240);
  VideoWindow->SetColor(clBlack);
  VideoWindow->SetStretch(true);
  VideoWindow->SetProportional(true);
  VideoWindow->SetCenter(true);
  chkPreview = newNamedChild<TCheckBox>(this, this, "chkPreview");
  chkPreview->SetBounds(4, 248, 97, 17);
  chkPreview->SetCaption("Preview");
  chkPreview->SetChecked(true);
  chkPreview->SetHint("Shows you a preview of the video stream from Rovio");
  chkPreview->SetShowHint(true);
  timFrameBuffer = new TTimer(this);
  timFrameBuffer->SetName("timFrameBuffer");
  timFrameBuffer->SetEnabled(false);
  timFrameBuffer->SetInterval(ROVIO_PREVIEW_INTERVAL_MS);
  timFrameBuffer->OnTimer = [this](TObject*) { showNewestPicture(); };
  SetMessageHandler(WM_FRAMESTARTUP, &TframeRovioVideoPreview::WMInitialize);
}

TframeRovioVideoPreview::~TframeRovioVideoPreview() = default;

void TframeRovioVideoPreview::WMInitialize(TMessage&) {
  if (initialized_) return;
  devices_ = std::make_unique<TVideoInputDevices>();
  // Marked first: the pending start is carried out now, not marked pending once more.
  initialized_ = true;
  if (previewStartPending_) {
    previewStartPending_ = false;
    startPreview();
  }
}

void TframeRovioVideoPreview::startPreview() {
  if (!initialized_) {
    previewStartPending_ = true;
    return;
  }
  if (!VideoWindow->Visible() || !IsWinControlVisible(this) || isPreviewActive()) return;
  selectVideoDevice(ROVIO_VIDEO_DEVICE_NAME);
}

void TframeRovioVideoPreview::stopPreview() {
  timFrameBuffer->SetEnabled(false);
  reader_.reset();
  active_ = false;
}

void TframeRovioVideoPreview::notifyShutdown() {
  stopPreview();
  devices_.reset();
}

void TframeRovioVideoPreview::selectVideoDevice(const std::string& deviceName) {
  try {
    buildPreview(deviceName);
  } catch (const std::exception& e) {
    stopPreview();
    const auto* error = dynamic_cast<const Exception*>(&e);
    MessageBox(0, std::string(kRenderError) + "\r\n" + " Details: " + (error ? error->Message : e.what()),
               ROVIO_PREVIEW_ERROR_CAPTION, MB_OK | MB_ICONERROR);
  }
}

void TframeRovioVideoPreview::buildPreview(const std::string& deviceName) {
  stopPreview();
  TVideoInputDevice device;
  if (!devices_) devices_ = std::make_unique<TVideoInputDevices>();
  if (!devices_->findMonikerByName(deviceName, DEVICE_MATCH_EQUAL, device))
    throw Exception(kDeviceNotFound + deviceName);
  reader_ = std::make_unique<TFrameBufferReader>(device.frameBufferName);
  // The buffer may have gone since it was found.
  if (!reader_->open()) throw Exception(kDeviceNotFound + deviceName);
  active_ = true;
  showNewestPicture();
  timFrameBuffer->SetEnabled(true);
}

void TframeRovioVideoPreview::showNewestPicture() {
  if (!reader_) return;
  std::string picture;
  TSharedMemoryHeaderRec header;
  if (reader_->readNewest(ROVIO_PREVIEW_LOCK_WAIT_MS, picture, header) !=
      TFrameBufferReadOutcome::picture)
    return;
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromBytes(picture);
  } catch (const EInvalidGraphic&) {
    ++brokenPictures_;
    return;
  }
  VideoWindow->Picture()->SetGraphic(&jpeg);
  ++picturesShown_;
}
