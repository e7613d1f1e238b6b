/*
 * Checks how incoming Emotiv state lines become values with a short and a long moving average over
 * time. A pair keeps the last value and both averages for one field or one emotion. The Cognitiv
 * transform maps the current action and its power to emotions, and the transform data object holds
 * the pairs, feeds them from a state line and hands out snapshots and ranges. The tests build up
 * in that order, from a single pair to the whole set, and check the exact messages for most
 * refused inputs.
 */
#include "headset/emo_transform_data.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "headset/emotiv_vocabulary.h"

namespace {

// Counts milliseconds from a fixed day. The base is not zero because a zero time stamp is refused
// as unset.
TDateTime transformAt(int64_t ms) { return IncMilliSecond(46000.0, ms); }

// Makes a state line with a chosen action, power and neutral value. Smile is fixed at 0.25, so a
// field pair has a known value that differs from the powers used.
IPtr<IEmoStateLine> transformStateLine(int64_t ms, int32_t action, double power,
                                       double neutral = 0) {
  TEmoStateFields fields;
  fields.cognitivAction = action;
  fields.cognitivPower = power;
  fields.neutral = neutral;
  fields.smile = 0.25;
  return IPtr<IEmoStateLine>(new TEmoStateLine(0, fields, transformAt(ms), 0));
}

TEST(DurationMovAvgPair, WindowChecks) {
  // The case with -1 shows the order of the checks: a long window of -1 is also smaller than the
  // short one, yet the message about zero wins, so the signs are tested before the two are
  // compared.
  struct Case {
    int32_t shortMs, longMs;
    const char* message;
  } cases[] = {
      {0, 750, "(TDurationMovAvgPair.doCreate) The number of values specified for the short term "
               "moving average is less than or equal to zero."},
      {750, -1, "(TDurationMovAvgPair.doCreate) The number of values specified for the long term "
                "moving average is less than or equal to zero."},
      {750, 750, "(TDurationMovAvgPair.doCreate) The number of values specified for the short "
                 "and long term moving averages are the same."},
      {3000, 750, "(TDurationMovAvgPair.doCreate) The number of values specified for the short "
                  "term moving averages is greater than the number specified for the long term "
                  "moving average."},
  };
  for (const Case& c : cases) {
    // The create functions take the long window before the short one, the reverse of the table
    // here and of the TEmoTransformData constructor.
    EXPECT_EQ(raisedMessage([&] { TDurationMovAvgPair::createForField(emofldSmile, c.longMs, c.shortMs, 0); }),
              c.message)
        << c.shortMs << "/" << c.longMs;
    EXPECT_EQ(raisedMessage([&] { TDurationMovAvgPair::createForEmotion(tcidSad, c.longMs, c.shortMs, 0); }),
              c.message);
  }
}

TEST(DurationMovAvgPair, KeepsTheLastValueAndBothAverages) {
  auto pair = TDurationMovAvgPair::createForField(emofldSmile, 3000, 750, 4);
  EXPECT_EQ(pair->name(), "Smile");
  EXPECT_EQ(pair->kind(), EMO_PAIR_KIND_FIELD);
  EXPECT_EQ(pair->position(), 4);
  EXPECT_EQ(raisedMessage([&] { pair->submitNewValue(0, 1); }),
            "(TDurationMovAvgPair.submitNewValue) The time stamp is zero.");
  pair->submitNewValue(transformAt(0), 1.0);
  pair->submitNewValue(transformAt(1000), 0.5);
  pair->submitNewValue(transformAt(1500), 0.0);
  // At 1500 ms the short window of 750 ms reaches back to 750 ms and holds 0.5 and 0, average
  // 0.25. The long one holds all three values, 1.5 / 3 = 0.5. The difference is short minus long,
  // so falling values make it negative.
  const TDurationMovAvgPairSnapshot s = pair->snapshot();
  EXPECT_EQ(s.id, "Smile");
  EXPECT_EQ(s.lastTimestamp, transformAt(1500));
  EXPECT_EQ(s.lastValue, 0);
  EXPECT_DOUBLE_EQ(s.shortTermValue, 0.25);  // the values of the last 750 ms
  EXPECT_DOUBLE_EQ(s.longTermValue, 0.5);
  EXPECT_DOUBLE_EQ(s.difference, -0.25);
  // An older time is refused and stores nothing.
  EXPECT_NE(raisedMessage([&] { pair->submitNewValue(transformAt(1400), 9); }), "<no exception>");
  EXPECT_EQ(pair->lastValue(), 0);
  EXPECT_EQ(pair->lastTimestamp(), transformAt(1500));
  auto emotion = TDurationMovAvgPair::createForEmotion(tcidFfear, 3000, 750, 0);
  EXPECT_EQ(emotion->name(), "fear");
  EXPECT_EQ(emotion->kind(), EMO_PAIR_KIND_EMOTION);
  // An emotion pair still answers field(), with emofldNeutral, so kind() has to be asked to tell
  // the two sorts apart.
  EXPECT_EQ(emotion->field(), emofldNeutral);
}

TEST(EmoTransformCognitiv, IDsFromABaseAndTheFiveCognitivEmotions) {
  TEmoTransformCognitiv_hsfa cognitiv;
  // The call sets the base that the index conversions below depend on. IDs start one above it, so
  // base 10 gives 11 to 18 and anger, the fourth, is 14; 10 itself is not a valid index.
  const auto ids = cognitiv.getFieldIDs(10);
  EXPECT_EQ(ids.front(), 11);
  EXPECT_EQ(ids.back(), 18);
  EXPECT_EQ(cognitiv.getEmotionIDToArrayNdx(tcidAnger), 14);
  EXPECT_EQ(cognitiv.getArrayNdxToEmotionID(14), tcidAnger);
  EXPECT_EQ(raisedMessage([&] { cognitiv.getEmotionIDToArrayNdx(8); }),
            "(TEmoTransformCognitiv_hsfa.getEmotionIDToArrayNdx) Invalid emotion ID.");
  EXPECT_EQ(raisedMessage([&] { cognitiv.getArrayNdxToEmotionID(10); }),
            "(TEmoTransformCognitiv_hsfa.getArrayNdxToEmotionID) The array index is not one of "
            "ours.");
  double value = -1;
  EXPECT_EQ(raisedMessage([&] { cognitiv.submitNewEmoStateLine(nullptr, 11, value); }),
            "(TEmoTransformCognitiv_hsfa.submitNewEmoStateLine) The Emotiv state object is "
            "unassigned.");
  const auto line = transformStateLine(0, COG_DISAPPEAR, 0.7);
  // The result tells whether the emotion is driven by a Cognitiv action, not whether it is active
  // now. Disappear drives anger, so happy gives true with 0, while interesting has no action and
  // gives false. The value is reset to -1 first to show that 0 is written even then.
  EXPECT_TRUE(cognitiv.submitNewEmoStateLine(line, 14, value));  // anger
  EXPECT_DOUBLE_EQ(value, 0.7);
  EXPECT_TRUE(cognitiv.submitNewEmoStateLine(line, 12, value));  // happy: another action
  EXPECT_EQ(value, 0);
  value = -1;
  EXPECT_FALSE(cognitiv.submitNewEmoStateLine(line, 16, value));  // interesting
  EXPECT_EQ(value, 0);
}

TEST(EmoTransformData, CognitivActionAndPowerGiveEightEmotionPairs) {
  TEmoTransformCognitiv_hsfa cognitiv;
  // The two Cognitiv fields don't get pairs of their own; together they become the eight emotions.
  // The transform is passed by pointer and declared first, so it outlives the data object.
  TEmoTransformData data({emofldCognitivAction, emofldCognitivPower}, &cognitiv, 750, 3000);
  ASSERT_EQ(data.count(), 8);
  const char* names[] = {"neutral", "happy", "sad", "anger", "fear", "interesting", "grin", "funny"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(data.pair(i).name(), names[i]) << i;

  data.submitNewValue(transformStateLine(0, COG_LIFT, 0.6, 0.3));
  TDurationMovAvgPairSnapshot s;
  // Lift drives happy, which gets the power 0.6, and the other action-driven emotions get 0. The
  // last three have no action and take the line's neutral field, 0.3.
  const double expected[] = {0, 0.6, 0, 0, 0, 0.3, 0.3, 0.3};
  for (int i = 0; i < 8; ++i) {
    data.getOneSnapshot(i, s);
    EXPECT_DOUBLE_EQ(s.lastValue, expected[i]) << names[i];
    EXPECT_EQ(s.lastTimestamp, transformAt(0));
  }
  // Now the neutral action gives its power, 0.2, to the neutral emotion, not the field value 0.3.
  // Happy gets 0, and both of its values lie within 750 ms, so its short average is (0.6 + 0) / 2
  // = 0.3.
  data.submitNewValue(transformStateLine(500, COG_NEUTRAL, 0.2, 0.3));
  data.getOneSnapshot(0, s);
  EXPECT_DOUBLE_EQ(s.lastValue, 0.2);
  data.getOneSnapshot(1, s);
  EXPECT_DOUBLE_EQ(s.shortTermValue, 0.3);

  std::vector<TEmoFieldMinMax> ranges;
  data.getAryMinMax(ranges);
  // Three ranges for a pair, so eight pairs give 24 and index 23 is the last one of the eighth
  // pair.
  ASSERT_EQ(ranges.size(), 24u);
  EXPECT_EQ(ranges[23].minimum, 0);
  EXPECT_EQ(ranges[23].maximum, 1);
  EXPECT_EQ(raisedMessage([&] { data.getOneSnapshot(8, s); }),
            "(TEmoTransformData.getOneSnapshot) Invalid array index");
  EXPECT_EQ(raisedMessage([&] { data.getOneSnapshot(-1, s); }),
            "(TEmoTransformData.getOneSnapshot) Invalid array index");
  EXPECT_EQ(raisedMessage([&] { data.addEmoStateFieldsID(EMO_PAIR_KIND_EMOTION, tcidGrin); }),
            "(TEmoTransformData.addEmoStateFieldsID) Duplicate field ID.");
  EXPECT_EQ(raisedMessage([&] { data.addEmoStateFieldsID(3, emofldSmile); }),
            "(TEmoTransformData.doAddEmoStateFieldsID) Invalid input field type.");
  EXPECT_EQ(raisedMessage([&] { data.submitNewValue(nullptr); }),
            "(TEmoTransformData.submitNewValue) The Emotiv state object is unassigned.");
}

TEST(EmoTransformData, FieldPairsTheirRangesAndTheCreationChecks) {
  // Without Cognitiv fields the transform may be null, and the action and power in the line are
  // ignored.
  TEmoTransformData data({emofldSmile, emofldEyesLocationX}, nullptr, 750, 3000);
  ASSERT_EQ(data.count(), 2);
  data.submitNewValue(transformStateLine(0, COG_PUSH, 0.9));
  TDurationMovAvgPairSnapshot s;
  data.getOneSnapshot(0, s);
  EXPECT_EQ(s.id, "Smile");
  EXPECT_DOUBLE_EQ(s.lastValue, 0.25);
  std::vector<TEmoFieldMinMax> ranges;
  data.getAryMinMax(ranges);
  ASSERT_EQ(ranges.size(), 6u);
  EXPECT_EQ(ranges[0].minimum, 0);
  // Index 5 is the last of the three entries of the second pair. An eye position runs from -1 to
  // 1, hence a range of 2, unlike Smile, which starts at 0.
  EXPECT_EQ(ranges[5].minimum, -1);
  EXPECT_EQ(ranges[5].range, 2);

  const char* prefix = "(TEmoTransformData.Create) ";
  struct Case {
    // The two Cognitiv fields are accepted only together, and then only with a transform. The
    // fourth case lists power before action, so their order does not matter to the check.
    std::vector<int> fields;
    bool withCognitiv;
    std::string message;
  } cases[] = {
      {{}, true, "The desired fields array is empty."},
      {{emofldSmile, emofldCognitivAction}, true,
       "Cognitiv Action is in the desired fields array but Cognitiv Power is not."},
      {{emofldCognitivPower}, true,
       "Cognitiv Power is in the desired fields array but Cognitiv Action is not."},
      {{emofldCognitivPower, emofldCognitivAction}, false,
       "Cognitiv Action and Power is in the desired fields array yet the Cognitiv transform "
       "object is unassigned."},
      {{emofldSmile, emofldTimeFromStart}, true,
       "The desired fields array contains the time-from-start field."},
  };
  TEmoTransformCognitiv_hsfa cognitiv;
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] {
                TEmoTransformData(c.fields, c.withCognitiv ? &cognitiv : nullptr, 750, 3000);
              }),
              prefix + c.message);
  EXPECT_EQ(raisedMessage([&] { TEmoTransformData({emofldSmile, emofldSmile}, nullptr, 750, 3000); }),
            "(TEmoTransformData.addEmoStateFieldsID) Duplicate field ID.");
  // The constructor takes the short window first, so these two are the wrong way round and the
  // creation must fail.
  EXPECT_NE(raisedMessage([&] { TEmoTransformData({emofldSmile}, nullptr, 3000, 750); }),
            "<no exception>");
}

}  // namespace
