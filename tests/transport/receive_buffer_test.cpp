// The receive buffer: its byte operations, the whole-reply test for HTTP and RTSP, the audio
// duration of its bytes; the socket event result and the HTTP status-line parser.
#include "transport/receive_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/exception_classes.h"
#include "plat/blocking_socket.h"
#include "transport/http_reply_parser.h"
#include "transport/socket_event_result.h"

namespace {

// Each refusal text of the whole-reply test starts with this method name, so the table rows state
// only what follows it.
const std::string HEAD_REFUSED = "(TReceiveBufferForClientSocket.doIsReplyFullReceived) ";

// Returns the active bytes as a value for use inside an expectation. Reading them removes nothing,
// so it can be called between two steps of a test.
std::string bufferText(IReceiveBufferForClientSocket& buffer) {
  std::string text;
  buffer.getAsString(text);
  return text;
}

TEST(ReceiveBufferTest, CapacityBelowAThousandIsRefused) {
  EXPECT_EQ(raisedMessage([] { newReceiveBufferForClientSocket(999); }),
            "(TReceiveBufferForClientSocket.Create) Buffer size can not be less than 1000.");
  auto buffer = newReceiveBufferForClientSocket(1000);
  EXPECT_EQ(buffer->getByteCount(), 0);
  EXPECT_EQ(buffer->getName(), "TReceiveBufferForClientSocket");
  EXPECT_EQ(raisedMessage<ERangeError>([&] { buffer->getPointerAt(1000); }).empty(), false);
  // The buffer is empty, yet index 999 is accepted: the bound is the capacity, not the number of
  // active bytes. 1000 is the first index refused.
  EXPECT_EQ(buffer->getPointerAt(999), buffer->getBuffer() + 999);
}

TEST(ReceiveBufferTest, AddIsAllOrNothing) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  // The return value is the new total in the buffer, not the number of bytes just added.
  EXPECT_EQ(buffer->addBuffer(std::string(990, 'a').data(), 990), 990);
  // 990 + 11 is one byte too many. None of the 11 is stored, not even the ten that would fit, as
  // the unchanged count shows.
  EXPECT_EQ(
      raisedMessage<EBufferOverflow>([&] { buffer->addBuffer(std::vector<uint8_t>(11, 'b')); }),
      "(TReceiveBufferForClientSocket.addBuffer) Buffer overflow.");
  EXPECT_EQ(buffer->getByteCount(), 990);
  // Filling to exactly 1000 is allowed, and adding zero bytes to a full buffer is no overflow.
  EXPECT_EQ(buffer->addBuffer(TDynamicCharArray(10, 'c')), 1000);
  EXPECT_EQ(buffer->addBuffer("x", 0), 1000);
  std::vector<uint8_t> bytes;
  buffer->getAsBytes(bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(990, 'a') + std::string(10, 'c'));
}

TEST(ReceiveBufferTest, ExtractShiftAndAssign) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  buffer->assignString("abcdef");
  char out[8] = {};
  // extract removes what it copies and moves the rest to the front. Asking for more than is there
  // is no error: with "ef" left, a request for 10 returns 2, and an empty buffer returns 0.
  EXPECT_EQ(buffer->extract(out, 4), 4);
  EXPECT_EQ(std::string(out, 4), "abcd");
  EXPECT_EQ(bufferText(*buffer), "ef");
  EXPECT_EQ(buffer->extract(out, 10), 2);
  EXPECT_EQ(buffer->getByteCount(), 0);
  EXPECT_EQ(buffer->extract(out, 10), 0);

  // Only the first four of the six characters are taken, so "1234" is active. The two refused
  // shifts that follow must leave it untouched, or the shift by 1 would not give "234".
  buffer->assign("123456", 4);
  EXPECT_EQ(raisedMessage([&] { buffer->shiftLeft(5); }),
            "(TReceiveBufferForClientSocket.shiftLeft) The requested number of bytes to move "
            "parameter is larger than the number of active bytes in the receiver buffer.");
  EXPECT_EQ(raisedMessage([&] { buffer->shiftLeft(-1); }),
            "(TReceiveBufferForClientSocket.shiftLeft) The requested number of bytes to move "
            "parameter is less than zero.");
  buffer->shiftLeft(1);
  EXPECT_EQ(bufferText(*buffer), "234");
  // Shifting by exactly the active count is valid and empties the buffer.
  buffer->shiftLeft(3);
  EXPECT_EQ(buffer->getByteCount(), 0);

  // The length is checked against the source first: three bytes cannot come out of a string of
  // two.
  EXPECT_EQ(raisedMessage([&] { buffer->assign("12", 3); }),
            "(TReceiveBufferForClientSocket.assign) The number of bytes to assign to our internal "
            "buffer extends beyond the end of the source string.");
  // The message names assign although assignString was called, because the string form passes
  // through the same check.
  EXPECT_EQ(raisedMessage([&] { buffer->assignString(std::string(1001, 'x')); }),
            "(TReceiveBufferForClientSocket.assign) The number of bytes to assign to our internal "
            "buffer is too big for the receive buffer's current capacity.");
}

TEST(ReceiveBufferTest, FindFirstLooksAtActiveBytesOnly) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  // Stale bytes behind the active ones are never found.
  buffer->assignString("xxabcab");
  // Replaces the seven bytes by one. The old "b" may still lie in memory behind it, so a search
  // bounded by capacity instead of the active count could find it.
  buffer->assign("a", 1);
  EXPECT_EQ(buffer->findFirst("a", 0), 0);
  EXPECT_EQ(buffer->findFirst("b", 0), -1);
  // A start equal to the active count, here 1, is accepted and finds nothing. Further down, 8 with
  // seven active bytes is beyond that and raises.
  EXPECT_EQ(buffer->findFirst("b", 1), -1);
  buffer->assignString("xxabcab");
  EXPECT_EQ(buffer->findFirst("ab", 0), 2);
  // The start index itself is included and results count from the front of the buffer, not from
  // the start index.
  EXPECT_EQ(buffer->findFirst("ab", 3), 5);
  // "ab" at 5 are the last two active bytes; a match for "abc" would need a third one behind them.
  EXPECT_EQ(buffer->findFirst("abc", 5), -1);
  EXPECT_EQ(raisedMessage([&] { buffer->findFirst("a", -1); }),
            "(TReceiveBufferForClientSocket.findFirst) The starting index can not be less than 0.");
  EXPECT_EQ(raisedMessage([&] { buffer->findFirst("a", 8); }),
            "(TReceiveBufferForClientSocket.findFirst) The starting index can not be greater than "
            "the receive buffer's high index.");
  EXPECT_EQ(raisedMessage([&] { buffer->findFirst("", 0); }),
            "(TReceiveBufferForClientSocket.findFirst) The string to find is empty.");
  EXPECT_EQ(raisedMessage([&] { buffer->findLast("a"); }),
            "(TReceiveBufferForClientSocket.findLast) Not implemented yet.");
}

TEST(ReceiveBufferTest, BlockingReadThatDoesNotFitReadsNothing) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  buffer->assignString(std::string(990, 'a'));
  TBlockingSocket unconnected;  // the check comes before any read
  // 990 + 11 exceeds the capacity of 1000. Raising before the read matters, as bytes already taken
  // from a socket and then dropped could not be read again.
  EXPECT_EQ(raisedMessage<EBufferOverflow>([&] { buffer->getBytesFromSocket(&unconnected, 11); }),
            "(TReceiveBufferForClientSocket.getBytesFromSocket) Not enough storage area available "
            "to satisfy the requested number of bytes to retrieve.");
  EXPECT_EQ(buffer->getByteCount(), 990);
  // A bare nullptr does not say which kind of socket is meant; the casts choose the overload, and
  // each has its own text.
  EXPECT_EQ(
      raisedMessage([&] { buffer->getBytesFromSocket(static_cast<TBlockingSocket*>(nullptr), 1); }),
      "(TReceiveBufferForClientSocket.getBytesFromSocket) The TCP client is unassigned.");
  EXPECT_EQ(raisedMessage([&] { buffer->getBytesFromSocket(static_cast<TWSocket*>(nullptr)); }),
            "(TReceiveBufferForClientSocket.getBytesFromSocket) The ICS socket is unassigned.");
  // A buffer with no room left gives the shorter overflow text, unlike the partly filled one
  // above, so the two conditions are told apart.
  buffer->assignString(std::string(1000, 'a'));
  EXPECT_EQ(raisedMessage<EBufferOverflow>([&] { buffer->getBytesFromSocket(&unconnected, 1); }),
            "(TReceiveBufferForClientSocket.getBytesFromSocket) Buffer overflow.");
}

// --- the whole-reply test ---

enum class Protocol { http, rtsp };

// One conversation: the pieces in which bytes arrive and the replies that must come out. For a
// refusal, replies lists those taken before it, and left is not compared.
struct ReplyCase {
  const char* name;
  Protocol protocol;
  std::vector<std::string> reads;
  // Matters to HTTP only; the RTSP test has no parameter for a closed peer.
  bool peerClosesAtEnd;
  std::vector<std::string> replies;  // in order
  std::string left;                  // what stays in the buffer
  std::string error{};               // the refusal, "" for none
  // Large enough that the long-head cases meet the head limit before they run out of buffer space.
  int32_t capacity = 20000;
};

// Feeds the reads one by one, takes every whole reply after each, and after the last read
// tells the buffer that the peer has closed when the case says so.
void runReplyCase(const ReplyCase& c) {
  auto buffer = newReceiveBufferForClientSocket(c.capacity);
  std::vector<std::string> replies;
  std::string error;
  // One read can complete several replies, so the test is repeated until it says no. Each yes
  // shifts its reply out, which is what lets the loop end.
  auto take = [&](bool closed) {
    std::string reply;
    while (c.protocol == Protocol::http ? buffer->isHttpReplyFullReceived(true, reply, closed)
                                        : buffer->isRtspReplyFullReceived(true, reply))
      replies.push_back(reply);
    EXPECT_EQ(reply, bufferText(*buffer)) << c.name << ": not whole, the reply is all bytes";
  };
  try {
    // Taking replies after every read, rather than once at the end, shows that a reply split
    // anywhere is recognised as soon as its last byte is in and not earlier.
    for (const std::string& read : c.reads) {
      buffer->addBuffer(read.data(), int32_t(read.size()));
      take(false);
    }
    // The close is reported only after the last read. Told earlier, a body without a length would
    // be cut off at the bytes received so far.
    if (c.peerClosesAtEnd) take(true);
  } catch (const EHttpReplyRefused& e) {
    error = e.Message;
  }
  // With no refusal expected, both sides must be empty; otherwise the full text is compared,
  // prefix included.
  EXPECT_EQ(error, c.error.empty() ? "" : HEAD_REFUSED + c.error) << c.name;
  EXPECT_EQ(replies, c.replies) << c.name;
  if (c.error.empty()) {
    EXPECT_EQ(bufferText(*buffer), c.left) << c.name;
  }
}

const std::string OK5 = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
// Without a length field, only the closing of the connection can mark the end of the body.
const std::string NO_LENGTH_HEAD = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

TEST(ReceiveBufferTest, WholeReplyTable) {
  // The fixed part is 20 characters, so with a limit of 10000 this is 9995 bytes, and the blank
  // line makes it 9999, which passes. Adding a length field of 0 gives 10018 and adding 20 more
  // characters gives 10015; both are refused, the latter without waiting for a blank line.
  const std::string bigHead = "HTTP/1.1 200 OK\r\nX: " + std::string(REPLY_HEAD_LIMIT - 25, 'h');
  ASSERT_EQ(bigHead.size() + 4, size_t(REPLY_HEAD_LIMIT - 1));
  // Only a length field in the head counts. In the row with length 23, the body is itself
  // "Content-Length: 999" plus two line ends, 19 + 4 = 23 bytes, and must be passed through as
  // data. Replies with status 100, 204 and 304 end with their heads, so the bytes after them start
  // a new reply. A length that can never fit is refused at once, since waiting for it would never
  // end. Without a length, HTTP waits for the close while RTSP takes the body as empty.
  const ReplyCase cases[] = {
      {"length, one read", Protocol::http, {OK5}, false, {OK5}, ""},
      {"length, split at every part and followed by the next reply",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 5\r\n\r", "\nhe", "llo", "HTTP/1.1 404"},
       false,
       {OK5},
       "HTTP/1.1 404"},
      {"ten announced, four then six arrive",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123", "456789tail"},
       false,
       {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789"},
       "tail"},
      {"a lower-case length field",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\ncontent-length:   2 \r\n\r\nokX"},
       false,
       {"HTTP/1.1 200 OK\r\ncontent-length:   2 \r\n\r\nok"},
       "X"},
      {"two replies in one read", Protocol::http, {OK5 + OK5}, false, {OK5, OK5}, ""},
      {"no length: the body runs to the close",
       Protocol::http,
       {NO_LENGTH_HEAD, "<html>", "</html>"},
       true,
       {NO_LENGTH_HEAD + "<html></html>"},
       ""},
      {"no length and still open: not whole",
       Protocol::http,
       {NO_LENGTH_HEAD, "<html>"},
       false,
       {},
       NO_LENGTH_HEAD + "<html>"},
      {"a length field inside a body without one is body",
       Protocol::http,
       {NO_LENGTH_HEAD, "Content-Length: 1\r\n\r\nx"},
       true,
       {NO_LENGTH_HEAD + "Content-Length: 1\r\n\r\nx"},
       ""},
      {"a length field inside a body with one is body",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 23\r\n\r\nContent-Length: 999\r\n\r\n"},
       false,
       {"HTTP/1.1 200 OK\r\nContent-Length: 23\r\n\r\nContent-Length: 999\r\n\r\n"},
       ""},
      {"a reply without body, then one whose length is not the first's",
       Protocol::http,
       {"HTTP/1.1 204 No Content\r\n\r\n" + OK5},
       false,
       {"HTTP/1.1 204 No Content\r\n\r\n", OK5},
       ""},
      {"304 and 100 are whole with their heads",
       Protocol::http,
       {"HTTP/1.1 304 Not Modified\r\nETag: x\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n"},
       false,
       {"HTTP/1.1 304 Not Modified\r\nETag: x\r\n\r\n", "HTTP/1.1 100 Continue\r\n\r\n"},
       ""},
      {"no blank line yet",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"},
       false,
       {},
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"},
      {"a negative length",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"},
       false,
       {},
       "",
       "The Content-Length value is negative: -5"},
      {"a huge length",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999999\r\n\r\n"},
       false,
       {},
       "",
       "The Content-Length value 99999999999999999999999999 exceeds the maximum of 16777216 "
       "bytes."},
      {"a length beyond the buffer",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n"},
       false,
       {},
       "",
       "The reply of Content-Length 1000 does not fit in the receive buffer.",
       1000},
      {"a length that is no number",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n"},
       false,
       {},
       "",
       "The Content-Length value is not a number: 12abc"},
      {"two lengths that differ",
       Protocol::http,
       {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"},
       false,
       {},
       "",
       "The reply has conflicting Content-Length fields."},
      {"a head just within the limit",
       Protocol::http,
       {bigHead + "\r\nContent-Length: 0\r\n\r\n"},
       false,
       {},
       "",
       "The reply head is larger than 10000 bytes."},
      {"a head of 9999 bytes",
       Protocol::http,
       {bigHead + "\r\n\r\n"},
       true,
       {bigHead + "\r\n\r\n"},
       ""},
      {"a head over the limit without its blank line",
       Protocol::http,
       {bigHead, std::string(20, 'h')},
       false,
       {},
       "",
       "The reply head is larger than 10000 bytes."},
      {"an RTSP reply with CSeq and a length",
       Protocol::rtsp,
       {"RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-Length: 4\r\n\r\n",
        "v=0\nRTSP/1.0 200 OK\r\nCSeq: 3\r\n"},
       false,
       {"RTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Type: application/sdp\r\nContent-Length: "
        "4\r\n\r\nv=0\n"},
       "RTSP/1.0 200 OK\r\nCSeq: 3\r\n"},
      {"an RTSP reply without a length has no body",
       Protocol::rtsp,
       {"RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678\r\n\r\n$\x01"},
       false,
       {"RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 12345678\r\n\r\n"},
       "$\x01"},
      {"an RTSP reply is no HTTP reply",
       Protocol::http,
       {"RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n"},
       true,
       {},
       "RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n"},
  };
  for (const ReplyCase& c : cases) runReplyCase(c);
}

TEST(ReceiveBufferTest, WithoutShiftOutTheReplyStays) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  buffer->assignString(OK5 + "next");
  std::string reply;
  // With the first argument false the reply is copied and the buffer left alone. The copy still
  // ends where the body ends, so "next" is not part of it.
  EXPECT_TRUE(buffer->isHttpReplyFullReceived(false, reply));
  EXPECT_EQ(reply, OK5);
  EXPECT_EQ(bufferText(*buffer), OK5 + "next");
}

TEST(ReceiveBufferTest, TheLengthBoundIsConfigured) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  // 16 * 1024 * 1024 is 16777216, the maximum named in the refusal of the huge length above.
  EXPECT_EQ(buffer->getMaxContentLength(), 16 * 1024 * 1024);
  buffer->setMaxContentLength(4);
  buffer->assignString(OK5);
  std::string reply;
  // The announced 5 is above the bound of 4. The refusal leaves all the bytes in place, so the
  // same reply can be accepted once the bound is raised.
  EXPECT_EQ(raisedMessage<EHttpReplyRefused>([&] { buffer->isHttpReplyFullReceived(true, reply); }),
            HEAD_REFUSED + "The Content-Length value 5 exceeds the maximum of 4 bytes.");
  EXPECT_EQ(bufferText(*buffer), OK5);
  // The bound is inclusive: a length equal to it passes.
  buffer->setMaxContentLength(5);
  EXPECT_TRUE(buffer->isHttpReplyFullReceived(true, reply));
}

// --- the play time of audio bytes ---

TEST(ReceiveBufferTest, DurationTable) {
  // The fields are sample rate, bits per sample and channels. One sample over all channels
  // therefore takes 2, 4 and 1 bytes in these formats.
  const TAudioFormatSimple mono8k{8000, 16, 1}, stereo44k{44100, 16, 2}, bytes8k{8000, 8, 1};
  // Milliseconds are bytes / bytes per sample * 1000 / rate. 16000 bytes of mono8k are 8000
  // samples, so 1000 ms; 1764 bytes of stereo44k are 441 samples, so 10 ms. A count of zero or
  // less gives 0 instead of an error.
  const struct {
    int32_t bytes;
    TAudioFormatSimple format;
    int32_t ms;
  } cases[] = {
      {0, mono8k, 0},
      {-4, mono8k, 0},
      {16000, mono8k, 1000},
      {2, mono8k, 0},
      {8, mono8k, 0},   // 0.5 ms: halves go to even
      {24, mono8k, 2},  // 1.5
      {40, mono8k, 2},  // 2.5
      {10, mono8k, 1},  // 0.625
      {176400, stereo44k, 1000},
      {4, stereo44k, 0},
      {1764, stereo44k, 10},
      {7, bytes8k, 1},  // 0.875
  };
  for (const auto& c : cases)
    EXPECT_EQ(calculateBufferDurationMS(c.bytes, c.format), c.ms) << c.bytes << " bytes";

  // Three bytes are one and a half 16-bit samples. A partial sample is refused, not rounded away.
  EXPECT_EQ(raisedMessage([&] { calculateBufferDurationMS(3, mono8k); }),
            "(calculateNumberOfSamplesInCharBuffer) Audio data \"char\" array length(3) is not an "
            "integral multiple of the given audio format: (sampleRate: 8000, bitsPerSample: 16, "
            "numChannels: 1)");
  // Six bytes would be three whole 16-bit values, but a stereo sample needs both channels, four
  // bytes, so the length must be a multiple of 4.
  EXPECT_EQ(raisedMessage([&] { calculateBufferDurationMS(6, stereo44k); }),
            "(calculateNumberOfSamplesInCharBuffer) Audio data \"char\" array length(6) is not an "
            "integral multiple of the given audio format: (sampleRate: 44100, bitsPerSample: 16, "
            "numChannels: 2)");
  // A rate of 0 and, below, a sample size of 12 bits must raise; the wording is left open, so only
  // the absence of an exception fails the check.
  EXPECT_NE(raisedMessage([&] {
              calculateBufferDurationMS(4, TAudioFormatSimple{0, 16, 1});
            }),
            "<no exception>");
  EXPECT_NE(raisedMessage([&] {
              calculateBufferDurationMS(4, TAudioFormatSimple{8000, 12, 1});
            }),
            "<no exception>");
  // At one 8-bit sample per second, 2147483647 bytes last 2147483647000 ms. That does not fit in
  // the 32-bit result and must raise instead of wrapping round.
  EXPECT_NE(raisedMessage<ERangeError>([&] {
              calculateBufferDurationMS(2147483647, TAudioFormatSimple{1, 8, 1});
            }),
            "<no exception>");

  auto buffer = newReceiveBufferForClientSocket(20000);
  // Sixteen thousand of the 20000 bytes are active. Counting the capacity instead would give 1250
  // ms.
  buffer->assignString(std::string(16000, '\0'));
  EXPECT_EQ(buffer->getDurationMS(mono8k), 1000);
}

// --- socket event results ---

TWSocketExtendedControl* someSender() {
  static int placeholder;  // the result never touches its sender
  return reinterpret_cast<TWSocketExtendedControl*>(&placeholder);
}

TEST(SocketEventResultTest, CreationChecksInTheirOrder) {
  // This call breaks all three rules at once, and the sender's text shows which is checked first.
  // The next one mends the sender, the third the kind too. Since each constructor throws, the
  // language frees the memory from new and nothing is left to delete.
  EXPECT_EQ(raisedMessage([] { new TSocketEventResult(nullptr, 0, 0, nullptr, 0, 0); }),
            "(TSocketEventResult.Create) Invalid sender, unassigned.");
  EXPECT_EQ(raisedMessage([] { new TSocketEventResult(someSender(), 0, 0, nullptr, 0, 0); }),
            "(TSocketEventResult.Create) Invalid socket event result type(none).");
  // Kind 4 is the data event, the one for which an absent buffer is refused.
  EXPECT_EQ(raisedMessage([] { new TSocketEventResult(someSender(), 0, 4, nullptr, 0, 0); }),
            "(TSocketEventResult.Create) New data socket event created without any new data.");
}

TEST(SocketEventResultTest, KindTexts) {
  // 2 is a gap inside the range and 9 lies past its end. Both give the "Unknown" text, while 0 has
  // a text of its own.
  const std::pair<int, const char*> cases[] = {
      {0, "(none)"},
      {1, "Session Connected"},
      {2, "Unknown socket event result type"},
      {3, "Session Closed"},
      {4, "Data Available"},
      {5, "Data Sent"},
      {6, "DNS Lookup Done"},
      {7, "Change State"},
      {8, "Error"},
      {9, "Unknown socket event result type"},
  };
  for (auto [kind, text] : cases) EXPECT_EQ(socketEventResultTypeToString(uint8_t(kind)), text);
}

TEST(SocketEventResultTest, DataComesOnlyFromADataEvent) {
  auto buffer = newReceiveBufferForClientSocket(1000);
  buffer->assignString("payload");
  IPtr<ISocketEventResult> data(new TSocketEventResult(someSender(), 0, 4, buffer, 0, 0));
  // The state change carries the same filled buffer as the data event, so the empty text below can
  // only come from its kind, not from lack of data.
  IPtr<ISocketEventResult> change(new TSocketEventResult(someSender(), 0, 7, buffer, 2, 3));
  EXPECT_EQ(data->getName(), "TSocketEventResult");
  EXPECT_EQ(change->getOldState(), 2);
  EXPECT_EQ(change->getNewState(), 3);

  // Starts with other text to show that the output is cleared, not merely left alone, when the
  // event has no data.
  std::string text = "old";
  getDataFromSocketEventResult(change.get(), true, text);
  EXPECT_EQ(text, "");
  // The flag decides whether the bytes are consumed: false leaves all seven in the buffer, true
  // empties it. The change shows in buffer itself, so the event refers to the caller's buffer and
  // holds no copy.
  getDataFromSocketEventResult(data.get(), false, text);
  EXPECT_EQ(text, "payload");
  EXPECT_EQ(buffer->getByteCount(), 7);
  getDataFromSocketEventResult(data.get(), true, text);
  EXPECT_EQ(text, "payload");
  EXPECT_EQ(buffer->getByteCount(), 0);
  // The data event is still valid after its bytes are taken; a second read gives an empty text,
  // not the earlier payload again.
  getDataFromSocketEventResult(data.get(), true, text);
  EXPECT_EQ(text, "");
  getDataFromSocketEventResult(buffer.get(), true, text);  // not an event result
  EXPECT_EQ(text, "");
}

// --- the status-line parser ---

TEST(ParseHttpReplyTest, StatusCodeAndReason) {
  auto parser = newRegExprParseHTTPReply();
  // Before the first parse there is no status to return, so both getters raise instead of
  // returning 0 or an empty text.
  EXPECT_EQ(raisedMessage([&] { parser->getStatusCode(); }),
            "(TRegExpr_ParseHTTPReply.getStatusCode) Need to parse an HTTP reply before calling "
            "this property.");
  EXPECT_EQ(raisedMessage([&] { parser->getStatus(); }),
            "(TRegExpr_ParseHTTPReply.getStatus) Need to parse an HTTP reply before calling this "
            "property.");
  // Blanks and line ends are trimmed before the check, so a reply made only of them counts as
  // empty. That raises, whereas a reply that merely does not match returns false.
  EXPECT_EQ(raisedMessage([&] { parser->parse(" \r\n "); }),
            "(TRegExpr_ParseHTTPReply.parse) The HTTP reply is empty.");

  EXPECT_TRUE(parser->parse("HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n"));
  EXPECT_TRUE(parser->isValid());
  EXPECT_EQ(parser->getStatusCode(), 404);
  EXPECT_EQ(parser->getStatus(), "Not Found");

  // Only a status line: the trimming takes its line end, so it does not parse.
  for (const char* reply :
       {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK\r\n", "HTTP/1.1 99999999999 Big\r\nX: y"}) {
    // The third reply has the right shape, but 99999999999 is too large for a 32-bit integer; it
    // is reported as a failed parse, not as an exception.
    EXPECT_FALSE(parser->parse(reply)) << reply;
    // isValid speaks of the latest parse, while the getters keep the values of the last good one.
    // A caller must ask it first, or it may take an older reply's status for the current one.
    EXPECT_FALSE(parser->isValid());
    EXPECT_EQ(parser->getStatusCode(), 404);  // the last good parse stays
    EXPECT_EQ(parser->getStatus(), "Not Found");
  }
}

}  // namespace
