// The procedural-call parameter record: construction, the three quartets with their name rules
// and texts, pointers and data buffers in Variants, the routing fields, clearAll and validate;
// and the record that reports a finished call.
#include "requests/procedural_call_parms.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/records/identity_records.h"
#include "requests/finished_procedural_call.h"
#include "requests/support/parms_fakes.h"
#include "rtl/guid.h"

namespace {

using parmstest::TCounted;
using parmstest::TNullRequestStepManager;

// Fills a new ID on each call, so a test can compare the record's own ID with one that was made
// separately. This relies on two calls giving IDs that isSameExtendedResourceID treats as the
// same.
TExtendedResourceID localID() {
  TExtendedResourceID id;
  getLocalExtendedResourceID(id);
  return id;
}

// The framework builds the fixture anew for each test, so no values leak from one test to the
// next. The record starts with no manager (nullptr), which the constructor accepts although the
// setter refuses it later on.
class ParmsTest : public ::testing::Test {
 protected:
  IPtr<ISimulateAProceduralCallParms> parms{new TSimulateAProceduralCallParms(localID(), nullptr)};
};

TEST_F(ParmsTest, IsAPostedRecordUnderItsInterfaceAndKeepsTheCallersID) {
  EXPECT_EQ(parms->getName(), "TSimulateAProceduralCallParms");
  EXPECT_EQ(parms->getObjectInstance()->ClassName(), "TSimulateAProceduralCallParms");
  EXPECT_EQ(GUIDToString(ISimulateAProceduralCallParms::IID),
            "{A2FE8AC0-59A3-4B18-A663-64DB68A9145D}");
  // The query starts from IPostMessageUserData, so it proves that the record can be handed on as
  // plain message data and still be turned back into the parameter interface.
  IPtr<ISimulateAProceduralCallParms> again;
  EXPECT_TRUE(Supports<ISimulateAProceduralCallParms>(IPtr<IPostMessageUserData>(parms), again));

  TExtendedResourceID id;
  parms->getExtendedResourceID(id);
  EXPECT_TRUE(isSameExtendedResourceID(id, localID()));
  EXPECT_EQ(parms->getTimeOutSeconds(), 0);
  // Type 0 is the value that validate refuses as "none", so a new record can not pass validate
  // until both a component name and an execution type have been set.
  EXPECT_EQ(parms->getExecutionType(), 0);
  EXPECT_EQ(parms->getProceduralCallSimulator(), nullptr);
  // The text starts as "x" so that an empty result proves the getter wrote to its argument; a
  // getter that left it alone would fail the next check.
  std::string text = "x";
  parms->getRequestStepComponentName(text);
  EXPECT_EQ(text, "");
  parms->getSkypeCommandID(text);
  EXPECT_EQ(text, "");
  IPtr<IManageRequestSteps> manager;
  parms->getIntfManageRequestSteps(manager);
  EXPECT_FALSE(manager);
  EXPECT_FALSE(parms->hasNVP2ReturnValue());
}

TEST(Parms, AnEmptyExtendedResourceIDIsRefused) {
  TExtendedResourceID empty;
  // A default-constructed ID that was never filled counts as empty. The constructor itself raises,
  // so p never takes hold of a record and there is nothing to release.
  EXPECT_EQ(
      raisedMessage([&] {
        IPtr<ISimulateAProceduralCallParms> p(new TSimulateAProceduralCallParms(empty, nullptr));
      }),
      "(TSimulateAProceduralCallParms.Create) The extended resource ID is empty.");
}

// The three Variant members of the quartet, each through its own operations.
struct NVP2Member {
  const char* name;
  // These are pointers to interface members, called as (p.*m.get)(...), so one test body can drive
  // all three lists. The setter takes a const Variant&, which is why a test can pass a plain 5 or
  // "five" and have a temporary Variant made from it.
  void (ISimulateAProceduralCallParms::*get)(const std::string&, Variant&);
  void (ISimulateAProceduralCallParms::*set)(const std::string&, const Variant&);
  void (ISimulateAProceduralCallParms::*append)(const std::string&, const std::string&, Variant&);
  bool (ISimulateAProceduralCallParms::*present)(const std::string&);
};
// The return value has no row here because its operations take no name and so do not fit these
// signatures; it is tested on its own below.
const NVP2Member kMembers[] = {
    {"input", &ISimulateAProceduralCallParms::getNVP2Input,
     &ISimulateAProceduralCallParms::setNVP2Input,
     &ISimulateAProceduralCallParms::appendToNVP2Input,
     &ISimulateAProceduralCallParms::isNVP2InputPresent},
    {"output", &ISimulateAProceduralCallParms::getNVP2Output,
     &ISimulateAProceduralCallParms::setNVP2Output,
     &ISimulateAProceduralCallParms::appendToNVP2Output,
     &ISimulateAProceduralCallParms::isNVP2OutputPresent},
    {"work", &ISimulateAProceduralCallParms::getNVP2Work,
     &ISimulateAProceduralCallParms::setNVP2Work, &ISimulateAProceduralCallParms::appendToNVP2Work,
     &ISimulateAProceduralCallParms::isNVP2WorkPresent},
};

// Names are normalised both when storing and when looking up. The value is stored under the
// constant and read with a trailing blank, then stored again with leading blanks and mixed case
// and read back through the constant. Both ways must reach the one entry.
TEST_F(ParmsTest, VariantMembersFindNamesTrimmedWithoutRegardToCase) {
  ISimulateAProceduralCallParms& p = *parms;
  for (const NVP2Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    (p.*m.set)(PARM_PASS_ME, 5);
    Variant v;
    (p.*m.get)("PASS_ME ", v);
    EXPECT_EQ(v.AsInteger(), 5);
    (p.*m.set)("  Pass_Me", "five");  // replaces, does not add
    (p.*m.get)(PARM_PASS_ME, v);
    EXPECT_EQ(v.AsString(), "five");
    EXPECT_TRUE((p.*m.present)(" pass_me"));
    // Asking whether an absent name is present gives false, while getting its value raises.
    // Callers with an optional parameter therefore have to test for it before they read it.
    EXPECT_FALSE((p.*m.present)(PARM_PASS_BACK));
    // The message shows the key in the form used for the search: " pass_back " has been trimmed
    // and put in upper case as PASS_BACK.
    EXPECT_EQ(
        raisedMessage([&] { (p.*m.get)(" pass_back ", v); }),
        "(TNamedObjectCollection.getAryVariant) There is no name-variant pair in the collection "
        "with the key: PASS_BACK");
  }
  // Each member is its own list.
  parms->setNVP2Input("only_in", 1);
  // A new name is needed here because the loop has already put PASS_ME into all three lists, so
  // that name could not tell them apart.
  EXPECT_FALSE(parms->isNVP2OutputPresent("only_in"));
  EXPECT_FALSE(parms->isNVP2WorkPresent("only_in"));
}

// Append hands the whole new value back through its last argument, not just the added part. An
// absent "log" starts as "a"; "LOG" then finds the same entry and gives "aa". The closing get
// reads the list again, so the joined text must have been stored as well as returned.
TEST_F(ParmsTest, AppendConcatenatesAndStartsAnAbsentName) {
  ISimulateAProceduralCallParms& p = *parms;
  for (const NVP2Member& m : kMembers) {
    SCOPED_TRACE(m.name);
    Variant v;
    (p.*m.append)("log", "a", v);
    EXPECT_EQ(v.AsString(), "a");
    (p.*m.append)("LOG", "a", v);
    EXPECT_EQ(v.AsString(), "aa");
    (p.*m.get)("log", v);
    EXPECT_EQ(v.AsString(), "aa");
  }
}

// Presence follows the stored value: an append to the unassigned return value starts from nothing,
// giving "x" and then "xy", and storing Unassigned() makes the value absent again. No separate
// call is needed to remove it.
TEST_F(ParmsTest, ReturnValueIsPresentOnceAssignedAndAppendsLikeTheOthers) {
  Variant v;
  parms->appendToNVP2ReturnValue("x", v);
  EXPECT_EQ(v.AsString(), "x");
  parms->appendToNVP2ReturnValue("y", v);
  EXPECT_EQ(v.AsString(), "xy");
  EXPECT_TRUE(parms->hasNVP2ReturnValue());
  parms->setNVP2ReturnValue(Unassigned());
  EXPECT_FALSE(parms->hasNVP2ReturnValue());
  parms->setNVP2ReturnValue(42);
  parms->getNVP2ReturnValue(v);
  EXPECT_EQ(v.AsInteger(), 42);
}

TEST_F(ParmsTest, ObjectAndInterfaceQuartetsUseTheirCollections) {
  // These objects live on the stack and are gone before the fixture drops the record, so the test
  // depends on the record keeping bare pointers that it neither frees nor uses when it is
  // destroyed.
  TObject simulator, in, out, work, result;
  // The same name goes into three collections with a different object each time, so a getter that
  // looked in the wrong collection would return the wrong address.
  parms->setObjectInput("target", &in);
  parms->setObjectOutput("target", &out);
  parms->setObjectWork("target", &work);
  parms->setObjectReturnValue(&result);
  EXPECT_EQ(parms->getObjectInput(" TARGET"), &in);
  EXPECT_EQ(parms->getObjectOutput("target"), &out);
  EXPECT_EQ(parms->getObjectWork("Target"), &work);
  EXPECT_EQ(parms->getObjectReturnValue(), &result);
  EXPECT_EQ(raisedMessage([&] { parms->getObjectWork("x"); }),
            "(TNamedObjectCollection.getNamedObject) There is no object in the collection with the "
            "key: X");

  // Input and output hold different objects under the one name "a", and work holds b under "b".
  // The mix lets each getter be told from the others by the pointer it returns.
  IPtr<TCounted> a(new TCounted), b(new TCounted);
  parms->setInterfaceInput("a", a);
  parms->setInterfaceOutput("a", b);
  parms->setInterfaceWork("b", b);
  parms->setInterfaceReturnValue(a);
  IPtr<IInterface> got;
  parms->getInterfaceInput("A", got);
  // Pointers are compared as IInterface because that is what got holds; the cast also makes any
  // adjustment needed to reach the base part of TCounted.
  EXPECT_EQ(got.get(), static_cast<IInterface*>(a.get()));
  parms->getInterfaceOutput("A", got);
  EXPECT_EQ(got.get(), static_cast<IInterface*>(b.get()));
  parms->getInterfaceWork("B", got);
  EXPECT_EQ(got.get(), static_cast<IInterface*>(b.get()));
  parms->getInterfaceReturnValue(got);
  EXPECT_EQ(got.get(), static_cast<IInterface*>(a.get()));
  // The name "a" is in the input and output collections but not in work. The raise shows that a
  // failed search does not go on to look in the other collections.
  EXPECT_EQ(
      raisedMessage([&] { parms->getInterfaceWork("a", got); }),
      "(TNamedObjectCollection.getNamedInterface) There is no interface in the collection with "
      "the key: A");
}

// Pointers and data buffers travel as holders in the Variants of each member.
struct HolderMember {
  const char* name;
  // The expected texts are kept per member and not built from the member's name, because the
  // return value reports a refused pointer under getNVP2ReturnValue, without the AsPointer ending
  // that the other three have.
  const char* pointerError;
  const char* bufferError;
  // Plain function pointers are used in place of member pointers because the return value takes no
  // name. The wrappers hide that difference, so the test can treat all four members alike.
  void (*setPlain)(ISimulateAProceduralCallParms&, const Variant&);
  void (*setPointer)(ISimulateAProceduralCallParms&, void*);
  void* (*getPointer)(ISimulateAProceduralCallParms&);
  void (*setBuffer)(ISimulateAProceduralCallParms&, void*, int32_t);
  void (*getBuffer)(ISimulateAProceduralCallParms&, IPtr<IDataBufferHolder>&);
};
// Lambdas that capture nothing convert to the plain function pointers above, so a wrapper must get
// all it needs from its arguments. The named members store under "P" and read under "p", which
// runs the case rule through the holder operations too.
const HolderMember kHolderMembers[] = {
    {"input", "(TSimulateAProceduralCallParms.getNVP2InputAsPointer)",
     "(TSimulateAProceduralCallParms.getNVP2InputAsDataBuf)",
     [](ISimulateAProceduralCallParms& p, const Variant& v) { p.setNVP2Input("P", v); },
     [](ISimulateAProceduralCallParms& p, void* q) { p.setNVP2InputAsPointer("P", q); },
     [](ISimulateAProceduralCallParms& p) { return p.getNVP2InputAsPointer("p"); },
     [](ISimulateAProceduralCallParms& p, void* q, int32_t n) {
       p.setNVP2InputAsDataBuf("P", q, n);
     },
     [](ISimulateAProceduralCallParms& p, IPtr<IDataBufferHolder>& b) {
       p.getNVP2InputAsDataBuf("p", b);
     }},
    {"work", "(TSimulateAProceduralCallParms.getNVP2WorkAsPointer)",
     "(TSimulateAProceduralCallParms.getNVP2WorkAsDataBuf)",
     [](ISimulateAProceduralCallParms& p, const Variant& v) { p.setNVP2Work("P", v); },
     [](ISimulateAProceduralCallParms& p, void* q) { p.setNVP2WorkAsPointer("P", q); },
     [](ISimulateAProceduralCallParms& p) { return p.getNVP2WorkAsPointer("p"); },
     [](ISimulateAProceduralCallParms& p, void* q, int32_t n) {
       p.setNVP2WorkAsDataBuf("P", q, n);
     },
     [](ISimulateAProceduralCallParms& p, IPtr<IDataBufferHolder>& b) {
       p.getNVP2WorkAsDataBuf("p", b);
     }},
    {"output", "(TSimulateAProceduralCallParms.getNVP2OutputAsPointer)",
     "(TSimulateAProceduralCallParms.getNVP2OutputAsDataBuf)",
     [](ISimulateAProceduralCallParms& p, const Variant& v) { p.setNVP2Output("P", v); },
     [](ISimulateAProceduralCallParms& p, void* q) { p.setNVP2OutputAsPointer("P", q); },
     [](ISimulateAProceduralCallParms& p) { return p.getNVP2OutputAsPointer("p"); },
     [](ISimulateAProceduralCallParms& p, void* q, int32_t n) {
       p.setNVP2OutputAsDataBuf("P", q, n);
     },
     [](ISimulateAProceduralCallParms& p, IPtr<IDataBufferHolder>& b) {
       p.getNVP2OutputAsDataBuf("p", b);
     }},
    {"return value", "(TSimulateAProceduralCallParms.getNVP2ReturnValue)",
     "(TSimulateAProceduralCallParms.getNVP2ReturnValueAsDataBuf)",
     [](ISimulateAProceduralCallParms& p, const Variant& v) { p.setNVP2ReturnValue(v); },
     [](ISimulateAProceduralCallParms& p, void* q) { p.setNVP2ReturnValueAsPointer(q); },
     [](ISimulateAProceduralCallParms& p) { return p.getNVP2ReturnValueAsPointer(); },
     [](ISimulateAProceduralCallParms& p, void* q, int32_t n) {
       p.setNVP2ReturnValueAsDataBuf(q, n);
     },
     [](ISimulateAProceduralCallParms& p, IPtr<IDataBufferHolder>& b) {
       p.getNVP2ReturnValueAsDataBuf(b);
     }},
};

// Each step overwrites the value left by the one before it, under the same name, so the order
// matters: first a pointer, then a buffer, then values that are neither. Every refusal is checked
// against what was stored last.
TEST_F(ParmsTest, PointersAndDataBuffersRoundTripAndOtherValuesAreRefused) {
  int target = 0;
  char buffer[16] = {};
  for (const HolderMember& m : kHolderMembers) {
    SCOPED_TRACE(m.name);
    m.setPointer(*parms, &target);
    EXPECT_EQ(m.getPointer(*parms), &target);
    IPtr<IDataBufferHolder> held;
    // The value now holds a pointer, so asking for a data buffer must raise. The two kinds of
    // holder can not stand in for each other, and the opposite case is checked once the buffer is
    // stored.
    EXPECT_EQ(raisedMessage([&] { m.getBuffer(*parms, held); }), m.bufferError);

    m.setBuffer(*parms, buffer, 16);
    m.getBuffer(*parms, held);
    // A fatal check, because the next lines read through held and would crash the test program if
    // it were empty.
    ASSERT_TRUE(held);
    // The address is compared, not the content: the holder refers to the caller's own memory. A
    // caller must therefore keep the buffer alive for as long as the holder may be used.
    EXPECT_EQ(held->getBuffer(), buffer);
    EXPECT_EQ(held->getLength(), 16);
    EXPECT_EQ(raisedMessage([&] { m.getPointer(*parms); }), m.pointerError);

    // The number and the text hold no interface at all, while the third value holds one that is
    // neither kind of holder. Finding some interface in the Variant is therefore not enough for a
    // getter to accept it. Four members, three values and two getters make 24 refusals.
    for (const Variant& plain :
         {Variant(7), Variant("text"), Variant(IPtr<TCounted>(new TCounted))}) {
      m.setPlain(*parms, plain);
      EXPECT_EQ(raisedMessage([&] { m.getPointer(*parms); }), m.pointerError);
      EXPECT_EQ(raisedMessage([&] { m.getBuffer(*parms, held); }), m.bufferError);
    }
  }
}

TEST_F(ParmsTest, ReportShowsInputsWorkAndOutputs) {
  parms->setNVP2Input("a", 1);
  parms->setNVP2Work("b", "w");
  std::string in, work, out, report;
  parms->nvp2InputsToString(in);
  parms->nvp2WorkToString(work);
  parms->nvp2OutputsToString(out);
  // The expected text comes from the same formatter with the name in upper case, so this test
  // fixes which pairs are shown and leaves their layout to nameVariantPairsToString.
  EXPECT_EQ(in, nameVariantPairsToString({{"A", 1, ""}}));
  EXPECT_EQ(work, nameVariantPairsToString({{"B", "w", ""}}));
  EXPECT_EQ(out, "");
  parms->getReport(report);
  // A section with entries reads as heading, colon and text. With no outputs the last one is the
  // bare heading "NVP2Output" with no colon, so a program that reads the report can not count on
  // one in each section.
  EXPECT_EQ(report, "NVP2Inputs: " + in + "\r\nNVP2Work: " + work + "\r\nNVP2Output\r\n");
}

TEST_F(ParmsTest, AnAccessKeyNeverShowsInTheDumpsOrTheReport) {
  const char* const key = "S3cret-K3y";
  // However it is set and in whichever member, the key stays readable to the call only.
  parms->setNVP2Input(PARM_DATABASE_AUTH_KEY, Variant(key));
  parms->setNVP2Input(PARM_DATABASE_AUTH_KEY, Variant(std::string(key)));
  Variant value;
  // The name comes in lower case with blanks around it and has no entry yet. The value must still
  // be masked, so the check for a secret name has to work on the normalised name and cover append
  // as well as set.
  parms->appendToNVP2Work(" parm_database_auth_key ", key, value);
  parms->setNVP2Output(PARM_DATABASE_AUTH_KEY, Variant(key));
  // Appending to a secret must join onto the real text. If the mask were what is stored, the
  // result read back below would be the mask followed by "-more".
  parms->appendToNVP2Output(PARM_DATABASE_AUTH_KEY, "-more", value);
  parms->setNVP2Input(REMOTE_USER_NAME, Variant("pilot"));
  parms->getNVP2Input(PARM_DATABASE_AUTH_KEY, value);
  EXPECT_EQ(VarToStr(value), key);
  parms->getNVP2Output(PARM_DATABASE_AUTH_KEY, value);
  EXPECT_EQ(VarToStr(value), std::string(key) + "-more");

  std::string in, work, out, report;
  parms->nvp2InputsToString(in);
  parms->nvp2WorkToString(work);
  parms->nvp2OutputsToString(out);
  parms->getReport(report);
  for (const std::string& text : {in, work, out, report}) {
    SCOPED_TRACE(text);
    // Only the first six characters of the key are searched for, so a dump that cut the value
    // short but still showed its beginning would fail as well.
    EXPECT_EQ(text.find("S3cret"), std::string::npos);
    // The mask has to appear too; a dump that simply left the entry out would pass the check above
    // but fail here.
    EXPECT_NE(text.find(SECRET_VALUE_MASK), std::string::npos);
  }
  // An ordinary value in the same list stays readable, so masking goes by name and does not blank
  // the whole dump.
  EXPECT_NE(in.find("pilot"), std::string::npos);
}

TEST_F(ParmsTest, ClearAllEmptiesTheValuesAndKeepsTheRouting) {
  IPtr<IManageRequestSteps> manager(new TNullRequestStepManager);
  TObject simulator, object;
  IPtr<TCounted> intf(new TCounted);
  parms->setIntfManageRequestSteps(manager);
  parms->setProceduralCallSimulator(&simulator);
  parms->setRequestStepComponentName("rqsCall");
  parms->setExecutionType(2);
  parms->setTimeOutSeconds(20);
  parms->setSkypeCommandID("#17");
  parms->setErrorObject(IPtr<IErrorObject>(new TErrorObject("failed")));
  parms->setNVP2Input(PARM_PASS_ME, 1);
  parms->setNVP2Output(PARM_PASS_BACK, 2);
  parms->setNVP2Work("w", 3);
  parms->setNVP2ReturnValue(4);
  parms->setObjectInput("o", &object);
  parms->setObjectReturnValue(&object);
  parms->setInterfaceWork("i", intf);
  parms->setInterfaceReturnValue(intf);

  parms->clearAll();

  EXPECT_FALSE(parms->hasNVP2ReturnValue());
  EXPECT_FALSE(parms->isNVP2InputPresent(PARM_PASS_ME));
  EXPECT_FALSE(parms->isNVP2OutputPresent(PARM_PASS_BACK));
  EXPECT_FALSE(parms->isNVP2WorkPresent("w"));
  // raisedMessage gives "<no exception>" when nothing was raised, so this accepts any error as
  // proof that the object is gone.
  EXPECT_NE(raisedMessage([&] { parms->getObjectInput("o"); }), "<no exception>");
  EXPECT_EQ(parms->getObjectReturnValue(), nullptr);
  // The record held this object both as a work value and as the return value. A count of 1 leaves
  // only the test's own reference, so clearAll must let go of both.
  EXPECT_EQ(intf->RefCount(), 1);  // work value and return value let go
  IPtr<IErrorObject> error;
  parms->getErrorObject(error);
  EXPECT_FALSE(error);
  std::string text;
  parms->getSkypeCommandID(text);
  EXPECT_EQ(text, "");

  // From here on come the settings that clearAll has to leave alone: who runs the call, how, and
  // for how long. A record can thus be filled again without being routed anew. The Skype command
  // ID above is not among them and is emptied with the values.
  EXPECT_EQ(parms->getTimeOutSeconds(), 20);
  parms->getRequestStepComponentName(text);
  EXPECT_EQ(text, "rqsCall");
  EXPECT_EQ(parms->getExecutionType(), 2);
  EXPECT_EQ(parms->getProceduralCallSimulator(), &simulator);
  IPtr<IManageRequestSteps> kept;
  parms->getIntfManageRequestSteps(kept);
  EXPECT_EQ(kept, manager);
}

TEST_F(ParmsTest, ValidateChecksTheComponentNameFirstThenTheExecutionType) {
  const std::string blank =
      "(TSimulateAProceduralCallParms.validate) The request step component name field is blank.";
  const std::string none =
      "(TSimulateAProceduralCallParms.validate) The execution type can not be set to \"none\".";
  struct Case {
    const char* componentName;
    uint8_t executionType;
    std::string expected;
  } cases[] = {
      {"  ", 1, blank},
      {"", 0, blank},
      {"rqsCall", 0, none},
      {"rqsCall", 1, "<no exception>"},
      {" rqsCall ", 2, "<no exception>"},
  };
  // The second case breaks both rules and expects the blank-name text, which proves the order of
  // the checks. Two blanks count as blank, while " rqsCall " passes with its blanks. One record
  // serves all cases, so both fields are set again on every pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.componentName);
    parms->setRequestStepComponentName(c.componentName);
    parms->setExecutionType(c.executionType);
    EXPECT_EQ(raisedMessage([&] { parms->validate(); }), c.expected);
  }
}

TEST_F(ParmsTest, TheManagerCanNotBeSetToNil) {
  IPtr<IManageRequestSteps> manager(new TNullRequestStepManager);
  IPtr<ISimulateAProceduralCallParms> withManager(
      new TSimulateAProceduralCallParms(localID(), manager));
  IPtr<IManageRequestSteps> got;
  withManager->getIntfManageRequestSteps(got);
  EXPECT_EQ(got, manager);
  EXPECT_EQ(raisedMessage([&] { withManager->setIntfManageRequestSteps(nullptr); }),
            "(TSimulateAProceduralCallParms.setIntfManageRequestSteps) The request steps manager "
            "interface can not be unassigned.");
  // The refused nil must not have replaced the manager, so the setter has to check its argument
  // before it stores anything.
  withManager->getIntfManageRequestSteps(got);
  EXPECT_EQ(got, manager);
}

// The sender is kept as a bare pointer and must outlive any use of the record. Unlike the
// parameter record, whose name is just its class name, this one's name ends in ".Create".
TEST(FinishedMySimulatedProceduralCall, NamesItsSenderAndRefusesNone) {
  TObject sender;
  IPtr<IFinishedMySimulatedProceduralCall> finished(
      new TFinishedMySimulatedProceduralCall(&sender));
  EXPECT_EQ(finished->getSender(), &sender);
  EXPECT_EQ(finished->getName(), "TFinishedMySimulatedProceduralCall.Create");
  EXPECT_EQ(GUIDToString(IFinishedMySimulatedProceduralCall::IID),
            "{A8F8A7D3-CAA9-4834-B49A-930D1D59CA20}");
  EXPECT_EQ(
      raisedMessage([] {
        IPtr<IFinishedMySimulatedProceduralCall> f(new TFinishedMySimulatedProceduralCall(nullptr));
      }),
      "(TFinishedMySimulatedProceduralCall.Create) The sending object is unassigned.");
}

}  // namespace
