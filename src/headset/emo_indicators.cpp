/*
 * Rates smirks and groups of EmoState fields over a scan of lines. A scan calls doScanLoopInit
 * once, doOneInterval for each interval and doScanLoopPostProcessing last. Each interval is
 * reduced to its peaks, which are added to running sums, and the last step divides those sums by
 * the seconds. The smirk ratings therefore stay within 0 to 1 only while the scan has no more
 * intervals than seconds. The operations check that they run on the owner thread, because the sums
 * are kept in plain members.
 */
#include "headset/emo_indicators.h"

#include <algorithm>
#include <cmath>

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace {

TEmoStateFields fieldsOf(const IPtr<IEmoStateLine>& line, const char* getter) {
  // The getter's name goes into the text, so the callers share one nil check and the error still
  // tells which value was being read.
  if (!line)
    throw Exception(std::string("(") + getter + ") The IEmoStateLine object is unassigned.");
  TEmoStateFields fields;
  line->getEmoStateFields(fields);
  return fields;
}

double cognitivPower(const IPtr<IEmoStateLine>& line, int32_t action, const char* getter) {
  // The returned record is dropped: the call is made for its nil check, which must come before the
  // line is used below.
  fieldsOf(line, getter);
  return line->getCognitivActionPower(action).AsDouble();
}

}  // namespace

double getExpressivLeftSmirk(const IPtr<IEmoStateLine>& line) {
  const TEmoStateFields f = fieldsOf(line, "getExpressivLeftSmirk");
  return f.isSmirkLeftActive ? f.smirkLeft : 0;
}

double getExpressivRightSmirk(const IPtr<IEmoStateLine>& line) {
  const TEmoStateFields f = fieldsOf(line, "getExpressivRightSmirk");
  return f.isSmirkRightActive ? f.smirkRight : 0;
}

double getCognitivLeftSmirk(const IPtr<IEmoStateLine>& line) {
  return cognitivPower(line, COG_ROTATE_CLOCKWISE, "getCognitivLeftSmirk");
}

double getCognitivRightSmirk(const IPtr<IEmoStateLine>& line) {
  return cognitivPower(line, COG_ROTATE_COUNTER_CLOCKWISE, "getCognitivRightSmirk");
}

TDynamicEmoStateLineArray TEmoCalculateIndicator::intervalLines(
    const TDynamicEmoStateLineArray& lines, int32_t fromIndex, int32_t count) {
  TDynamicEmoStateLineArray out;
  for (int32_t i = std::min(fromIndex, int32_t(lines.size()) - 1); i >= 0 && count > 0;
       --i, --count) {
    if (!lines[size_t(i)])
      throw Exception("(TEmoCalculateIndicator.doOneInterval) Unassigned EmoState line found.");
    out.push_back(lines[size_t(i)]);
  }
  return out;
}

void TEmoCalculateIndicator::checkSeconds(const char* className) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The setter takes any number, so the divisor is checked here, just before it is used.
  if (seconds_ < 1)
    throw Exception(std::string("(") + className +
                    ".doScanLoopPostProcessing) The number of seconds in the calculation "
                    "interval is less than 1.");
}

// --- average value ---

TEmoAverageValueIndicator::TEmoAverageValueIndicator(int32_t secondsInInterval,
                                                     TDynamicEmoStateFieldsEnumArray fields,
                                                     TDynamicCognitivActionArray actions)
    : TEmoCalculateIndicator(secondsInInterval),
      fields_(std::move(fields)),
      actions_(std::move(actions)) {
  // groupSum reads both lists with one index, so equal lengths are a must. The members are
  // compared because the parameters have already been moved from.
  if (fields_.size() != actions_.size())
    throw Exception(
        "(TEmoAverageValueIndicator.Create) The lists of EmoState fields and Cognitiv actions "
        "differ in length.");
}

void TEmoAverageValueIndicator::doScanLoopInit() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  accumulator_ = 0;
  average_ = 0;
}

double TEmoAverageValueIndicator::groupSum(const IPtr<IEmoStateLine>& line) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  double sum = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const TEmoStateFieldsEnum field = fields_[i];
    // Either Cognitiv field yields the power of the action paired with this entry, so an action ID
    // is never added to the sum.
    const double value = field == emofldCognitivAction || field == emofldCognitivPower
                             ? line->getCognitivActionPower(actions_[i]).AsDouble()
                             : line->getEmoStateField(field).AsDouble();
    // The limit holds for each value, not for the sum: a group of three fields can reach 3, and
    // the average with it.
    if (value < 0 || value > 1)
      throw Exception(
          "(TEmoAverageValueIndicator.doOneInterval::getGroupSum) Value found that was not in "
          "the range of 0 to 1: " +
          FloatToStr(value));
    sum += value;
  }
  return sum;
}

void TEmoAverageValueIndicator::doOneInterval(const TDynamicEmoStateLineArray& lines,
                                              int32_t fromIndex, int32_t count) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Starting at 0 lets an interval without lines add nothing. Over 2 seconds, an interval with
  // group sums 0.25 and 0.75 and another with 0.5 accumulate 1.25, an average of 0.625.
  double largest = 0;
  for (const auto& line : intervalLines(lines, fromIndex, count))
    largest = std::max(largest, groupSum(line));
  accumulator_ += largest;
}

void TEmoAverageValueIndicator::doScanLoopPostProcessing() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  checkSeconds("TEmoAverageValueIndicator");
  average_ = accumulator_ / double(seconds_);
}

// --- enhanced left/right smirk ---

void TEmoEnhancedLRSmirkIndicator::doScanLoopInit() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  maxExpressivLeft_ = maxExpressivRight_ = maxCognitivLeft_ = maxCognitivRight_ = 0;
  leftSum_ = rightSum_ = magnitude_ = balance_ = 0;
}

void TEmoEnhancedLRSmirkIndicator::doOneInterval(const TDynamicEmoStateLineArray& lines,
                                                 int32_t fromIndex, int32_t count) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The maxima belong to one interval, so after a scan they show the last interval only, while the
  // two side sums run on.
  maxExpressivLeft_ = maxExpressivRight_ = maxCognitivLeft_ = maxCognitivRight_ = 0;
  for (const auto& line : intervalLines(lines, fromIndex, count)) {
    maxExpressivLeft_ = std::max(maxExpressivLeft_, getExpressivLeftSmirk(line));
    maxExpressivRight_ = std::max(maxExpressivRight_, getExpressivRightSmirk(line));
    maxCognitivLeft_ = std::max(maxCognitivLeft_, getCognitivLeftSmirk(line));
    maxCognitivRight_ = std::max(maxCognitivRight_, getCognitivRightSmirk(line));
  }
  // The stronger of the two detections counts for a side, not both added, so a side gains at most
  // 1 per interval while powers stay within 1.
  leftSum_ += std::max(maxCognitivLeft_, maxExpressivLeft_);
  rightSum_ += std::max(maxCognitivRight_, maxExpressivRight_);
}

void TEmoEnhancedLRSmirkIndicator::doScanLoopPostProcessing() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  checkSeconds("TEmoEnhancedLRSmirkIndicator");
  // With 2 seconds, a left sum of 1.5 and a right sum of 0.5, the magnitude is 2 / 4 = 0.5 and the
  // balance is 1 - 1 / 2 = 0.5. No smirk at all gives magnitude 0 but balance 1, so the balance
  // means little without the magnitude.
  magnitude_ = (leftSum_ + rightSum_) / (2.0 * double(seconds_));
  balance_ = 1.0 - std::fabs(leftSum_ - rightSum_) / double(seconds_);
  const char* where = "(TEmoEnhancedLRSmirkIndicator.calcEnhancedLeftRightSmirk) ";
  // Too many intervals for the seconds end here: three full ones on both sides over 2 seconds give
  // 6 / 4 = 1.5. The results are stored before these checks, so the getters still return them
  // after a raise.
  if (magnitude_ > 1) throw Exception(std::string(where) + "The magnitude exceeds 1.");
  if (balance_ < 0) throw Exception(std::string(where) + "The balance is negative.");
  if (balance_ > 1) throw Exception(std::string(where) + "The balance is greater than 1.");
}
