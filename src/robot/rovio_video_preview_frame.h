#pragma once
// TframeRovioVideoPreview: shows the picture of the virtual video-capture device "_ Kinetrove 5"
// through which the Rovio's video reaches the PC. The device is the shared-memory frame buffer
// that the server's camera stream writes (robot/video_input_devices.h): while the preview runs,
// a timer reads the buffer's newest picture and shows it, as the JPEG it is, in the picture
// control VideoWindow (a page draws it as it comes; a newer picture replaces one not yet drawn).
// The timer and the buffer's reader take the place of the filter graph and its device filter:
// the preview is active while they run.
//
// startPreview before the frame's start-up (1035) only marks the start as pending; the start-up
// carries it out. An error while starting stops the preview and shows the "Rovio Video Stream
// Error" box; no error leaves the frame.
//
// GUI thread only: the timer ticks and the picture control is painted there. It never waits
// longer than ROVIO_PREVIEW_LOCK_WAIT_MS for the buffer's mutex, never writes into the buffer
// and never shows bytes that are not a JPEG picture.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/messaging/window_messages.h"
#include "robot/video_input_devices.h"
#include "transport/frame_buffer_reader.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/timer.h"

// How often the running preview looks for a new picture.
inline constexpr UINT ROVIO_PREVIEW_INTERVAL_MS = 40;
// The longest wait for the frame buffer's mutex in one look.
inline constexpr DWORD ROVIO_PREVIEW_LOCK_WAIT_MS = 20;
inline constexpr const char* ROVIO_PREVIEW_ERROR_CAPTION = "Rovio Video Stream Error";

class TframeRovioVideoPreview : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeRovioVideoPreview, TFrame)
  explicit TframeRovioVideoPreview(TComponent* AOwner);
  ~TframeRovioVideoPreview() override;

  // --- design-time components ---
  TImage* VideoWindow;  // the picture, black until the first one
  TCheckBox* chkPreview;
  TTimer* timFrameBuffer;  // runs while the preview is active

  // --- operations ---
  // Before start-up: marks the start as pending. Afterwards, when the frame and its video
  // window are visible and the preview is not active: selectVideoDevice("_ Kinetrove 5").
  void startPreview();
  // Stops the timer and lets the frame buffer go; the last picture stays shown.
  void stopPreview();
  bool isPreviewActive() const { return active_; }
  // Starts showing the device's pictures; a device that is not there (or any other error)
  // stops the preview and shows the error box.
  void selectVideoDevice(const std::string& deviceName);
  // Stops the preview and frees the device enumerator.
  void notifyShutdown() override;

  // --- state ---
  bool isInitialized() const { return initialized_; }
  bool isPreviewStartPending() const { return previewStartPending_; }
  // Pictures shown, and pictures read that were not JPEG pictures (not shown).
  int64_t picturesShown() const { return picturesShown_; }
  int64_t brokenPictures() const { return brokenPictures_; }

 protected:
  // Frame start-up (1035), once.
  void WMInitialize(TMessage& message);

 private:
  // Raises what the error box then shows.
  void buildPreview(const std::string& deviceName);
  // One look at the frame buffer: shows its picture when it is a new one.
  void showNewestPicture();

  std::unique_ptr<TVideoInputDevices> devices_;
  std::unique_ptr<TFrameBufferReader> reader_;
  bool initialized_ = false;
  bool previewStartPending_ = false;
  bool active_ = false;
  int64_t picturesShown_ = 0;
  int64_t brokenPictures_ = 0;
};
