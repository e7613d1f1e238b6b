/*
 * Checks the framing layer in three stages: encodePipeMessage, which builds a frame; the
 * primitives that read its length, take out its content and split that into header and body; and
 * the accumulator, which cuts frames out of data arriving in pieces. Expected frames are mostly
 * built by hand from the tag, length and marker constants, so encoder and decoder aren't tested
 * just against each other. The fixture's accumulator keeps its buffer between feeds, while the
 * record array holds the result of the latest feed. After an error the accumulator must be back in
 * its empty state, ready for a new frame.
 */
#include "transport/pipes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "transport/support/wire.h"

namespace {

using Header = IPtr<IPipeMessageHeaderHelper>;

// Offsets used below follow from these sizes: the start tag fills bytes 0 to 39, the length field
// 40 to 59, the content begins at 60, and the last 41 bytes are the end tag.
const std::string kPipesStartTag = "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";
const std::string kPipesEndTag = "</{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";
// 28 bytes long, its opening parenthesis included; the length of the header text, a ")" and the
// text itself follow.
const std::string kMarker = "pipeMetaField_MessageHeader(";
// The accumulator puts this name in parentheses in front of its error messages, so expected texts
// are built from it.
constexpr const char* kCaller = "TSocketClientExtended.fpSocketDataAvailable";

// Returns the name/variant text of a header, the plain form that is enciphered or, without a
// cipher, goes straight into the frame.
std::string pipesNvp2(IAssociativeArray& a) {
  std::string text;
  a.getAsNvp2String(text);
  return text;
}

// Makes a new header per call. That matters because encodePipeMessage adds a field to the header
// it is given, so a shared one would carry changes from test to test. A request type is set since
// the encoder refuses results without one.
Header resultHeader(const std::string& requestID = "{RQ-1}") {
  Header h(new TPipeMessageHeaderHelper(true, 10, false));
  h->setPipeMessageID("DATA_LINK_RESULT");
  h->setPipeRequestType("GET_STATUS");
  h->setPipeRequestID(requestID);
  h->setPipeObjectType("objectTypeSimpleResult");
  return h;
}

// L in decimal, left-aligned in 20 blanks.
std::string pipesLengthField(long long length) {
  // Takes a signed number so that invalid fields can be written as well: -5 gives two characters
  // and 18 blanks.
  std::string field = std::to_string(length);
  field.resize(20, ' ');
  return field;
}

// A frame around any content, built by hand: L = 101 + content.
std::string handFrame(const std::string& content) {
  // Leaves out the encoder, so the content may be anything, malformed header blocks included,
  // while tags and length stay right. "CONTENT" gives a declared length of 108.
  return kPipesStartTag + pipesLengthField(101 + (long long)content.size()) + content +
         kPipesEndTag;
}

// A frame of the system (header and body enciphered) for request `id`.
std::string frameFor(TJvVigenereCipher* cipher, const std::string& id, const std::string& body) {
  // The shortcut for tests that care about how frames are cut. The request ID tells the delivered
  // records apart.
  return encodePipeMessage(cipher, resultHeader(id), body, true);
}

// A frame of exactly `length` bytes, padded by its body.
std::string frameOfLength(TJvVigenereCipher* cipher, size_t length) {
  // The body takes up what the overhead leaves: length - 101 - block. The requested length must be
  // at least 101 plus the header block, or the unsigned subtraction would wrap around.
  Header h = resultHeader("{BIG}");
  // Set before measuring, because the encoder adds this field anyway. Without it the measured
  // block would be shorter than the one sent, and the frame would miss the wanted length.
  h->setPipeMessageBodyIsCiphered(true);
  const size_t block = buildPipeMessageHeaderBlock(cipher, h).size();
  const std::string frame =
      encodePipeMessage(cipher, h, std::string(length - 101 - block, 'x'), true);
  // Guards the helper itself, since the limit tests depend on a difference of a single byte.
  EXPECT_EQ(frame.size(), length);
  return frame;
}

// Reads the ID from the deciphered header of a record.
std::string requestIDOf(const TPipeMessageRecord& record) {
  return record.header->getPipeRequestID();
}

// The accumulator owns its own cipher with the same key as the fixture's, so frames written with
// the one can be read by the other.
class PipesTest : public ::testing::Test {
 protected:
  std::unique_ptr<TJvVigenereCipher> cipher = testCipher();
  TAccumulatePipeMessage accumulator{testCipher()};
  TDynamicPipeMessageRecordArray records;

  // Passes the size of the data as the declared length; the test of that parameter calls
  // accumulateData directly.
  void feed(const std::string& data) {
    accumulator.accumulateData(kCaller, int32_t(data.size()), data, records);
  }
  // The message of the accumulator's error, with the records it left.
  template <class E = Exception>
  std::string feedFails(const std::string& data) {
    // Catches the exception and returns its message, so the test goes on and can look at the
    // records and at the state of the accumulator afterwards.
    return raisedMessage<E>([&] { feed(data); });
  }
  // The state before any data: no bytes, no length, and -1 as the expected length. It must be
  // reached after the last complete frame and after an error alike.
  void expectEmpty() {
    EXPECT_EQ(accumulator.bufferedLength(), 0u);
    EXPECT_FALSE(accumulator.lengthKnown());
    EXPECT_EQ(accumulator.expectedLength(), -1);
  }
};

}  // namespace

// ---------------- the frame ----------------

TEST_F(PipesTest, GoldenFrameOfASimpleResult) {
  Header header = resultHeader();
  // The header text the peer must see: the header's pairs with pipeMessageBodyIsCiphered = true
  // added last, as name/variant text, enciphered byte by byte under the key.
  Header sent = resultHeader();
  // Set on a second header, so the expected text is made without using the header that the encoder
  // will change.
  sent->setPipeMessageBodyIsCiphered(true);
  const std::string plainHeader = pipesNvp2(*sent);
  const std::string cipheredHeader = vigenere(plainHeader, kTestKey);
  const std::string n = std::to_string(cipheredHeader.size());
  // Body "Hi" enciphered by hand: 'H' 0x48 + '{' 0x7B = 0xC3, 'i' 0x69 + '0' 0x30 = 0x99.
  const std::string cipheredBody = "\xC3\x99";
  // Header block: marker (28) + n + ")" + text (n) + "|", so h = 30 + digits(n) + n;
  // L = 101 + h + b with b = 2.
  const size_t h = 28 + n.size() + 1 + cipheredHeader.size() + 1;
  // The 2 is the length of the enciphered body, which equals that of "Hi".
  const size_t L = 101 + h + 2;
  const std::string expected = "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>" + pipesLengthField(L) +
                               "pipeMetaField_MessageHeader(" + n + ")" + cipheredHeader + "|" +
                               cipheredBody + "</{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>";

  const std::string frame = encodePipeMessage(cipher.get(), header, "Hi", true);
  ASSERT_EQ(frame.size(), L);
  EXPECT_EQ(frame, expected);
  // Picks the field out by its position, independent of the comparison above.
  EXPECT_EQ(frame.substr(40, 20), pipesLengthField(L));
  EXPECT_TRUE(header->getPipeMessageBodyIsCiphered());  // set in the caller's header

  Header decoded;
  std::string body;
  ASSERT_TRUE(decodePipeMessage_headerfields(cipher.get(), frame, decoded, body));
  // Equality includes the flag that the encoder added to the caller's header; a copy of the header
  // from before the call would not match.
  EXPECT_TRUE(decoded->isEqual(IPtr<IAssociativeArray>(header.get())));
  std::string className;
  decoded->getSelfClassName(className);
  EXPECT_EQ(className, "TPipeMessageHeaderHelper");
  // Decoding stops at the header. The body comes back enciphered, and decipherPipeText is a
  // separate step for the caller.
  EXPECT_EQ(body, cipheredBody);
  EXPECT_EQ(decipherPipeText(cipher.get(), body), "Hi");
}

// With a null cipher nothing is enciphered. The frame then consists of readable text and can be
// compared with one made by hand.
TEST_F(PipesTest, WithoutCipherTheHeaderAndBodyArePlain) {
  Header header = resultHeader();
  const std::string frame = encodePipeMessage(nullptr, header, "plain body", false);
  EXPECT_FALSE(header->getPipeMessageBodyIsCiphered());
  // Taken after the call, so that a field set by the encoder is part of the expected text.
  const std::string text = pipesNvp2(*header);
  EXPECT_EQ(frame, handFrame(kMarker + std::to_string(text.size()) + ")" + text + "|plain body"));
  EXPECT_EQ(decipherPipeText(nullptr, "\x01\xFF"), "\x01\xFF");
}

// Each case breaks one precondition. The texts are distinct, so the table also fixes which check
// answers for which input.
TEST_F(PipesTest, EncodeRefusals) {
  Header noID(new TPipeMessageHeaderHelper(true, 10, false));
  Header request(new TPipeMessageHeaderHelper(true, 10, false));
  request->setPipeMessageID("DATA_LINK_REQUEST");
  Header result(new TPipeMessageHeaderHelper(true, 10, false));
  result->setPipeMessageID("DATA_LINK_RESULT");
  // Holds the arguments of one call next to its expected message. The body text is the same
  // throughout because none of the refusals depends on it.
  struct Case {
    Header header;
    TJvVigenereCipher* cipher;
    bool cipherBody;
    const char* message;
  } cases[] = {
      {Header(), cipher.get(), true, "(encodePipeMessage) Header fields can not be unassigned."},
      {noID, cipher.get(), true, "(encodePipeMessage) Message ID is missing."},
      {request, cipher.get(), true,
       "(encodePipeMessage) Data link request does not have a request type."},
      {result, cipher.get(), true,
       "(encodePipeMessage) Data link result does not have a request type."},
      {resultHeader(), nullptr, true,
       "(encodePipeMessage) Ciphering of the message body was requested but the cipher is "
       "unassigned."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedMessage([&] { encodePipeMessage(c.cipher, c.header, "b", c.cipherBody); }),
              c.message);
    // A refused header must be left as it was: the checks come before the field is added. The
    // first case has no header to look at.
    if (c.header) {
      EXPECT_FALSE(c.header->variableExists("pipeMessageBodyIsCiphered")) << c.message;
    }
  }
  // Only those two message IDs need a request type; IDs compare case-sensitively.
  Header other(new TPipeMessageHeaderHelper(true, 10, false));
  // In lower case this is an ordinary ID, so the missing request type is accepted.
  other->setPipeMessageID("data_link_request");
  EXPECT_NO_THROW(encodePipeMessage(cipher.get(), other, "", true));
}

// The request ID holds the characters that end the count and the text, and the end tag appears in
// both a header field and the body. Code that searched for delimiters would cut too early; going
// by the declared lengths gives the right pieces.
TEST_F(PipesTest, HeaderTextIsCutByItsLengthNotBySearching) {
  Header header = resultHeader("a)|b)|");
  header->addOrReplaceVariable("note", Variant(std::string(kPipesEndTag) + "|)"));
  const std::string body = "body with " + kPipesEndTag + " inside";
  // Without cipher the header text is plain; split the content directly.
  const std::string plainFrame = encodePipeMessage(nullptr, header, body, false);
  // The split is called directly because the one-shot decoder refuses to work without a cipher.
  Header decoded;
  std::string received;
  ASSERT_TRUE(splitPipeMessageContent(
      nullptr, extractPipeMessageContent(plainFrame, int32_t(plainFrame.size())), decoded,
      received));
  EXPECT_EQ(decoded->getPipeRequestID(), "a)|b)|");
  EXPECT_EQ(received, body);

  const std::string frame = encodePipeMessage(cipher.get(), header, body, true);
  ASSERT_TRUE(decodePipeMessage_headerfields(cipher.get(), frame, decoded, received));
  EXPECT_EQ(decoded->getPipeRequestID(), "a)|b)|");
  EXPECT_EQ(decipherPipeText(cipher.get(), received), body);
  // The accumulator cuts by the declared length too.
  feed(frame + plainFrame.substr(0, 10));
  // The first ten bytes of the next frame stay in the buffer and must not produce a record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(decipherPipeText(cipher.get(), records[0].body), body);
}

// ---------------- the primitives ----------------

TEST_F(PipesTest, PeekReadsTheLengthField) {
  // The returned bool says whether enough text for the field was there, not whether the field is
  // good. False means wait for more; true with an error means the data is bad, and the length is
  // then -1.
  struct Case {
    std::string text;
    bool result;
    int32_t length;
    const char* error;
  };
  // Same tag in lower case, to show that the comparison respects letter case.
  const std::string lowerTag = "<{cb19faa3-f55c-4889-b951-6ddc4bd4bb7b}>";
  // The first text has 40 + 19 = 59 bytes, one too few. Blanks and a tab around the digits are
  // allowed, a blank between them is not. The largest accepted value is 2147483647; one more no
  // longer fits 32 bits and is an error, not a wrapped number.
  const Case cases[] = {
      {kPipesStartTag + std::string(19, ' '), false, -1, ""},
      {kPipesStartTag + "250" + std::string(17, ' '), true, 250, ""},
      {kPipesStartTag + " 250\t" + std::string(15, ' ') + "trailing body", true, 250, ""},
      {kPipesStartTag + std::string(20, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {kPipesStartTag + "25 0" + std::string(16, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {kPipesStartTag + "99999999999" + std::string(9, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      // Decimal digits only: no sign, no hexadecimal prefix.
      {kPipesStartTag + "-5" + std::string(18, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {kPipesStartTag + "+250" + std::string(16, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {kPipesStartTag + "$FA" + std::string(17, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {kPipesStartTag + "0x250" + std::string(15, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {kPipesStartTag + "2147483647" + std::string(10, ' '), true, INT32_MAX, ""},
      {kPipesStartTag + "2147483648" + std::string(10, ' '), true, -1,
       "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {lowerTag + "250" + std::string(17, ' '), true, -1,
       "(peekPipeMessageLength) The message does not begin with the proper Start Tag."},
  };
  for (const Case& c : cases) {
    // The three outputs start with values that none of the cases expects together, so an output
    // the function forgets to set shows up.
    int32_t length = 7;
    bool isError = true;
    std::string errorText = "stale";
    EXPECT_EQ(peekPipeMessageLength(c.text, length, isError, errorText), c.result) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    EXPECT_EQ(isError, *c.error != 0) << c.text;
    EXPECT_EQ(errorText, c.error) << c.text;
  }
}

// A frame the fuzzer found: its length field, "\x01" and seven NULs, then "$00080000000000000000"
// cut by the field's end, was read as hexadecimal to INT32_MIN, and the content's length was
// computed from it with an overflow. The field is no length: the frame is refused, nothing is read
// outside it, and the accumulator refuses it too.
TEST_F(PipesTest, KeptFuzzFrameWithAHexadecimalLengthIsRefused) {
  // The explicit count of 70 is needed because the text contains NUL bytes; as a plain C string it
  // would end after 41. The bytes are 40 for the tag, 8 before the dollar sign and 22 from there
  // on.
  const std::string input(
      "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>\x01\x00\x00\x00\x00\x00\x00\x00"
      "$00080000000000000000-",
      70);
  int32_t length = 7;
  bool isError = false;
  std::string errorText;
  EXPECT_TRUE(peekPipeMessageLength(input, length, isError, errorText));
  EXPECT_TRUE(isError);
  EXPECT_EQ(errorText, "(peekPipeMessageLength) The message's Message Length field is invalid");
  // The one-shot decoder puts its own prefix in front of the text from peekPipeMessageLength,
  // while the accumulator below uses the caller's name. Both raise the same exception type.
  EXPECT_EQ(raisedMessage<EPipeMessageBadFormat>([&] {
              IPtr<IPipeMessageHeaderHelper> header;
              std::string body;
              decodePipeMessage_headerfields(cipher.get(), input, header, body);
            }),
            "(decodePipeMessage_headerfields) Invalid format: (peekPipeMessageLength) The "
            "message's Message Length field is invalid");
  EXPECT_EQ(feedFails<EPipeMessageBadFormat>(input),
            std::string("(") + kCaller +
                ") (peekPipeMessageLength) The message's Message Length field is invalid");
  expectEmpty();
  // Lengths at the edges of 32 bits give no content and no overflow.
  for (int32_t declared : {INT32_MIN, INT32_MIN + 1, -1, 0, 100, 101, INT32_MAX})
    EXPECT_EQ(extractPipeMessageContent(input, declared).size(),
              declared > 101 ? input.size() - 60 : 0u)
        << declared;
}

// Counted from 1, the content of a frame of length 108 is bytes 61 to 67, seven in number. The
// remaining cases try lengths and texts that don't fit together.
TEST_F(PipesTest, ExtractTakesPositions61ToLMinus41) {
  const std::string frame = handFrame("CONTENT");
  EXPECT_EQ(extractPipeMessageContent(frame, int32_t(frame.size())), "CONTENT");
  // 101 is the size of a frame without content; 20 in the next line is smaller than the overhead
  // and must give an empty text, not a negative count.
  EXPECT_EQ(extractPipeMessageContent(frame, 101), "");
  EXPECT_EQ(extractPipeMessageContent(frame, 20), "");
  // The text ends before the declared length is reached. The three bytes that follow the first 60
  // are returned, and nothing beyond the text is read.
  EXPECT_EQ(extractPipeMessageContent(frame.substr(0, 63), int32_t(frame.size())), "CON");
  EXPECT_EQ(extractPipeMessageContent("short", 200), "");
}

// Takes one valid header block and breaks it in a different place each time: the marker, the
// count, the parenthesis, the separator. A refusal is a false return, not an exception.
TEST_F(PipesTest, SplitRefusesContentThatIsNoHeaderBlock) {
  const std::string text = pipesNvp2(*resultHeader());
  const std::string n = std::to_string(text.size());
  const std::string good = kMarker + n + ")" + text + "|";
  // Two of these are shorter than the marker, and the third has a marker and a count with no text
  // behind it.
  const char* cases[] = {"", "pipeMetaField_MessageHeader(1)", "x"};
  std::vector<std::string> bad(std::begin(cases), std::end(cases));
  bad.push_back("pipemetafield_messageheader(" + n + ")" + text + "|");  // marker case
  bad.push_back(kMarker + n + text + "|");                               // no ")"
  bad.push_back(kMarker + "1x)" + text + "|");                           // n not an integer
  bad.push_back(kMarker + "-5)" + text + "|");
  bad.push_back(kMarker + "0)|" + text);              // n of 0
  bad.push_back(kMarker + n + ")" + text);            // text reaches the end
  bad.push_back(kMarker + n + ")" + text + "#body");  // no "|" after it
  // The count claims five bytes more than the header text, but just the "|" follows it, so it
  // points past the end.
  bad.push_back(kMarker + std::to_string(text.size() + 5) + ")" + text + "|");  // n too long
  for (const std::string& content : bad) {
    // Header and body are filled beforehand. A refusal must empty both, so no data of an earlier
    // message stays behind.
    Header header = resultHeader();
    std::string body = "stale";
    EXPECT_FALSE(splitPipeMessageContent(nullptr, content, header, body)) << content;
    EXPECT_FALSE(header);
    EXPECT_EQ(body, "");
  }
  Header header;
  std::string body = "stale";
  // The valid block ends with its separator, which makes the body empty. That is a success and has
  // to replace the stale text.
  ASSERT_TRUE(splitPipeMessageContent(nullptr, good, header, body));
  EXPECT_EQ(body, "");
  EXPECT_EQ(header->getPipeRequestID(), "{RQ-1}");
}

// Shows the three ways the decoder can fail: a general exception for unusable arguments, false for
// text too short to judge, and EPipeMessageBadFormat for text that breaks the format.
TEST_F(PipesTest, OneShotDecodeFailures) {
  Header header;
  std::string body;
  EXPECT_EQ(raisedMessage([&] { decodePipeMessage_headerfields(nullptr, "x", header, body); }),
            "(decodePipeMessage_headerfields) The encoder is unassigned.");
  EXPECT_EQ(raisedMessage([&] { decodePipeMessage_headerfields(cipher.get(), "", header, body); }),
            "(decodePipeMessage_headerfields) The pipe message is empty.");
  // 42 bytes: the tag is right but the length field is not complete, so this is an unfinished
  // message and not a bad one.
  EXPECT_FALSE(decodePipeMessage_headerfields(cipher.get(), kPipesStartTag + "12", header, body));
  EXPECT_FALSE(header);

  std::string lower = frameFor(cipher.get(), "{A}", "b");
  // Changes the first character after the brace. One differing byte in the start tag is enough for
  // a refusal.
  lower[2] = 'b';
  EXPECT_EQ(raisedMessage<EPipeMessageBadFormat>(
                [&] { decodePipeMessage_headerfields(cipher.get(), lower, header, body); }),
            "(decodePipeMessage_headerfields) Invalid format: (peekPipeMessageLength) The "
            "message does not begin with the proper Start Tag.");
  // Tags and length are right here, so the failure comes from splitting the content.
  EXPECT_EQ(raisedMessage<EPipeMessageBadFormat>([&] {
              decodePipeMessage_headerfields(cipher.get(), handFrame("no header block here at all"),
                                             header, body);
            }),
            "(decodePipeMessage_headerfields) Invalid Pipe message received, unable to split it "
            "properly.");
}

// ---------------- the accumulator ----------------

TEST_F(PipesTest, FrameFedOneByteAtATimeYieldsOneRecordOnItsLastByte) {
  // The smallest possible pieces, so each position in the frame is once the end of a chunk.
  const std::string frame = frameFor(cipher.get(), "{ONE}", "payload");
  for (size_t i = 0; i < frame.size(); ++i) {
    feed(frame.substr(i, 1));
    // The length becomes known with the 60th byte, at i = 59, when the field is complete. Even
    // then no record may appear until the last byte.
    if (i + 1 < frame.size()) {
      ASSERT_TRUE(records.empty()) << i;
      EXPECT_EQ(accumulator.lengthKnown(), i + 1 >= 60) << i;
    }
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(requestIDOf(records[0]), "{ONE}");
  EXPECT_TRUE(records[0].header->getPipeMessageBodyIsCiphered());
  EXPECT_EQ(decipherPipeText(cipher.get(), records[0].body), "payload");
  expectEmpty();
}

// Stops one byte short of the complete length field, the longest chunk for which the length must
// still be unknown.
TEST_F(PipesTest, ShortChunkWaitsAndEmptyBodyIsEmpty) {
  const std::string frame = frameFor(cipher.get(), "{E}", "");
  // The last 42 bytes are the separator and the end tag, which proves that nothing stands between
  // them.
  EXPECT_EQ(frame.substr(frame.size() - 42), "|" + kPipesEndTag);
  feed(frame.substr(0, 59));
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(accumulator.lengthKnown());
  EXPECT_EQ(accumulator.bufferedLength(), 59u);
  // The declared length of 0 wins over the text that is passed along, so the buffer doesn't grow.
  accumulator.accumulateData(kCaller, 0, "ignored", records);
  EXPECT_EQ(accumulator.bufferedLength(), 59u);
  feed(frame.substr(59));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].body, "");
}

// The bytes taken are the smaller of the declared length and the text's size: first 10 out of a
// longer text, then the whole text although 50 more than a full frame are declared.
TEST_F(PipesTest, DataLengthBoundsTheAppendedBytes) {
  const std::string frame = frameFor(cipher.get(), "{D}", "b");
  accumulator.accumulateData(kCaller, 10, frame, records);
  EXPECT_EQ(accumulator.bufferedLength(), 10u);
  accumulator.accumulateData(kCaller, int32_t(frame.size()) + 50, frame.substr(10), records);
  ASSERT_EQ(records.size(), 1u);
}

// One chunk can complete several frames. The loop has to deliver them in order and keep the rest,
// starting at the beginning of the third frame.
TEST_F(PipesTest, TwoFramesAndHalfAThirdInOneChunk) {
  const std::string first = frameFor(cipher.get(), "{1}", "first");
  const std::string second = frameFor(cipher.get(), "{2}", "second");
  const std::string third = frameFor(cipher.get(), "{3}", "third");
  const size_t half = third.size() / 2;
  feed(first + second + third.substr(0, half));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(requestIDOf(records[0]), "{1}");
  EXPECT_EQ(requestIDOf(records[1]), "{2}");
  EXPECT_EQ(decipherPipeText(cipher.get(), records[1].body), "second");
  EXPECT_EQ(accumulator.bufferedLength(), half);
  // Half of the third frame is more than 60 bytes, so its length has already been read when the
  // call returns.
  EXPECT_TRUE(accumulator.lengthKnown());
  EXPECT_EQ(accumulator.expectedLength(), int32_t(third.size()));

  feed(third.substr(half));
  // One record, not three: the array is filled anew by each call, so a caller has to use the
  // records before feeding again.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(requestIDOf(records[0]), "{3}");
  EXPECT_EQ(decipherPipeText(cipher.get(), records[0].body), "third");
  expectEmpty();
}

// Raising must not cost the messages completed earlier in the same chunk. A caller that catches
// the exception still finds them in the record array.
TEST_F(PipesTest, BadFrameAfterAGoodOneDeliversTheGoodOneThenRaises) {
  const std::string good = frameFor(cipher.get(), "{GOOD}", "g");
  std::string badEnd = frameFor(cipher.get(), "{BAD}", "b");
  // Turns the closing brace of the end tag around. The length stays the same, so the frame is cut
  // at the right place and fails on the tag.
  badEnd[badEnd.size() - 2] = '{';
  const std::string later = frameFor(cipher.get(), "{LATER}", "l");
  EXPECT_EQ(feedFails<EPipeMessageBadFormat>(good + badEnd + later),
            std::string("(") + kCaller + ") Message is missing the correct End Tag.");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(requestIDOf(records[0]), "{GOOD}");
  expectEmpty();  // the frame after the bad one is dropped with it

  // The text is the one dropped above; sent once more it is delivered, so nothing of the bad frame
  // was left in the buffer.
  feed(later);  // a clean start
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(requestIDOf(records[0]), "{LATER}");
}

// Each case feeds data that is wrong in one respect and expects the exception, no record and an
// empty accumulator. As the cases share one accumulator, a reset that fails would also disturb the
// next case.
TEST_F(PipesTest, BadFramesRaiseAndReset) {
  const std::string frame = frameFor(cipher.get(), "{X}", "body");
  const std::string caller = std::string("(") + kCaller + ") ";
  std::string lowerTag = frame;
  // Covers the 36 characters between the braces. The cast matters because tolower is undefined for
  // negative values, which a plain char can have.
  for (size_t i = 2; i < 38; ++i) lowerTag[i] = char(std::tolower(uint8_t(lowerTag[i])));
  std::string wrongEnd = frame;
  // Replaces the last 41 bytes with a tag that differs in its last digit.
  wrongEnd.replace(wrongEnd.size() - 41, 41, "</{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7C}>");
  // A declared length 10 beyond the real frame: the next bytes are not the end tag.
  std::string tooLong = frame;
  // Overwrites the 20 bytes of the length field in place, so the rest of the frame doesn't move.
  tooLong.replace(40, 20, pipesLengthField((long long)frame.size() + 10));
  std::string badLength = frame;
  badLength.replace(40, 20, std::string(20, ' '));
  struct Case {
    std::string data;
    std::string message;
  } cases[] = {
      {lowerTag,
       caller + "(peekPipeMessageLength) The message does not begin with the proper Start Tag."},
      {"garbage before " + frame,
       caller + "(peekPipeMessageLength) The message does not begin with the proper Start Tag."},
      {badLength, caller + "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {wrongEnd, caller + "Message is missing the correct End Tag."},
      {tooLong + std::string(10, 'z'), caller + "Message is missing the correct End Tag."},
      {kPipesStartTag + pipesLengthField(90) + std::string(30, 'z'),
       caller + "Message is missing the correct End Tag."},
      {kPipesStartTag + pipesLengthField(-5) + std::string(30, 'z'),
       caller + "(peekPipeMessageLength) The message's Message Length field is invalid"},
      {handFrame("no header block in this content"),
       caller + "Invalid Pipe message received, unable to split it properly."},
  };
  for (const Case& c : cases) {
    // Feeding nothing must neither raise nor leave bytes that would stand in front of the next
    // case's data.
    feed("");
    EXPECT_EQ(feedFails<EPipeMessageBadFormat>(c.data), c.message) << c.data;
    EXPECT_TRUE(records.empty());
    expectEmpty();
  }
  // A declared length that is too long only fails once enough data has arrived.
  feed(tooLong);
  // Ten bytes are still missing from the declared length, so the accumulator can't know yet that
  // the end tag is in the wrong place and goes on waiting.
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(accumulator.lengthKnown());
}

// A declared length too small for the tags fails when that many bytes have arrived, so the
// rest of the bad frame goes with the error and the good frame after it is delivered.
TEST_F(PipesTest, TooSmallALengthFailsWhenItHasArrivedAndTheNextFrameIsDelivered) {
  const std::string caller = std::string("(") + kCaller + ") ";
  const std::string good = frameFor(cipher.get(), "{NEXT}", "n");
  // The values lie around the sizes that matter: 61 is one byte past the length field, 80 and 81
  // surround the 40 + 41 bytes of the two tags, and 100 is one less than the smallest frame.
  for (long long declared : {61LL, 80LL, 81LL, 100LL}) {
    SCOPED_TRACE(declared);
    // Built to be exactly as long as it claims. For 80 that is 40 + 20 bytes and 20 filler
    // characters, fed as 60, 19 and 1.
    const std::string bad =
        kPipesStartTag + pipesLengthField(declared) + std::string(size_t(declared) - 60, 'z');
    feed(bad.substr(0, 60));
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(accumulator.lengthKnown());
    // With 61 the final byte comes directly after the first 60, so there is nothing to feed in
    // between.
    if (declared > 61) {
      feed(bad.substr(60, size_t(declared) - 61));  // one byte short: still waiting
      EXPECT_TRUE(records.empty());
    }
    EXPECT_EQ(feedFails<EPipeMessageBadFormat>(bad.substr(bad.size() - 1)),
              caller + "Message is missing the correct End Tag.");
    expectEmpty();
    feed(good);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(requestIDOf(records[0]), "{NEXT}");
    expectEmpty();
  }
}

TEST_F(PipesTest, HeaderTextThatIsNoNameVariantTextRaisesAndResets) {
  // The quote is never closed, so the text deciphers correctly but can't be parsed. Tags, length
  // and header block are right, which leaves the parser as the place of failure.
  const std::string text = cipher->EncodeString("arrayElement:\"broken");
  const std::string frame = handFrame(kMarker + std::to_string(text.size()) + ")" + text + "|body");
  EXPECT_NE(feedFails(frame), "<no exception>");
  expectEmpty();
}

// The limit is 100000 bytes for a single frame, with that size itself still allowed. It does not
// apply to the size of a chunk or of the buffer.
TEST_F(PipesTest, LimitAppliesToTheOneFrameBeingAssembled) {
  const std::string largest = frameOfLength(cipher.get(), 100000);
  feed(largest);
  ASSERT_EQ(records.size(), 1u);

  // Two whole frames of 100000 bytes and a small one arrive together: all are delivered.
  const std::string small = frameFor(cipher.get(), "{S}", "s");
  feed(largest + largest + small);
  // More than 200000 bytes came in with one call, and the small frame at the end shows that the
  // cutting went on to the last of them.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(requestIDOf(records[2]), "{S}");

  // One byte over fails as soon as the length is known, after the good frame before it.
  const std::string over = frameOfLength(cipher.get(), 100001);
  // Only the first 60 bytes of the oversized frame are sent. The declared length alone causes the
  // refusal, so the accumulator doesn't collect data it would have to throw away.
  EXPECT_EQ(feedFails<EPipeMessageMaxLengthExceeded>(small + over.substr(0, 60)),
            std::string("(") + kCaller + ") Accumulated data has exceeded the maximum allowed.");
  ASSERT_EQ(records.size(), 1u);
  expectEmpty();
  EXPECT_EQ(feedFails<EPipeMessageMaxLengthExceeded>(over),
            std::string("(") + kCaller + ") Accumulated data has exceeded the maximum allowed.");
  expectEmpty();
}

TEST_F(PipesTest, LargestFrameFedOneByteAtATime) {
  // Linear work: a copy of the buffer per byte would take minutes here.
  const std::string frame = frameOfLength(cipher.get(), 100000);
  // Summed over the calls, since the record array is refilled by each one and would be empty or
  // hold just the last result.
  size_t delivered = 0;
  for (char c : frame) {
    feed(std::string(1, c));
    delivered += records.size();
  }
  EXPECT_EQ(delivered, 1u);
  expectEmpty();
}

TEST_F(PipesTest, DefaultAccumulatorUsesThePipeKeyOfTheSettings) {
  // The settings folder follows from the program path, so the override has to come before the
  // folder is created and the key is saved.
  setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
  // Constructed after the key has been stored. That the frame made with the test cipher can be
  // read proves that the accumulator uses the stored key.
  TAccumulatePipeMessage configured;
  const std::string frame = frameFor(cipher.get(), "{K}", "keyed");
  configured.accumulateData(kCaller, int32_t(frame.size()), frame, records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(requestIDOf(records[0]), "{K}");
  // The override is not part of the fixture and would otherwise stay in force for later tests.
  setProgramFilePathOverride("");
}

// The check is made in the constructor, so an accumulator without a cipher can't come into being
// and fail later on its first frame.
TEST_F(PipesTest, AccumulatorNeedsACipher) {
  EXPECT_EQ(raisedMessage([] { TAccumulatePipeMessage a{std::unique_ptr<TJvVigenereCipher>()}; }),
            "(TAccumulatePipeMessage.Create) The cipher is unassigned.");
}
