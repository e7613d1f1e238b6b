#pragma once
// EmoState transforms: short-term and long-term duration-based moving averages of chosen
// EmoState fields and of emotions derived from the trained Cognitiv actions, fed from each
// EmoState line, handed out as snapshots and value ranges (for the extended meter quartet).
// TDurationMovAvgPair keeps one value's pair of averages; TEmoTransformCognitiv_hsfa turns a
// line's Cognitiv action and power into the emotions neutral, happy, sad, anger and fear;
// TEmoTransformData holds the pairs. Plain objects of the GUI thread (no lock); they read no
// clock (the lines' timestamps are the times). Errors raise Exception with the designed texts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headset/dur_mov_avg_pairs.h"
#include "headset/emo_lines.h"
#include "plat/thread_checker.h"

// Pair kinds.
inline constexpr int EMO_PAIR_KIND_FIELD = 1;
inline constexpr int EMO_PAIR_KIND_EMOTION = 2;

inline constexpr int EMO_TRANSFORM_EMOTION_COUNT = 8;
// The emotion base of TEmoTransformData: its emotion IDs are 0 to 7.
inline constexpr int EMO_TRANSFORM_EMOTION_BASE = -1;

class TDurationMovAvgPair {
 public:
  // Name = the field's name, kind field. Windows in milliseconds: each > 0, short < long.
  static std::unique_ptr<TDurationMovAvgPair> createForField(int field, int32_t longMs,
                                                             int32_t shortMs, int position);
  // Name = the emotion's text, kind emotion, field emofldNeutral.
  static std::unique_ptr<TDurationMovAvgPair> createForEmotion(int emotionID, int32_t longMs,
                                                               int32_t shortMs, int position);

  // A zero timestamp raises, so does one older than the newest value (nothing is stored then).
  void submitNewValue(TDateTime timestamp, double value) { averages_.submit(timestamp, value); }
  // The name, the last value and the plain means of both averages.
  TDurationMovAvgPairSnapshot snapshot() const;

  const std::string& name() const { return averages_.id(); }
  int kind() const { return kind_; }
  int field() const { return field_; }
  int emotionID() const { return emotionID_; }
  int position() const { return position_; }
  TDateTime lastTimestamp() const { return averages_.lastTimestamp(); }
  double lastValue() const { return averages_.lastValue(); }
  const TDurationBasedMovAvg& shortTerm() const { return averages_.shortTerm(); }
  const TDurationBasedMovAvg& longTerm() const { return averages_.longTerm(); }

 private:
  TDurationMovAvgPair(std::string name, int kind, int field, int emotionID, int32_t longMs,
                      int32_t shortMs, int position);
  // The window checks, before anything is made.
  static void checkWindows(int32_t longMs, int32_t shortMs);

  int kind_;
  int field_;
  int emotionID_;
  int position_;
  TDurMovAvgPairHolder averages_;  // named after the pair
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
using TDynamicDurationMovAvgPairArray = std::vector<std::unique_ptr<TDurationMovAvgPair>>;

class TEmoTransformCognitiv_hsfa {
 public:
  // Takes base + 1 ... base + 8 as the IDs of the eight emotions and returns them.
  std::array<int, EMO_TRANSFORM_EMOTION_COUNT> getFieldIDs(int base);
  // Emotion 0 to 7 -> its ID.
  int getEmotionIDToArrayNdx(int emotion) const;
  // ID -> emotion 0 to 7; an ID not among the eight raises.
  int getArrayNdxToEmotionID(int id) const;
  // For the IDs of neutral, happy, sad, anger and fear: true, and the line's Cognitiv power when
  // its action is the emotion's action, else 0. Other IDs: false (value 0).
  bool submitNewEmoStateLine(const IPtr<IEmoStateLine>& line, int id, double& value) const;

 private:
  std::array<int, EMO_TRANSFORM_EMOTION_COUNT> ids_{0, 1, 2, 3, 4, 5, 6, 7};
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TEmoTransformData {
 public:
  // A pair for every wanted field, Cognitiv action and power excepted; with both of these, the
  // eight emotions of the Cognitiv transform (not owned; needed then).
  TEmoTransformData(const std::vector<int>& wantedFields, TEmoTransformCognitiv_hsfa* cognitiv,
                    int32_t shortMs, int32_t longMs);

  // Feeds every pair from the line, at the line's timestamp.
  void submitNewValue(const IPtr<IEmoStateLine>& line);
  void getOneSnapshot(int index, TDurationMovAvgPairSnapshot& snapshot) const;
  // Three equal ranges per pair, in pair order.
  void getAryMinMax(std::vector<TEmoFieldMinMax>& ranges) const;
  // A field (kind field) or an emotion ID (kind emotion); a second one of the same raises.
  void addEmoStateFieldsID(int kind, int id);

  int count() const { return int(pairs_.size()); }
  const TDurationMovAvgPair& pair(int index) const { return *pairs_.at(size_t(index)); }

 private:
  TDynamicDurationMovAvgPairArray pairs_;
  int32_t shortMs_;
  int32_t longMs_;
  TEmoTransformCognitiv_hsfa* cognitiv_;  // not owned
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
