/*
 * Turns a stream of EmoState lines into begin and end events for facial expressions, and Cognitiv
 * reports into one event per action. Loaded builds a table that ties each field to its threshold
 * and handlers; the base component then calls doEmoStateLine for a state line and, if the line is
 * still allowed, doCognitivField. Changes are found against previousLine_, so the first line after
 * creation or shutdown only serves as the baseline.
 */
#include "headset/vsi_emo_expressiv_component.h"

#include <bit>
#include <string>

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

TVSI_EmoExpressivComponent::TVSI_EmoExpressivComponent(TComponent* AOwner)
    : TVSI_EmotivComponent(AOwner) {}

int TVSI_EmoExpressivComponent::cogActPropNdxToRealIndex(int32_t actionBit) {
  // Only a single set bit names an action, and its position is the index: 1 gives 0, 8 gives 3.
  // Zero, negative values and mixtures such as 6 become -1 and raise, as does a bit beyond the
  // last action.
  const int position = actionBit > 0 && std::has_single_bit(uint32_t(actionBit))
                           ? std::countr_zero(uint32_t(actionBit))
                           : -1;
  if (position < 0 || position >= kCognitivActionCount)
    throw Exception(
        "(TVSI_EmoExpressivComponent.cogActPropNdxToRealIndex) Invalid property index: " +
        IntToStr(position));
  return position;
}

TEmoComp_OnCognitivFieldProc& TVSI_EmoExpressivComponent::OnCog(int32_t actionBit) {
  return onCog_[size_t(cogActPropNdxToRealIndex(actionBit))];
}

namespace {

// Appends a pair of a field that has none yet; a second pair of one field raises.
template <class Pair, class Event, class Threshold>
void addEventPair(std::vector<Pair>& pairs, TEmoStateFieldsEnum field, Threshold threshold,
                  Event* begin, Event* end, const char* method) {
  for (const auto& pair : pairs)
    if (pair.field == field)
      throw Exception(std::string("(TVSI_EmoExpressivComponent.") + method +
                      ") Duplicate Emo state field ID: " + emoStateFieldIDToString(field));
  pairs.push_back({field, threshold, begin, end});
}

}  // namespace

void TVSI_EmoExpressivComponent::addEventPair_integer(
    TEmoStateFieldsEnum field, TEmoComp_OnExpressivEventProc_integer* begin,
    TEmoComp_OnExpressivEventProc_integer* end) {
  addEventPair(integerPairs_, field, EXPRESSIV_INTEGER_THRESHOLD, begin, end,
               "addEventPair_integer");
  // Runs only once the pair is stored, so a duplicate raises before the order list changes; the
  // last index is that of the new pair.
  fieldOrder_.push_back({true, integerPairs_.size() - 1});
}

void TVSI_EmoExpressivComponent::addEventPair_extended(
    TEmoStateFieldsEnum field, TEmoComp_OnExpressivEventProc_extended* begin,
    TEmoComp_OnExpressivEventProc_extended* end) {
  addEventPair(extendedPairs_, field, EXPRESSIV_EXTENDED_THRESHOLD, begin, end,
               "addEventPair_extended");
  fieldOrder_.push_back({false, extendedPairs_.size() - 1});
}

// Stores the addresses of the handler members, not copies, so a handler assigned after Loaded is
// still found. Clearing first lets Loaded run again without raising on duplicates. Blink and the
// winks have no end event.
void TVSI_EmoExpressivComponent::buildEventPairs() {
  integerPairs_.clear();
  extendedPairs_.clear();
  fieldOrder_.clear();
  addEventPair_integer(emofldBlink, &OnExp_Blink, nullptr);
  addEventPair_integer(emofldWinkLeft, &OnExp_WinkLeft, nullptr);
  addEventPair_integer(emofldWinkRight, &OnExp_WinkRight, nullptr);
  addEventPair_integer(emofldLookLeft, &OnExp_LookLeft_begin, &OnExp_LookLeft_end);
  addEventPair_integer(emofldLookRight, &OnExp_LookRight_begin, &OnExp_LookRight_end);
  addEventPair_extended(emofldNeutral, &OnExp_Neutral_begin, &OnExp_Neutral_end);
  addEventPair_extended(emofldEyebrow, &OnExp_RaiseBrow_begin, &OnExp_Raisebrow_end);
  addEventPair_extended(emofldFurrow, &OnExp_FurrowBrow_begin, &OnExp_FurrowBrow_end);
  addEventPair_extended(emofldSmile, &OnExp_Smile_begin, &OnExp_Smile_end);
  addEventPair_extended(emofldClench, &OnExp_Clench_begin, &OnExp_Clench_end);
  addEventPair_extended(emofldSmirkLeft, &OnExp_SmirkLeft_begin, &OnExp_SmirkLeft_end);
  addEventPair_extended(emofldSmirkRight, &OnExp_SmirkRight_begin, &OnExp_SmirkRight_end);
  addEventPair_extended(emofldLaugh, &OnExp_Laugh_begin, &OnExp_Laugh_end);
}

void TVSI_EmoExpressivComponent::Loaded() {
  TVSI_EmotivComponent::Loaded();
  if (HasState(csDesigning)) return;
  buildEventPairs();
}

void TVSI_EmoExpressivComponent::notifyShutdown() {
  previousLine_.reset();
  TVSI_EmotivComponent::notifyShutdown();
}

void TVSI_EmoExpressivComponent::runFieldTests(const IPtr<IEmoStateLine>& line, bool begin,
                                               bool& allow) {
  // Begin: the previous value below the threshold and the current one at or above it; end: the
  // other way round.
  auto crossed = [begin](auto previous, auto current, auto threshold) {
    // With threshold 0.1, going from 0.05 to 0.1 is a begin, from 0.1 to 0.05 an end, and from 0.3
    // to 0.5 neither.
    return begin ? previous < threshold && current >= threshold
                 : previous >= threshold && current < threshold;
  };
  for (const auto& [isInteger, index] : fieldOrder_) {
    if (isInteger) {
      const TEmoExpEventProcPair_integer& pair = integerPairs_[index];
      const int64_t previous = previousLine_->getEmoStateField(pair.field).AsInt64();
      const int64_t current = line->getEmoStateField(pair.field).AsInt64();
      auto* event = begin ? pair.beginEvent : pair.endEvent;
      // The allow flag is passed on but not tested here, so a handler that clears it does not keep
      // the remaining fields from being examined.
      if (crossed(previous, current, int64_t(pair.threshold)) && event && *event)
        (*event)(this, line, int32_t(previous), int32_t(current), allow);
    } else {
      const TEmoExpEventProcPair_extended& pair = extendedPairs_[index];
      const double previous = previousLine_->getEmoStateField(pair.field).AsDouble();
      const double current = line->getEmoStateField(pair.field).AsDouble();
      auto* event = begin ? pair.beginEvent : pair.endEvent;
      if (crossed(previous, current, pair.threshold) && event && *event)
        (*event)(this, line, previous, current, allow);
    }
  }
}

void TVSI_EmoExpressivComponent::doEmoStateLine(const IPtr<IEmoStateLine>& line, bool& allow) {
  TVSI_EmotivComponent::doEmoStateLine(line, allow);
  if (allow && previousLine_) {
    // Ends go first, so when one line closes one expression and opens another, the old one's end
    // handler runs before the new one's begin handler.
    runFieldTests(line, false, allow);
    runFieldTests(line, true, allow);
  }
  // Stored even when a handler disallowed the line, so the next comparison is with the line
  // directly before it.
  previousLine_ = line;
}

void TVSI_EmoExpressivComponent::doCognitivField(TDateTime timestamp, int32_t action,
                                                 double power, bool isCognitivActive) {
  TVSI_EmotivComponent::doCognitivField(timestamp, action, power, isCognitivActive);
  // A value that is no known action raises here, after the general Cognitiv event has already run.
  const TEmoComp_OnCognitivFieldProc& event = OnCog(action);
  if (event) event(this, timestamp, action, power, isCognitivActive);
}
