#pragma once
// TEmotivIndicatorSupport: the one object of the program that watches every EmoState of engine 0,
// user 0 and keeps what the rating meters show: short (2 s) and long (6 s) moving-average pairs
// of nine fields, the excitement/frustration rating, the smile and laugh ratings (each the rise
// of the short average over the long one, doubled, within 0..1), a 4 s moving average of facial
// tension, the correlation of the smile with each smirk over the last 4 seconds, and the last 150
// EmoState lines with helpers that look back in time and tell whether a field rose or fell
// noticeably (by more than 0.3).
// Its hidden window posts itself the frame start-up message when it is made, so that its hidden
// subscriber component is made and activated once the program's loop runs.
// Threads: the GUI thread only; lines arrive as the component's events. It never talks to the
// engine.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/messaging/allocated_win_handle.h"
#include "foundation/stats/duration_based_averages.h"
#include "headset/dur_mov_avg_pairs.h"
#include "headset/emo_indicators.h"
#include "headset/emo_lines.h"
#include "headset/emotiv_vocabulary.h"

class TVSI_EmotivComponent;

inline constexpr int32_t EMO_INDICATOR_SHORT_WINDOW_MS = 2000;
inline constexpr int32_t EMO_INDICATOR_LONG_WINDOW_MS = 6000;
inline constexpr int32_t EMO_INDICATOR_CAPACITY = 100;
inline constexpr int32_t EMO_INDICATOR_TENSION_WINDOW_MS = 4000;
inline constexpr int32_t EMO_INDICATOR_HISTORY_SIZE = 150;
inline constexpr int32_t EMO_INDICATOR_HISTORY_MIN_SECONDS = 15;
inline constexpr int32_t EMO_INDICATOR_CORRELATION_WINDOW_MS = 4000;
inline constexpr double EMO_INDICATOR_TRIGGER_DELTA = 0.3;
inline constexpr const char* EMO_INDICATOR_COMPONENT_NAME = "TEmotivIndicatorSupport";

// One record of the history, newest first.
struct TPlimsyHistoryRec {
  double rating = 0;
  double smileRating = 0;
  double laughRating = 0;
  IPtr<IEmoStateLine> line;
};
using TDynamicPlimsyHistoryArray = std::vector<TPlimsyHistoryRec>;

// The nine fields with moving-average pairs, in creation order.
inline constexpr std::array<TEmoStateFieldsEnum, 9> EMO_INDICATOR_PAIR_FIELDS = {
    emofldShortTermExcitement,
    emofldFrustration,
    emofldEngagementBoredom,
    emofldSmile,
    emofldLaugh,
    emofldSmirkLeft,
    emofldSmirkRight,
    emofldClench,
    emofldFurrow};

class IEmotivIndicatorSupport : public virtual IInterface {
 public:
  RTL_INTERFACE(IEmotivIndicatorSupport, "{3FF182C0-C95B-4CB7-AC78-B0AE152FC8B7}")
  virtual double getSmileSmirkLeftCorrelation() = 0;
  virtual double getSmileSmirkRightCorrelation() = 0;
  virtual TDurMovAvgPairHolder& getDurMovAvgPair(TEmoStateFieldsEnum field) = 0;
  virtual TDurationBasedMovAvg& getTensionMovingAverage() = 0;
  virtual double getRating() = 0;
  virtual double getSmileRating() = 0;
  virtual double getLaughRating() = 0;
  virtual IPtr<IEmoStateLine> getLastEmoStateLine() = 0;
  virtual bool isInterestingTrigger(const IPtr<IEmoStateLine>& past,
                                    const IPtr<IEmoStateLine>& present, double& value,
                                    TEmoStateFieldsEnum field) = 0;
  virtual bool isInterestingTrigger(const IPtr<IEmoStateLine>& past,
                                    const IPtr<IEmoStateLine>& present, double& value,
                                    TEmoStateFieldsEnum& field,
                                    const TDynamicEmoStateFieldsEnumArray& fields) = 0;
  virtual bool isNoLongerInteresting(const IPtr<IEmoStateLine>& past,
                                     const IPtr<IEmoStateLine>& present) = 0;
  virtual int32_t findRecXMillisecondsInPast(int32_t milliseconds, int64_t& actualMilliseconds,
                                             TDateTime now) = 0;
  virtual int32_t findRecXMillisecondsInPast(int32_t startIndex, int32_t milliseconds,
                                             int64_t& actualMilliseconds, TDateTime now) = 0;
};

class TEmotivIndicatorSupport : public THaveAllocatedWinHandle,
                                public virtual IEmotivIndicatorSupport {
 public:
  RTL_CLASS_NAME(TEmotivIndicatorSupport, THaveAllocatedWinHandle)
  // Makes the window (and posts it the frame start-up message), the pairs, the history, the
  // tension average and the two indicators.
  TEmotivIndicatorSupport();

  double getSmileSmirkLeftCorrelation() override { return smirkLeftCorrelation_; }
  double getSmileSmirkRightCorrelation() override { return smirkRightCorrelation_; }
  // A field without a pair raises.
  TDurMovAvgPairHolder& getDurMovAvgPair(TEmoStateFieldsEnum field) override;
  TDurationBasedMovAvg& getTensionMovingAverage() override { return tension_; }
  double getRating() override { return rating_; }
  double getSmileRating() override { return smileRating_; }
  double getLaughRating() override { return laughRating_; }
  IPtr<IEmoStateLine> getLastEmoStateLine() override { return lastLine_; }
  bool isInterestingTrigger(const IPtr<IEmoStateLine>& past, const IPtr<IEmoStateLine>& present,
                            double& value, TEmoStateFieldsEnum field) override;
  // The first field of the list that triggers; it becomes the trigger field that
  // isNoLongerInteresting watches.
  bool isInterestingTrigger(const IPtr<IEmoStateLine>& past, const IPtr<IEmoStateLine>& present,
                            double& value, TEmoStateFieldsEnum& field,
                            const TDynamicEmoStateFieldsEnumArray& fields) override;
  // False while no trigger field has been found.
  bool isNoLongerInteresting(const IPtr<IEmoStateLine>& past,
                             const IPtr<IEmoStateLine>& present) override;
  int32_t findRecXMillisecondsInPast(int32_t milliseconds, int64_t& actualMilliseconds,
                                     TDateTime now) override;
  int32_t findRecXMillisecondsInPast(int32_t startIndex, int32_t milliseconds,
                                     int64_t& actualMilliseconds, TDateTime now) override;

  // The trigger field, while one has been found.
  std::optional<TEmoStateFieldsEnum> triggerField() const { return triggerField_; }
  const TDynamicPlimsyHistoryArray& history() const { return history_; }
  TVSI_EmotivComponent* component() const { return component_; }
  TEmoEnhancedLRSmirkIndicator& smirkIndicator() { return smirkIndicator_; }
  TEmoAverageValueIndicator& averageValueIndicator() { return averageIndicator_; }

  // The EmoState handler: one line of engine 0, user 0.
  void submitEmoStateLine(const IPtr<IEmoStateLine>& line);

  // Makes and activates the component (once).
  void onFrameStartUp(TMessage& message) override;
  // Frees the component, the last line and every history line.
  void doShutdown() override;

 protected:
  ~TEmotivIndicatorSupport() override;

 private:
  double fieldRating(TEmoStateFieldsEnum field, TDateTime now) const;
  double correlationWithSmile(TEmoStateFieldsEnum smirk, int32_t lastIndex) const;

  TDurMovAvgPairCollection pairs_;
  TDynamicPlimsyHistoryArray history_;
  TDurationBasedMovAvg tension_;
  double rating_ = 0, smileRating_ = 0, laughRating_ = 0;
  double smirkLeftCorrelation_ = 0, smirkRightCorrelation_ = 0;
  IPtr<IEmoStateLine> lastLine_;
  std::optional<TEmoStateFieldsEnum> triggerField_;
  TVSI_EmotivComponent* component_ = nullptr;
  TEmoEnhancedLRSmirkIndicator smirkIndicator_;
  TEmoAverageValueIndicator averageIndicator_;
};

// The program's support: made once (a second call raises), reached through the get function
// (raises while none), freed at the end of the program (or a test).
void initializeGlobalEmotivIndicatorSupport();
IPtr<IEmotivIndicatorSupport> getGlobalEmotivIndicatorSupport();
void finalizeGlobalEmotivIndicatorSupport();
