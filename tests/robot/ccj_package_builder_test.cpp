/*
 * Checks how the package builder turns a command name and "name=value" texts into a command
 * package, and how such a package survives being sent. The tests share one global builder: they
 * give it a parameter list, an associative array or just a name, then read the package's variables
 * back as text through field(). Refused input is checked through the raised message. The last test
 * encodes a package into a pipe frame, receives it and decodes it with the same cipher.
 */
#include "robot/ccj_package_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "robot/simple_command_names.h"
#include "transport/pipe_message_kinds.h"
#include "transport/support/frames.h"
#include "transport/support/wire.h"

namespace {

// Values come back as text whatever type was stored, so the integer 40 compares equal to "40".
std::string field(const IPtr<ICustomCommandPackage>& package, const std::string& name) {
  Variant value;
  package->getVariable(name, value);
  return value.AsString();
}

// Failing cases append the zero-based index of the bad parameter, the reason in brackets and the
// trimmed text.
const std::string kInvalid =
    "(TCCJPackageBuilder.buildCCJPackage) Invalid dynamic parameter found for parameter number: ";

}  // namespace

TEST(CCJPackageBuilder, ParameterTexts) {
  struct Case {
    std::vector<std::string> parameters;
    // An empty error marks a case that must succeed. "  a=b=c  " is trimmed and split at its first
    // equals sign, giving a and "b=c". When a name occurs twice the later value wins, so speed
    // ends as 9.
    std::string name, value, error;
  } cases[] = {
      {{"speed = 5"}, "speed", "5", ""},
      {{"  a=b=c  "}, "a", "b=c", ""},
      {{"speed=1", "speed=9"}, "speed", "9", ""},
      {{"=5"}, "", "", kInvalid + "0, (name is empty). String found: =5"},
      {{"speed=3", "speed="}, "", "", kInvalid + "1, (value is empty). String found: speed="},
      {{"speed"}, "", "", kInvalid + "0, (invalid format). String found: speed"},
      {{"   "}, "", "", kInvalid + "0, (empty parameter). String found: "},
      {{"x=1", "y=2", " = "}, "", "", kInvalid + "2, (name is empty). String found: ="},
  };
  IPtr<ICCJPackageBuilder> builder = getGlobalCCJPackageBuilder();
  for (const Case& c : cases) {
    // In each row the last parameter decides the outcome, so it serves as the label of the case.
    SCOPED_TRACE(c.parameters.back());
    if (!c.error.empty()) {
      EXPECT_EQ(raisedMessage([&] { builder->buildCCJPackage("drive", c.parameters); }), c.error);
      continue;
    }
    IPtr<ICustomCommandPackage> package = builder->buildCCJPackage("drive", c.parameters);
    EXPECT_EQ(field(package, c.name), c.value);
  }
}

TEST(CCJPackageBuilder, CommandNamesAndFreshPackages) {
  IPtr<ICCJPackageBuilder> builder = getGlobalCCJPackageBuilder();
  EXPECT_EQ(builder.get(), getGlobalCCJPackageBuilder().get());
  EXPECT_EQ(builder->getName(), "TCCJPackageBuilder");
  // A blank name is refused before any parameter is looked at.
  const std::string empty = "(TCCJPackageBuilder.buildCCJPackage) The command name is empty.";
  EXPECT_EQ(raisedMessage([&] { builder->buildCCJPackage("   ", {"=broken"}); }), empty);
  EXPECT_EQ(raisedMessage([&] { builder->buildCCJPackageNoParms(""); }), empty);
  EXPECT_EQ(raisedMessage([&] { builder->buildCCJPackageFromAssocArray(" ", nullptr); }), empty);

  // Blanks around the name are trimmed, so both calls ask for the same command, yet the two
  // packages must differ in ID.
  IPtr<ICustomCommandPackage> a =
      builder->buildCCJPackageNoParms("  " + std::string(SIMPCMDNAME_CONNECT_ROVIO) + " ");
  IPtr<ICustomCommandPackage> b = builder->buildCCJPackageNoParms(SIMPCMDNAME_CONNECT_ROVIO);
  EXPECT_EQ(a->getCmdPkgCommandName(), "CONNECT_ROVIO");
  EXPECT_FALSE(a->getCmdPkgSummaryResults());
  EXPECT_NE(a->getCmdPkgID(), b->getCmdPkgID());
}

TEST(CCJPackageBuilder, SpeedParameter) {
  for (auto [speed, text] : {std::pair{1, "speed=1"}, {10, "speed=10"}, {0, ""}, {11, ""}}) {
    // An empty text marks a speed that must be refused: 1 and 10 are the ends of the range, 0 and
    // 11 lie just outside. The lambda copies speed into s because C++17 does not let a lambda
    // capture a structured binding.
    if (*text)
      EXPECT_EQ(buildSpeedDynamicParm(speed), text);
    else
      EXPECT_EQ(raisedMessage([s = speed] { buildSpeedDynamicParm(s); }),
                "(buildSpeedDynamicParm) The speed parameter must be between 1 and 10.");
  }
  IPtr<ICustomCommandPackage> package =
      getGlobalCCJPackageBuilder()->buildCCJPackage("forward", {buildSpeedDynamicParm(7)});
  EXPECT_EQ(field(package, "speed"), "7");
}

TEST(CCJPackageBuilder, FromAnAssociativeArray) {
  IPtr<ICCJPackageBuilder> builder = getGlobalCCJPackageBuilder();
  IPtr<IAssociativeArray> fields(new TAssociativeArray(true, 10, false));
  fields->addOrReplaceVariable(CMD_PKG_COMMAND_NAME, Variant("ADJUST_VIDEO"));
  fields->addOrReplaceVariable(SIMPCMDPARM_CONTRAST_AS_INT, Variant(40));
  IPtr<ICustomCommandPackage> package =
      builder->buildCCJPackageFromAssocArray("ADJUST_VIDEO", fields);
  // The caller's array was given the new ID.
  ASSERT_TRUE(fields->variableExists(CMD_PKG_ID));
  Variant id;
  fields->getVariable(CMD_PKG_ID, id);
  EXPECT_EQ(package->getCmdPkgID(), id.AsString());
  EXPECT_EQ(field(package, SIMPCMDPARM_CONTRAST_AS_INT), "40");
  // A copy: later changes of the array stay out of the package.
  fields->addOrReplaceVariable(SIMPCMDPARM_BRIGHTNESS_BOOST, Variant(2));
  EXPECT_FALSE(package->variableExists(SIMPCMDPARM_BRIGHTNESS_BOOST));
  // An ID already there is kept.
  IPtr<ICustomCommandPackage> again = builder->buildCCJPackageFromAssocArray("x", fields);
  EXPECT_EQ(again->getCmdPkgID(), id.AsString());
  // The array must hold the command name itself.
  IPtr<IAssociativeArray> nameless(new TAssociativeArray(true, 10, false));
  // The wording is left open here: raisedMessage returns "<no exception>" when nothing was raised,
  // so a differing text means that something was.
  EXPECT_NE(raisedMessage([&] { builder->buildCCJPackageFromAssocArray("drive", nameless); }),
            "<no exception>");
}

TEST(CCJPackageBuilder, APackageGoesThroughAPipeFrameAndBack) {
  IPtr<ICustomCommandPackage> package =
      getGlobalCCJPackageBuilder()->buildCCJPackage("forward", {"speed=5", "drive = 1"});
  std::unique_ptr<TJvVigenereCipher> cipher = testCipher();
  const std::string frameText =
      encodePipeMessage_ccjPackage("{STEP-1}", cipher.get(), IPtr<IAssociativeArray>(package));
  IPtr<INewPipeMessageFromDataLink> frame = receiveFrame(frameText);
  ASSERT_TRUE(frame);
  // Both are output parameters which decodeCCJPackage fills.
  IPtr<IPipeMessageHeaderHelper> header;
  IPtr<ICustomCommandPackage> back;
  decodeCCJPackage(cipher.get(), frame, header, back);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isEqual(IPtr<IAssociativeArray>(package)));
  EXPECT_EQ(back->getCmdPkgCommandName(), "forward");
  EXPECT_EQ(back->getCmdPkgID(), package->getCmdPkgID());
  EXPECT_EQ(field(back, "speed"), "5");
  EXPECT_EQ(field(back, "drive"), "1");
  // The request ID given to the encoder comes back through the header.
  EXPECT_EQ(header->getPipeRequestID(), "{STEP-1}");
}
