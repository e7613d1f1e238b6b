/*
 * Builds the averages and detectors that the processor holds, leaving its event lists empty; both
 * duration averages get the same window and capacity but are separate objects.
 */
#include "client/emotiv_event_processor.h"

TEmotivEventProcessor::TEmotivEventProcessor()
    : durationAverage1_(std::make_unique<TDurationBasedMovAvg>(
          EMOTIV_EVENT_PROCESSOR_DURATION_MS, EMOTIV_EVENT_PROCESSOR_DURATION_CAPACITY)),
      durationAverage2_(std::make_unique<TDurationBasedMovAvg>(
          EMOTIV_EVENT_PROCESSOR_DURATION_MS, EMOTIV_EVENT_PROCESSOR_DURATION_CAPACITY)),
      tripleBlink_(std::make_unique<TEmotivTripleBlinkDetector>(TRIPLE_BLINK_WINDOW_MS,
                                                                TRIPLE_BLINK_MINIMUM_GAP_MS)),
      headshakeNo_(std::make_unique<TEmotivHeadshakeNoDetector>()),
      headshakeYes_(std::make_unique<TEmotivHeadshakeYesDetector>()) {
  // Position decides the length: indexes 0 and 1 get 1, 2 and 3 get 7, 4 and 5 get 3.
  for (size_t i = 0; i < expAverages_.size(); ++i)
    expAverages_[i] = createExpMovAvg(EMOTIV_EVENT_PROCESSOR_EXP_LENGTHS[i]);
}

TEmotivEventProcessor::~TEmotivEventProcessor() = default;
