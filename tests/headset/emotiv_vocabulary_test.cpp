/*
 * Checks the headset vocabulary by sending known values through the conversion functions and
 * comparing the results with literal texts, masks and colours. Most value sets are walked as
 * tables or loops, so one row drives several functions at once, and where a reverse conversion is
 * tested its result must lead back to the starting value. Refused input is checked through
 * raisedMessage, which takes a lambda and gives the message to compare, so the wording of those
 * messages is part of what is fixed here. The tests share only the constant action table and can
 * run in any order.
 */
#include "headset/emotiv_vocabulary.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "rtl/sysutils.h"

namespace {

struct ActionRow {
  int32_t action;
  // The text the conversion returns, which need not be the constant's own name, as the last row
  // shows.
  const char* enumText;
  const char* display;
  int seq;
};

// Rows stand in sequence order, and the sequence number is also the action's bit number: COG_LIFT
// has number 3 and value 1 << 3 = 8. A new action needs its row at the matching place.
const ActionRow kActions[] = {
    {COG_NEUTRAL, "COG_NEUTRAL", "Neutral", 0},
    {COG_PUSH, "COG_PUSH", "Push", 1},
    {COG_PULL, "COG_PULL", "Pull", 2},
    {COG_LIFT, "COG_LIFT", "Lift", 3},
    {COG_DROP, "COG_DROP", "Drop", 4},
    {COG_LEFT, "COG_LEFT", "Left", 5},
    {COG_RIGHT, "COG_RIGHT", "Right", 6},
    {COG_ROTATE_LEFT, "COG_ROTATE_LEFT", "Rotate Left", 7},
    {COG_ROTATE_RIGHT, "COG_ROTATE_RIGHT", "Rotate Right", 8},
    {COG_ROTATE_CLOCKWISE, "COG_ROTATE_CLOCKWISE", "Rotate Clockwise", 9},
    {COG_ROTATE_COUNTER_CLOCKWISE, "COG_ROTATE_COUNTER_CLOCKWISE", "Rotate Counter-Clockwise", 10},
    {COG_ROTATE_FORWARDS, "COG_ROTATE_FORWARDS", "Rotate Forwards", 11},
    {COG_ROTATE_REVERSE, "COG_ROTATE_REVERSE", "Rotate Reverse", 12},
    {COG_DISAPPEAR, "COG_ROTATE_DISAPPEAR", "Disappear", 13},
};

TEST(HeadsetVocabulary, CognitivActionsRoundTripExceptDisappear) {
  for (const ActionRow& row : kActions) {
    SCOPED_TRACE(row.enumText);
    EXPECT_EQ(cognitivActionToStringEnum(row.action), row.enumText);
    EXPECT_EQ(cognitivActionToString(row.action), row.display);
    EXPECT_EQ(cognitivActionIDToSeqNum(row.action), row.seq);
    bool found = false;
    // This overload reports unknown text through found and then returns COG_NEUTRAL. As that is
    // also a real action, the result means nothing until found has been looked at.
    const int32_t back = stringEnumToCognitivAction(row.enumText, found);
    if (row.action == COG_DISAPPEAR) {
      // Written as COG_ROTATE_DISAPPEAR, read back only as COG_DISAPPEAR.
      EXPECT_FALSE(found);
      EXPECT_EQ(back, COG_NEUTRAL);
      EXPECT_EQ(stringEnumToCognitivAction("COG_DISAPPEAR"), COG_DISAPPEAR);
    } else {
      EXPECT_TRUE(found);
      EXPECT_EQ(back, row.action);
    }
  }
}

TEST(HeadsetVocabulary, CognitivTextsCompareWithoutCaseAndRaiseInLowerCase) {
  EXPECT_EQ(stringEnumToCognitivAction("cog_lift"), COG_LIFT);
  // Without the found argument the same lookup raises instead. The message quotes the text after
  // lower-casing, so the caller's spelling is not kept.
  EXPECT_EQ(raisedMessage([] { stringEnumToCognitivAction("COG_ROTATE_DISAPPEAR"); }),
            "(stringEnumToCognitivAction) Invalid string: cog_rotate_disappear");
  // An action must be exactly one known bit. 3 is neutral and push together (1 | 2), and 0x4000
  // below is a single bit, but one above COG_DISAPPEAR (0x2000).
  EXPECT_EQ(raisedMessage([] { cognitivActionToString(3); }),
            "(cognitivActionToString) Invalid cognitiv action type.");
  EXPECT_EQ(raisedMessage([] { cognitivActionToStringEnum(0x4000); }),
            "(cognitivActionToStringEnum) Invalid cognitiv action type.");
  EXPECT_EQ(raisedMessage([] { cognitivActionIDToSeqNum(0); }),
            "(cognitivActionIDToSeqNum) Invalid cognitiv action type.");
}

TEST(HeadsetVocabulary, ActionMasksArraysAndBitFields) {
  // Actions are combined as bits, so the repeated push changes nothing: 2 | 8 | 2 = 0x000A, where
  // adding would give 0x000C.
  EXPECT_EQ(cognitivActionsToLongWord({COG_PUSH, COG_LIFT, COG_PUSH}), 0x000Au);
  EXPECT_EQ(cognitivActionMaskToArray(0x000B),
            (TDynamicCognitivActionArray{COG_NEUTRAL, COG_PUSH, COG_LIFT}));
  // The true argument leaves neutral out: 0x000B holds bits 0, 1 and 3, and only push and lift
  // come back.
  EXPECT_EQ(bitFieldToCognitivActionArray(cognitivActionBitsToBitField(0x000B), true),
            (TDynamicCognitivActionArray{COG_PUSH, COG_LIFT}));
  EXPECT_EQ(cognitivActionArrayToString({COG_PUSH, COG_LIFT}), "[COG_PUSH, COG_LIFT]");
  EXPECT_EQ(cognitivActionArrayToString({}), "[]");
  // The masks cover no bits, the lowest bit alone, a scattered set (bits 2, 3, 4 and 13) and all
  // fourteen, so a shifted or dropped position would show.
  for (uint32_t mask : {0x0000u, 0x0001u, 0x201Cu, 0x3FFFu}) {
    EXPECT_EQ(bitFieldToCognitivActionMask(cognitivActionBitsToBitField(mask)), mask);
  }
  const TCognitivActionBitField bits = cognitivActionBitsToBitField(COG_DISAPPEAR);
  EXPECT_TRUE(bits[13]);
  EXPECT_TRUE(getCogActionBitFieldByCogActionID(bits, COG_DISAPPEAR));
  EXPECT_FALSE(getCogActionBitFieldByCogActionID(bits, COG_PUSH));
  EXPECT_EQ(raisedMessage([] {
              cognitivActionsToLongWord({COG_PUSH, 3});
            }),
            "(cognitivActionsToLongWord::setActionField) Invalid cognitiv action type.");
  // 6 is push and pull together (2 | 4); the lookup takes one action and does not test a
  // combination.
  EXPECT_EQ(raisedMessage([&] { getCogActionBitFieldByCogActionID(bits, 6); }),
            "(getCogActionBitFieldByCogActionID) Invalid cognitiv action type.");
  TDynamicCognitivActionArray actions;
  addCognitivActionUnique(COG_PULL, actions);
  addCognitivActionUnique(COG_PULL, actions);
  EXPECT_EQ(actions, (TDynamicCognitivActionArray{COG_PULL}));
  EXPECT_TRUE(areAllActionsPull(actions));
  EXPECT_EQ(indexOfCognitivAction(COG_PULL, actions), 0);
  EXPECT_EQ(indexOfCognitivAction(COG_PUSH, actions), -1);
  addCognitivActionUnique(COG_PUSH, actions);
  EXPECT_FALSE(areAllActionsPull(actions));
  // An empty list does not count as all pull, so a caller needs no separate check for emptiness.
  EXPECT_FALSE(areAllActionsPull({}));
}

TEST(HeadsetVocabulary, ExpressivAlgorithmsInValueOrder) {
  // The order matters: the loop below reaches each value from the one before it, so a name out of
  // place fails against the wrong value.
  const char* names[] = {"EXP_NOT_DETECTED", "EXP_NEUTRAL", "EXP_BLINK",   "EXP_WINK_LEFT",
                         "EXP_WINK_RIGHT",   "EXP_HORIEYE", "EXP_EYEBROW", "EXP_FURROW",
                         "EXP_SMILE",        "EXP_CLENCH",  "EXP_LAUGH",   "EXP_SMIRK_LEFT",
                         "EXP_SMIRK_RIGHT"};
  int32_t algo = EXP_NOT_DETECTED;
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(expressivAlgoToStringEnum(algo), names[i]);
    EXPECT_EQ(stringEnumToExpressivAlgo(LowerCase(names[i])), algo);
    int32_t next = -1;
    if (i < 12) {
      // A fatal assertion, because the next round works with the value stored here; going on after
      // a failure would carry -1 forward.
      ASSERT_TRUE(expActIDHasSuccessor(algo, next));
      // The first step leads from EXP_NOT_DETECTED to 1, and each later one doubles: 1, 2, 4 and
      // so on, up to 2048 for EXP_SMIRK_RIGHT at i = 12, which has no successor.
      EXPECT_EQ(next, i == 0 ? 1 : algo * 2);
      algo = next;
    } else {
      EXPECT_FALSE(expActIDHasSuccessor(algo, next));
    }
  }
  int32_t next = 0;
  ASSERT_TRUE(expActIDHasSuccessor(EXP_CLENCH, next));
  EXPECT_EQ(next, EXP_LAUGH);
  // Starts as true so that the false expected below can only come from the call.
  bool found = true;
  EXPECT_EQ(stringEnumToExpressivAlgo("EXP_FROWN", found), EXP_NOT_DETECTED);
  EXPECT_FALSE(found);
  EXPECT_EQ(raisedMessage([] { stringEnumToExpressivAlgo("EXP_Frown"); }),
            "(stringEnumToExpressivAlgo) Invalid string: exp_frown");
  EXPECT_EQ(raisedMessage([] { expressivAlgoToStringEnum(3); }),
            "(stringEnumToExpressivAlgo) Invalid Expressiv Algo.");
  EXPECT_EQ(raisedMessage([&] { expActIDHasSuccessor(3, next); }),
            "(expActIDHasSuccessor) Invalid Expressiv algorithm ID.");
}

TEST(HeadsetVocabulary, ExpressivThresholdRecord) {
  TExpressivThresholdsRec rec;
  initExpressivThresholdsRec(rec);
  // 0 and 1000 are both accepted, as the range includes its ends; 1001 further down is the first
  // value refused.
  setExpressivThresholdInRec(rec, EXP_NEUTRAL, 0);
  setExpressivThresholdInRec(rec, EXP_SMIRK_RIGHT, 1000);
  setExpressivThresholdInRec(rec, EXP_SMILE, 250);
  EXPECT_EQ(getExpressivThresholdInRec(rec, EXP_SMIRK_RIGHT), 1000);
  EXPECT_EQ(getExpressivThresholdInRec(rec, EXP_SMILE), 250);
  // The slot is the bit number of the algorithm: EXP_SMILE is 128 = 1 << 7, hence index 7.
  // EXP_NOT_DETECTED has no slot and is refused.
  EXPECT_EQ(rec.thresholds[7], 250);
  EXPECT_EQ(raisedMessage([&] { setExpressivThresholdInRec(rec, EXP_SMILE, 1001); }),
            "(setExpressivThresholdInRec) Threshold must be in the range of 0 to 1000: 1001");
  EXPECT_EQ(raisedMessage([&] { setExpressivThresholdInRec(rec, EXP_NOT_DETECTED, 5); }),
            "(setExpressivThresholdInRec) Invalid Expressiv Algorithm ID.");
  // 0x1000 is the next bit after EXP_SMIRK_RIGHT (0x0800), so it lies just past the last slot.
  EXPECT_EQ(raisedMessage([&] { getExpressivThresholdInRec(rec, 0x1000); }),
            "(getExpressivThresholdInRec) Invalid Expressiv Algorithm ID.");
}

TEST(HeadsetVocabulary, EmotionsWithTheirTextsColoursAndActions) {
  struct Row {
    int id;
    const char* text;
    const char* enumText;
    TEmotionColor color;
    int32_t action;  // 0: raises
  };
  // Colours are not unique: anger and funny are both {255, 0, 0}, so an emotion cannot be found
  // again from its colour.
  const Row rows[] = {
      {0, "neutral", "tcidNeutral", {255, 255, 255}, COG_NEUTRAL},
      {1, "happy", "tcidHappy", {255, 255, 0}, COG_LIFT},
      {2, "sad", "tcidSad", {128, 128, 128}, COG_DROP},
      {3, "anger", "tcidAnger", {255, 0, 0}, COG_DISAPPEAR},
      {4, "fear", "tcidFfear", {0, 255, 255}, COG_PULL},
      {5, "interesting", "tcidInteresting", {0, 0, 255}, 0},
      {6, "grin", "tcidGrin", {0, 128, 0}, 0},
      {7, "funny", "tcidFunny", {255, 0, 0}, 0},
  };
  uint32_t emotionMask = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(emotionIDToString(r.id), r.text);
    EXPECT_EQ(emotionIDToStringEnum(r.id), r.enumText);
    EXPECT_EQ(emotionIDToColor(r.id), r.color);
    if (r.action) {
      EXPECT_EQ(emotionIDToCognitivAction(r.id), r.action);
      // Collects the actions that emotions map to, without neutral: pull 4, lift 8, drop 16 and
      // disappear 0x2000 give 0x201C. Mapping a further emotion to a new action means changing
      // kEmotionActionMask too.
      if (r.action != COG_NEUTRAL) emotionMask |= uint32_t(r.action);
    } else {
      EXPECT_EQ(raisedMessage([&] { emotionIDToCognitivAction(r.id); }),
                "(emotionIDToCognitivAction) Invalid emotion ID.");
    }
  }
  EXPECT_EQ(emotionMask, uint32_t(kEmotionActionMask));
  EXPECT_EQ(raisedMessage([] { emotionIDToString(8); }), "(emotionIDToString) Invalid emotion ID.");
  EXPECT_EQ(raisedMessage([] { emotionIDToStringEnum(-1); }),
            "(emotionIDToStringEnum) Invalid emotion ID.");
  EXPECT_EQ(raisedMessage([] { emotionIDToColor(8); }), "(emotionIDToColor) Invalid emotion ID.");
  // Rank grows with the position in the list: happy at index 2 is greater than anger at index 0.
  const std::vector<int> hierarchy = {tcidAnger, tcidFfear, tcidHappy};
  EXPECT_TRUE(isEmotionIDGreater(tcidHappy, tcidAnger, hierarchy, true));
  EXPECT_FALSE(isEmotionIDGreater(tcidAnger, tcidHappy, hierarchy, true));
  // Sad is not in the list. With false as the last argument that simply answers false; with true,
  // the same question raises.
  EXPECT_FALSE(isEmotionIDGreater(tcidSad, tcidAnger, hierarchy, false));
  EXPECT_EQ(raisedMessage([&] { isEmotionIDGreater(tcidSad, tcidAnger, hierarchy, true); }),
            "(isEmotionIDGreater) One or both of the emotion IDs were not found in the "
            "hierarchy array.");
}

TEST(HeadsetVocabulary, TrainingModesAndStates) {
  EXPECT_EQ(trainingModeToString(0), "(none)");
  EXPECT_EQ(trainingModeToString(3), "Affectiv");
  EXPECT_EQ(raisedMessage([] { trainingModeToString(4); }),
            "(trainingModeToString) Invalid training mode.");
  for (int state = 0; state <= 7; ++state) {
    // States 4 to 6 end a training. State 7 counts as in progress although it lies above them, and
    // 0 is neither, so a plain comparison with 4 would not do.
    const bool end = state >= 4 && state <= 6;
    EXPECT_EQ(isTrainingEndState(state), end) << state;
    EXPECT_EQ(isTrainingInProgressState(state), state != 0 && !end) << state;
  }
}

TEST(HeadsetVocabulary, SensorMapAndContactQuality) {
  const auto map = buildSensorMap();
  // Fatal, because the lines below index entries 0 and 15, which would be out of bounds in a
  // shorter map.
  ASSERT_EQ(map.size(), 16u);
  EXPECT_EQ(map[0].name, "ED_AF3");
  EXPECT_EQ(map[0].sensorID, 3);
  EXPECT_EQ(map[0].X2, 32 + 11);
  EXPECT_EQ(map[15].name, "ED_REF_2");
  EXPECT_EQ(map[15].Y2, 81 + 11);
  // The name is trimmed before it is checked, so blanks alone count as empty below. This call also
  // uses the smallest accepted numbers: coordinates 0 and diameter 1.
  EXPECT_EQ(buildSensorMapLocation(1, "  ED_X ", 0, 0, 1).name, "ED_X");
  EXPECT_EQ(raisedMessage([] { buildSensorMapLocation(1, "  ", 0, 0, 1); }),
            "(buildSensorMapLocation) The name is empty.");
  EXPECT_EQ(raisedMessage([] { buildSensorMapLocation(1, "a", -1, 0, 1); }),
            "(buildSensorMapLocation) X1 is less than zero.");
  EXPECT_EQ(raisedMessage([] { buildSensorMapLocation(1, "a", 0, -1, 1); }),
            "(buildSensorMapLocation) Y1 is less than zero.");
  EXPECT_EQ(raisedMessage([] { buildSensorMapLocation(1, "a", 0, 0, 0); }),
            "(buildSensorMapLocation) The diameter for drawing the circle glyph is less than 1.");
  // This array has 17 entries against the map's 16, so an index valid here may be too large for
  // the map.
  const auto cq = newContactQualityArray();
  EXPECT_EQ(cq.size(), 17u);
  for (auto q : cq) EXPECT_EQ(q, EEG_CQ_NO_SIGNAL);
}

TEST(HeadsetVocabulary, FieldNamesTurnDirectionsAndGyroMoves) {
  EXPECT_EQ(emoStateFieldIDToString(emofldEngagementBoredom), "EngagementBordoem");
  EXPECT_EQ(emoStateFieldIDToString(emofldWirelessSignalStatus), "WirelessSignalStrength");
  EXPECT_EQ(emoStateFieldIDToString(emofldAryContactQuality), "aryContactQuality");
  EXPECT_EQ(raisedMessage([] { emoStateFieldIDToString(49); }),
            "(emoStateFieldIDToString) Invalid TEmoStateFieldEnum value.");
  EXPECT_EQ(turnDirToString(5), "camera up");
  EXPECT_EQ(raisedMessage([] { turnDirToString(7); }), "(turnDirToString) Invalid turn direction.");
  // Each axis is judged alone by its magnitude: 7 and -7 together are still noise, while 8 on
  // either axis is enough.
  EXPECT_FALSE(isGyroDeltaSignificant(7, -7));
  EXPECT_TRUE(isGyroDeltaSignificant(8, 0));
  EXPECT_TRUE(isGyroDeltaSignificant(0, -8));
}

TEST(HeadsetVocabulary, SensitivityDefaults) {
  // Every starting value differs from its default, so a field the call left alone would show.
  TCognitivActionSensitivities s{9, 1, 1, 1, 1};
  initCognitivActionSensitivities(s);
  EXPECT_EQ(s, (TCognitivActionSensitivities{3, 5, 5, 5, 5}));
}

}  // namespace
