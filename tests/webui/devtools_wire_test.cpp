// The readers of what the browser's DevTools end point sends: its listening line (only a
// loopback port of its own with the browser's path), the upgrade answer (101 with the accept
// value the key asks for), the messages (answers, errors and events; anything else refused
// whole, deep nesting included) and the pictures' Base64.
#include "webui/devtools_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using webui::DevToolsEndpoint;
using webui::DevToolsMessage;
using webui::UpgradeAnswer;

// Each text stands for all the browser has written so far, so the line wanted may follow others.
// The number must lie in 1 to 65535: the cases with 0 and 65536 sit just outside either end. A
// space inside the path refuses the line, while a carriage return before the line feed is accepted
// as part of the line's end.
TEST(DevToolsWire, TheListeningLineNamesOnlyALoopbackPortWithTheBrowsersPath) {
  struct Case {
    std::string output;
    bool found;
    int port;
  } cases[] = {
      {"[1]junk\nDevTools listening on ws://127.0.0.1:40111/devtools/browser/1a-2b\n", true, 40111},
      {"DevTools listening on ws://127.0.0.1:9222/devtools/browser/x\r\n", true, 9222},
      // Not whole yet: the line's end has not come.
      {"DevTools listening on ws://127.0.0.1:9222/devtools/browser/x", false, 0},
      {"DevTools listening on ws://10.0.0.1:9222/devtools/browser/x\n", false, 0},
      {"DevTools listening on ws://127.0.0.1:0/devtools/browser/x\n", false, 0},
      {"DevTools listening on ws://127.0.0.1:65536/devtools/browser/x\n", false, 0},
      {"DevTools listening on ws://127.0.0.1:9222/devtools/page/x\n", false, 0},
      {"DevTools listening on ws://127.0.0.1:9222/devtools/browser/a b\n", false, 0},
      // A false line first, the real one after it.
      {"DevTools listening on ws://evil:1/devtools/browser/x\n"
       "DevTools listening on ws://127.0.0.1:5000/devtools/browser/ok\n",
       true, 5000},
  };
  // The end point is made anew for each case, so a port left by an earlier one cannot pass for
  // this one's. The port is compared only where one was found; the 0 in the other rows is a
  // filler.
  for (const Case& c : cases) {
    DevToolsEndpoint e;
    EXPECT_EQ(webui::findDevToolsEndpoint(c.output, e), c.found) << c.output;
    if (c.found) {
      EXPECT_EQ(e.port, c.port);
    }
  }
}

TEST(DevToolsWire, TheUpgradeIsAcceptedOnlyWithItsOwnAcceptValue) {
  const std::string accept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
  // The header's name is in lower case and two spaces stand before its value: names match in
  // either case and the blanks around a value do not count.
  const std::string good =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
      "sec-websocket-accept:  " +
      accept + "\r\n\r\n";
  size_t head = 0;
  // The extra byte already belongs to the first WebSocket frame. The head's length must stop right
  // after the blank line, so that the caller can hand what follows to the frame reader.
  EXPECT_EQ(webui::readUpgradeAnswer(good + "\x81", accept, head), UpgradeAnswer::Accepted);
  EXPECT_EQ(head, good.size());
  // Thirty characters end inside the status line, which is a reason to wait for more, not to
  // refuse.
  EXPECT_EQ(webui::readUpgradeAnswer(good.substr(0, 30), accept, head), UpgradeAnswer::Incomplete);
  // The right accept value does not save a status other than 101, and 1010 must not pass because
  // it begins with 101. The 20000 characters without a blank line are refused instead of being
  // called incomplete, so the wait for a head has an end.
  for (const std::string& bad :
       {std::string("HTTP/1.1 200 OK\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n"),
        std::string("HTTP/1.1 101 Switching\r\nSec-WebSocket-Accept: other=\r\n\r\n"),
        std::string("HTTP/1.1 101 Switching\r\nUpgrade: websocket\r\n\r\n"),
        std::string("HTTP/1.1 1010\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n"),
        std::string(20000, 'x')})
    EXPECT_EQ(webui::readUpgradeAnswer(bad, accept, head), UpgradeAnswer::Refused) << bad;
}

TEST(DevToolsWire, MessagesOfEitherShapeAndNothingElse) {
  DevToolsMessage m;
  ASSERT_TRUE(webui::parseDevToolsMessage(R"({"id":7,"result":{"a":1},"sessionId":"S"})", m));
  EXPECT_FALSE(m.isEvent);
  EXPECT_EQ(m.id, 7);
  EXPECT_EQ(m.sessionId, "S");
  EXPECT_EQ(m.body["a"], 1);
  ASSERT_TRUE(webui::parseDevToolsMessage(R"({"id":8,"error":{"code":-1,"message":"No"}})", m));
  EXPECT_TRUE(m.failed);
  EXPECT_EQ(m.errorText, "No");
  ASSERT_TRUE(webui::parseDevToolsMessage(R"({"method":"Page.loadEventFired"})", m));
  EXPECT_TRUE(m.isEvent);
  EXPECT_EQ(m.method, "Page.loadEventFired");
  // An event without params still gets an object as its body, so a handler can look up members
  // without checking its type first.
  EXPECT_TRUE(m.body.is_object());
  // A hundred arrays inside each other are well-formed JSON, so the case using them below is
  // refused for its depth alone.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  // An id must be a whole number above zero, a method a string that is not empty, and result and
  // params must be objects. An id with neither result nor error is no answer. The byte ff is never
  // valid in UTF-8, and the last two texts are cut short and empty.
  for (const std::string& bad :
       {std::string("[1]"), std::string("{\"id\":0,\"result\":{}}"),
        std::string("{\"id\":-3,\"result\":{}}"), std::string("{\"id\":\"1\",\"result\":{}}"),
        std::string("{\"id\":1,\"result\":[]}"), std::string("{\"id\":1}"),
        std::string("{\"method\":5}"), std::string("{\"method\":\"\"}"),
        std::string("{\"method\":\"x\",\"params\":[]}"),
        std::string("{\"method\":\"x\",\"sessionId\":1}"),
        std::string("{\"method\":\"x\",\"params\":{\"v\":\"\xff\"}}"),
        std::string("{\"method\":\"x\",\"params\":{\"v\":") + deep + "}}",
        std::string("{\"id\":1,\"result\":{}"), std::string("")})
    EXPECT_FALSE(webui::parseDevToolsMessage(bad, m)) << bad;
}

TEST(DevToolsWire, PicturesBase64) {
  std::string bytes;
  ASSERT_TRUE(webui::decodeDevToolsBase64("/9j/4A==", bytes));
  EXPECT_EQ(bytes, std::string("\xff\xd8\xff\xe0", 4));
  ASSERT_TRUE(webui::decodeDevToolsBase64("", bytes));
  EXPECT_TRUE(bytes.empty());
  // In turn: a group of fewer than four characters, a character after the padding, padding in the
  // middle of a group, and characters outside the alphabet.
  for (const char* bad : {"/9j", "/9j/4A=!", "a=bc", "****"})
    EXPECT_FALSE(webui::decodeDevToolsBase64(bad, bytes)) << bad;
}

}  // namespace
