#include "webui/http_request.h"

#include <gtest/gtest.h>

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
