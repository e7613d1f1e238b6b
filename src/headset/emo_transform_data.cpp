/*
 * Turns a stream of EmoState lines into pairs of moving averages, one over a short and one over a
 * long time window, that can be read out as snapshots and value ranges. Constructing
 * TEmoTransformData settles the list of pairs: plain fields first, then the eight emotions when
 * Cognitiv action and power are both wanted. Each submitted line then goes through every pair at
 * one shared timestamp; an emotion pair first asks the Cognitiv transform for its value and
 * otherwise reads a field of the line. The transform object is shared state, because its ID table
 * must still hold the IDs the pairs were made with.
 */
#include "headset/emo_transform_data.h"

#include <algorithm>

#include "headset/emotiv_vocabulary.h"
#include "rtl/exception.h"

namespace {

constexpr int32_t PAIR_INITIAL_CAPACITY = 100;
// The emotions that are trained as Cognitiv actions come first.
constexpr int COGNITIV_EMOTION_COUNT = 5;

}  // namespace

// --- TDurationMovAvgPair ---

void TDurationMovAvgPair::checkWindows(int32_t longMs, int32_t shortMs) {
  const char* prefix = "(TDurationMovAvgPair.doCreate) ";
  // The order decides which text the caller sees: with 0 for both windows, the short-term one is
  // reported. The last two comparisons can rely on both numbers being positive.
  if (shortMs <= 0)
    throw Exception(std::string(prefix) +
                    "The number of values specified for the short term moving average is less "
                    "than or equal to zero.");
  if (longMs <= 0)
    throw Exception(std::string(prefix) +
                    "The number of values specified for the long term moving average is less than "
                    "or equal to zero.");
  if (shortMs == longMs)
    throw Exception(std::string(prefix) +
                    "The number of values specified for the short and long term moving averages "
                    "are the same.");
  if (shortMs > longMs)
    throw Exception(std::string(prefix) +
                    "The number of values specified for the short term moving averages is greater "
                    "than the number specified for the long term moving average.");
}

// Checks nothing itself, so both factories call checkWindows first. The windows arrive long before
// short, but the holder takes the short average first; both are plain int32_t, so the compiler
// would not notice a swap.
TDurationMovAvgPair::TDurationMovAvgPair(std::string name, int kind, int field, int emotionID,
                                         int32_t longMs, int32_t shortMs, int position)
    : kind_(kind),
      field_(field),
      emotionID_(emotionID),
      position_(position),
      averages_(name, std::make_unique<TDurationBasedMovAvg>(shortMs, PAIR_INITIAL_CAPACITY),
                std::make_unique<TDurationBasedMovAvg>(longMs, PAIR_INITIAL_CAPACITY)) {}

std::unique_ptr<TDurationMovAvgPair> TDurationMovAvgPair::createForField(int field, int32_t longMs,
                                                                         int32_t shortMs,
                                                                         int position) {
  checkWindows(longMs, shortMs);
  // The constructor is private, which rules out make_unique here. A field pair carries -1 as its
  // emotion ID.
  return std::unique_ptr<TDurationMovAvgPair>(new TDurationMovAvgPair(
      emoStateFieldIDToString(field), EMO_PAIR_KIND_FIELD, field, -1, longMs, shortMs, position));
}

std::unique_ptr<TDurationMovAvgPair> TDurationMovAvgPair::createForEmotion(int emotionID,
                                                                           int32_t longMs,
                                                                           int32_t shortMs,
                                                                           int position) {
  checkWindows(longMs, shortMs);
  // The field given here is not idle: submitNewValue reads emofldNeutral from the line whenever
  // the Cognitiv transform does not supply the emotion's value.
  return std::unique_ptr<TDurationMovAvgPair>(
      new TDurationMovAvgPair(emotionIDToString(emotionID), EMO_PAIR_KIND_EMOTION, emofldNeutral,
                              emotionID, longMs, shortMs, position));
}

TDurationMovAvgPairSnapshot TDurationMovAvgPair::snapshot() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TDurationMovAvgPairSnapshot s;
  s.id = name();
  s.lastTimestamp = lastTimestamp();
  s.lastValue = lastValue();
  s.shortTermValue = shortTerm().getMovingAverage();
  s.longTermValue = longTerm().getMovingAverage();
  // Positive while the recent mean lies above the longer one: means of 0.6 and 0.4 give 0.2.
  s.difference = s.shortTermValue - s.longTermValue;
  return s;
}

// --- TEmoTransformCognitiv_hsfa ---

std::array<int, EMO_TRANSFORM_EMOTION_COUNT> TEmoTransformCognitiv_hsfa::getFieldIDs(int base) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Overwrites the table that the other methods search, so IDs from an earlier call with another
  // base stop matching. Base 10 gives 11 to 18, and emotion 2 then has ID 13; base -1 makes ID and
  // emotion number equal.
  for (int i = 0; i < EMO_TRANSFORM_EMOTION_COUNT; ++i) ids_[size_t(i)] = base + 1 + i;
  return ids_;
}

int TEmoTransformCognitiv_hsfa::getEmotionIDToArrayNdx(int emotion) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (emotion < 0 || emotion >= EMO_TRANSFORM_EMOTION_COUNT)
    throw Exception("(TEmoTransformCognitiv_hsfa.getEmotionIDToArrayNdx) Invalid emotion ID.");
  return ids_[size_t(emotion)];
}

int TEmoTransformCognitiv_hsfa::getArrayNdxToEmotionID(int id) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const auto found = std::find(ids_.begin(), ids_.end(), id);
  if (found == ids_.end())
    throw Exception(
        "(TEmoTransformCognitiv_hsfa.getArrayNdxToEmotionID) The array index is not one of ours.");
  // The position in the table is the emotion number, which makes this the inverse of
  // getEmotionIDToArrayNdx.
  return int(found - ids_.begin());
}

bool TEmoTransformCognitiv_hsfa::submitNewEmoStateLine(const IPtr<IEmoStateLine>& line, int id,
                                                       double& value) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!line)
    throw Exception(
        "(TEmoTransformCognitiv_hsfa.submitNewEmoStateLine) The Emotiv state object is "
        "unassigned.");
  // Set before the lookup, so the caller gets 0 both for an ID that is not handled and for an
  // action that does not match.
  value = 0;
  // Searches the first five entries only; the IDs of emotions 5 to 7 end in false even though they
  // are in the table.
  const auto found = std::find(ids_.begin(), ids_.begin() + COGNITIV_EMOTION_COUNT, id);
  if (found == ids_.begin() + COGNITIV_EMOTION_COUNT) return false;
  TEmoStateFields fields;
  line->getEmoStateFields(fields);
  if (fields.cognitivAction == emotionIDToCognitivAction(int(found - ids_.begin())))
    value = fields.cognitivPower;
  // True means that the emotion is handled here, not that its action was present: a line with
  // another action still feeds a 0 into the average.
  return true;
}

// --- TEmoTransformData ---

TEmoTransformData::TEmoTransformData(const std::vector<int>& wantedFields,
                                     TEmoTransformCognitiv_hsfa* cognitiv, int32_t shortMs,
                                     int32_t longMs)
    : shortMs_(shortMs), longMs_(longMs), cognitiv_(cognitiv) {
  const char* prefix = "(TEmoTransformData.Create) ";
  if (wantedFields.empty())
    throw Exception(std::string(prefix) + "The desired fields array is empty.");
  // Action and power get no pair of their own; they only set flags, so naming one of them twice is
  // harmless, while any other repeated field raises in addEmoStateFieldsID.
  bool action = false, power = false;
  for (int field : wantedFields) {
    if (field == emofldCognitivAction) {
      action = true;
    } else if (field == emofldCognitivPower) {
      power = true;
    } else {
      if (field == emofldTimeFromStart)
        throw Exception(std::string(prefix) +
                        "The desired fields array contains the time-from-start field.");
      addEmoStateFieldsID(EMO_PAIR_KIND_FIELD, field);
    }
  }
  if (action && !power)
    throw Exception(std::string(prefix) +
                    "Cognitiv Action is in the desired fields array but Cognitiv Power is not.");
  if (power && !action)
    throw Exception(std::string(prefix) +
                    "Cognitiv Power is in the desired fields array but Cognitiv Action is not.");
  if (action && power) {
    if (!cognitiv_)
      throw Exception(std::string(prefix) +
                      "Cognitiv Action and Power is in the desired fields array yet the Cognitiv "
                      "transform object is unassigned.");
    // Runs after the loop, so emotions follow all fields wherever action and power stood in the
    // list: two other fields take positions 0 and 1, the emotions 2 to 9. The transform must
    // outlive this object and keep this base.
    for (int id : cognitiv_->getFieldIDs(EMO_TRANSFORM_EMOTION_BASE))
      addEmoStateFieldsID(EMO_PAIR_KIND_EMOTION, id);
  }
}

void TEmoTransformData::addEmoStateFieldsID(int kind, int id) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (kind != EMO_PAIR_KIND_FIELD && kind != EMO_PAIR_KIND_EMOTION)
    throw Exception("(TEmoTransformData.doAddEmoStateFieldsID) Invalid input field type.");
  // Duplicates are looked for within one kind only, as a field and an emotion may share a number.
  for (const auto& pair : pairs_)
    if (pair->kind() == kind && (kind == EMO_PAIR_KIND_FIELD ? pair->field() : pair->emotionID()) == id)
      throw Exception("(TEmoTransformData.addEmoStateFieldsID) Duplicate field ID.");
  const int position = int(pairs_.size());
  // With the emotion base -1 an emotion's ID is its number.
  pairs_.push_back(kind == EMO_PAIR_KIND_FIELD
                       ? TDurationMovAvgPair::createForField(id, longMs_, shortMs_, position)
                       : TDurationMovAvgPair::createForEmotion(id, longMs_, shortMs_, position));
}

void TEmoTransformData::submitNewValue(const IPtr<IEmoStateLine>& line) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!line)
    throw Exception("(TEmoTransformData.submitNewValue) The Emotiv state object is unassigned.");
  // Read once for all pairs. A line older than the last one is therefore refused by the first
  // pair, before any other pair has taken a value.
  const TDateTime timestamp = line->getTimeStamp();
  if (timestamp <= 0)
    throw Exception(
        "(TEmoTransformData.submitNewValue) The Emotiv state object's system date/time is "
        "unassigned.");
  for (const auto& pair : pairs_) {
    double value = 0;
    // False for emotions 5 to 7, and for an emotion pair added without a transform; the field
    // stored in the pair is read instead.
    const bool fromCognitiv = pair->kind() == EMO_PAIR_KIND_EMOTION && cognitiv_ &&
                              cognitiv_->submitNewEmoStateLine(line, pair->emotionID(), value);
    if (!fromCognitiv) value = line->getEmoStateField(pair->field()).AsDouble();
    pair->submitNewValue(timestamp, value);
  }
}

void TEmoTransformData::getOneSnapshot(int index, TDurationMovAvgPairSnapshot& snapshot) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Needed because the vector access below does not check its index.
  if (index < 0 || index >= count())
    throw Exception("(TEmoTransformData.getOneSnapshot) Invalid array index");
  snapshot = pairs_[size_t(index)]->snapshot();
}

void TEmoTransformData::getAryMinMax(std::vector<TEmoFieldMinMax>& ranges) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (pairs_.empty())
    throw Exception("(TEmoTransformData.getAryMinMax) The desired fields array is empty.");
  // Cleared only after the check above, so a call without pairs leaves the caller's list as it
  // was.
  ranges.clear();
  for (const auto& pair : pairs_) {
    TEmoFieldMinMax range;
    if (pair->kind() == EMO_PAIR_KIND_FIELD)
      range = defaultEmoFieldMinMax(pair->field());
    else if (pair->kind() == EMO_PAIR_KIND_EMOTION)
      range = TEmoFieldMinMax{0, 1, 1};
    else
      throw Exception("(TEmoTransformData.getAryMinMax) Invalid input field type.");
    // Pair i owns entries 3i to 3i + 2: ten pairs give 30 entries, with pair 4 at 12 to 14.
    ranges.insert(ranges.end(), 3, range);
  }
}
