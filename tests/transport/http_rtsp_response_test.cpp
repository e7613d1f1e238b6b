// Reading HTTP and RTSP responses from a blocking connection: the status line and header
// fields, exactly Content-Length body bytes, and the bounds on what the network may claim.
#include "transport/http_rtsp_response.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/blocking_socket.h"
#include "support/loopback_fixture.h"
#include "support/streaming_fixture.h"

namespace {

std::string fieldOf(const IPtr<IAssociativeArray>& fields, const std::string& name) {
  if (!fields || !fields->variableExists(name)) return "<none>";
  Variant v;
  fields->getVariable(name, v);
  return v.AsString();
}

// A field splits at its first colon, so the Location value keeps its own colons, and blanks around
// a value are cut, as in the Session row. The protocol name is taken in lower case too.
TEST(HttpRtspResponseHead, StatusLinesAndFields) {
  const struct {
    std::string head;
    int32_t status;
    std::vector<std::pair<std::string, std::string>> fields;  // "<none>": absent
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", 200, {{"Content-Length", "<none>"}}},
      {"RTSP/1.0 404 Not Found\r\nCSeq: 2\r\nSession:  12345678 \r\n\r\n",
       404,
       {{"CSeq", "2"}, {"Session", "12345678"}}},
      {"http/1.0 301 Moved\r\nLocation: http://h/a:b\r\n\r\n", 301, {{"Location", "http://h/a:b"}}},
      // A line without a colon ends the fields; empty lines are skipped.
      {"HTTP/1.1 200 OK\r\nA: 1\r\n\r\nB: 2\r\nno colon here\r\nC: 3\r\n\r\n",
       200,
       {{"A", "1"}, {"B", "2"}, {"C", "<none>"}}},
      // A later field of a name replaces an earlier one; 8-bit values stay as they are.
      {"HTTP/1.1 200 OK\r\nX: first\r\nX: \xe9t\xe9\r\n\r\n", 200, {{"X", "\xe9t\xe9"}}},
  };
  for (const auto& c : cases) {
    int32_t status = 0;
    IPtr<IAssociativeArray> fields;
    parseHttpRtspResponseHead(c.head, status, fields);
    EXPECT_EQ(status, c.status) << c.head;
    // A head with no fields still yields a record, not null; the assert guards the dereferences
    // below.
    ASSERT_TRUE(fields) << c.head;
    EXPECT_EQ(fields->getName(), "Header Variables");
    for (const auto& [name, value] : c.fields) EXPECT_EQ(fieldOf(fields, name), value) << c.head;
  }
}

// OK isn't a number, so that line doesn't parse, while 99999999999 has the right shape but is
// above the int32_t maximum of 2147483647 and gets a message of its own. The status line must come
// first: a leading blank line isn't skipped.
TEST(HttpRtspResponseHead, RefusedStatusLines) {
  const struct {
    std::string head, error;
  } cases[] = {
      {"\r\nHTTP/1.1 200 OK\r\n\r\n",
       "(getHttpRtspResponse_indyclient) Could not find the response code line."},
      {"HTTP/1.1 OK fine\r\n\r\n",
       "(getHttpRtspResponse_indyclient) The response code line did not parse properly: "
       "HTTP/1.1 OK fine"},
      {"SIP/2.0 200 OK\r\n\r\n",
       "(getHttpRtspResponse_indyclient) The response code line did not parse properly: "
       "SIP/2.0 200 OK"},
      {"HTTP/1.1 99999999999 Big\r\n\r\n",
       "(getHttpRtspResponse_indyclient) The response code lines' second sub-expression was not "
       "an integer, original line: HTTP/1.1 99999999999 Big"},
  };
  for (const auto& c : cases) {
    int32_t status = 0;
    IPtr<IAssociativeArray> fields;
    EXPECT_EQ(raisedMessage([&] { parseHttpRtspResponseHead(c.head, status, fields); }), c.error);
    // The status starts at 0 here, so -1 shows that the parser sets it before it raises.
    EXPECT_EQ(status, -1);
  }
}

// The boundary is passed without its two leading hyphens, which the builder adds.
TEST(HttpRtspResponseHead, MultipartPartHeader) {
  EXPECT_EQ(buildMultipartJpegPartHeader("myboundary"),
            "--myboundary\r\nContent-Type: image/jpeg\r\n\r\n");
}

// What a reader thread got from a server that sends `reply` on connect.
struct ReadOutcome {
  std::string response, body, error, errorClass, rest;
  int32_t status = 0;
  bool connectedAfter = true;
};

class HttpRtspResponseTest : public sockettest::LoopbackTest {
 protected:
  // The blocking reads need a thread of their own, while this thread stays in serveUntil to keep
  // the server going until done is set. The outcome is used only after WaitFor, when the reader's
  // writes to it are complete. An exception is kept as its text and class name so that the test
  // thread can check it.
  ReadOutcome read(const std::string& reply, int64_t maxContentLength = DEFAULT_MAX_CONTENT_LENGTH,
                   size_t restBytes = 0) {
    startServer();
    // The handler stays on the server after this call returns, so it holds its own copy of the
    // reply.
    server.OnClientConnect = [reply](TWSocketServer*, TWSocketClient* c, WORD) {
      c->SendStr(reply);
    };
    ReadOutcome out;
    std::atomic<bool> done{false};
    streamtest::TFnThread reader([&] {
      // Declared outside the try so that Connected can still be asked after a refusal.
      TBlockingSocket s;
      try {
        s.Connect("127.0.0.1", server.GetXPort(), 5000);
        IPtr<IAssociativeArray> fields;
        getHttpRtspResponseAsString(&s, out.response, out.status, out.body, fields,
                                    maxContentLength);
        // Had the parser read past the body, these bytes would be gone from the socket and could
        // not turn up here.
        if (restBytes) out.rest = s.ReadExactly(restBytes);
      } catch (const Exception& e) {
        out.error = e.Message;
        out.errorClass = e.ClassName();
      }
      out.connectedAfter = s.Connected();
      done = true;
    });
    reader.Start();
    EXPECT_TRUE(hubtest::serveUntil([&] { return done.load(); }));
    reader.WaitFor();
    return out;
  }
};

TEST_F(HttpRtspResponseTest, ReadsExactlyTheDeclaredBody) {
  // The declared 5 bytes are h, 0x80, l, l and 0xff. REST follows in the same send, so there is
  // something to read too far into.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
  const ReadOutcome out = read(head + "h\x80ll\xffREST", DEFAULT_MAX_CONTENT_LENGTH, 4);
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body, "h\x80ll\xff");
  EXPECT_EQ(out.response, head + "h\x80ll\xff");
  EXPECT_EQ(out.rest, "REST");  // nothing read beyond the body
}

TEST_F(HttpRtspResponseTest, AHeadOfTheWholeLimitEndingInItsBlankLineIsTaken) {
  std::string head = "RTSP/1.0 200 OK\r\nX: ";
  // The text so far is 20 bytes. Taking it and the 4 closing bytes off the limit gives the number
  // of x to add, so the head comes out at exactly REPLY_HEAD_LIMIT.
  head += std::string(size_t(REPLY_HEAD_LIMIT) - head.size() - 4, 'x') + "\r\n\r\n";
  ASSERT_EQ(head.size(), size_t(REPLY_HEAD_LIMIT));
  const ReadOutcome out = read(head);
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.response, head);
  EXPECT_EQ(out.body, "");
}

// What the network may not claim: the connection is closed with the refusal.
TEST_F(HttpRtspResponseTest, BoundsBreakingResponsesAreRefusedAndTheConnectionClosed) {
  // The first reply has no blank line within the limit. The length 101 is refused against 100
  // although just 3 body bytes were sent, so the claim is judged and not the data. The 20-digit
  // length doesn't fit an int64_t, yet it is reported as too large and not as non-numeric.
  const struct {
    std::string reply;
    int64_t maxContentLength;
    std::string errorClass, error;
  } cases[] = {
      {std::string(size_t(REPLY_HEAD_LIMIT), 'x') + "\r\n\r\n", DEFAULT_MAX_CONTENT_LENGTH,
       "EHttpReplyRefused",
       "(getHttpRtspResponse_indytcpclient) The response is too large for the response buffer to "
       "receive."},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc", DEFAULT_MAX_CONTENT_LENGTH,
       "EHttpReplyRefused",
       "(getHttpRtspResponse_indyclient) The header content length field is negative: -1"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\nabc", 100, "EHttpReplyRefused",
       "(getHttpRtspResponse_indyclient) The header content length field 101 exceeds the maximum "
       "of 100 bytes."},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
       DEFAULT_MAX_CONTENT_LENGTH, "EHttpReplyRefused",
       "(getHttpRtspResponse_indyclient) The header content length field 99999999999999999999 "
       "exceeds the maximum of 16777216 bytes."},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", DEFAULT_MAX_CONTENT_LENGTH,
       "EHttpReplyRefused",
       "(getHttpRtspResponse_indyclient) The header content length field has a non-numeric "
       "value: 12abc"},
  };
  for (const auto& c : cases) {
    const ReadOutcome out = read(c.reply, c.maxContentLength);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.errorClass, c.errorClass) << c.error;
    EXPECT_FALSE(out.connectedAfter) << c.error;
    // The next row's read starts the server again, so it has to be closed first.
    server.Close();
  }
}

// The field is found in any letter case, as the receive buffer finds it, and its bounds hold in
// every case; two spellings that disagree are refused.
TEST_F(HttpRtspResponseTest, ContentLengthIsFoundInAnyLetterCase) {
  // Each spelling must give the length 3; a field that went unnoticed would leave the body empty.
  for (const char* name : {"content-length", "CONTENT-LENGTH", "Content-length"}) {
    const std::string head = std::string("HTTP/1.1 200 OK\r\n") + name + ": 3\r\n\r\n";
    const ReadOutcome out = read(head + "\x80\xE9\xFFREST", DEFAULT_MAX_CONTENT_LENGTH, 4);
    EXPECT_EQ(out.error, "") << name;
    EXPECT_EQ(out.body, "\x80\xE9\xFF") << name;
    EXPECT_EQ(out.response, head + "\x80\xE9\xFF") << name;
    EXPECT_EQ(out.rest, "REST") << name;  // nothing read beyond the body
    server.Close();
  }
  // In the last row the 5 body bytes fit one of the two lengths, yet neither is picked: a wrong
  // choice would shift the point where the body ends.
  const struct {
    std::string reply, error;
  } refused[] = {
      {"HTTP/1.1 200 OK\r\ncontent-length: -1\r\n\r\nabc",
       "(getHttpRtspResponse_indyclient) The header content length field is negative: -1"},
      {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 12abc\r\n\r\n",
       "(getHttpRtspResponse_indyclient) The header content length field has a non-numeric "
       "value: 12abc"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\ncontent-length: 5\r\n\r\nabcde",
       "(getHttpRtspResponse_indyclient) The reply has conflicting Content-Length fields."},
  };
  for (const auto& c : refused) {
    const ReadOutcome out = read(c.reply);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.errorClass, "EHttpReplyRefused") << c.error;
    EXPECT_FALSE(out.connectedAfter) << c.error;
    server.Close();
  }
}

// Needs no server, as the null client is refused before anything is read. The status goes from 0
// to -1, so it is set on this path too.
TEST(HttpRtspResponse, AMissingConnectionRaises) {
  std::string response;
  int32_t status = 0;
  std::vector<uint8_t> body;
  IPtr<IAssociativeArray> fields;
  EXPECT_EQ(raisedMessage(
                [&] { getHttpRtspResponse_indyclient(nullptr, response, status, body, fields); }),
            "(getHttpRtspResponse_indyclient) The TCP client is unassigned.");
  EXPECT_EQ(status, -1);
}

}  // namespace
