/*
 * Checks the rules headset lines keep when they are built, read, written and described. Tests fill
 * a plain field struct, build a line from it and read it back whole through getEmoStateFields or
 * one field at a time as a Variant. Free functions then answer questions about a field number or a
 * line, and refuse a number or a null line they cannot judge. Refusals are compared by their full
 * exception text.
 */
#include "headset/emo_lines.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "rtl/datetime.h"

namespace {

const TDateTime kLinesWhen = EncodeDateTime(2026, 1, 5, 10, 0, 0, 0);

IPtr<TEmoStateLine> stateLine(const TEmoStateFields& fields) {
  return IPtr<TEmoStateLine>(new TEmoStateLine(0, fields, kLinesWhen, 0));
}

// Engine and user IDs run from 0 to 9. A negative engine has its own message, apart from one that
// is too large; the user ID is unsigned and needs a single upper check.
TEST(HeadsetLines, EngineAndUserIDsAreCheckedAtTheBase) {
  struct Case {
    int32_t engine;
    uint32_t user;
    const char* error;
  } cases[] = {
      {9, 9, "<no exception>"},
      {-1, 0, "(TEmoLine.Create) The Emotiv engine ID is negative."},
      {10, 0, "(TEmoLine.Create) The Emotiv engine ID is invalid."},
      {0, 10, "(TEmoLine.Create) The Emotiv User ID is invalid."},
  };
  for (const Case& c : cases) {
    // Every kind goes through the same check.
    EXPECT_EQ(raisedMessage([&] { IPtr<IEmoLine> l(new TEmoLine(c.engine, c.user)); }), c.error);
    // The gyro and profile lines must raise the base class's text unchanged, TEmoLine.Create
    // included, although their constructors take the arguments in different positions.
    EXPECT_EQ(raisedMessage([&] {
                IPtr<IEmoLine> l(new TEmoGyroLine(c.engine, "a", TEmoGyroFields{}, c.user));
              }),
              c.error);
    EXPECT_EQ(raisedMessage(
                  [&] { IPtr<IEmoLine> l(new TEmoProfileChangedLine(c.engine, c.user, "", "")); }),
              c.error);
  }
}

TEST(HeadsetLines, StateLineNeedsATimeAndKeepsSeventeenQualities) {
  EXPECT_EQ(raisedMessage([] { IPtr<IEmoLine> l(new TEmoStateLine(0, TEmoStateFields{}, 0, 0)); }),
            "(TEmoStateLine.Create) The system date/time is 0.");
  // Short lists are filled up with EEG_CQ_NO_SIGNAL and long ones cut: 3 given leaves index 0 good
  // and index 16 without signal, while 40 given still reads back as 17.
  for (size_t given : {0u, 3u, 17u, 40u}) {
    TEmoStateFields f;
    f.aryContactQuality.assign(given, EEG_CQ_GOOD);
    TEmoStateFields out;
    stateLine(f)->getEmoStateFields(out);
    ASSERT_EQ(out.aryContactQuality.size(), 17u) << given;
    EXPECT_EQ(out.aryContactQuality[0], given ? EEG_CQ_GOOD : EEG_CQ_NO_SIGNAL);
    EXPECT_EQ(out.aryContactQuality[16], given >= 17 ? EEG_CQ_GOOD : EEG_CQ_NO_SIGNAL);
  }
}

TEST(HeadsetLines, FieldsTravelAsTheirDesignedVariantTypes) {
  TEmoStateFields f;
  f.isBlinkActive = true;
  f.userID = 3;
  f.blink = 1;
  f.smile = 0.75;
  f.cognitivAction = COG_LIFT;
  // Writing index 2 without sizing the list first relies on a new TEmoStateFields already holding
  // its qualities.
  f.aryContactQuality[2] = EEG_CQ_FAIR;
  auto line = stateLine(f);
  struct Case {
    int field;
    TVarType type;
    double value;
  } cases[] = {
      {emofldIsBlinkActive, varInteger, 1},  // a flag is the integer 1, never a Boolean
      {emofldIsSmileActive, varInteger, 0},
      {emofldUserID, varInteger, 3},
      {emofldCognitivAction, varInteger, COG_LIFT},
      {emofldBlink, varLongWord, 1},
      {emofldSmile, varDouble, 0.75},
  };
  // The type is checked apart from the value, because AsDouble would make an integer 1 and a
  // double 1 look the same.
  for (const Case& c : cases) {
    const Variant v = line->getEmoStateField(c.field);
    EXPECT_EQ(v.VType(), c.type) << c.field;
    EXPECT_DOUBLE_EQ(v.AsDouble(), c.value) << c.field;
  }
  // Contact quality travels as a zero-based Variant array, so its high bound is 16 for 17 entries.
  const Variant q = line->getEmoStateField(emofldAryContactQuality);
  ASSERT_TRUE(VarIsArray(q));
  EXPECT_EQ(VarArrayHighBound(q, 1), 16);
  EXPECT_EQ(VarArrayGet(q, 2).AsInteger(), EEG_CQ_FAIR);

  line->setEmoStateField(emofldIsClenchActive, Variant(1));
  line->setEmoStateField(emofldFrustration, Variant(0.5));
  // Writing two qualities is allowed too; the list is brought back to 17, and the 3 at index 1
  // reads as EEG_CQ_FAIR.
  line->setEmoStateField(emofldAryContactQuality, VarArrayOf({Variant(4), Variant(3)}));
  TEmoStateFields out;
  line->getEmoStateFields(out);
  EXPECT_TRUE(out.isClenchActive);
  EXPECT_DOUBLE_EQ(out.frustration, 0.5);
  EXPECT_EQ(out.aryContactQuality.size(), 17u);
  EXPECT_EQ(out.aryContactQuality[1], EEG_CQ_FAIR);

  EXPECT_EQ(raisedMessage([&] { line->getEmoStateField(49); }),
            "(getEmoStateField) Invalid TEmoStateFieldEnum value.");
  EXPECT_EQ(raisedMessage([&] { line->setEmoStateField(-1, Variant(0)); }),
            "(setEmoStateField) Invalid TEmoStateFieldEnum value.");
}

TEST(HeadsetLines, CognitivPowerOnlyForTheActiveCurrentAction) {
  TEmoStateFields f;
  f.cognitivAction = COG_LIFT;
  f.cognitivPower = 0.6;
  f.isActiveCognitiv = true;
  // The power belongs to the action in the line: asking for COG_PUSH while COG_LIFT is current
  // gives 0, not the 0.6 stored.
  EXPECT_EQ(stateLine(f)->getCognitivActionPower(COG_PUSH).AsDouble(), 0);
  EXPECT_DOUBLE_EQ(stateLine(f)->getCognitivActionPower(COG_LIFT).AsDouble(), 0.6);
  f.isActiveCognitiv = false;
  // With Cognitiv inactive the stored 0.6 is still in the fields, yet the answer is 0.
  EXPECT_EQ(stateLine(f)->getCognitivActionPower(COG_LIFT).AsDouble(), 0);
}

TEST(HeadsetLines, MinMaxOfTheFields) {
  auto line = stateLine(TEmoStateFields{});
  // Eye location spans -1 to 1, so its range is 2; code that scales every field by 1 would be
  // wrong for it.
  const TEmoFieldMinMax eyes = line->emoStateFieldsEnumToMinMax(emofldEyesLocationX);
  EXPECT_EQ(eyes.minimum, -1);
  EXPECT_EQ(eyes.maximum, 1);
  EXPECT_EQ(eyes.range, 2);
  for (int field : {3, 26, 29, 45}) EXPECT_EQ(defaultEmoFieldMinMax(field).range, 1) << field;
  // A user ID is a valid field number but has no meaningful range, so it raises its own message,
  // different from the one for 49.
  EXPECT_EQ(raisedMessage([&] { line->emoStateFieldsEnumToMinMax(emofldUserID); }),
            "(emoStateFieldsEnumToMinMax) This field should not be used for pattern recognition "
            "purposes.  Field ID: UserID\r\n");
  EXPECT_EQ(raisedMessage([] { defaultEmoFieldMinMax(49); }),
            "(emoStateFieldsEnumToMinMax) Invalid TEmoStateFieldEnum value.");
}

TEST(HeadsetLines, AffectivFieldsFollowTheirAlgorithmFlags) {
  TEmoStateFields f;
  f.isActiveAffExcitement = true;
  f.isActiveAffMeditation = true;
  // The interface pointer takes its own reference before the temporary returned by stateLine goes
  // away at the end of this statement.
  IPtr<IEmoStateLine> line(stateLine(f).get());
  // Long-term excitement has no flag set under its own name here; it follows the excitement flag.
  EXPECT_TRUE(isAffectivAlgoActive(emofldLongTermExcitement, line));
  EXPECT_TRUE(isAffectivAlgoActive(emofldMeditation, line));
  EXPECT_FALSE(isAffectivAlgoActive(emofldFrustration, line));
  EXPECT_FALSE(isAffectivAlgoActive(emofldEngagementBoredom, line));
  EXPECT_EQ(raisedMessage([&] { isAffectivAlgoActive(emofldSmile, line); }),
            "(isAffectivAlgoActive) Field ID is not an Affectiv field.");
  EXPECT_EQ(raisedMessage([] { isAffectivAlgoActive(emofldMeditation, nullptr); }),
            "(isAffectivAlgoActive) The IEmoStateLine object is unassigned.");
  // The Affectiv fields are the numbers 16 to 20, both ends included.
  EXPECT_FALSE(isAffectivField(15));
  EXPECT_TRUE(isAffectivField(16));
  EXPECT_TRUE(isAffectivField(20));
  EXPECT_FALSE(isAffectivField(21));
}

TEST(HeadsetLines, GyroLinesNumberThemselvesAndKeepTheirAuthor) {
  TEmoGyroFields f;
  f.deltaX = 8;
  // Sequence numbers come from a counter shared by gyro lines, so the test compares neighbours
  // instead of expecting a fixed start, and creates no other gyro line in between.
  IPtr<IEmoGyroLine> first(new TEmoGyroLine(0, "worker::1", f, 0));
  IPtr<IEmoGyroLine> second(new TEmoGyroLine(0, "", TEmoGyroFields{}, 0));
  EXPECT_EQ(second->getSequenceNumber(), first->getSequenceNumber() + 1);
  EXPECT_EQ(raisedMessage([&] { first->setAuthor("other"); }),
            "(TEmoGyroLine.setAuthor) The author field already has a value.");
  // An empty author counts as not yet set, so it can be filled in later; a set one cannot be
  // replaced.
  second->setAuthor("late");
  EXPECT_EQ(second->getAuthor(), "late");
  EXPECT_TRUE(isGyroMoveSignificant(first));
  EXPECT_FALSE(isGyroMoveSignificant(second));
  EXPECT_FALSE(first->getHeadshakeX());
}

}  // namespace
