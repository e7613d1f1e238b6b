#include "webui/http_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using webui::HttpRequestReader;
using State = HttpRequestReader::State;

namespace {

TEST(HttpRequestReaderTest, ReadsAHeadFedByteByByteAndKeepsWhatFollows) {
  const std::string head =
      "GET /ws?token=abc&x=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\nUpgrade:  websocket \r\n"
      "Connection: keep-alive, Upgrade\r\n\r\n";
  HttpRequestReader r;
  for (size_t i = 0; i + 1 < head.size(); ++i)
    ASSERT_EQ(r.feed(head.substr(i, 1)), State::NeedMore) << "at byte " << i;
  ASSERT_EQ(r.feed(head.substr(head.size() - 1) + "\x81\x80"), State::Done);
  EXPECT_EQ(r.rest(), "\x81\x80");
  const auto& q = r.request();
  EXPECT_EQ(q.method, "GET");
  EXPECT_EQ(q.path(), "/ws");
  EXPECT_EQ(q.query("token"), "abc");
  EXPECT_EQ(q.query("x"), "1");
  EXPECT_EQ(q.query("tok"), "");
  EXPECT_EQ(q.field("upgrade"), "websocket");  // names without regard to case, values trimmed
  EXPECT_TRUE(q.fieldHasToken("Connection", "upgrade"));
  EXPECT_FALSE(q.fieldHasToken("Connection", "close"));
  EXPECT_EQ(r.feed("more"), State::Done);
  EXPECT_EQ(r.rest(), "\x81\x80more");
}

struct BadHead {
  const char* what;
  std::string bytes;
  int status;
};

TEST(HttpRequestReaderTest, RefusesHeadsItCannotTakeWithTheirStatus) {
  const BadHead cases[] = {
      {"no target", "GET HTTP/1.1\r\n\r\n", 400},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400},
      {"a target not from the root", "GET http://x/ HTTP/1.1\r\n\r\n", 400},
      {"a byte of 0x80 in the target", "GET /\x80 HTTP/1.1\r\n\r\n", 400},
      {"a method that is no token", "G(T / HTTP/1.1\r\n\r\n", 400},
      {"another protocol", "GET / FTP/1.0\r\n\r\n", 400},
      {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505},
      {"a field without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
      {"space before the colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
      {"a field with no name", "GET / HTTP/1.1\r\n: x\r\n\r\n", 400},
      {"a control byte in a value", "GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n", 400},
      {"a target too long", "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\n\r\n", 414},
      {"a request line without end", "GET /" + std::string(5000, 'a'), 414},
      {"a head too long", "GET / HTTP/1.1\r\n" + std::string(17000, 'a'), 431},
  };
  for (const auto& c : cases) {
    HttpRequestReader r;
    EXPECT_EQ(r.feed(c.bytes), State::Error) << c.what;
    EXPECT_EQ(r.errorStatus(), c.status) << c.what;
  }
}

struct Outcome {
  State state;
  int status;
  std::string target;
  std::string rest;
  bool operator==(const Outcome&) const = default;
};

Outcome readSplit(const std::string& stream, size_t at) {
  HttpRequestReader r;
  r.feed(stream.substr(0, at));
  r.feed(stream.substr(at));
  return {r.state(), r.errorStatus(), r.request().target, r.rest()};
}

// The outcome of a stream is the same wherever the reads split it: once in one read, once at
// every byte.
void expectSameOutcomeAtEverySplit(const std::string& stream, const Outcome& expected) {
  EXPECT_EQ(readSplit(stream, stream.size()), expected);
  for (size_t at = 0; at < stream.size(); ++at) {
    const Outcome split = readSplit(stream, at);
    ASSERT_EQ(split, expected) << "split at byte " << at << ": state " << int(split.state)
                               << ", status " << split.status << ", rest of "
                               << split.rest.size() << " bytes";
  }
}

// The stream the fuzzer found (its input after the byte of read lengths and the three lengths):
// a GET whose request line is too long, then two bytes of a WebSocket frame. In one read it gave
// 414 and kept the frame's bytes; split before the head's end it gave 414 and kept the head's
// tail too.
TEST(HttpRequestReaderTest, KeptFuzzRequestGivesOneOutcomeWhereverTheReadsSplitIt) {
  const std::filesystem::path kept = std::filesystem::path(__FILE__).parent_path() / ".." /
                                     ".." / "fuzz" / "regressions" / "http_request_fuzz" /
                                     "crash-46f9a7903608dc64c5ca6fa1afcb379c4963416d";
  std::ifstream in(kept, std::ios::binary);
  const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(input.size(), 4270u) << kept;
  const std::string stream = input.substr(1 + (uint8_t(input[0]) & 0x0F));
  expectSameOutcomeAtEverySplit(stream, {State::Error, 414, "", ""});
}

// The limits hold for the request, not for a read: a request line over the limit is refused as
// too long whatever else is wrong with it, and a head over its limit whatever its fields hold.
TEST(HttpRequestReaderTest, LimitsGiveOneOutcomeWhereverTheReadsSplitTheRequest) {
  const size_t line = HttpRequestReader::kMaxLine;  // the longest request line taken
  const std::string longest = std::string(line - 11, 'G') + " / HTTP/1.1";
  const std::string overByOne = std::string(line - 10, 'G') + " / HTTP/1.1";
  struct Case {
    const char* what;
    std::string stream;
    Outcome outcome;
  } cases[] = {
      {"a long line with two spaces too many",
       "GET /" + std::string(line, 'a') + " HTTP/1.1 x\r\nHost: a\r\n\r\n\x81",
       {State::Error, 414, "", ""}},
      {"a long method and a short target", overByOne + "\r\n\r\n", {State::Error, 414, "", ""}},
      {"a line of the longest length", longest + "\r\n\r\nab", {State::Done, 0, "/", "ab"}},
      {"a head too long with a bad field", "GET / HTTP/1.1\r\nbad\r\n" +
                                               std::string(HttpRequestReader::kMaxHead, 'a') +
                                               "\r\n\r\n",
       {State::Error, 431, "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectSameOutcomeAtEverySplit(c.stream, c.outcome);
  }
}

TEST(HttpRequestReaderTest, RefusesMoreFieldsThanItKeeps) {
  std::string head = "GET / HTTP/1.1\r\n";
  for (size_t i = 0; i <= HttpRequestReader::kMaxFields; ++i) head += "A: b\r\n";
  HttpRequestReader r;
  EXPECT_EQ(r.feed(head + "\r\n"), State::Error);
  EXPECT_EQ(r.errorStatus(), 431);
}

TEST(HttpRequestReaderTest, AResponseCarriesItsLengthAndNoCaching) {
  EXPECT_EQ(webui::httpResponse(403, "text/plain", "Forbidden"),
            "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\nForbidden");
}

}  // namespace
