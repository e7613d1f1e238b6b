// The headset stand-in's readers of outside input: script lines and its profile text.
#include <gtest/gtest.h>

#include "script_line.h"

namespace {

using namespace headset_standin;

// One ScriptCommand serves every line here, so the parser must clear what the line before left in
// it. The gyro line shows this: its dy is all zeros although the line before gave dy=3.
TEST(HeadsetStandinScript, LinesReadIntoTheirCommands) {
  ScriptCommand c;
  std::string error;
  ASSERT_TRUE(parseScriptLine("at 500 user-added user=1  # the second user", c, error)) << error;
  EXPECT_EQ(c.verb, Verb::UserAdded);
  EXPECT_EQ(c.timeMode, TimeMode::At);
  EXPECT_EQ(c.ms, 500);
  EXPECT_EQ(c.user, 1u);

  ASSERT_TRUE(parseScriptLine("after 20 gyro-seq dx=40,-40,40 dy=3", c, error)) << error;
  EXPECT_EQ(c.verb, Verb::GyroSeq);
  EXPECT_EQ(c.timeMode, TimeMode::After);
  EXPECT_EQ(c.dx, (std::vector<int>{40, -40, 40}));
  // The shorter list is filled up with zeros to the length of the longer one: dy=3 beside three dx
  // values becomes 3, 0, 0.
  EXPECT_EQ(c.dy, (std::vector<int>{3, 0, 0}));

  ASSERT_TRUE(parseScriptLine("gyro dx=-8 count=3", c, error)) << error;
  // A gyro line repeats its one delta count times, so -8 with count=3 gives three entries.
  EXPECT_EQ(c.dx, (std::vector<int>{-8, -8, -8}));
  EXPECT_EQ(c.dy, (std::vector<int>{0, 0, 0}));

  ASSERT_TRUE(
      parseScriptLine("state t=1.5 cognitiv=cog_push:0.6 expressiv-active=EXP_SMILE,EXP_BLINK "
                      "upper=EXP_EYEBROW:0.3 affectiv=1:0.5,8:0.25 battery=2/5 "
                      "cq=0,1,2,3,4,0,1,2,3,4,0,1,2,3,4,0,1",
                      c, error))
      << error;
  EXPECT_EQ(c.verb, Verb::State);
  EXPECT_DOUBLE_EQ(*c.state.t, 1.5);
  // Names are read without regard to case: cog_push is written in small letters here.
  EXPECT_EQ(*c.state.cognitivAction, 0x0002);
  EXPECT_FLOAT_EQ(*c.state.cognitivPower, 0.6f);
  // Several names in a list are joined into one mask with a bit for each, here 0x0080 and 0x0002.
  EXPECT_EQ(*c.state.expressivActive, 0x0082u);
  EXPECT_EQ(c.state.upper->first, 0x0020);
  EXPECT_EQ(c.state.affectiv.size(), 2u);
  EXPECT_EQ(*c.state.battery, std::make_pair(2, 5));
  EXPECT_EQ(c.state.contactQuality->at(16), 1);

  ASSERT_TRUE(
      parseScriptLine("error function=EE_EngineGetNextEvent code=512 count=always", c, error));
  EXPECT_EQ(c.function, "EE_EngineGetNextEvent");
  EXPECT_EQ(c.code, 512);
  EXPECT_EQ(c.count, kAlways);

  ASSERT_TRUE(parseScriptLine("after 2000 wait-call function=EE_CognitivSetActivationLevel", c,
                              error));
  EXPECT_EQ(c.verb, Verb::WaitCall);
  EXPECT_EQ(c.ms, 2000);
  EXPECT_EQ(c.function, "EE_CognitivSetActivationLevel");

  ASSERT_TRUE(parseScriptLine("training next=failed ms=500", c, error));
  EXPECT_FALSE(c.trainingSucceeds);
  // The ms of a training line is the training's length and goes to trainingMs; the line's own time
  // is kept in ms.
  EXPECT_EQ(c.trainingMs, 500);
  ASSERT_TRUE(parseScriptLine("   ", c, error));
  EXPECT_EQ(c.verb, Verb::Nothing);
  ASSERT_TRUE(parseScriptLine("after 100", c, error));
  // A time with no command after it is valid and becomes a command of its own, unlike a blank
  // line.
  EXPECT_EQ(c.verb, Verb::Time);
}

TEST(HeadsetStandinScript, LinesThatDoNotReadSayWhy) {
  // Many of these sit just outside a limit: cq needs 17 values of 0 to 4, a battery charge may not
  // exceed its maximum, and a count must be at least 1. Others lack a required key or carry a word
  // too many.
  const char* bad[] = {
      "at soon user-added",
      "user-added user=10",
      "users-added",
      "state cognitiv=COG_JUMP:1",
      "state cq=1,2,3",
      "state cq=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5",
      "state battery=6/5",
      "state t=nan",
      "gyro dx=1 count=0",
      "gyro-seq",
      "training next=maybe",
      "cognitiv-event type=10",
      "expressiv-event type=8",
      "error function=EE_EngineConnect",
      "error code=1 function=x count=0",
      "profile-file trained=COG_PUSH",
      "cq-count n=18",
      "wait-call",
      "wait-call function=",
      "wait-call EE_EngineConnect",
      "end now",
      "gyro dx=1 sideways",
  };
  for (const char* line : bad) {
    // A new command and error text for each line, so that a message left by the line before cannot
    // satisfy the check below.
    ScriptCommand c;
    std::string error;
    EXPECT_FALSE(parseScriptLine(line, c, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(HeadsetStandinScript, ProfilesRoundTripAndStrangeTextIsRefused) {
  Profile p;
  // 0x000A has two bits set, so the round trip covers a profile with more than one trained action,
  // of which one (0x0002) is active.
  p.trained = 0x000A;
  p.active = 0x0002;
  p.activation = 6;
  p.sensitivities = {1, 2, 3, 4};
  p.thresholds[7] = 300;
  Profile back;
  ASSERT_TRUE(profileFromText(profileToText(p), back));
  EXPECT_EQ(back, p);
  // In order: no text, another format number, an unknown key, too few thresholds, and a trained
  // value of 99999.
  for (const char* text : {"", "HEADSET-STANDIN-PROFILE 2\n", "HEADSET-STANDIN-PROFILE 1\nx=1\n",
                           "HEADSET-STANDIN-PROFILE 1\nthresholds=1,2\n",
                           "HEADSET-STANDIN-PROFILE 1\ntrained=99999\n"})
    EXPECT_FALSE(profileFromText(text, back)) << text;
}

}  // namespace
