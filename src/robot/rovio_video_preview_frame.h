#pragma once
// TframeRovioVideoPreview: shows the picture of the virtual video-capture device "_ Kinetrove 5"
// through which the Rovio's video reaches the PC. The device is the shared-memory frame buffer
// that the server's camera stream writes (robot/video_input_devices.h); the preview is a filter
// graph: the device's capture filter (its streaming thread reads the buffer's newest picture)
// rendered straight into the video window VideoWindow (a picture a page draws as it comes; a
// newer picture replaces one not yet drawn). The preview is active while the graph is.
//
// startPreview before the frame's start-up (1035) only marks the start as pending; the start-up
// carries it out. An error while starting stops the preview and shows the "Rovio Video Stream
// Error" box; no error leaves the frame.
//
// GUI thread only: the graph is built, run and stopped there and the video window is painted
// there. Its streaming thread never waits longer than VIDEO_CAPTURE_LOCK_WAIT_MS for the
// buffer's mutex, never writes into the buffer, and nothing shows bytes that are not a JPEG
// picture.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/messaging/window_messages.h"
#include "media/filter_graph.h"
#include "media/video_filters.h"
#include "media/video_window.h"
#include "robot/rovio_preview_graph.h"
#include "robot/video_input_devices.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"

// How often the running preview looks for a new picture.
inline constexpr UINT ROVIO_PREVIEW_INTERVAL_MS = VIDEO_CAPTURE_INTERVAL_MS;

class TframeRovioVideoPreview : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeRovioVideoPreview, TFrame)
  explicit TframeRovioVideoPreview(TComponent* AOwner);
  ~TframeRovioVideoPreview() override;

  // --- design-time components ---
  TVideoWindow* VideoWindow;  // the picture, black until the first one
  TCheckBox* chkPreview;
  // The preview graph and the device's filter in it (nil until a device was selected).
  TFilterGraph& FilterGraph() { return *graph_; }
  TVideoCaptureFilter* Filter() const { return filter_.get(); }

  // --- operations ---
  // Before start-up: marks the start as pending. Afterwards, when the frame and its video
  // window are visible and the preview is not active: selectVideoDevice("_ Kinetrove 5").
  void startPreview();
  // Stops the graph and makes it inactive; the last picture stays shown.
  void stopPreview();
  bool isPreviewActive() const { return graph_->Active(); }
  // Starts showing the device's pictures; a device that is not there (or any other error)
  // stops the preview and shows the error box.
  void selectVideoDevice(const std::string& deviceName);
  // Stops the preview and frees the device enumerator.
  void notifyShutdown() override;

  // --- state ---
  bool isInitialized() const { return initialized_; }
  bool isPreviewStartPending() const { return previewStartPending_; }
  // Pictures shown, and pictures read that were not JPEG pictures (not shown).
  int64_t picturesShown() const { return VideoWindow->picturesShown(); }
  int64_t brokenPictures() const { return VideoWindow->brokenPictures(); }

 protected:
  void DestroyContents() override;
  // Frame start-up (1035), once.
  void WMInitialize(TMessage& message);

 private:
  std::unique_ptr<TVideoInputDevices> devices_;
  std::unique_ptr<TFilterGraph> graph_;
  std::unique_ptr<TVideoCaptureFilter> filter_;
  bool initialized_ = false;
  bool previewStartPending_ = false;
};
