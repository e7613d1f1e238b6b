/*
 * Shows the camera's virtual capture device in a video window by building and stopping a filter
 * graph. A start request goes through startPreview to selectVideoDevice, which builds the graph
 * and turns any standard exception into a stopped preview and an error box. The device enumerator
 * exists only from the start-up message on, so earlier requests are remembered in one flag and
 * carried out by WMInitialize.
 */
#include "robot/rovio_video_preview_frame.h"

#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kPreviewDeviceNotFound =
    "(TframeRovioVideoPreview.selectVideoDevice) Unable to find the Kinetrove video stream device "
    "using the device name: ";

}  // namespace

TframeRovioVideoPreview::TframeRovioVideoPreview(TComponent* AOwner)
    : TFrame(AOwner), graph_(std::make_unique<TFilterGraph>()) {
  SetWidth(328);
  SetHeight(272);
  VideoWindow = newNamedChild<TVideoWindow>(this, this, "VideoWindow");
  VideoWindow->SetBounds(4, 4, 320, 240);
  VideoWindow->SetStretch(true);
  VideoWindow->SetProportional(true);
  VideoWindow->SetCenter(true);
  chkPreview = newNamedChild<TCheckBox>(this, this, "chkPreview");
  chkPreview->SetBounds(4, 248, 97, 17);
  chkPreview->SetCaption("Preview");
  chkPreview->SetChecked(true);
  chkPreview->SetHint("Shows you a preview of the video stream from Rovio");
  chkPreview->SetShowHint(true);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeRovioVideoPreview::WMInitialize);
}

TframeRovioVideoPreview::~TframeRovioVideoPreview() = default;

// The graph's streaming thread ends, and the graph lets its filters go, before the video window
// goes.
void TframeRovioVideoPreview::DestroyContents() {
  stopPreview();
  graph_->ClearGraph();
  TFrame::DestroyContents();
}

void TframeRovioVideoPreview::WMInitialize(TMessage&) {
  // A repeated start-up message must not replace the enumerator.
  if (initialized_) return;
  devices_ = std::make_unique<TVideoInputDevices>();
  // Marked first: the pending start is carried out now, not marked pending once more.
  initialized_ = true;
  if (previewStartPending_) {
    // A flag, not a count: three early requests lead to one start. It is cleared first, so a
    // request that finds the window hidden is dropped, not kept for later.
    previewStartPending_ = false;
    startPreview();
  }
}

void TframeRovioVideoPreview::startPreview() {
  if (!initialized_) {
    previewStartPending_ = true;
    return;
  }
  // A running graph is left alone, so repeated calls do not rebuild it.
  if (!VideoWindow->Visible() || !IsWinControlVisible(this) || isPreviewActive()) return;
  selectVideoDevice(ROVIO_VIDEO_DEVICE_NAME);
}

void TframeRovioVideoPreview::stopPreview() { stopRovioPreviewGraph(*graph_); }

void TframeRovioVideoPreview::notifyShutdown() {
  stopPreview();
  devices_.reset();
}

void TframeRovioVideoPreview::selectVideoDevice(const std::string& deviceName) {
  try {
    // Straight from the device's preview pin into the window, no filter between.
    buildRovioPreviewGraph(*graph_, filter_, devices_, deviceName, DEVICE_MATCH_EQUAL,
                           kPreviewDeviceNotFound, nullptr, VideoWindow);
  } catch (const std::exception& e) {
    // Clears up a graph that failed halfway before the box is shown.
    stopPreview();
    showRovioPreviewError(e);
  }
}
