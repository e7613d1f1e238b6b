/*
 * Detects a group of like events close together in a stream of headset lines. submitNewEmoLine
 * turns each line into ON or OFF with the supplied test and takes only the change to ON as a
 * sub-event. The slots hold these lines oldest first; once they are full, each further sub-event
 * pushes out the oldest, and the span from first to last is compared with the window. A second
 * limit, the minimum gap, holds back reports that follow the last one too soon. The blink detector
 * supplies three slots and its own test.
 */
#include "headset/time_interval_repeat_event.h"

#include "foundation/logs/component_log.h"
#include "foundation/text/numbers_dates.h"
#include "headset/emo_lines.h"
#include "headset/emotiv_data_log.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TEmotivTimeIntervalRepeatEvent::TEmotivTimeIntervalRepeatEvent(int32_t repeatCount,
                                                               int32_t windowMs,
                                                               int32_t minimumGapMs,
                                                               TEmoEventTestFunc eventTest,
                                                               const std::string& dataLogName)
    : windowMs_(windowMs),
      minimumGapMs_(minimumGapMs),
      eventTest_(std::move(eventTest)),
      dataLogName_(dataLogName) {
  if (repeatCount < 2)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.Create) The detection repeat count can not be less than "
        "2.");
  if (repeatCount > 100)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.Create) The detection repeat count is absurdly large.");
  if (windowMs < 1)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.Create) The detection window length in milliseconds can "
        "not be less than 1.");
  if (minimumGapMs < 0)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.Create) The minimum wait time between meta-events can "
        "not be less than 0.");
  // Tests the member, because the parameter has already been moved from.
  if (!eventTest_)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.Create) The event identifier function is unassigned.");
  slots_.resize(size_t(repeatCount));
  id_ = createGUID();
}

TEmotivTimeIntervalRepeatEvent::~TEmotivTimeIntervalRepeatEvent() = default;

void TEmotivTimeIntervalRepeatEvent::logLine(const std::string& text, const char* separator) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!dataLogLookedUp_) {
    // Here, not in the constructor, so that the class name is the most derived one.
    dataLogLookedUp_ = true;
    // Looked up once: a null result is kept, and later lines are then dropped without another try.
    dataLog_ = TEmotivDataLog::openWhenSwitchedOn(
        ClassName(), dataLogName_.empty() ? std::string(ClassName()) : dataLogName_);
  }
  if (dataLog_) dataLog_->addLogData(formatTimeOfDay(true, Now()) + separator + text + "\r\n");
}

void TEmotivTimeIntervalRepeatEvent::reset() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Only the slots are emptied. An ON still in progress must still end before a new one counts,
  // and the gap since the last report still applies.
  for (auto& slot : slots_) slot.reset();
}

bool TEmotivTimeIntervalRepeatEvent::isTimeIntervalRepeatEvent() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Needs every slot filled, since both ends are dereferenced. The times come from the lines
  // themselves, not from the moment of this call, and a span equal to the window still qualifies.
  const int64_t span =
      signedDiffMilliseconds(slots_.front()->getCreationTime(), slots_.back()->getCreationTime());
  if (span < 0)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.getIsTimeIntervalRepeatEvent) The timestamp of the "
        "newest Emotiv event object is less than the oldest.");
  return span <= windowMs_;
}

bool TEmotivTimeIntervalRepeatEvent::submitNewEmoLine(const IPtr<IPostMessageUserData>& line) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!line)
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.submitNewEmoLine) The new interface line object "
        "submitted was unassigned.");
  lastLineCreation_ = line->getCreationTime();
  const bool on = eventTest_(line);
  // An ON held over many lines counts once: after it, lines are ignored until one tests OFF, and
  // that OFF line only rearms the detector.
  if (waitingForOff_) {
    if (!on) {
      waitingForOff_ = false;
      logLine("Clearing waiting-for-OFF event flag.");
    }
    return false;
  }
  if (!on) return false;
  waitingForOff_ = true;
  logLine("Adding sub-event (detected ON).");
  if (!slots_.back()) {
    for (auto& slot : slots_) {
      if (slot) continue;
      slot = line;
      return false;
    }
    throw Exception(
        "(TEmotivTimeIntervalRepeatEvent.submitNewEmoLine) Unable to find an empty slot.");
  }
  // All slots filled: the oldest drops out, the new line is the newest.
  slots_.erase(slots_.begin());
  // With three slots at 0, 900 and 1400 ms and a new line at 1900, the slots become 900, 1400 and
  // 1900: a span of 1000, which passes a window of 1500.
  slots_.push_back(line);
  if (!isTimeIntervalRepeatEvent()) return false;
  // The slots are not emptied by a report, so the next sub-event may qualify again with mostly the
  // same lines; this gap stops it. With a gap of 2000 ms, 1999 after the last report is suppressed
  // and 2000 passes.
  if (lastReport_ > 0 && signedDiffMilliseconds(lastReport_, lastLineCreation_) < minimumGapMs_) {
    logLine("Suppressing meta-event report due to insufficient time between meta-events.");
    postComponentDiagnosticMessage(
        "Suppressing event due to insufficient time between events (anti-retriggering).",
        ClassName());
    return false;
  }
  logLine("REPORTING meta-event occurrence.");
  postComponentDiagnosticMessage("Meta-Event occurred.  Num events = " +
                                     IntToStr(repeatCount()) + ", time span = " +
                                     IntToStr(windowMs_) + " milliseconds.",
                                 ClassName());
  // Set only for a real report, so suppressed ones do not prolong the gap.
  lastReport_ = lastLineCreation_;
  logLine("TRIPLE-BLINK occurred.", " *********** -> ");
  return true;
}

TEmotivTripleBlinkDetector::TEmotivTripleBlinkDetector(int32_t windowMs, int32_t minimumGapMs,
                                                       const std::string& dataLogName)
    : TEmotivTimeIntervalRepeatEvent(3, windowMs, minimumGapMs, &isDesiredEmotivEvent,
                                     dataLogName) {}

bool TEmotivTripleBlinkDetector::isDesiredEmotivEvent(const IPtr<IPostMessageUserData>& line) {
  if (!line)
    throw Exception(
        "(TEmotivTripleBlinkDetector.isDesiredEmotivEvent) The interface object is unassigned.");
  IPtr<IEmoStateLine> state;
  // A line of another kind raises instead of counting as OFF, so the detector must be fed state
  // lines only.
  if (!Supports<IEmoStateLine>(line.get(), state))
    throw Exception(
        "(TEmotivTripleBlinkDetector.isDesiredEmotivEvent) The interface object is not an Emotiv "
        "state object.");
  TEmoStateFields fields;
  state->getEmoStateFields(fields);
  // A wink of either eye counts like a blink, so a mixed series can qualify; going from one to
  // another without an OFF line between is still one sub-event.
  return fields.blink == 1 || fields.winkLeft == 1 || fields.winkRight == 1;
}
