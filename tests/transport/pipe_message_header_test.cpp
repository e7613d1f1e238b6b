/*
 * Pins down the header of a pipe message: an associative array whose named fields are reached
 * through typed setters, getters and presence tests. Headers are built fresh, decoded from nvp2
 * text, or made by adopting another array, and the tests follow the fields through each route.
 * Tests of the message kind combine the message ID, request type and object type; some answer
 * false when a field is absent, others raise. The ccj variant adds job fields and refuses to adopt
 * a source that lacks them. Failures are compared by their full message text, so rewording a
 * message breaks these tests.
 */
#include "transport/pipe_message_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/pipes_primitives.h"

namespace {

using Header = IPtr<IPipeMessageHeaderHelper>;
using HeaderCcj = IPtr<IPipeMessageHeaderHelper_ccj>;

// A fresh header already holds one pair, its SelfClassName, so the counts expected below start at
// 1.
Header newHeader() { return Header(new TPipeMessageHeaderHelper(true, 10, false)); }

std::string selfClassName(IAssociativeArray& a) {
  std::string text;
  a.getSelfClassName(text);
  return text;
}

std::string nvp2(IAssociativeArray& a) {
  std::string text;
  a.getAsNvp2String(text);
  return text;
}

// Reads the stored variant without a typed getter, which lets a test check its type as well as its
// value.
Variant field(IAssociativeArray& a, std::string_view name) {
  Variant v;
  a.getVariable(name, v);
  return v;
}

// A header as a peer's frame brings it: decoded pairs adopted as they are.
Header received(const std::string& text) {
  // The decoded pairs are moved into a bare array and adopted without copying. Nothing writes a
  // class name on the way, so SelfClassName is whatever the text carried.
  TDynamicNameVariantPairArray pairs = decode_nvp2(text);
  return Header(new TPipeMessageHeaderHelper(
      IPtr<IAssociativeArray>(new TAssociativeArray(std::move(pairs))), false));
}

// A plain header with everything the adopting ccj constructor demands: the ccj object type and the
// four ccj fields. The plain interface is given the ccj fields by name, since the typed ccj
// setters belong to the ccj header. Tests remove fields from this one to provoke each failure.
Header fullCcjSource() {
  Header h = newHeader();
  h->setPipeMessageID("DATA_LINK_RESULT");
  h->setPipeRequestType("CUSTOM_COMMAND_JOB_REQUEST");
  h->setPipeRequestID("{RQ-1}");
  h->setPipeObjectType("objectType_ccj");
  h->addOrReplaceVariable("ccjJobID", Variant("job-7"));
  h->addOrReplaceVariable("ccjJobType", Variant("PYTHON_SCRIPT"));
  h->addOrReplaceVariable("ccjAuthorDisplayAsName", Variant("Ann \"A\" Other"));
  h->addOrReplaceVariable("ccjJobIsCompleted", Variant(true));
  return h;
}

// Stands in for a request step; the request ID is the one answer it gives.
class FakeRequestStep : public TPostMessageUserData, public virtual IRequestStepID {
 public:
  explicit FakeRequestStep(std::string id)
      : TPostMessageUserData("FakeRequestStep"), id_(std::move(id)) {}
  std::string getRequestID() override { return id_; }

 private:
  std::string id_;
};

// ---------------- fields ----------------

TEST(PipeMessageHeader, NewHeaderHoldsOnlyItsClassName) {
  Header h = newHeader();
  EXPECT_EQ(h->getCount(), 1);
  EXPECT_EQ(selfClassName(*h), "TPipeMessageHeaderHelper");
  // Presence tests answer false for a missing field, while the getters further down raise for the
  // same field. Callers that can't be sure of a field have to ask first.
  EXPECT_FALSE(h->hasPipeMessageID());
  EXPECT_FALSE(h->hasPipeRequestID());
  EXPECT_FALSE(h->hasPipeLaunchRequestID());
  EXPECT_FALSE(h->hasPipeObjectType());
  EXPECT_FALSE(h->hasPipeRequestType());
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->getPipeMessageID(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: pipeMessageID");
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->getPipeMessageBodyIsCiphered(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: pipeMessageBodyIsCiphered");
}

TEST(PipeMessageHeader, NameValueConstructorHoldsTheOneVariable) {
  Header h(new TPipeMessageHeaderHelper("pipeMessageID", Variant("SERVER_IS_READY")));
  // The class name and the one variable passed in make two.
  EXPECT_EQ(h->getCount(), 2);
  EXPECT_TRUE(h->getStrictNames());
  EXPECT_EQ(selfClassName(*h), "TPipeMessageHeaderHelper");
  EXPECT_TRUE(h->isServerIsReady());
  EXPECT_FALSE(h->isErrorMessage());
}

TEST(PipeMessageHeader, SettersAddUnderStrictNamesAndReplace) {
  Header h = newHeader();
  h->setPipeMessageID("DATA_LINK_REQUEST");
  h->setPipeRequestType("GENERIC");
  h->setPipeRequestID("{A}");
  h->setPipeLaunchRequestID("launch-1");
  h->setPipeRequestIDChain("{A},{B}");
  h->setPipeObjectType("objectTypeSimpleResult");
  h->setPipeMessageBodyIsCiphered(true);
  h->setPipeRequestID("{C}");
  h->setPipeMessageBodyIsCiphered(false);
  // Nine setter calls touch seven different fields, as the request ID and the ciphered flag are
  // set twice. With the class name that makes 8; a setter that appended instead of replacing would
  // give 10.
  EXPECT_EQ(h->getCount(), 8);
  EXPECT_EQ(h->getPipeMessageID(), "DATA_LINK_REQUEST");
  EXPECT_EQ(h->getPipeRequestType(), "GENERIC");
  EXPECT_EQ(h->getPipeRequestID(), "{C}");
  EXPECT_EQ(h->getPipeLaunchRequestID(), "launch-1");
  EXPECT_EQ(h->getPipeRequestIDChain(), "{A},{B}");
  EXPECT_EQ(h->getPipeObjectType(), "objectTypeSimpleResult");
  EXPECT_FALSE(h->getPipeMessageBodyIsCiphered());
  // The flag is stored as a Boolean, not as text.
  EXPECT_EQ(field(*h, "pipeMessageBodyIsCiphered").VType(), varBoolean);
}

TEST(PipeMessageHeader, RoundTripThroughNvp2Text) {
  Header h = newHeader();
  h->setPipeMessageID("DATA_LINK_RESULT");
  h->setPipeRequestType("HEARTBEAT_CHECK");
  h->setPipeRequestID("{5E0C7A7B-7F39-4D57-8A43-2B0A8B1C9D10}");
  h->setPipeLaunchRequestID("");
  // The value is a,"b":c\d once C++ has read the literal, so comma, quotes, colon and backslash
  // must all survive the text form.
  h->setPipeRequestIDChain("a,\"b\":c\\d");
  h->setPipeObjectType("objectTypeSimpleResult");
  h->setPipeMessageBodyIsCiphered(true);
  const std::string text = nvp2(*h);

  Header back = newHeader();
  back->setFromNvp2String(text);
  EXPECT_TRUE(back->isEqual(IPtr<IAssociativeArray>(h.get())));
  EXPECT_EQ(back->getPipeRequestIDChain(), "a,\"b\":c\\d");
  EXPECT_EQ(back->getPipeLaunchRequestID(), "");
  EXPECT_TRUE(back->getPipeMessageBodyIsCiphered());
  EXPECT_TRUE(back->isSimpleResult());
  // Encoding the decoded header again must give the identical text, which is stricter than isEqual
  // alone: a change in the order of pairs would show here too.
  EXPECT_EQ(nvp2(*back), text);

  // The second way in, adopting decoded pairs rather than filling an existing header, must lose
  // nothing either.
  Header adopted = received(text);
  EXPECT_EQ(nvp2(*adopted), text);
}

TEST(PipeMessageHeader, ReceivedHeaderKeepsThePeersClassNameAndFields) {
  TAssociativeArray* peer = new TAssociativeArray(true, 10, false);
  // keep holds the counted reference; peer is a bare pointer that is valid only as long as keep
  // lives.
  IPtr<IAssociativeArray> keep(peer);
  peer->addOrReplaceVariable("pipeMessageID", Variant("ERROR"));
  peer->addOrReplaceVariable("peerOnlyField", Variant(42));
  Header h = received(nvp2(*peer));
  // Adoption doesn't stamp the header's own class name over the peer's, so SelfClassName tells who
  // wrote the pairs and not which class now holds them.
  EXPECT_EQ(selfClassName(*h), "TAssociativeArray");
  EXPECT_EQ(field(*h, "peerOnlyField").AsInteger(), 42);
  EXPECT_TRUE(h->isErrorMessage());
  // The peer's class name, its message ID and the field that this side has no accessor for.
  EXPECT_EQ(h->getCount(), 3);
  // Still strict: an unknown name raises.
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->getPipeRequestType(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: pipeRequestType");
}

// ---------------- tests of the kind of message ----------------

struct KindCase {
  // One row of the table: the three fields that decide the kind, then the answers expected from
  // the five kind tests. No row expects more than one of them to be true.
  const char* messageID;  // nullptr: absent
  const char* requestType;
  const char* objectType;
  bool ccjProgNotify, progNotify, ccjResult, simpleResult, errorObjAsResult;
};

TEST(PipeMessageHeader, KindTestsCompareExactlyAndAnswerFalseForAbsentFields) {
  // Several rows are near misses of the simple result in row two: one changes the letter case of
  // the object type, one that of the message ID, and one uses DATA_LINK_REQUEST in place of
  // DATA_LINK_RESULT. Each must answer false throughout.
  const KindCase cases[] = {
      {"DATA_LINK_RESULT", nullptr, nullptr, false, false, false, false, false},
      {"DATA_LINK_RESULT", nullptr, "objectTypeSimpleResult", false, false, false, true, false},
      {"DATA_LINK_RESULT", nullptr, "objecttypesimpleresult", false, false, false, false, false},
      {"data_link_result", nullptr, "objectTypeSimpleResult", false, false, false, false, false},
      {"DATA_LINK_REQUEST", nullptr, "objectTypeSimpleResult", false, false, false, false, false},
      {"DATA_LINK_RESULT", nullptr, "objectTypeErrorObjAsResult", false, false, false, false, true},
      {"DATA_LINK_RESULT", nullptr, "objectType_ProgressOrNotify", false, true, false, false,
       false},
      {"DATA_LINK_RESULT", nullptr, "objectType_ProgressOrNotify_ccj", true, false, false, false,
       false},
      {"DATA_LINK_RESULT", "CUSTOM_COMMAND_JOB_REQUEST", "objectType_ccj", false, false, true,
       false, false},
      {"DATA_LINK_REQUEST", "CUSTOM_COMMAND_JOB_REQUEST", nullptr, false, false, false, false,
       false},
      {nullptr, "CUSTOM_COMMAND_JOB_REQUEST", "objectTypeSimpleResult", false, false, false, false,
       false},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.messageID ? c.messageID : "-") + "/" +
                 (c.requestType ? c.requestType : "-") + "/" + (c.objectType ? c.objectType : "-"));
    Header h = newHeader();
    // A null entry skips the setter, so the field is truly absent and not merely empty.
    if (c.messageID) h->setPipeMessageID(c.messageID);
    if (c.requestType) h->setPipeRequestType(c.requestType);
    if (c.objectType) h->setPipeObjectType(c.objectType);
    EXPECT_EQ(h->isCCJProgNotifyMsg(), c.ccjProgNotify);
    EXPECT_EQ(h->isProgNotifyMsg(), c.progNotify);
    EXPECT_EQ(h->isCustomCommandJobResult(), c.ccjResult);
    EXPECT_EQ(h->isSimpleResult(), c.simpleResult);
    EXPECT_EQ(h->isErrorObjAsResult(), c.errorObjAsResult);
  }
}

TEST(PipeMessageHeader, IdentityTests) {
  Header h = newHeader();
  h->setPipeMessageID("DATA_LINK_REQUEST");
  h->setPipeRequestType("APPLICATION_IDENTITY_REQUEST");
  EXPECT_TRUE(h->isApplicationIdentityRequest());
  EXPECT_FALSE(h->isApplicationIdentityResult());
  // Changing the message ID alone turns the request into a result; the request type stays the same
  // for both directions.
  h->setPipeMessageID("DATA_LINK_RESULT");
  EXPECT_FALSE(h->isApplicationIdentityRequest());
  EXPECT_TRUE(h->isApplicationIdentityResult());
  h->setPipeRequestType("application_identity_request");
  EXPECT_FALSE(h->isApplicationIdentityResult());
}

TEST(PipeMessageHeader, TestsThatReadWithTheGettersRaiseOnAbsentFields) {
  const std::string noMessageID =
      "(TAssociativeArray.doGetVariable) Invalid variable name: pipeMessageID";
  // Unlike the kind tests in the table above, these four read the message ID with its getter, so a
  // header without one raises instead of answering false.
  Header h = newHeader();
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->isApplicationIdentityRequest(); }),
            noMessageID);
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->isApplicationIdentityResult(); }),
            noMessageID);
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->isServerIsReady(); }), noMessageID);
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->isErrorMessage(); }), noMessageID);

  // A data-link message without a request type raises too; another kind answers false.
  h->setPipeMessageID("DATA_LINK_REQUEST");
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->isApplicationIdentityRequest(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: pipeRequestType");
  // The request type is still missing here, yet nothing raises: the message ID is looked at first,
  // and once it is no data-link kind the request type isn't read.
  h->setPipeMessageID("ERROR");
  EXPECT_FALSE(h->isApplicationIdentityRequest());
  EXPECT_FALSE(h->isApplicationIdentityResult());
  EXPECT_TRUE(h->isErrorMessage());
}

// ---------------- the embedded error object ----------------

TEST(PipeMessageHeader, ErrorObjectTravelsAsOneElement) {
  IPtr<IPipeMessageErrorObject> error(
      new TPipeMessageErrorObject("Disk \"C\" full, sorry: retry", "CRITICAL_ERROR", true));
  Header h = newHeader();
  h->setPipeMessageID("ERROR");
  h->setErrorObject(error);

  std::string errorText;
  error->getAsNvp2String(errorText);
  // The error object is itself an associative array. Its nvp2 text is wrapped in an element named
  // errorObject, and the result is stored as one string under pipeErrorObject.
  EXPECT_EQ(field(*h, "pipeErrorObject").AsString(), encodeElement("errorObject", errorText));

  // Through the header's own wire text and back.
  Header back = received(nvp2(*h));
  // By now the error text has been encoded twice, once inside its element and once as a field of
  // the header, so the quotes, comma and colon in the message test both layers.
  IPtr<IPipeMessageErrorObject> got = back->getErrorObject();
  ASSERT_TRUE(got);
  std::string text;
  got->getErrorMessage(text);
  EXPECT_EQ(text, "Disk \"C\" full, sorry: retry");
  got->getErrorType(text);
  EXPECT_EQ(text, "CRITICAL_ERROR");
  EXPECT_TRUE(got->getCloseConnection());
  EXPECT_EQ(selfClassName(*got), "TPipeMessageErrorObject");
  EXPECT_TRUE(got->isEqual(IPtr<IAssociativeArray>(error.get())));
}

TEST(PipeMessageHeader, ErrorObjectFailures) {
  Header h = newHeader();
  // A missing error object is reported with the header's own message, not with the
  // EAA_VariableNotFound text that the plain getters give.
  EXPECT_EQ(raisedMessage([&] { h->getErrorObject(); }),
            "(TPipeMessageHeaderHelper.getErrorObject) The error object in string form could not "
            "be found.");
  IPtr<IPipeMessageErrorObject> error(new TPipeMessageErrorObject("x", "GENERAL_ERROR", false));
  std::string errorText;
  error->getAsNvp2String(errorText);
  // The body is valid each time and only the element name differs. The first two names differ from
  // errorObject in letter case alone, so the comparison is exact.
  for (const char* name : {"errorobject", "ErrorObject", "error"}) {
    SCOPED_TRACE(name);
    h->addOrReplaceVariable("pipeErrorObject", Variant(encodeElement(name, errorText)));
    EXPECT_EQ(raisedMessage([&] { h->getErrorObject(); }),
              "(TPipeMessageHeaderHelper.getErrorObject) Element name did not match the expected "
              "name.");
  }
  EXPECT_EQ(raisedMessage([&] { h->setErrorObject(nullptr); }),
            "(TPipeMessageHeaderHelper.setErrorObject) The error object is unassigned.");
}

// ---------------- adopting construction ----------------

TEST(PipeMessageHeader, AdoptedHeadersNeverShareChanges) {
  // Adopting without copying may not leak changes either, so both settings run through the same
  // steps.
  for (bool copyPairs : {false, true}) {
    SCOPED_TRACE(copyPairs);
    Header a = newHeader();
    a->setPipeMessageID("DATA_LINK_REQUEST");
    a->setPipeRequestID("{1}");
    Header b(new TPipeMessageHeaderHelper(IPtr<IAssociativeArray>(a.get()), copyPairs));
    EXPECT_EQ(selfClassName(*b), "TPipeMessageHeaderHelper");
    EXPECT_EQ(b->getPipeRequestID(), "{1}");

    // Adding a field and replacing a value are tried separately, and in both directions, because
    // sharing could show up in one and not the other: a common list of pairs would reveal
    // additions, a common pair would reveal replacements.
    b->setPipeObjectType("objectTypeSimpleResult");  // a new field in b
    EXPECT_FALSE(a->hasPipeObjectType());
    b->setPipeRequestID("{2}");  // a replaced value in b
    EXPECT_EQ(a->getPipeRequestID(), "{1}");
    a->setPipeMessageID("ERROR");  // and the other way
    EXPECT_EQ(b->getPipeMessageID(), "DATA_LINK_REQUEST");
    a->setPipeLaunchRequestID("L");
    EXPECT_FALSE(b->hasPipeLaunchRequestID());
  }
}

TEST(PipeMessageHeader, CopyPairsClearsTheExtractionMasks) {
  IPtr<IAssociativeArray> source(new TAssociativeArray(true, 10, false));
  // The third member of each pair is its extraction mask. The class name goes in first, which puts
  // pipeMessageID at index 1, where the checks below read it.
  source->setNameVariantPairs({{"SelfClassName", Variant("TPipeMessageHeaderHelper"), ""},
                               {"pipeMessageID", Variant("ERROR"), "mask"}});
  TNameVariantPair pair;
  Header kept(new TPipeMessageHeaderHelper(source, false));
  kept->getPairByIndex(1, pair);
  EXPECT_EQ(pair.xmask, "mask");
  // With copyPairs true the name and value come across but the mask is dropped; with false, as
  // above, the mask is kept.
  Header cleared(new TPipeMessageHeaderHelper(source, true));
  cleared->getPairByIndex(1, pair);
  EXPECT_EQ(pair.xmask, "");
  EXPECT_TRUE(cleared->isErrorMessage());
}

TEST(PipeMessageHeader, AdoptingNothingRaises) {
  EXPECT_EQ(raisedMessage([] { Header h(new TPipeMessageHeaderHelper(nullptr, true)); }),
            "(TPipeMessageHeaderHelper.Create) The source associative array is unassigned.");
}

// ---------------- the ccj header ----------------

TEST(PipeMessageHeaderCcj, AdoptsACompleteCcjHeader) {
  Header source = fullCcjSource();
  // The source is a plain header, so acceptance depends on the fields present and not on the
  // source's class or its SelfClassName.
  HeaderCcj h(new TPipeMessageHeaderHelper_ccj(source, false));
  EXPECT_EQ(h->getCcjJobID(), "job-7");
  EXPECT_EQ(h->getCcjJobType(), "PYTHON_SCRIPT");
  EXPECT_EQ(h->getCcjAuthorDisplayAsName(), "Ann \"A\" Other");
  EXPECT_TRUE(h->getCcjJobIsCompleted());
  EXPECT_TRUE(h->isCustomCommandJobResult());
  EXPECT_EQ(h->getPipeRequestID(), "{RQ-1}");
  // The contents are the source's, its class name included.
  EXPECT_EQ(selfClassName(*h), "TPipeMessageHeaderHelper");

  // Writing to the adopting header must leave the source alone, even though the pairs were adopted
  // without copying.
  h->setCcjJobIsCompleted(false);
  h->setCcjJobID("job-8");
  EXPECT_EQ(field(*source, "ccjJobID").AsString(), "job-7");
  EXPECT_TRUE(field(*source, "ccjJobIsCompleted").AsBoolean());

  // Over its own wire text it comes back equal.
  HeaderCcj again(new TPipeMessageHeaderHelper_ccj(received(nvp2(*h)), true));
  EXPECT_TRUE(again->isEqual(IPtr<IAssociativeArray>(h.get())));
  EXPECT_EQ(again->getCcjJobID(), "job-8");
}

// The order is part of the contract: a null source first, then the object type, then job ID, job
// type, author and completion status. The first check to fail decides the message.
TEST(PipeMessageHeaderCcj, ChecksInTheDesignedOrder) {
  const std::string prefix = "(TPipeMessageHeaderHelper_ccj.Create) ";
  // The type is checked before any ccj field: this header has none.
  Header simple = newHeader();
  simple->setPipeObjectType("objectTypeSimpleResult");
  EXPECT_EQ(raisedMessage([&] { HeaderCcj h(new TPipeMessageHeaderHelper_ccj(simple, true)); }),
            prefix + "The pipe message header type is not of type CCJ.");
  // The type is read with the getter.
  Header untyped = fullCcjSource();
  // Replacing the whole list of pairs drops the object type. The getter then raises
  // EAA_VariableNotFound before the constructor can report a wrong type with its own prefix.
  untyped->setNameVariantPairs(
      {{"SelfClassName", Variant("TPipeMessageHeaderHelper"), ""}, {"ccjJobID", Variant("j"), ""}});
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>(
                [&] { HeaderCcj h(new TPipeMessageHeaderHelper_ccj(untyped, true)); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: pipeObjectType");

  // Fields to take out of a complete source, and the message expected for the earliest of them.
  struct Missing {
    std::vector<const char*> absent;
    std::string message;
  };
  // Rows with more than one absent field show the order. With ccjJobID, ccjJobType and
  // ccjJobIsCompleted all gone, the job ID is the one reported.
  const Missing cases[] = {
      {{"ccjJobID"}, "The Job ID field is missing."},
      {{"ccjJobID", "ccjJobType", "ccjJobIsCompleted"}, "The Job ID field is missing."},
      {{"ccjJobType"}, "The Job Type field is missing."},
      {{"ccjJobType", "ccjAuthorDisplayAsName"}, "The Job Type field is missing."},
      {{"ccjAuthorDisplayAsName"}, "The author's \"display as\" field is missing."},
      {{"ccjJobIsCompleted"}, "The job completion status field is missing."},
  };
  for (const Missing& c : cases) {
    SCOPED_TRACE(c.message);
    Header source = fullCcjSource();
    // Filters a copy of the pairs and writes the rest back, so the source differs from a complete
    // one just by the fields named in the row.
    TDynamicNameVariantPairArray pairs, kept;
    source->getNameVariantPairsCopy(pairs);
    for (const TNameVariantPair& p : pairs) {
      bool drop = false;
      for (const char* name : c.absent) drop = drop || p.name == name;
      if (!drop) kept.push_back(p);
    }
    source->setNameVariantPairs(kept);
    EXPECT_EQ(raisedMessage([&] { HeaderCcj h(new TPipeMessageHeaderHelper_ccj(source, false)); }),
              prefix + c.message);
  }
  // The prefix names the base class: a null source is refused there, before the ccj checks run.
  EXPECT_EQ(raisedMessage([] { HeaderCcj h(new TPipeMessageHeaderHelper_ccj(nullptr, false)); }),
            "(TPipeMessageHeaderHelper.Create) The source associative array is unassigned.");
}

TEST(PipeMessageHeaderCcj, PlainConstructionMakesAnEmptyCcjHeaderWhoseSettersAddFields) {
  // Plain construction runs none of the adopting checks, so a ccj header can exist without its
  // fields, and its getters raise until the setters have added them.
  HeaderCcj h(new TPipeMessageHeaderHelper_ccj(true, 10, false));
  EXPECT_EQ(h->getCount(), 1);
  EXPECT_EQ(selfClassName(*h), "TPipeMessageHeaderHelper_ccj");
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { h->getCcjJobID(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: ccjJobID");
  h->setCcjJobID("j1");
  h->setCcjJobType("HTTP");
  h->setCcjAuthorDisplayAsName("Bob");
  h->setCcjJobIsCompleted(true);
  h->setPipeObjectType("objectType_ccj");
  // The class name, four ccj fields and the object type.
  EXPECT_EQ(h->getCount(), 6);
  EXPECT_EQ(h->getCcjJobType(), "HTTP");
  EXPECT_EQ(field(*h, "ccjJobIsCompleted").VType(), varBoolean);
  // Now it passes the adopting checks.
  HeaderCcj again(new TPipeMessageHeaderHelper_ccj(Header(h.get()), true));
  EXPECT_EQ(again->getCcjAuthorDisplayAsName(), "Bob");
}

// ---------------- the header of a local request step ----------------

TEST(PipeMessageHeaderCcj, LocalRequestStepHeader) {
  IPtr<IRequestStepID> step(new FakeRequestStep("{9F0B6B9E-2D41-4C4B-9A0E-3C1D2E3F4A5B}"));
  Header h = newHeaderFieldsArray_localrqs(step);
  HeaderCcj ccj;
  // The function returns the plain interface, but the object behind it must be a ccj header so
  // that a caller can query for the ccj setters.
  ASSERT_TRUE(Supports(h, ccj));
  EXPECT_EQ(selfClassName(*h), "TPipeMessageHeaderHelper_ccj");
  EXPECT_EQ(h->getPipeRequestID(), "{9F0B6B9E-2D41-4C4B-9A0E-3C1D2E3F4A5B}");
  EXPECT_EQ(h->getPipeRequestType(), "CUSTOM_COMMAND_JOB_REQUEST");
  // Class name, request ID and request type. Without an object type this header would not pass the
  // adopting ccj constructor until more fields are filled in.
  EXPECT_EQ(h->getCount(), 3);  // no ccj fields, no message ID yet
  EXPECT_FALSE(h->hasPipeMessageID());
  EXPECT_TRUE(h->getStrictNames());

  EXPECT_EQ(raisedMessage([] { newHeaderFieldsArray_localrqs(nullptr); }),
            "(newHeaderFieldsArray_localrqs) The request step interface object is unassigned.");
}

TEST(PipeMessageHeader, InterfacesAnswerToTheirDesignedGuids) {
  HeaderCcj h(new TPipeMessageHeaderHelper_ccj(true, 10, false));
  // One ccj object must answer to each of these identifiers. They are written out as text so that
  // an accidental change to an interface's GUID fails here.
  for (const char* text :
       {"{E3726754-66C8-4B52-9090-1719E677806E}", "{4210988B-859B-4C69-9CB6-8F4752C489F0}",
        "{7B72CC49-DA75-44EE-8350-CB70F6CBB271}"}) {
    SCOPED_TRACE(text);
    void* p = nullptr;
    ASSERT_EQ(h->QueryInterface(StringToGUID(text), &p), S_OK);
    h->_Release();  // the reference the query added
  }
  Header plain = newHeader();
  HeaderCcj none;
  // A plain header must refuse the ccj interface; otherwise Supports could not tell the two kinds
  // apart.
  EXPECT_FALSE(Supports(plain, none));
}

}  // namespace
