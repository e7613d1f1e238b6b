/*
 * Builds command packages and job acknowledgements, both records of named variants, and checks
 * which fields they hold, in which order, and what they refuse. A package starts either from a
 * command name, which gives it a new ID, or from an array of pairs as a receiver gets it, which
 * keeps the sender's ID. The round-trip tests join the two by passing a record through throughWire
 * into the second constructor. An acknowledgement takes the same route but travels as an
 * ISimpleResult.
 */
#include "transport/ccj_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/pipes_primitives.h"
#include "plat/guid_create.h"
#include "rtl/guid.h"
#include "rtl/variant.h"
#include "transport/support/wire.h"

namespace {

Variant valueOf(IAssociativeArray& record, std::string_view name) {
  Variant v;
  record.getVariable(name, v);
  return v;
}

using Package = IPtr<ICustomCommandPackage>;

// ---------------- custom command package ----------------

TEST(CustomCommandPackage, FreshPackageHoldsTheReservedFieldsInOrder) {
  Package package(new TCustomCommandPackage("move_forward"));
  EXPECT_EQ(namesOf(*package), (std::vector<std::string>{"SelfClassName", "cmdPkgCommandName",
                                                         "cmdPkgID", "cmdPkgSummaryResults"}));
  EXPECT_EQ(valueOf(*package, "SelfClassName").AsString(), "TCustomCommandPackage");
  EXPECT_EQ(package->getCmdPkgCommandName(), "move_forward");
  EXPECT_FALSE(package->getCmdPkgSummaryResults());
  EXPECT_EQ(valueOf(*package, "cmdPkgSummaryResults").VType(), varBoolean);

  std::string id = package->getCmdPkgID();
  // A GUID in braces is 38 characters long: 32 hex digits, 4 hyphens and 2 braces. The parse below
  // then checks the characters themselves.
  EXPECT_EQ(id.size(), 38u);
  TGUID parsed;
  EXPECT_TRUE(TryStringToGUID(id, parsed)) << id;

  EXPECT_FALSE(package->hasCmdModWaitTime());
  EXPECT_FALSE(package->hasCmdOverrideRepCount());
  // An unset optional field has no default: its getter raises, so a caller asks the matching has
  // method first.
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { package->getCmdModWaitTime(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: cmdModWaitTime");
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { package->getCmdOverrideRepCount(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: cmdOverrideRepCount");
}

TEST(CustomCommandPackage, EachFreshPackageGetsItsOwnID) {
  Package a(new TCustomCommandPackage("move_forward"));
  Package b(new TCustomCommandPackage("move_forward"));
  EXPECT_NE(a->getCmdPkgID(), b->getCmdPkgID());
}

TEST(CustomCommandPackage, FreshPackageRefusesAnEmptyCommandName) {
  // The ::1 in the message marks the constructor that takes a command name; the one that takes
  // received pairs reports an empty name as ::2.
  EXPECT_EQ(raisedMessage([] { Package p(new TCustomCommandPackage(std::string())); }),
            "(TCustomCommandPackage.Create::1) The command name is empty.");
}

TEST(CustomCommandPackage, FreshPackageFailsWhenNoGUIDCanBeHad) {
  // The replaced source serves later tests in this process too, so the message is kept and the
  // source set back before the check. Otherwise later packages built from a command name would
  // fail as well.
  plat::setGuidSource([](TGUID&) { return false; });
  std::string message = raisedMessage([] { Package p(new TCustomCommandPackage("stop")); });
  plat::setGuidSource(nullptr);
  EXPECT_EQ(message, "(createGUID) Unable to create GUID.");
}

TEST(CustomCommandPackage, SettersAddOrReplace) {
  Package package(new TCustomCommandPackage("camera_up"));
  package->setCmdModWaitTime(250);
  package->setCmdOverrideRepCount(-3);
  EXPECT_TRUE(package->hasCmdModWaitTime());
  EXPECT_TRUE(package->hasCmdOverrideRepCount());
  EXPECT_EQ(package->getCmdModWaitTime(), 250);
  EXPECT_EQ(package->getCmdOverrideRepCount(), -3);
  EXPECT_EQ(package->getCount(), 6);

  package->setCmdModWaitTime(INT32_MIN);
  package->setCmdOverrideRepCount(INT32_MAX);
  package->setCmdPkgSummaryResults(true);
  EXPECT_EQ(package->getCmdModWaitTime(), INT32_MIN);
  EXPECT_EQ(package->getCmdOverrideRepCount(), INT32_MAX);
  EXPECT_TRUE(package->getCmdPkgSummaryResults());
  // Still 6, the four fields of a fresh package plus the two optional ones: the second calls
  // replaced values, and the summary flag was there from the start.
  EXPECT_EQ(package->getCount(), 6);
}

// Names match exactly: another letter case or a trailing space makes a name unreserved. The two
// optional fields count as unreserved even though the package has its own getters and setters for
// them.
TEST(CustomCommandPackage, ReservedFields) {
  struct Case {
    const char* name;
    bool reserved;
  } cases[] = {
      {"SelfClassName", true},
      {"cmdPkgCommandName", true},
      {"cmdPkgID", true},
      {"cmdPkgSummaryResults", true},
      {"selfclassname", false},
      {"CMDPKGID", false},
      {"cmdModWaitTime", false},
      {"cmdOverrideRepCount", false},
      {"", false},
      {"cmdPkgID ", false},
      {"speed", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isCustomCommandPackageReservedField(c.name), c.reserved) << c.name;
}

TEST(CustomCommandPackage, RoundTripsWithItsParameters) {
  Package sent(new TCustomCommandPackage("move_forward"));
  sent->addOrReplaceVariable("speed", 5);
  sent->addOrReplaceVariable("label", std::string("left, \"fast\""));
  sent->setCmdModWaitTime(1500);
  sent->setCmdPkgSummaryResults(true);

  // This constructor adopts the pairs read off the wire. It must keep the ID it finds there, since
  // a new one would break the match with the package sent.
  Package received(new TCustomCommandPackage(throughWire(*sent)));
  EXPECT_EQ(namesOf(*received), namesOf(*sent));
  EXPECT_EQ(received->getCmdPkgID(), sent->getCmdPkgID());
  EXPECT_EQ(received->getCmdPkgCommandName(), "move_forward");
  EXPECT_TRUE(received->getCmdPkgSummaryResults());
  EXPECT_EQ(received->getCmdModWaitTime(), 1500);
  EXPECT_FALSE(received->hasCmdOverrideRepCount());
  EXPECT_EQ(valueOf(*received, "speed").AsInteger(), 5);
  EXPECT_EQ(valueOf(*received, "label").AsString(), "left, \"fast\"");
  EXPECT_TRUE(received->isEqual(IPtr<IAssociativeArray>(sent)));

  // The command parameters are what is left after the reserved fields.
  std::vector<std::string> parameters;
  // Going through the names in order keeps the parameters in the order they were added.
  // cmdModWaitTime lands among them because it isn't reserved.
  for (const std::string& name : namesOf(*received))
    if (!isCustomCommandPackageReservedField(name)) parameters.push_back(name);
  EXPECT_EQ(parameters, (std::vector<std::string>{"speed", "label", "cmdModWaitTime"}));
}

TEST(CustomCommandPackage, ReceivedWithoutSummaryFlagReadsFalse) {
  // The constructor fills in a missing flag as false and appends it, so it stands last. The ID {X}
  // is no GUID, yet it passes: an ID has to be present and non-empty here, not well formed.
  Package received(new TCustomCommandPackage(pairsOf({{"SelfClassName", "TCustomCommandPackage"},
                                                      {"cmdPkgCommandName", "dock"},
                                                      {"cmdPkgID", "{X}"}})));
  EXPECT_FALSE(received->getCmdPkgSummaryResults());
  EXPECT_EQ(namesOf(*received), (std::vector<std::string>{"SelfClassName", "cmdPkgCommandName",
                                                          "cmdPkgID", "cmdPkgSummaryResults"}));
}

// The first failing check decides the message: name present, name not empty, ID present, ID not
// empty. The row with just an empty name also lacks an ID, yet the name is reported. A missing
// SelfClassName is not what a row is refused for.
TEST(CustomCommandPackage, ReceivedPackageChecksInOrder) {
  struct Case {
    TDynamicNameVariantPairArray pairs;
    std::string expected;
  } cases[] = {
      {pairsOf({{"SelfClassName", "TCustomCommandPackage"}, {"cmdPkgID", "{X}"}}),
       "(TCustomCommandPackage.Create::2) Existing array is missing a command name."},
      {pairsOf({{"cmdPkgCommandName", ""}}),
       "(TCustomCommandPackage.Create::2) The command name is empty."},
      {pairsOf({{"cmdPkgCommandName", "dock"}, {"cmdPkgSummaryResults", true}}),
       "(TCustomCommandPackage.Create::2) Existing array is missing a package ID."},
      {pairsOf({{"cmdPkgCommandName", "dock"}, {"cmdPkgID", ""}}),
       "(TCustomCommandPackage.Create) The command ID is empty."},
      {pairsOf({{"cmdPkgCommandName", "dock"}, {"cmdPkgID", ""}, {"cmdPkgSummaryResults", false}}),
       "(TCustomCommandPackage.Create) The command ID is empty."},
      {pairsOf({}), "(TCustomCommandPackage.Create::2) Existing array is missing a command name."},
  };
  for (Case& c : cases)
    EXPECT_EQ(raisedMessage([&] { Package p(new TCustomCommandPackage(c.pairs)); }), c.expected);
}

TEST(CustomCommandPackage, NumericFieldsFromPeerConvertOrRaise) {
  // The constructor takes both numbers as text. Conversion waits for the getter: "250" reads as
  // 250, while "many" raises only when asked for, so one bad field doesn't keep the others from
  // being read.
  Package received(new TCustomCommandPackage(pairsOf({{"cmdPkgCommandName", "dock"},
                                                      {"cmdPkgID", "{X}"},
                                                      {"cmdModWaitTime", "250"},
                                                      {"cmdOverrideRepCount", "many"}})));
  EXPECT_EQ(received->getCmdModWaitTime(), 250);
  EXPECT_THROW(received->getCmdOverrideRepCount(), EVariantError);
}

// ---------------- job acknowledgement ----------------

TEST(CCJAcknowledged, NamesTheCommandAndIsASimpleResult) {
  IPtr<ISimpleResult> result = newCCJAcknowledged("move_forward");
  IPtr<ICCJAcknowledged> ack;
  ASSERT_TRUE(Supports(result, ack));
  EXPECT_EQ(ack->getCmdPkgCommandName(), "move_forward");
  EXPECT_EQ(namesOf(*result), (std::vector<std::string>{"SelfClassName", "cmdPkgCommandName"}));
  EXPECT_EQ(valueOf(*result, "SelfClassName").AsString(), "TCCJAcknowledged");
  EXPECT_FALSE(Supports<ICustomCommandPackage>(result.get()));
  EXPECT_FALSE(Supports<ISimpleResult_basic>(result.get()));
  ack->setCmdPkgCommandName("stop");
  EXPECT_EQ(ack->getCmdPkgCommandName(), "stop");
}

TEST(CCJAcknowledged, ReadsBackAfterTravellingAsASimpleResult) {
  IPtr<ISimpleResult> sent = newCCJAcknowledged("move_forward");
  // The sender holds just an ISimpleResult; the receiver gets the typed view back by naming
  // TCCJAcknowledged itself and handing it the pairs.
  IPtr<ICCJAcknowledged> received(new TCCJAcknowledged(throughWire(*sent)));
  EXPECT_EQ(received->getCmdPkgCommandName(), "move_forward");
  EXPECT_TRUE(received->isEqual(IPtr<IAssociativeArray>(sent)));
  EXPECT_TRUE(Supports<ISimpleResult>(received.get()));
  EXPECT_EQ(received->getObjectInstance()->ClassName(), "TCCJAcknowledged");
}

TEST(CCJAcknowledged, AdoptedWithoutTheFieldRefusesSetAndGet) {
  // Adopting pairs without the command name raises nothing; the gap shows at first use. The setter
  // replaces an existing field but doesn't add one, unlike setCmdModWaitTime on a package.
  IPtr<ICCJAcknowledged> ack(
      new TCCJAcknowledged(pairsOf({{"SelfClassName", "TCCJAcknowledged"}})));
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { ack->setCmdPkgCommandName("x"); }),
            "(TAssociativeArray.doSetVariable) Invalid variable name: cmdPkgCommandName");
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { ack->getCmdPkgCommandName(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: cmdPkgCommandName");
}

}  // namespace
