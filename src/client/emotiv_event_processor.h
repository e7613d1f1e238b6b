#pragma once
// TEmotivEventProcessor: the client's headset event processor. It holds what it would turn
// headset lines into higher-level events with (six exponential moving averages, two 1500 ms
// moving averages, a triple-blink detector, a "no" and a "yes" head-shake detector, the lists
// of headset events, three tuning values and three flags) and nothing feeds it yet: the client's
// headset driving runs on the headset components and frames of the driving screen. The client
// logic form makes one at start-up and frees it at shut-down.
//
// The thread that owns it (the GUI thread of the logic form); it has no lock and never blocks.
#include <array>
#include <memory>
#include <vector>

#include "client/emotiv_headshake_detectors.h"
#include "foundation/stats/duration_based_averages.h"
#include "foundation/stats/exp_mov_avg.h"
#include "headset/emo_lines.h"
#include "headset/time_interval_repeat_event.h"
#include "plat/thread_checker.h"

inline constexpr int EMOTIV_EVENT_PROCESSOR_EXP_AVERAGES = 6;
// The lengths of the six exponential moving averages, in order.
inline constexpr std::array<int32_t, EMOTIV_EVENT_PROCESSOR_EXP_AVERAGES>
    EMOTIV_EVENT_PROCESSOR_EXP_LENGTHS = {1, 1, 7, 7, 3, 3};
inline constexpr int32_t EMOTIV_EVENT_PROCESSOR_DURATION_MS = 1500;
inline constexpr int32_t EMOTIV_EVENT_PROCESSOR_DURATION_CAPACITY = 100;

class TEmotivEventProcessor {
 public:
  TEmotivEventProcessor();
  ~TEmotivEventProcessor();
  TEmotivEventProcessor(const TEmotivEventProcessor&) = delete;
  TEmotivEventProcessor& operator=(const TEmotivEventProcessor&) = delete;

  const IPtr<IExpMovAvg>& expAverage(int index) const { return expAverages_.at(size_t(index)); }
  TDurationBasedMovAvg& durationAverage1() { return *durationAverage1_; }
  TDurationBasedMovAvg& durationAverage2() { return *durationAverage2_; }
  TEmotivTripleBlinkDetector& tripleBlinkDetector() { return *tripleBlink_; }
  TEmotivHeadshakeNoDetector& headshakeNoDetector() { return *headshakeNo_; }
  TEmotivHeadshakeYesDetector& headshakeYesDetector() { return *headshakeYes_; }
  const std::vector<IPtr<IEmoLine>>& events() const { return events_; }
  const std::vector<TTimestampedValueRec>& timestampedEvents() const { return timestamped_; }
  long double tuning(int index) const { return tuning_.at(size_t(index)); }
  bool flag(int index) const { return flags_.at(size_t(index)); }

 private:
  std::array<IPtr<IExpMovAvg>, EMOTIV_EVENT_PROCESSOR_EXP_AVERAGES> expAverages_;
  std::unique_ptr<TDurationBasedMovAvg> durationAverage1_;
  std::unique_ptr<TDurationBasedMovAvg> durationAverage2_;
  std::unique_ptr<TEmotivTripleBlinkDetector> tripleBlink_;
  std::unique_ptr<TEmotivHeadshakeNoDetector> headshakeNo_;
  std::unique_ptr<TEmotivHeadshakeYesDetector> headshakeYes_;
  std::vector<IPtr<IEmoLine>> events_;
  std::vector<TTimestampedValueRec> timestamped_;
  std::array<long double, 3> tuning_ = {0.3L, 0.3L, 0.5L};
  std::array<bool, 3> flags_ = {false, false, false};
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
