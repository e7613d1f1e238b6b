/*
 * Holds the state shared by the two head-shake detectors and picks the gyro axis each one
 * measures: deltaX for "no", deltaY for "yes".
 */
#include "client/emotiv_headshake_detectors.h"

#include "rtl/exception.h"

namespace {

[[noreturn]] void raiseAbstract() {
  throw Exception(
      "(TEmotivHeadshakeDetector.Create) This class contains abstract methods. Create one of the "
      "derived classes instead.");
}

}  // namespace

// Creating the base class directly raises; derived classes must use the constructor taking
// Derived, which starts them from zeroed counters.
TEmotivHeadshakeDetector::TEmotivHeadshakeDetector() { raiseAbstract(); }

double TEmotivHeadshakeDetector::measuredValue(const IPtr<IEmoGyroLine>&) { raiseAbstract(); }

double TEmotivHeadshakeDetector::threshold() { raiseAbstract(); }

TEmotivHeadshakeDetector::TEmotivHeadshakeDetector(Derived) { reset(); }

TEmotivHeadshakeDetector::~TEmotivHeadshakeDetector() {
  for (auto& slot : slots_) slot.reset();
}

// Clears the counters and values only; entries in slots_ stay.
void TEmotivHeadshakeDetector::reset() {
  crossings_ = halfWaves_ = samples_ = lastSign_ = detections_ = 0;
  lastValue_ = peakValue_ = 0;
}

int TEmotivHeadshakeDetector::occupiedSlots() const {
  int n = 0;
  for (const auto& slot : slots_) n += slot ? 1 : 0;
  return n;
}

void TEmotivHeadshakeDetector::putSlot(int index, const THeadshakeDetectorObj& entry) {
  // Stores a copy, freeing any entry already in the slot; an index out of range makes at() throw.
  slots_.at(size_t(index)) = std::make_unique<THeadshakeDetectorObj>(entry);
}

namespace {

TEmoGyroFields fieldsOf(const IPtr<IEmoGyroLine>& line, const char* where) {
  // The caller's name prefixes the message, showing which detector received the null line.
  if (!line) throw Exception(std::string(where) + " The gyro line is unassigned.");
  TEmoGyroFields fields;
  line->getGyroFields(fields);
  return fields;
}

}  // namespace

double TEmotivHeadshakeNoDetector::measuredValue(const IPtr<IEmoGyroLine>& line) {
  return fieldsOf(line, "(TEmotivHeadshakeNoDetector.measuredValue)").deltaX;
}

double TEmotivHeadshakeYesDetector::measuredValue(const IPtr<IEmoGyroLine>& line) {
  return fieldsOf(line, "(TEmotivHeadshakeYesDetector.measuredValue)").deltaY;
}
