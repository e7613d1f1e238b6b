// The headset event processor's configuration and the head-shake detectors it holds.
#include "client/emotiv_event_processor.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "common/virtual_time.h"

namespace {

// The base class can be named in code but not created: its constructor raises, so the check
// happens at run time.
TEST(EmotivHeadshakeDetectors, TheBaseIsAbstractAndTheDetectorsMeasureTheirAxis) {
  EXPECT_EQ(raisedMessage([] { TEmotivHeadshakeDetector base; }),
            "(TEmotivHeadshakeDetector.Create) This class contains abstract methods. Create one "
            "of the derived classes instead.");

  TEmotivHeadshakeNoDetector no;
  TEmotivHeadshakeYesDetector yes;
  // The casts give both list elements one type, without which the braced list has no type to
  // deduce.
  for (TEmotivHeadshakeDetector* d : {static_cast<TEmotivHeadshakeDetector*>(&no),
                                      static_cast<TEmotivHeadshakeDetector*>(&yes)}) {
    EXPECT_EQ(d->occupiedSlots(), 0);
    for (int i = 0; i < HEADSHAKE_DETECTOR_BUFFER_SLOTS; ++i) EXPECT_EQ(d->slot(i), nullptr);
    EXPECT_EQ(d->crossings(), 0);
    EXPECT_EQ(d->peakValue(), 0);
    EXPECT_EQ(d->lastDetectionTime(), 0);
    // Valid slots run from 0 to one below the buffer size. An empty slot gives null, an index past
    // the end throws.
    EXPECT_THROW(d->slot(HEADSHAKE_DETECTOR_BUFFER_SLOTS), std::out_of_range);
  }
  EXPECT_EQ(no.threshold(), 35.0);
  EXPECT_EQ(yes.threshold(), 7.0);

  // One gyro line carries both axes: the no detector reads deltaX, the yes detector deltaY. The
  // sign is kept, so -42 stays -42.
  TEmoGyroFields fields;
  fields.deltaX = -42;
  fields.deltaY = 9;
  IPtr<IEmoGyroLine> line(new TEmoGyroLine(0, "test", fields, 0));
  EXPECT_EQ(no.measuredValue(line), -42.0);
  EXPECT_EQ(yes.measuredValue(line), 9.0);
  EXPECT_EQ(raisedMessage([&] { no.measuredValue(nullptr); }),
            "(TEmotivHeadshakeNoDetector.measuredValue) The gyro line is unassigned.");

  // Occupied slots are the detector's; replacing one frees the one before.
  no.putSlot(0, {1.0, 2.0});
  // Three writes to two indices leave two occupied slots. Slot 0 holds the later pair, whose
  // second number is its value.
  no.putSlot(4, {3.0, 4.0});
  no.putSlot(0, {5.0, 6.0});
  EXPECT_EQ(no.occupiedSlots(), 2);
  EXPECT_EQ(no.slot(0)->value, 6.0);
}

TEST(EmotivEventProcessor, HoldsItsAveragesDetectorsAndTuningValues) {
  // Declared before the processor, so the virtual clock is also destroyed after it.
  hubtest::VirtualTime clock;
  TEmotivEventProcessor processor;
  // Each exponential average has its length: n values of 1 average to 1 only after n values.
  for (int i = 0; i < EMOTIV_EVENT_PROCESSOR_EXP_AVERAGES; ++i) {
    SCOPED_TRACE(i);
    const int32_t n = EMOTIV_EVENT_PROCESSOR_EXP_LENGTHS[size_t(i)];
    const IPtr<IExpMovAvg>& average = processor.expAverage(i);
    ASSERT_TRUE(average);
    // Feeds n - 1 ones, each of which must leave the average below 1; the nth brings it to 1. This
    // changes the processor's own averages, as expAverage() returns a reference to the held
    // object.
    for (int k = 1; k < n; ++k) EXPECT_LT(average->addValue(1.0), 1.0);
    EXPECT_DOUBLE_EQ(average->addValue(1.0), 1.0);
  }
  EXPECT_EQ(processor.durationAverage1().durationMs(), 1500);
  EXPECT_EQ(processor.durationAverage1().capacity(), 100);
  EXPECT_EQ(processor.durationAverage2().durationMs(), 1500);
  EXPECT_EQ(processor.durationAverage2().count(), 0);
  EXPECT_EQ(processor.tripleBlinkDetector().windowMs(), 1000);
  EXPECT_EQ(processor.tripleBlinkDetector().minimumGapMs(), 900);
  EXPECT_EQ(processor.headshakeNoDetector().threshold(), 35.0);
  EXPECT_EQ(processor.headshakeYesDetector().threshold(), 7.0);
  EXPECT_TRUE(processor.events().empty());
  EXPECT_TRUE(processor.timestampedEvents().empty());
  // The L suffix matters: where long double is wider than double, a plain 0.3 would not compare
  // equal.
  EXPECT_EQ(processor.tuning(0), 0.3L);
  EXPECT_EQ(processor.tuning(1), 0.3L);
  EXPECT_EQ(processor.tuning(2), 0.5L);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(processor.flag(i));
}

}  // namespace
