/*
 * Measures a recording and shows its length on three read-outs. start notes the time and enables
 * the timer; each tick works out the whole span afresh from the start time, so late ticks add no
 * drift, and then calls the owner's handler. stop disables the timer and notes the end, which
 * fixes what getElapsedSeconds returns. The timer's enabled state guards start and stop, while
 * recording_ decides whether the span ends now or at the stop time.
 */
#include "shellkit/recording_time_frame.h"

#include <utility>

#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {
constexpr int32_t kRedLED = 0;

TSegmentDisplay* segment(TframeRecordingTime* frame, const char* name) {
  TSegmentDisplay* s = newNamedChild<TSegmentDisplay>(frame, frame, name);
  s->SetText("00");
  return s;
}

TLabel* label(TframeRecordingTime* frame, const char* name, const char* caption) {
  TLabel* l = newNamedChild<TLabel>(frame, frame, name);
  l->SetCaption(caption);
  return l;
}
}  // namespace

TframeRecordingTime::TframeRecordingTime(TComponent* AOwner) : TFrame(AOwner) {
  lblRecording = label(this, "lblRecording", "RECORDING");
  ledRecording = newNamedChild<TframeLEDWithStatus>(this, this, "ledRecording");
  ledRecording->setLEDColor(kRedLED);
  segHours_recording = segment(this, "segHours_recording");
  segMinutes_recording = segment(this, "segMinutes_recording");
  segSeconds_recording = segment(this, "segSeconds_recording");
  lblHours = label(this, "lblHours", "Hours");
  lblMinutes = label(this, "lblMinutes", "Minutes");
  lblSeconds = label(this, "lblSeconds", "Seconds");
  layOut();
  timUpdateRecordingTime_ = new TTimer(this);
  timUpdateRecordingTime_->SetName("timUpdateRecordingTime_");
  // Must stay off until start, which takes an enabled timer to mean that a recording is running.
  timUpdateRecordingTime_->SetEnabled(false);
  timUpdateRecordingTime_->SetInterval(RECORDING_TIME_UPDATE_INTERVAL_MS);
  timUpdateRecordingTime_->OnTimer = [this](TObject* Sender) {
    timUpdateRecordingTime_Timer(Sender);
  };
}

TframeRecordingTime::~TframeRecordingTime() = default;

void TframeRecordingTime::layOut() {
  // One row: the LED and "RECORDING", then each read-out with its unit's name after it.
  constexpr int kRowHeight = 24, kLabelTop = 5, kLabelHeight = 14, kGap = 6;
  constexpr int kSegmentWidth = 30, kUnitWidth = 52;
  ledRecording->lblCurrentStatus->SetVisible(false);
  ledRecording->segCountdown->SetVisible(false);
  ledRecording->SetBounds(0, 0, kRowHeight, kRowHeight);
  lblRecording->SetAutoSize(false);
  lblRecording->SetBounds(kRowHeight + 2, kLabelTop, 76, kLabelHeight);
  // 24 + 2 + 76 + 6 = 108 is where the hours read-out begins. Each read-out with its unit takes 30
  // + 3 + 52 + 6 = 91, so the others begin at 199 and 290.
  int left = kRowHeight + 2 + 76 + kGap;
  for (auto [segment, unit] : {std::pair{segHours_recording, lblHours},
                               std::pair{segMinutes_recording, lblMinutes},
                               std::pair{segSeconds_recording, lblSeconds}}) {
    segment->SetBounds(left, 0, kSegmentWidth, kRowHeight);
    unit->SetAutoSize(false);
    unit->SetBounds(left + kSegmentWidth + 3, kLabelTop, kUnitWidth, kLabelHeight);
    left += kSegmentWidth + 3 + kUnitWidth + kGap;
  }
  // After the loop left is 381; without the last gap the width is 375. Left and Top are passed
  // back unchanged because the owner places the frame.
  SetBounds(Left(), Top(), left - kGap, kRowHeight);
}

void TframeRecordingTime::start() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (timUpdateRecordingTime_->Enabled())
    throw Exception("(TframeRecordingTime.start) We are already recording.");
  startTime_ = Now();
  // Each start opens a new span; the time of an earlier recording is not added.
  stopTime_ = 0;
  timUpdateRecordingTime_->SetEnabled(true);
  ledRecording->setBlinking(true);
  recording_ = true;
}

// The read-outs are not refreshed here: they keep the last tick's figures, while getElapsedSeconds
// counts up to the stop itself.
void TframeRecordingTime::stop() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!timUpdateRecordingTime_->Enabled()) return;
  timUpdateRecordingTime_->SetEnabled(false);
  ledRecording->setBlinking(false);
  stopTime_ = Now();
  recording_ = false;
}

int32_t TframeRecordingTime::getElapsedSeconds() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (recording_) return diffSecs(startTime_, Now());
  // Before the first start both times are 0 and the result is 0. A clock set back past the start
  // while recording also ends up at 0 once stopped.
  if (stopTime_ > startTime_) return diffSecs(startTime_, stopTime_);
  return 0;
}

void TframeRecordingTime::timUpdateRecordingTime_Timer(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const int32_t s = getElapsedSeconds();
  if (s == 0) {
    for (TSegmentDisplay* d : {segHours_recording, segMinutes_recording, segSeconds_recording})
      d->SetText("00");
  } else {
    // For 3725 seconds: 3725 / 3600 gives 1 hour, the remaining 125 / 60 gives 2 minutes, and 5
    // seconds are left. Hours are not wrapped at 24.
    segHours_recording->SetValue(s / 3600);
    segMinutes_recording->SetValue((s % 3600) / 60);
    segSeconds_recording->SetValue(s % 60);
  }
  if (vsi_OnTimeUpdated) vsi_OnTimeUpdated(this);
}
