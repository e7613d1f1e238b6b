#pragma once
// TframeRecordingTime: the red "RECORDING" LED and the elapsed time of a session recording in
// hours, minutes and seconds on three seven-segment read-outs. start blinks the LED and runs the
// once-a-second timer that updates the read-outs; stop freezes them at the stopped time.
//
// GUI thread only: the timer ticks on the thread that made the frame, on plat's clock (tests
// drive it with the virtual clock). It never shows a dialog; start while running raises. The
// frame lays out its own row (LED, "RECORDING", the read-outs with their units) and takes its
// size from it; its owner only places it.
#include <cstdint>
#include <functional>

#include "plat/thread_checker.h"
#include "rtl/datetime.h"
#include "shellkit/led_with_status_frame.h"
#include "shellkit/segment_display.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/timer.h"

inline constexpr UINT RECORDING_TIME_UPDATE_INTERVAL_MS = 1000;

class TframeRecordingTime : public TFrame {
 public:
  RTL_CLASS_NAME(TframeRecordingTime, TFrame)
  explicit TframeRecordingTime(TComponent* AOwner);
  ~TframeRecordingTime() override;

  // --- design-time components ---
  TLabel* lblRecording;  // "RECORDING"
  TframeLEDWithStatus* ledRecording;  // red
  TSegmentDisplay* segHours_recording;
  TSegmentDisplay* segMinutes_recording;
  TSegmentDisplay* segSeconds_recording;
  TLabel* lblHours;
  TLabel* lblMinutes;
  TLabel* lblSeconds;
  TTimer* timUpdateRecordingTime_;

  // Raises "(TframeRecordingTime.start) We are already recording." while the timer runs.
  void start();
  // Nothing unless the timer runs; else the timer and the LED off, the stop time noted.
  void stop();
  // Whole seconds from start to now while running; from start to stop when stopped (0 when the
  // stop is not later than the start).
  int32_t getElapsedSeconds() const;
  bool isRecording() const { return recording_; }
  TDateTime startTime() const { return startTime_; }

  // After each update of the read-outs (the owner's meter follows the time).
  std::function<void(TframeRecordingTime* Sender)> vsi_OnTimeUpdated;

  // One tick of the timer: the read-outs show the elapsed time.
  void timUpdateRecordingTime_Timer(TObject* Sender);

 private:
  // Where the LED, the read-outs and their labels sit (one row) and the frame's size.
  void layOut();

  TDateTime startTime_ = 0;
  TDateTime stopTime_ = 0;
  bool recording_ = false;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
