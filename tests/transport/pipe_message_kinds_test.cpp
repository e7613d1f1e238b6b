/*
 * Checks the writers and readers of the separate pipe message kinds: simple results, command
 * packages, application identities, heartbeats, progress notes and errors. A typical test writes a
 * message to frame text, passes it through the fixture's receive(), which cuts the frame with an
 * accumulator, and hands the result to the matching reader. The header arrives deciphered while an
 * enciphered body stays enciphered, so the readers take the cipher too. Writers, readers and
 * accumulator therefore have to share one key. One test compares a whole frame byte for byte with
 * text built by hand; the others check fields, outcomes and exception texts.
 */
#include "transport/pipe_message_kinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/pipes_primitives.h"
#include "transport/simple_result_factory.h"
#include "transport/support/recording_carrier.h"
#include "transport/support/wire.h"

namespace {

using Header = IPtr<IPipeMessageHeaderHelper>;
using Frame = IPtr<INewPipeMessageFromDataLink>;

// The start tag is 40 bytes and the end tag 41 because of its slash. Together with the 20-byte
// length field they make the 101 bytes that a frame adds to its content.
const std::string kStartTag = "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";
const std::string kEndTag = "</{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";

// The wire's cipher: byte i becomes (t_i + k_(i mod |k|)) mod 256.
// A compaction code: 0xFF and the term's number.
std::string code(int n) { return std::string{'\xFF', char(n)}; }

// One compacted name/variant tuple of a pair with an empty mask; `varCode` is the term of the
// Variant's type tag (12 varString, 3 varBoolean), `name` and `value` hold no term and no
// character that needs escaping, or are given already compacted.
std::string tuple(const std::string& name, int varCode, const std::string& value) {
  // Two levels of quoting: the outer element's quotes are bare, while the quotes of the three
  // fields inside it carry a backslash. The fixed part is six two-byte codes plus 25 other bytes,
  // so a tuple measures 37 + |name| + |value|; a compacted name or value counts as 2.
  return code(16) + ":\"" + code(13) + ":\\\"" + name + "\\\"," + code(14) + ":\\\"<" +
         code(varCode) + ">" + value + "</" + code(varCode) + ">\\\"," + code(15) + ":\\\"\\\"\"";
}

// Pads the decimal number with blanks on the right to the fixed width of 20, so 562 becomes three
// digits and 17 blanks. A 64-bit size has at most 20 digits, so resize() can't cut one off.
std::string lengthField(size_t length) {
  std::string field = std::to_string(length);
  field.resize(20, ' ');
  return field;
}

// Turns the out-parameter call into a return value, so that the text can stand directly inside an
// expectation.
std::string kindsNvp2(IAssociativeArray& a) {
  std::string text;
  a.getAsNvp2String(text);
  return text;
}

// Shared set-up of the tests. The accumulator takes ownership of its cipher, so it gets a second
// one from testCipher() instead of the fixture's own; both must hold the same key or the headers
// written with the one could not be read by the other.
class PipeMessageKindsTest : public ::testing::Test {
 protected:
  std::unique_ptr<TJvVigenereCipher> cipher = testCipher();
  TAccumulatePipeMessage accumulator{testCipher()};
  IPtr<ITinySocketInterface> carrier{new RecordingCarrier};

  // The frame as a peer receives it: cut by an accumulator, then carried as a received frame
  // from an identified peer.
  Frame receive(const std::string& frameText) {
    // The accumulator fills this array with the complete messages it finds; one whole frame must
    // give exactly one record.
    TDynamicPipeMessageRecordArray records;
    accumulator.accumulateData("PipeMessageKindsTest", int32_t(frameText.size()), frameText,
                               records);
    // This has to be EXPECT, not ASSERT: a fatal assertion returns without a value and so can't be
    // used in a function that returns a Frame. The null returned below takes its place, which is
    // why callers assert the frame before they use it.
    EXPECT_EQ(records.size(), 1u);
    if (records.empty()) return nullptr;
    TExtendedResourceID peer;
    peer.processID = 4242;
    peer.applicationTemporaryID = "{PEER-TEMP}";
    peer.exeFileName = "peer";
    peer.resourceID = "{CONN-1}";
    // The record's header is already deciphered by the accumulator, but its body is passed on as
    // it came over the wire. Tests that look at getBody() directly therefore see enciphered bytes
    // unless the body is empty or was sent plain.
    return Frame(
        new TNewPipeMessageFromDataLink(carrier, peer, records[0].header, records[0].body));
  }
};

// An identity that the reader accepts: positive process ID, a temporary ID and a file name. Tests
// also use it to prefill an output record, so that a reader which fails without clearing that
// record is noticed.
TApplicationIdentityRec sampleIdentity() {
  TApplicationIdentityRec identity;
  identity.processID = 31337;
  identity.applicationTemporaryID = "{6F1C0D1E-0000-4000-8000-0000000000AA}";
  identity.exeFileName = "robot_server";
  identity.launchRequestID = "{LAUNCH-9}";
  identity.commandLineArguments = {{"pipeLaunchRequestID", Variant("{LAUNCH-9}"), ""},
                                   {"mode", Variant("quiet"), ""}};
  return identity;
}

// Compares the identities with isSameApplicationIdentity and then walks the command line arguments
// pair by pair, in order. Values are compared as text, so a change of variant type alone would not
// show here.
void expectSameIdentity(const TApplicationIdentityRec& a, const TApplicationIdentityRec& b) {
  EXPECT_TRUE(isSameApplicationIdentity(a, b));
  // Stops the helper before the loop could index past the shorter list. A fatal assertion leaves
  // just this helper, not the test that called it.
  ASSERT_EQ(a.commandLineArguments.size(), b.commandLineArguments.size());
  for (size_t i = 0; i < a.commandLineArguments.size(); ++i) {
    EXPECT_EQ(a.commandLineArguments[i].name, b.commandLineArguments[i].name);
    EXPECT_EQ(VarToStr(a.commandLineArguments[i].value), VarToStr(b.commandLineArguments[i].value));
  }
}

}  // namespace

// ---------------- the golden frame of a simple result ----------------

TEST_F(PipeMessageKindsTest, GoldenFrameOfASimpleResult) {
  // The class name and the user message are the two pairs this object contributes to the body;
  // both reappear in plainBody below.
  IPtr<IAssociativeArray> result(new TSimpleResult_basic("Ready"));
  const std::string frame = encodePipeMessage_simpleResult(cipher.get(), "{RQ-7}", result);

  // Derived by hand. Compaction terms met: 3 varBoolean, 12 varString, 13 name, 14 theVariant,
  // 15 variableExtractionMask, 16 arrayElement, 27 DATA_LINK_RESULT, 40 GENERIC,
  // 52 objectTypeSimpleResult, 53 pipeMessageID, 54 pipeRequestType, 55 pipeRequestID,
  // 57 pipeObjectType, 61 pipeMessageBodyIsCiphered. None of the other texts holds a term
  // ("SelfClassName" ends in "Name", not "name").
  //
  // Header: a new header (SelfClassName first), then the fields in the order the writer sets
  // them, then pipeMessageBodyIsCiphered = True added by the frame builder.
  const std::string plainHeader =
      tuple("SelfClassName", 12, "TPipeMessageHeaderHelper") + "," + tuple(code(53), 12, code(27)) +
      "," +                                  // pipeMessageID = DATA_LINK_RESULT
      tuple(code(55), 12, "{RQ-7}") + "," +  // pipeRequestID
      tuple(code(57), 12, code(52)) + "," +  // pipeObjectType = objectTypeSimpleResult
      tuple(code(54), 12, code(40)) + "," +  // pipeRequestType = GENERIC
      tuple(code(61), 3, "True");            // pipeMessageBodyIsCiphered
  // Body: the result's pairs, SelfClassName first.
  const std::string plainBody = tuple("SelfClassName", 12, "TSimpleResult_basic") + "," +
                                tuple("SIMPLE_RESULT_USER_MESSAGE", 12, "Ready");
  // Header text and body are each enciphered from the key's first byte on; the cipher keeps
  // the length, so n = |plainHeader| and b = |plainBody|.
  const std::string cipheredHeader = vigenere(plainHeader, kTestKey);
  // The body has 69 + 1 + 68 = 138 bytes: 37 + 13 + 19 for the class name tuple, a comma, and 37 +
  // 26 + 5 for the message tuple.
  const std::string cipheredBody = vigenere(plainBody, kTestKey);
  // The count is 290 here: six tuples of 74, 41, 45, 41, 41 and 43 bytes and five commas between
  // them. It is written without padding, so its own number of digits enters the block length.
  const std::string n = std::to_string(cipheredHeader.size());
  // Header block: "pipeMetaField_MessageHeader(" (28) + n + ")" + text + "|".
  const size_t h = 28 + n.size() + 1 + cipheredHeader.size() + 1;
  // The length covers the whole frame, its tags and the length field included. With n = 290 the
  // block is 28 + 3 + 1 + 290 + 1 = 323 bytes, so L = 101 + 323 + 138 = 562.
  const size_t L = 101 + h + cipheredBody.size();
  const std::string expected = kStartTag + lengthField(L) + "pipeMetaField_MessageHeader(" + n +
                               ")" + cipheredHeader + "|" + cipheredBody + kEndTag;

  // A wrong length ends the test here, so that the comparison of binary text below runs on frames
  // of equal size.
  ASSERT_EQ(frame.size(), L);
  EXPECT_EQ(frame, expected);

  // From here on the same frame goes the other way, which ties the hand-built bytes to what the
  // reader accepts.
  Frame received = receive(frame);
  ASSERT_TRUE(received);
  IPtr<ISimpleResult> back = decodePipeMessage_simpleResult(cipher.get(), received);
  EXPECT_TRUE(back->isEqual(result));
  IPtr<ISimpleResult_basic> basic;
  // The reader returns the general result interface; the user message is reached through the more
  // specific one, which the rebuilt object must support.
  ASSERT_TRUE(Supports(back, basic));
  EXPECT_EQ(basic->getUserMessage(), "Ready");
  std::string className;
  back->getSelfClassName(className);
  EXPECT_EQ(className, "TSimpleResult_basic");
  EXPECT_EQ(back->getName(), "Ready");  // the posted-object name is the user message
}

// ---------------- round trips through frames ----------------

TEST_F(PipeMessageKindsTest, CustomCommandPackageRoundTrip) {
  // The wait time and the extra variable are set so that the comparison after the trip covers an
  // integer property and a caller-defined variable besides the command name.
  IPtr<ICustomCommandPackage> package(new TCustomCommandPackage("driveForward"));
  package->setCmdModWaitTime(250);
  package->addOrReplaceVariable("speed", Variant(7));
  // This writer takes the request ID before the cipher, unlike the other writers in these tests,
  // which take the cipher first.
  Frame received = receive(
      encodePipeMessage_ccjPackage("{STEP-3}", cipher.get(), IPtr<IAssociativeArray>(package)));
  ASSERT_TRUE(received);
  Header header = received->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_REQUEST");
  EXPECT_EQ(header->getPipeRequestType(), "CCJ_PACKAGE_REQUEST");
  EXPECT_EQ(header->getPipeRequestID(), "{STEP-3}");
  // A package is recognised by its request type, as the refusal in the next test shows; it carries
  // no object type, in contrast to results and progress messages.
  EXPECT_FALSE(header->hasPipeObjectType());

  // Both are output parameters and start out null, so the assertion after the call proves that the
  // reader filled them.
  Header outHeader;
  IPtr<ICustomCommandPackage> back;
  decodeCCJPackage(cipher.get(), received, outHeader, back);
  ASSERT_TRUE(back && outHeader);
  EXPECT_TRUE(back->isEqual(IPtr<IAssociativeArray>(package)));
  // The identifier must be the sender's own. A reader that built a new package and copied just the
  // command and variables could differ here.
  EXPECT_EQ(back->getCmdPkgID(), package->getCmdPkgID());
  EXPECT_EQ(back->getCmdPkgCommandName(), "driveForward");
  EXPECT_EQ(back->getCmdModWaitTime(), 250);
  EXPECT_EQ(outHeader->getPipeRequestID(), "{STEP-3}");
  // The out header is a record of its own.
  outHeader->setPipeRequestID("{CHANGED}");
  EXPECT_EQ(header->getPipeRequestID(), "{STEP-3}");
}

// Covers both ends: the writer refuses an empty request ID before any frame exists, and the reader
// refuses a well-formed frame of another kind.
TEST_F(PipeMessageKindsTest, PackageReaderRefusals) {
  EXPECT_EQ(raisedMessage([&] {
              encodePipeMessage_ccjPackage("", cipher.get(),
                                           IPtr<IAssociativeArray>(new TCustomCommandPackage("x")));
            }),
            "(encodePipeMessage_ccjPackage) The Request ID is empty.");
  // A simple result is no package.
  Frame received = receive(encodePipeMessage_simpleResult(
      cipher.get(), "{RQ}", IPtr<IAssociativeArray>(new TSimpleResult_basic("m"))));
  // The output starts null and has to be null after the refusal, so a caller can't mistake a
  // rejected message for a package.
  Header outHeader;
  IPtr<ICustomCommandPackage> back;
  EXPECT_EQ(raisedMessage([&] { decodeCCJPackage(cipher.get(), received, outHeader, back); }),
            "(decodeCCJPackage) The request type is not a CCJ package.");
  EXPECT_FALSE(back);
}

// Looks at the encoded text first and decodes it afterwards. The check of the text fixes names,
// order and types, which a plain round trip would not notice if writer and reader changed
// together.
TEST_F(PipeMessageKindsTest, ApplicationIdentityRoundTrip) {
  const TApplicationIdentityRec identity = sampleIdentity();
  const std::string text = encodeApplicationIdentity(identity);
  // The five fields as text, after SelfClassName, in order.
  const TDynamicNameVariantPairArray pairs = decode_nvp2(text);
  // Six pairs are the class name and the five identity fields. The assertion also protects the
  // indexing in the loop and below it.
  ASSERT_EQ(pairs.size(), 6u);
  const std::vector<std::string> names = {
      "SelfClassName", "Process ID",        "Application Temporary ID",
      "Exe File Name", "Launch Request ID", "Command Line Arguments"};
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(pairs[i].name, names[i]);
    // Numbers travel as text as well: the process ID 31337 is a string variant, so the reader has
    // to parse it.
    EXPECT_EQ(VarType(pairs[i].value), varString) << names[i];
  }
  EXPECT_EQ(VarToStr(pairs[0].value), "TAssociativeArray");
  EXPECT_EQ(VarToStr(pairs[1].value), "31337");
  // The arguments are nested: their own name/variant text is wrapped in an element called
  // commandLineArguments, and the result is the value of a single field.
  EXPECT_EQ(VarToStr(pairs[5].value),
            encodeElement("commandLineArguments", encode_nvp2(identity.commandLineArguments)));

  TApplicationIdentityRec back;
  ASSERT_TRUE(decodeApplicationIdentityResult(text, back));
  expectSameIdentity(identity, back);
}

// Spoils one field at a time in an otherwise valid identity, so that a refusal can be traced to
// that field.
TEST_F(PipeMessageKindsTest, IdentityNeedsAPositiveProcessIDATemporaryIDAndAFileName) {
  // The lambdas in the table capture nothing, which is what lets them convert to this plain
  // function pointer.
  struct Case {
    const char* what;
    void (*spoil)(TApplicationIdentityRec&);
  };
  const Case cases[] = {
      {"process ID 0", [](TApplicationIdentityRec& r) { r.processID = 0; }},
      {"negative process ID", [](TApplicationIdentityRec& r) { r.processID = -5; }},
      {"no temporary ID", [](TApplicationIdentityRec& r) { r.applicationTemporaryID.clear(); }},
      {"no exe file name", [](TApplicationIdentityRec& r) { r.exeFileName.clear(); }},
  };
  for (const Case& c : cases) {
    TApplicationIdentityRec identity = sampleIdentity();
    c.spoil(identity);
    // The output begins with a full identity. If the reader returned false and left it alone, the
    // two checks after the call would fail.
    TApplicationIdentityRec back = sampleIdentity();
    // The encoder accepts the spoiled record without complaint; the rule is enforced by the
    // decoder.
    EXPECT_FALSE(decodeApplicationIdentityResult(encodeApplicationIdentity(identity), back))
        << c.what;
    EXPECT_TRUE(isApplicationIdentityEmpty(back)) << c.what;
    EXPECT_TRUE(back.commandLineArguments.empty()) << c.what;
  }
}

// Starts from a valid encoded identity and damages it in one place. Damaged fields give false and
// a cleared record, whereas text that can't be parsed at all raises, so a caller has to be ready
// for both.
TEST_F(PipeMessageKindsTest, IdentityTextsThatDoNotDecode) {
  TApplicationIdentityRec back;
  // A missing field, a process ID that is no number, a command line under another element name:
  // false and cleared.
  auto without = [](const char* name) {
    // Decodes the sample, copies the pairs except the named one and encodes the rest again. The
    // order of the remaining pairs is kept.
    IPtr<IAssociativeArray> a(new TAssociativeArray(true, 10, false));
    a->setFromNvp2String(encodeApplicationIdentity(sampleIdentity()));
    TDynamicNameVariantPairArray pairs;
    a->getNameVariantPairs(pairs);
    TDynamicNameVariantPairArray kept;
    for (auto& p : pairs)
      if (p.name != name) kept.push_back(p);
    return encode_nvp2(kept);
  };
  auto with = [](const char* name, const std::string& value) {
    // Replaces the value of one field and leaves the others as they were, so the text still parses
    // and the fault lies in that value alone.
    IPtr<IAssociativeArray> a(new TAssociativeArray(true, 10, false));
    a->setFromNvp2String(encodeApplicationIdentity(sampleIdentity()));
    a->setVariable(name, Variant(value));
    std::string text;
    a->getAsNvp2String(text);
    return text;
  };
  // A missing command line field is refused just like a missing file name, and "12ab" is refused
  // although it begins with digits: the whole value has to be a number.
  const std::string texts[] = {
      without("Exe File Name"),
      without("Command Line Arguments"),
      with("Process ID", "12ab"),
      with("Command Line Arguments", encodeElement("otherArguments", "")),
  };
  for (const std::string& text : texts) {
    // Filled again on each pass because the previous failure has cleared it.
    back = sampleIdentity();
    EXPECT_FALSE(decodeApplicationIdentityResult(text, back));
    EXPECT_TRUE(isApplicationIdentityEmpty(back));
  }
  // A text that is no name/variant text still raises.
  EXPECT_NE(raisedMessage([&] { decodeApplicationIdentityResult("garbage", back); }),
            "<no exception>");
}

// Plays both sides of the exchange: the request that asks for an identity and the result that
// answers it with the identity of the running process.
TEST_F(PipeMessageKindsTest, IdentityRequestAndResultThroughFrames) {
  Frame request = receive(encodePipeMessage_applicationIdentityRequest(cipher.get()));
  ASSERT_TRUE(request);
  EXPECT_TRUE(isApplicationIdentityRequestHeader(request->getHeaderFields()));
  EXPECT_EQ(request->getHeaderFields()->getPipeMessageID(), "DATA_LINK_REQUEST");
  // The request says everything in its header, so its body deciphers to nothing.
  EXPECT_EQ(decipherPipeText(cipher.get(), request->getBody()), "");

  TApplicationIdentityRec local;
  getLocalApplicationIdentity(local);
  // The decoder refuses process IDs below 1, so without a positive one here the result could not
  // be read back.
  ASSERT_GT(local.processID, 0);
  // The writer is given no identity; it puts in the local one itself, which is why the test
  // fetches that for the comparison.
  Frame result = receive(encodePipeMessage_applicationIdentityResult(cipher.get(), "{ID-REQ}"));
  ASSERT_TRUE(result);
  Header header = result->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestType(), "APPLICATION_IDENTITY_REQUEST");
  EXPECT_EQ(header->getPipeRequestID(), "{ID-REQ}");
  TApplicationIdentityRec back;
  // Header and body are passed separately here. The success also leaves a filled record behind, so
  // the emptiness checked after the next call must come from clearing.
  ASSERT_TRUE(
      decodeApplicationIdentityResultMessage(cipher.get(), header, result->getBody(), back));
  expectSameIdentity(local, back);
  // The wrong expected message ID: false and cleared.
  EXPECT_FALSE(decodeServerIsReadyMessage(cipher.get(), header, result->getBody(), back));
  EXPECT_TRUE(isApplicationIdentityEmpty(back));
}

// Holds just in a process whose own identity has no launch request ID, hence the assertion before
// the message is written. The field must then be absent from the header, not present with an empty
// value.
TEST_F(PipeMessageKindsTest, IdentityResultWithoutAnyRequestIDCarriesNone) {
  TApplicationIdentityRec local;
  getLocalApplicationIdentity(local);
  ASSERT_TRUE(local.launchRequestID.empty());  // the test program was not launched by a peer
  Frame result = receive(encodePipeMessage_applicationIdentityResult(cipher.get(), ""));
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->getHeaderFields()->hasPipeRequestID());
}

// Steps through the inputs that must give false without raising: a null header, a header without a
// request type, and another request type. The last step shows that the request type suffices,
// since no message ID is ever set.
TEST_F(PipeMessageKindsTest, IsApplicationIdentityRequestHeader) {
  Header h(new TPipeMessageHeaderHelper(true, 10, false));
  EXPECT_FALSE(isApplicationIdentityRequestHeader(nullptr));
  EXPECT_FALSE(isApplicationIdentityRequestHeader(h));
  h->setPipeRequestType("HEARTBEAT_CHECK");
  EXPECT_FALSE(isApplicationIdentityRequestHeader(h));
  h->setPipeRequestType("APPLICATION_IDENTITY_REQUEST");
  EXPECT_TRUE(isApplicationIdentityRequestHeader(h));
}

// This message carries the same identity body as the identity result. What tells the two apart is
// the message ID, so the reader of the one must return false for the other even though the body
// would parse.
TEST_F(PipeMessageKindsTest, ServerIsReadyCarriesTheLocalIdentity) {
  Frame ready = receive(encodePipeMessage_serverIsReady(cipher.get()));
  ASSERT_TRUE(ready);
  Header header = ready->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "SERVER_IS_READY");
  EXPECT_TRUE(header->isServerIsReady());
  // The announcement answers no request, so neither field that would tie it to one is present.
  EXPECT_FALSE(header->hasPipeRequestType());
  EXPECT_FALSE(header->hasPipeRequestID());
  TApplicationIdentityRec local, back;
  getLocalApplicationIdentity(local);
  ASSERT_TRUE(decodeServerIsReadyMessage(cipher.get(), header, ready->getBody(), back));
  expectSameIdentity(local, back);
  EXPECT_FALSE(
      decodeApplicationIdentityResultMessage(cipher.get(), header, ready->getBody(), back));
}

// The answer consists of its header: the request ID links it to the check, and for that reason an
// empty one is refused.
TEST_F(PipeMessageKindsTest, HeartbeatResult) {
  EXPECT_EQ(raisedMessage([&] { encodeHeartbeatCheckResult(cipher.get(), ""); }),
            "(encodeHeartbeatCheckResult) The request ID can not be empty.");
  Frame beat = receive(encodeHeartbeatCheckResult(cipher.get(), "{HB-1}"));
  ASSERT_TRUE(beat);
  Header header = beat->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestType(), "HEARTBEAT_CHECK");
  EXPECT_EQ(header->getPipeRequestID(), "{HB-1}");
  // Can be compared without deciphering, because the cipher keeps the length and an empty text
  // stays empty.
  EXPECT_EQ(beat->getBody(), "");
}

// Progress messages share message ID and request type with generic results; the object type marks
// them. The reader checks it and names the type it found when it refuses.
TEST_F(PipeMessageKindsTest, ProgressMessageRoundTrip) {
  Frame progress =
      receive(encodePipeMessage_ProgNotifyMsgResult(cipher.get(), "{RQ-P}", "Working..."));
  ASSERT_TRUE(progress);
  Header header = progress->getHeaderFields();
  EXPECT_EQ(header->getPipeObjectType(), "objectType_ProgressOrNotify");
  EXPECT_EQ(header->getPipeRequestType(), "GENERIC");
  EXPECT_EQ(header->getPipeRequestID(), "{RQ-P}");
  EXPECT_NE(progress->getBody(), "Working...");  // enciphered on the wire
  EXPECT_EQ(decodeProgNotifyMsg(cipher.get(), progress)->getUserMessage(), "Working...");
  // Not the job server's kind.
  EXPECT_EQ(raisedMessage([&] { decodeCCJProgNotifyMsg(cipher.get(), progress); }),
            "(decodeCCJProgNotifyMsg) The object is not a custom command job progress/notify "
            "message.  Object type: objectType_ProgressOrNotify");
}

// Builds the header field by field and uses the general encoder. Apart from the sample texts it
// differs from the previous test's message in the suffix of the object type, and that alone
// decides which of the two readers accepts it.
TEST_F(PipeMessageKindsTest, JobServerProgressKind) {
  Header h(new TPipeMessageHeaderHelper(true, 10, false));
  h->setPipeMessageID("DATA_LINK_RESULT");
  h->setPipeRequestType("GENERIC");
  h->setPipeObjectType("objectType_ProgressOrNotify_ccj");
  h->setPipeRequestID("{J}");
  Frame progress = receive(encodePipeMessage(cipher.get(), h, "Step 2 of 5", true));
  ASSERT_TRUE(progress);
  EXPECT_EQ(decodeCCJProgNotifyMsg(cipher.get(), progress)->getUserMessage(), "Step 2 of 5");
  EXPECT_EQ(raisedMessage([&] { decodeProgNotifyMsg(cipher.get(), progress); }),
            "(decodeProgNotifyMsg) The object is not a progress/notify message.  Object type: "
            "objectType_ProgressOrNotify_ccj");
}

// The writer refuses a missing request ID and an empty message with separate texts, so each call
// leaves out one of them and supplies the other.
TEST_F(PipeMessageKindsTest, ProgressRefusals) {
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_ProgNotifyMsgResult(cipher.get(), "", "m"); }),
            "(encodePipeMessage_ProgNotifyMsgResult) The Request ID can not be empty.");
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_ProgNotifyMsgResult(cipher.get(), "{R}", ""); }),
            "(encodePipeMessage_ProgNotifyMsgResult) The message can not be empty.");
  // A valid result ID with no object type: the readers must report the type as missing, which is a
  // different error from finding a wrong type.
  Header noType(new TPipeMessageHeaderHelper(true, 10, false));
  noType->setPipeMessageID("DATA_LINK_RESULT");
  EXPECT_EQ(raisedMessage([&] { decodeProgNotifyMsg(cipher.get(), noType, ""); }),
            "(decodeProgNotifyMsg) The object type is missing.");
  EXPECT_EQ(raisedMessage([&] { decodeCCJProgNotifyMsg(cipher.get(), noType, ""); }),
            "(decodeCCJProgNotifyMsg) The object type is missing.");
}

// An error message holds two things: the error object sits in its header, and the header of the
// failed request forms its body. The request ID is also copied to the outer header, so the sender
// of the request can match the error without opening the body.
TEST_F(PipeMessageKindsTest, ErrorMessageCarriesTheFailedRequestsHeader) {
  Header failed(new TPipeMessageHeaderHelper(true, 10, false));
  failed->setPipeMessageID("DATA_LINK_REQUEST");
  failed->setPipeRequestType("GET_STATUS");
  failed->setPipeRequestID("{FAILED-1}");
  Frame error = receive(encodePipeMessage_invalidRequest(cipher.get(), "unknown command", failed));
  ASSERT_TRUE(error);
  Header header = error->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "ERROR");
  EXPECT_EQ(header->getPipeRequestID(), "{FAILED-1}");

  IPtr<IPipeMessageErrorObject> errorObject;
  std::string errorText;
  Header failedBack;
  ASSERT_TRUE(decodeNewPipeMessageHeader(cipher.get(), error, errorObject, errorText, failedBack));
  // The text is not empty on success, so callers have to go by the returned bool and not by
  // whether there is a text.
  EXPECT_EQ(errorText, "(no decoding errors occurred).");
  ASSERT_TRUE(errorObject && failedBack);
  std::string text;
  errorObject->getErrorMessage(text);
  // The prefix comes from the writer; the caller passed just "unknown command".
  EXPECT_EQ(text, "Invalid request: unknown command");
  errorObject->getErrorType(text);
  EXPECT_EQ(text, "INVALID_PIPE_MESSAGE");
  EXPECT_FALSE(errorObject->getCloseConnection());
  // The failed header comes back complete, with the ID, type and request ID set above.
  EXPECT_TRUE(failedBack->isEqual(IPtr<IAssociativeArray>(failed)));
}

// Runs the three writers that share one signature through the same steps. Each has its own error
// type and text prefix; two of the type names differ just by the ending _ERROR.
TEST_F(PipeMessageKindsTest, ErrorWritersTypesAndTexts) {
  struct Case {
    std::string (*write)(TJvVigenereCipher*, const std::string&,
                         const IPtr<IPipeMessageHeaderHelper>&);
    const char* type;
    const char* text;
  };
  const Case cases[] = {
      {encodePipeMessage_invalidRequest, "INVALID_PIPE_MESSAGE", "Invalid request: why"},
      {encodePipeMessage_invalidPipeMessage, "INVALID_PIPE_MESSAGE_ERROR",
       "Invalid pipe message error: why"},
      {encodePipeMessage_connectionDenied, "CONNECTION_DENIED", "Connection denied: why"},
  };
  for (const Case& c : cases) {
    // A failed request without a request ID: none is copied, the body is still its header.
    Header failed(new TPipeMessageHeaderHelper("pipeMessageID", Variant("DATA_LINK_REQUEST")));
    Frame error = receive(c.write(cipher.get(), "why", failed));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->getHeaderFields()->hasPipeRequestID()) << c.type;
    // Deciphers the body by hand and compares it with the failed header's own text, so this check
    // does not depend on the error reader.
    EXPECT_EQ(decipherPipeText(cipher.get(), error->getBody()), kindsNvp2(*failed)) << c.type;
    IPtr<IPipeMessageErrorObject> errorObject;
    std::string errorText, text;
    Header failedBack;
    ASSERT_TRUE(
        decodeNewPipeMessageHeader(cipher.get(), error, errorObject, errorText, failedBack));
    errorObject->getErrorType(text);
    EXPECT_EQ(text, c.type);
    errorObject->getErrorMessage(text);
    EXPECT_EQ(text, c.text);
  }
}

// An error can occur without a request to blame. The body is then empty, and the reader must
// report that by setting the failed header to null.
TEST_F(PipeMessageKindsTest, ErrorWithoutAFailedHeaderHasAnEmptyBody) {
  IPtr<IPipeMessageErrorObject> sent(
      new TPipeMessageErrorObject("gone", "CONNECTION_DENIED", true));
  Frame error = receive(encodePipeMessage_error(cipher.get(), sent));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->getBody(), "");
  IPtr<IPipeMessageErrorObject> errorObject;
  std::string errorText;
  // Starts as a real object so that the null after the call shows the reader has reset it.
  Header failedBack(new TPipeMessageHeaderHelper(true, 10, false));
  ASSERT_TRUE(decodeNewPipeMessageHeader(cipher.get(), error, errorObject, errorText, failedBack));
  EXPECT_FALSE(failedBack);
  ASSERT_TRUE(errorObject);
  EXPECT_TRUE(errorObject->getCloseConnection());
}

// The reader does not let the exception for the missing error object escape: it returns false and
// hands over the exception's class and message as text.
TEST_F(PipeMessageKindsTest, ErrorHeaderWithoutAnErrorObjectReportsFalse) {
  Header h(new TPipeMessageHeaderHelper("pipeMessageID", Variant("ERROR")));
  // An object left from an earlier message must not come back as this one's.
  IPtr<IPipeMessageErrorObject> errorObject(
      new TPipeMessageErrorObject("old", "GENERAL_ERROR", false));
  std::string errorText;
  Header failedBack;
  EXPECT_FALSE(decodeNewPipeMessageHeader(cipher.get(), h, "", errorObject, errorText, failedBack));
  EXPECT_EQ(
      errorText,
      "(EClass:Exception) (TPipeMessageHeaderHelper.getErrorObject) The error object in string "
      "form could not be found.");
  EXPECT_FALSE(errorObject);
}

// An error object can also travel as the answer to a request. Message ID and object type are then
// those of a result, while request type and request ID are taken from the request's header.
TEST_F(PipeMessageKindsTest, ErrorObjectAsResultKeepsTheRequestType) {
  Header request(new TPipeMessageHeaderHelper(true, 10, false));
  request->setPipeMessageID("DATA_LINK_REQUEST");
  request->setPipeRequestType("GET_STATUS");
  request->setPipeRequestID("{RQ-E}");
  IPtr<IErrorObject> sent(new TErrorObject("motor stalled"));
  Frame result = receive(encodePipeMessage_errorAsResult(cipher.get(), sent, request));
  ASSERT_TRUE(result);
  Header header = result->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "DATA_LINK_RESULT");
  EXPECT_EQ(header->getPipeRequestType(), "GET_STATUS");
  EXPECT_EQ(header->getPipeRequestID(), "{RQ-E}");
  EXPECT_EQ(header->getPipeObjectType(), "objectTypeErrorObjAsResult");
  // The reader rebuilds the error object from the body, unlike the error messages above, whose
  // object is in the header.
  IPtr<IErrorObject> back = decodePipeMessage_errorObjAsResult(cipher.get(), result);
  EXPECT_TRUE(back->isEqual(IPtr<IAssociativeArray>(sent)));
  std::string text;
  back->getErrorMessage(text);
  EXPECT_EQ(text, "motor stalled");

  // Without a request type the writer puts "GENERIC".
  Frame plain = receive(encodePipeMessage_errorObjAsResult(cipher.get(), "{RQ-F}", sent));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->getHeaderFields()->getPipeRequestType(), "GENERIC");
  // An error object as result is no simple result, and the reverse.
  EXPECT_EQ(raisedMessage([&] { decodePipeMessage_simpleResult(cipher.get(), plain); }),
            "(decodePipeMessage_simpleResult) The encoded pipe message is not a simple result.");

  // This writer derives its fields from the request's header, so it refuses a null header and, in
  // the next case, one that has no request ID to answer.
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_errorAsResult(cipher.get(), sent, nullptr); }),
            "(encodePipeMessage_errorAsResult) The header fields array is empty.");
  Header noID(new TPipeMessageHeaderHelper("pipeMessageID", Variant("DATA_LINK_REQUEST")));
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_errorAsResult(cipher.get(), sent, noID); }),
            "(encodePipeMessage_errorAsResult) The request step ID is missing.");
}

// The opposite of the error writer above: a request type in the given header does not survive, and
// the frame says GENERIC.
TEST_F(PipeMessageKindsTest, SimpleResultReplacesTheRequestType) {
  Header given(new TPipeMessageHeaderHelper(true, 10, false));
  given->setPipeRequestType("CCJ_PACKAGE_REQUEST");
  Frame result = receive(encodePipeMessage_simpleResult(
      cipher.get(), "{RQ-S}", IPtr<IAssociativeArray>(new TSimpleResult_basic("done")), given));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->getHeaderFields()->getPipeRequestType(), "GENERIC");
  // A simple result and an error object sent as a result are both data link results; the object
  // type keeps the readers from taking one for the other.
  EXPECT_EQ(raisedMessage([&] { decodePipeMessage_errorObjAsResult(cipher.get(), result); }),
            "(decodePipeMessage_errorObjAsResult) The encoded pipe message is not an error object "
            "being treated as a result.");
}

// The ID and the object are checked separately, so each call gets one of them right.
TEST_F(PipeMessageKindsTest, SimpleResultWriterRefusals) {
  EXPECT_EQ(raisedMessage([&] {
              encodePipeMessage_simpleResult(cipher.get(), "",
                                             IPtr<IAssociativeArray>(new TSimpleResult_basic("x")));
            }),
            "(encodePipeMessage_simpleResult) The request ID is unassigned.");
  EXPECT_EQ(raisedMessage([&] { encodePipeMessage_simpleResult(cipher.get(), "{R}", nullptr); }),
            "(encodePipeMessage_simpleResult) The associative array interface is unassigned.");
}

// The factory behind the simple-result reader: it rebuilds known classes by name and refuses
// others; pairs without SelfClassName are refused before it is asked.
TEST_F(PipeMessageKindsTest, SimpleResultReaderUsesTheClassFactory) {
  // Sends a record made of arbitrary pairs. The writer does not look at the class name, which
  // makes it possible to put unknown or nameless objects on the wire and test the reader alone.
  auto frameOf = [&](const TDynamicNameVariantPairArray& pairs) {
    IPtr<IAssociativeArray> record(new TAssociativeArray(pairs));
    return receive(encodePipeMessage_simpleResult(cipher.get(), "{RQ-F}", record));
  };
  // Known name, in another letter case.
  Frame known = frameOf({{"SelfClassName", Variant("tsimpleresult_BASIC"), ""},
                         {"SIMPLE_RESULT_USER_MESSAGE", Variant("hello"), ""}});
  ASSERT_TRUE(known);
  IPtr<ISimpleResult> back = decodePipeMessage_simpleResult(cipher.get(), known);
  // The name was sent in mixed case, and the object must still be of the class with the user
  // message, so the lookup ignores letter case.
  EXPECT_TRUE(Supports<ISimpleResult_basic>(back.get()));
  EXPECT_EQ(back->getName(), "hello");

  Frame unknown = frameOf({{"SelfClassName", Variant("TNoSuchResult"), ""},
                           {"SIMPLE_RESULT_USER_MESSAGE", Variant("hello"), ""}});
  ASSERT_TRUE(unknown);
  // Checks the exception type and not its wording: a caller can tell an unknown class from other
  // failures by ESelfClassNameUnknown.
  EXPECT_NE(raisedMessage<ESelfClassNameUnknown>(
                [&] { decodePipeMessage_simpleResult(cipher.get(), unknown); }),
            "<no exception>");

  Frame nameless = frameOf({{"SIMPLE_RESULT_USER_MESSAGE", Variant("hello"), ""}});
  ASSERT_TRUE(nameless);
  EXPECT_EQ(raisedMessage([&] { decodePipeMessage_simpleResult(cipher.get(), nameless); }),
            "(decodePipeMessage_simpleResult) The associative array is missing a self class name "
            "element.");

  // The message ID is tested first, so the empty body passed here plays no part in the refusal.
  Header notAResult(new TPipeMessageHeaderHelper("pipeMessageID", Variant("DATA_LINK_REQUEST")));
  EXPECT_EQ(raisedMessage([&] { decodePipeMessage_simpleResult(cipher.get(), notAResult, ""); }),
            "(decodePipeMessage_simpleResult) The encoded pipe message is not a data link result.");
}

// The last argument turns off enciphering of the body. The cipher is still passed, since the
// accumulator deciphers the header before it can read it, and the header's flag tells the peer
// that the body is plain.
TEST_F(PipeMessageKindsTest, IdOnlyMessage) {
  Frame plain =
      receive(encodePipeMessage_idOnly(cipher.get(), "SERVER_IS_READY", "open text", false));
  ASSERT_TRUE(plain);
  Header header = plain->getHeaderFields();
  EXPECT_EQ(header->getPipeMessageID(), "SERVER_IS_READY");
  EXPECT_FALSE(header->getPipeMessageBodyIsCiphered());
  EXPECT_EQ(plain->getBody(), "open text");
}
