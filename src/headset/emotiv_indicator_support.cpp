/*
 * Turns a stream of EmoState lines into ratings, averages, correlations and a searchable history,
 * held by one global object. Construction only posts a message; handling it creates the component
 * whose events feed submitEmoStateLine. That method updates the averages first, then derives the
 * ratings from them, and then stores both in the history that the correlations are computed from.
 * The trigger methods compare two lines handed in by the caller, and share only the remembered
 * trigger field.
 */
#include "headset/emotiv_indicator_support.h"

#include <algorithm>
#include <cmath>

#include "foundation/messaging/object_registry.h"
#include "foundation/stats/statistics.h"
#include "foundation/text/numbers_dates.h"
#include "headset/vsi_emotiv_component.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

// Holds the program's own reference. It is empty before initialization and again as soon as
// finalization begins, and the functions at the end of the file test it for that.
IPtr<TEmotivIndicatorSupport> gSupport;

const char* const kFind = "(TframeEmoPlimsyMeters.findRecXMillisecondsInPast) ";
const char* const kTrigger = "(TframeEmoPlimsyMeters.isInterestingTrigger) ";
const char* const kNoLonger = "(TframeEmoPlimsyMeters.isNoLongerInteresting) ";

constexpr std::array<TEmoStateFieldsEnum, 4> kTensionFields = {emofldSmirkLeft, emofldSmirkRight,
                                                               emofldClench, emofldFurrow};

double fieldValue(const IPtr<IEmoStateLine>& line, int field) {
  return line->getEmoStateField(field).AsDouble();
}

void checkLines(const char* where, const IPtr<IEmoStateLine>& past,
                const IPtr<IEmoStateLine>& present) {
  if (!past)
    throw Exception(std::string(where) + "The IEmoStateLine object from the past is unassigned.");
  if (!present)
    throw Exception(std::string(where) +
                    "The IEmoStateLine object from the present is unassigned.");
}

// Whether the field's Affectiv algorithm is active in both lines and the field moved from the
// first line's value to the second's by more than the trigger delta.
bool roseBeyondTrigger(int field, const IPtr<IEmoStateLine>& from, const IPtr<IEmoStateLine>& to) {
  if (!isAffectivAlgoActive(field, from) || !isAffectivAlgoActive(field, to)) return false;
  // The comparison is signed and strict: 0.2 to 0.6 counts as a rise, 0.6 to 0.2 does not. Callers
  // detect a fall by swapping the two lines.
  return fieldValue(to, field) - fieldValue(from, field) > EMO_INDICATOR_TRIGGER_DELTA;
}

}  // namespace

TEmotivIndicatorSupport::TEmotivIndicatorSupport()
    : tension_(EMO_INDICATOR_TENSION_WINDOW_MS, EMO_INDICATOR_CAPACITY),
      smirkIndicator_(1),
      averageIndicator_(1, {}, {}) {
  setName("TEmotivIndicatorSupport");
  for (TEmoStateFieldsEnum field : EMO_INDICATOR_PAIR_FIELDS)
    pairs_.add(int32_t(field), EMO_INDICATOR_SHORT_WINDOW_MS, EMO_INDICATOR_LONG_WINDOW_MS,
               EMO_INDICATOR_CAPACITY);
  history_.resize(EMO_INDICATOR_HISTORY_SIZE);
  allocateWindowHandle();
  globalRegisterObject(this);
  // Its start-up comes once the program's loop runs, when the main form exists.
  PostMessage(getWindowHandle(), WM_FRAMESTARTUP, 0, 0);
}

TEmotivIndicatorSupport::~TEmotivIndicatorSupport() {
  // The component was made without an owner, so it has to be freed here. It also holds a callback
  // that captures this object and must not outlive it.
  if (component_) {
    component_->notifyShutdown();
    component_->Free();
    component_ = nullptr;
  }
}

void TEmotivIndicatorSupport::onFrameStartUp(TMessage&) {
  // A repeated start-up message must not create a second component, which would submit each line
  // twice.
  if (component_) return;
  TVSI_EmotivComponent* c = new TVSI_EmotivComponent(nullptr);
  c->SetVisible(false);
  c->vsi_CognitivInactivityMS = 250;
  c->vsi_GyroInactivityMS = 1000;
  c->vsi_engineID = 0;
  c->vsi_userID = 0;
  // The handler is set before setActive, so that lines arriving from the moment of activation find
  // it in place.
  c->vsi_OnEmoStateLineProc = [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>& line,
                                     bool&) { submitEmoStateLine(line); };
  c->initializeDynamicInstance(EMO_INDICATOR_COMPONENT_NAME);
  component_ = c;
  c->setActive(true);
}

void TEmotivIndicatorSupport::doShutdown() {
  // The component is only deactivated here; the pointer stays set and the destructor frees it. The
  // history keeps its size and its ratings but lets go of its lines.
  if (component_) component_->setActive(false);
  lastLine_.reset();
  for (TPlimsyHistoryRec& r : history_) r.line.reset();
}

TDurMovAvgPairHolder& TEmotivIndicatorSupport::getDurMovAvgPair(TEmoStateFieldsEnum field) {
  return pairs_.getPair(int32_t(field));
}

double TEmotivIndicatorSupport::fieldRating(TEmoStateFieldsEnum field, TDateTime now) const {
  const TDurationMovAvgPairSnapshot s = pairs_.snapshot(int32_t(field), 1000, now);
  // Averages of 0.7 (short) and 0.4 (long) give 0.6; 0.9 and 0.3 would give 1.2 and are capped at
  // 1. A falling field gives 0.
  return rangeLimit((s.shortTermValue - s.longTermValue) * 2.0, 0, 1);
}

void TEmotivIndicatorSupport::submitEmoStateLine(const IPtr<IEmoStateLine>& line) {
  if (!line) return;
  const TDateTime now = Now();
  const TDateTime stamp = line->getTimeStamp();
  lastLine_ = line;
  for (TEmoStateFieldsEnum field : EMO_INDICATOR_PAIR_FIELDS) {
    // A field whose Affectiv algorithm is inactive in this line adds no sample, so its value does
    // not distort the averages.
    if (isAffectivField(field) && !isAffectivAlgoActive(field, line)) continue;
    pairs_.getPair(int32_t(field)).submit(stamp, fieldValue(line, field));
  }
  TDynamicExtendedArray tension;
  for (TEmoStateFieldsEnum field : kTensionFields) tension.push_back(fieldValue(line, field));
  // Multiplying the peak by the mean favours several tense muscles over a single one: 0.8, 0.4, 0,
  // 0 gives 0.8 * 0.3 = 0.24, while 0.8 alone gives 0.8 * 0.2 = 0.16.
  tension_.addValue(double(maximumOfArray(tension) * meanOfArray(tension)), stamp, true);

  rating_ =
      std::max(fieldRating(emofldShortTermExcitement, now), fieldRating(emofldFrustration, now));
  smileRating_ = fieldRating(emofldSmile, now);
  laughRating_ = fieldRating(emofldLaugh, now);

  // Rotating by one moves the oldest record to the front, where the new one overwrites it. The
  // size stays fixed, index 0 is the newest, and slots not yet filled keep a null line at the end.
  std::rotate(history_.rbegin(), history_.rbegin() + 1, history_.rend());
  history_.front() = TPlimsyHistoryRec{rating_, smileRating_, laughRating_, line};

  int64_t actual = 0;
  const int32_t k = findRecXMillisecondsInPast(EMO_INDICATOR_CORRELATION_WINDOW_MS, actual, now);
  // With -1 (not enough past yet) or 0 (the newest line is itself too old) there are no two
  // records to correlate, and the previous correlations stay.
  if (k >= 1) {
    smirkLeftCorrelation_ = correlationWithSmile(emofldSmirkLeft, k);
    smirkRightCorrelation_ = correlationWithSmile(emofldSmirkRight, k);
  }
}

// Uses records 0 to lastIndex inclusive, so an index of 5 gives up to six pairs. A correlation
// that can't be calculated counts as 0.
double TEmotivIndicatorSupport::correlationWithSmile(TEmoStateFieldsEnum smirk,
                                                     int32_t lastIndex) const {
  TDynamicExtendedArray smiles, smirks;
  for (int32_t i = 0; i <= lastIndex; ++i) {
    const IPtr<IEmoStateLine>& line = history_[size_t(i)].line;
    // Skipping the whole record keeps both arrays equally long and paired by index.
    if (!line) continue;
    smiles.push_back(fieldValue(line, emofldSmile));
    smirks.push_back(fieldValue(line, smirk));
  }
  bool ok = false;
  std::string reason;
  const long double r = calcCorrelationCoefficent(smiles, smirks, ok, reason);
  return ok ? double(r) : 0;
}

int32_t TEmotivIndicatorSupport::findRecXMillisecondsInPast(int32_t milliseconds,
                                                            int64_t& actualMilliseconds,
                                                            TDateTime now) {
  return findRecXMillisecondsInPast(0, milliseconds, actualMilliseconds, now);
}

// Walks from startIndex towards older records and returns the first one older than the given age.
// With ages of 100, 2100 and 4050 ms and a limit of 4000, it returns index 2 and sets
// actualMilliseconds to 4050. Without a match that output holds the age of the last record looked
// at, or -1 if there was none.
int32_t TEmotivIndicatorSupport::findRecXMillisecondsInPast(int32_t startIndex,
                                                            int32_t milliseconds,
                                                            int64_t& actualMilliseconds,
                                                            TDateTime now) {
  const int32_t size = int32_t(history_.size());
  if (startIndex < 0 || startIndex >= size)
    throw Exception(std::string(kFind) + "Invalid start index.");
  actualMilliseconds = -1;
  int32_t i = startIndex;
  // A null line marks the end of the filled part, so a history that is still filling up leads to
  // -1 and not to the exception below.
  for (; i < size && history_[size_t(i)].line; ++i) {
    actualMilliseconds = signedDiffMilliseconds(history_[size_t(i)].line->getTimeStamp(), now);
    if (actualMilliseconds > milliseconds) return i;
  }
  if (i >= size) {
    // Every record was walked: the history is too short when it spans less than 15 seconds.
    const int64_t span = signedDiffMilliseconds(history_.back().line->getTimeStamp(),
                                                history_.front().line->getTimeStamp());
    // 150 lines arriving 20 ms apart span only 149 * 20 = 2980 ms and raise; at 125 ms apart they
    // span 18625 ms, and a search for 20 seconds just returns -1.
    if (span < int64_t(EMO_INDICATOR_HISTORY_MIN_SECONDS) * 1000)
      throw Exception(std::string(kFind) + "The history array is not large enought to contain " +
                      std::to_string(EMO_INDICATOR_HISTORY_MIN_SECONDS) + " seconds of data.");
  }
  return -1;
}

bool TEmotivIndicatorSupport::isInterestingTrigger(const IPtr<IEmoStateLine>& past,
                                                   const IPtr<IEmoStateLine>& present,
                                                   double& value, TEmoStateFieldsEnum field) {
  checkLines(kTrigger, past, present);
  value = 0;
  if (!roseBeyondTrigger(field, past, present)) return false;
  value = fieldValue(present, field);
  return true;
}

// The order of the list decides when several fields rise at once. If none does, field and the
// remembered trigger field keep their earlier values, and value is 0.
bool TEmotivIndicatorSupport::isInterestingTrigger(const IPtr<IEmoStateLine>& past,
                                                   const IPtr<IEmoStateLine>& present,
                                                   double& value, TEmoStateFieldsEnum& field,
                                                   const TDynamicEmoStateFieldsEnumArray& fields) {
  checkLines(kTrigger, past, present);
  if (fields.empty()) throw Exception(std::string(kTrigger) + "No fields were specified.");
  value = 0;
  for (TEmoStateFieldsEnum f : fields) {
    if (isInterestingTrigger(past, present, value, f)) {
      field = f;
      triggerField_ = f;
      return true;
    }
  }
  return false;
}

bool TEmotivIndicatorSupport::isNoLongerInteresting(const IPtr<IEmoStateLine>& past,
                                                    const IPtr<IEmoStateLine>& present) {
  checkLines(kNoLonger, past, present);
  if (!triggerField_) return false;  // nothing has triggered: nothing to fall from
  // The lines are passed in reverse, so a rise from present to past means that the field has
  // fallen since.
  return roseBeyondTrigger(*triggerField_, present, past);
}

// --- the program's support ---

void initializeGlobalEmotivIndicatorSupport() {
  if (gSupport)
    throw Exception(
        "(initializeGlobalEmotivIndicatorSupport) The global Emotiv indicator support object has "
        "already been created.");
  gSupport = IPtr<TEmotivIndicatorSupport>(new TEmotivIndicatorSupport());
}

IPtr<IEmotivIndicatorSupport> getGlobalEmotivIndicatorSupport() {
  if (!gSupport)
    throw Exception(
        "(getGlobalEmotivIndicatorSupport) The global Emotiv indicator support object has not "
        "been created.");
  return IPtr<IEmotivIndicatorSupport>(gSupport.get());
}

void finalizeGlobalEmotivIndicatorSupport() {
  // The global is emptied before the shutdown runs, so a call to the get function during it raises
  // instead of returning an object that is closing down.
  IPtr<TEmotivIndicatorSupport> support = std::move(gSupport);
  gSupport.reset();
  if (support) support->notifyShutdown();
}
