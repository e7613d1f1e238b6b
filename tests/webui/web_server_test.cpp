/*
 * Checks the page's server from outside: who gets in, what the WebSocket carries, and which limits
 * close a connection. Most tests use PageClient on the virtual clock, where pumping moves the
 * bytes and advance() makes a time limit fall due at an exact millisecond. FrozenPageTest uses
 * RawPage instead, whose traffic that clock does not see, so it polls in real time while the
 * server's own limits still follow the virtual clock.
 */
#include "webui/web_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/real_time.h"
#include "common/virtual_time.h"
#include "plat/messages.h"
#include "plat/port_tables.h"
#include "plat/support/privileges.h"
#include "webui/support/page_client.h"
#include "webui/support/raw_page.h"

namespace {

using webuitest::PageClient;

// The handlers are set before start(), so no connection can be missed. Each text is recorded and
// echoed, which lets a test check both directions with one message.
class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.OnOpen = [this](webui::WebConnection&) { ++opened_; };
    server_.OnText = [this](webui::WebConnection& c, const std::string& t) {
      texts_.push_back(t);
      c.sendText("echo " + t);
    };
    server_.start();
  }
  std::string target(const std::string& path) { return path + "?token=" + server_.token(); }

  // Declared before server_, so the virtual clock is in place when the server is built and is
  // still there when it is destroyed.
  hubtest::VirtualTime time_;
  webui::WebServer server_{"<html>the page \xc3\xa9</html>"};
  int opened_ = 0;
  std::vector<std::string> texts_;
};

TEST_F(WebServerTest, TheUrlCarriesA128BitTokenAndTheListenersPort) {
  // 32 hex digits of 4 bits each make the 128 bits.
  EXPECT_EQ(server_.token().size(), 32u);
  EXPECT_EQ(server_.token().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(server_.url(),
            "http://127.0.0.1:" + std::to_string(server_.port()) + "/?token=" + server_.token());
  webui::WebServer other("x");
  other.start();
  EXPECT_NE(other.token(), server_.token());
  EXPECT_NE(other.port(), server_.port());
}

TEST_F(WebServerTest, OnlyTheRightTokenGetsThePageOrTheWebSocket) {
  struct Case {
    const char* what;
    std::string target;
    bool upgrade;
    int status;
  };
  // Has the right length but always differs from the real token: the last digit is 2 when the
  // token ends in 1, and 1 otherwise.
  const std::string wrong = std::string(31, '0') + (server_.token().back() == '1' ? "2" : "1");
  const Case cases[] = {
      {"the page without a token", "/", false, 403},
      {"the page with an empty token", "/?token=", false, 403},
      {"the page with another token", "/?token=" + wrong, false, 403},
      {"the page with a token cut short", "/?token=" + server_.token().substr(1), false, 403},
      {"the WebSocket without a token", "/ws", true, 403},
      {"the WebSocket with another token", "/ws?token=" + wrong, true, 403},
      {"the page", target("/"), false, 200},
      {"another path", target("/other"), false, 404},
      {"the WebSocket path without the upgrade", target("/ws"), false, 426},
      {"the WebSocket", target("/ws"), true, 101},
  };
  for (const auto& c : cases) {
    PageClient client(server_.port());
    if (c.upgrade)
      client.upgrade(c.target);
    else
      client.get(c.target);
    // An accepted WebSocket stays open, so waiting for the close alone would not end for the 101
    // case.
    hubtest::pumpUntil([&] { return client.closed() || client.status() == 101; });
    EXPECT_EQ(client.status(), c.status) << c.what;
    if (c.status == 200) {
      EXPECT_NE(client.response().find("Content-Type: text/html; charset=utf-8"),
                std::string::npos);
      EXPECT_NE(client.response().find("<html>the page \xc3\xa9</html>"), std::string::npos);
    }
    if (c.status == 403) {
      // A refusal must not give away the token it asked for.
      EXPECT_EQ(client.response().find(server_.token()), std::string::npos) << c.what;
      EXPECT_TRUE(client.closed()) << c.what;
    }
  }
  // Of the ten cases only the last is an upgrade on the right path with the right token; the
  // refused ones must not reach OnOpen.
  EXPECT_EQ(opened_, 1);
}

TEST_F(WebServerTest, AnUpgradedConnectionAnswersWithTheAcceptKeyAndCarriesMessages) {
  PageClient client(server_.port());
  client.upgrade(target("/ws"));
  hubtest::pumpUntil([&] { return client.status() != 0; });
  ASSERT_EQ(client.status(), 101);
  // The accept value is computed from the client's key, so this constant fits only the fixed key
  // that PageClient::upgrade sends; change the two together.
  EXPECT_NE(client.response().find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"),
            std::string::npos);
  ASSERT_EQ(server_.webSockets().size(), 1u);
  client.sendText("{\"a\":1}");
  hubtest::pumpUntil([&] { return !texts_.empty(); });
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(texts_[0], "{\"a\":1}");
  hubtest::pumpUntil([&] { return !client.rawTexts.empty(); });
  EXPECT_EQ(client.rawTexts, std::vector<std::string>{"echo {\"a\":1}"});
}

TEST_F(WebServerTest, ABrokenFrameEndsTheWebSocketWithItsCloseCode) {
  PageClient client(server_.port());
  client.upgrade(target("/ws"));
  hubtest::pumpUntil([&] { return client.status() != 0; });
  ASSERT_EQ(client.status(), 101);
  // 0x81 is a final text frame and 0x01 a length of one with the mask bit clear. A client's frame
  // has to be masked, so the server must end the connection and never pass the "a" to OnText.
  client.sendRaw(std::string("\x81\x01", 2) + "a");  // unmasked
  hubtest::pumpUntil([&] { return client.closed(); });
  EXPECT_TRUE(client.closed());
  EXPECT_TRUE(server_.webSockets().empty());
  EXPECT_TRUE(texts_.empty());
}

TEST_F(WebServerTest, NothingListensOnThePortButTheLoopbackAddress) {
  std::vector<plat::TcpTableRow> rows;
  ASSERT_TRUE(plat::portTables().tcpTable(rows));
  int listeners = 0;
  for (const auto& r : rows) {
    if (r.localPort != server_.port() || r.state != plat::MIB_TCP_STATE_LISTEN) continue;
    ++listeners;
    // The address is in network byte order read as a little-endian number: the bytes 7F 00 00 01
    // are 127.0.0.1.
    EXPECT_EQ(r.localAddr, 0x0100007Fu) << "a listener on another address";
  }
  EXPECT_EQ(listeners, 1);
  // Nor on IPv6: the face listens on IPv4 loopback only.
  std::string tcp6;
  // On a machine without IPv6 the file does not exist; the text then stays empty and the loop
  // below finds nothing.
  if (FILE* f = std::fopen("/proc/net/tcp6", "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) tcp6.append(buf, n);
    std::fclose(f);
  }
  char port[8];
  // Writes the port the way the table does, as four upper-case hex digits between a colon and a
  // space: 8080 becomes ":1F90 ".
  std::snprintf(port, sizeof port, ":%04X ", unsigned(server_.port()));
  for (size_t at = tcp6.find(port); at != std::string::npos; at = tcp6.find(port, at + 1))
    EXPECT_NE(tcp6.substr(at + 6, 13).find(":0000"), 0u) << "an IPv6 socket on the port";
}

// As uid 65534: connects, asks for the page with the right token, and writes the first bytes of
// the answer to `out`. Raw system calls only after the fork. Exit codes: 0 done, 2 no user, 3 no
// connect, 4 a short write.
pid_t forkOtherUser(WORD port, const std::string& request, int out) {
  // The address is filled in before the fork, so the child has only system calls left to make.
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  const pid_t child = ::fork();
  // The parent leaves here with the child's pid, or with -1 when the fork failed; everything below
  // runs in the child, which ends through _exit and so runs none of the test program's cleanup.
  if (child != 0) return child;
  if (!becomeUser(65534, 65534)) ::_exit(2);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ::_exit(3);
  if (::write(fd, request.data(), request.size()) != ssize_t(request.size())) ::_exit(4);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0)
    if (::write(out, buf, size_t(n)) != n) ::_exit(4);
  ::_exit(0);
}

TEST_F(WebServerTest, APeerOfAnotherUserIsRefusedEvenWithTheToken) {
  if (::geteuid() != 0) GTEST_SKIP() << "a process of another user needs root to arrange";
  plat::setPortTables(nullptr);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = forkOtherUser(
      server_.port(), "GET " + target("/") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", pipeFds[1]);
  ::close(pipeFds[1]);
  int status = 0;
  // The child waits for an answer that this thread has to serve, so a blocking waitpid would hang
  // both. Polling with WNOHANG between rounds of messages keeps the server going, in real time
  // because the child is a real process.
  ASSERT_TRUE(hubtest::eventually(
      [&] {
        plat::ProcessPendingMessages();
        return ::waitpid(child, &status, WNOHANG) == child;
      },
      60000));
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 0 means the child did connect and read to the end, so the 403 below is the server's
  // answer and not a failed arrangement.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's write end is already closed and the child has ended, so this read loop comes to
  // an end of file.
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) answer.append(buf, size_t(n));
  ::close(pipeFds[0]);
  EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 403 ");
  EXPECT_EQ(answer.find("<html>"), std::string::npos);
  EXPECT_EQ(server_.refusedPeers(), 1);
  // The same user still gets in.
  PageClient client(server_.port());
  // Shows that the refusal above was about the peer's user: the same request from this process
  // gets the page.
  client.get(target("/"));
  hubtest::pumpUntil([&] { return client.closed(); });
  EXPECT_EQ(client.status(), 200);
}

// ---- Bounds: close codes, heads, pongs, pages that do not read ----

TEST_F(WebServerTest, ACloseWithACodeNoEndpointMaySendEndsWith1002) {
  struct Case {
    uint16_t code;
    int answer;
  };
  // The codes sit on the edges of the allowed ranges: 999 is refused and 1000 taken, 2999 refused
  // and 3000 taken, 4999 still taken. 1004, 1005, 1006 and 1015 are reserved and must not appear
  // in a frame. An allowed code is answered with 1000, whatever it was.
  const Case cases[] = {{1000, 1000}, {1001, 1000}, {3000, 1000}, {4999, 1000},
                        {0, 1002},    {999, 1002},  {1004, 1002}, {1005, 1002},
                        {1006, 1002}, {1015, 1002}, {1016, 1002}, {2999, 1002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    PageClient client(server_.port());
    client.upgrade(target("/ws"));
    hubtest::pumpUntil([&] { return client.status() != 0; });
    ASSERT_EQ(client.status(), 101);
    client.sendFrame(webui::WsOpcode::Close, webui::webSocketClosePayload(c.code));
    hubtest::pumpUntil([&] { return client.closed(); });
    // Comparing the whole list also checks that exactly one close frame came.
    EXPECT_EQ(client.closeCodes, std::vector<int>{c.answer});
  }
}

TEST_F(WebServerTest, AHalfSentHeadIsClosedAfterTenSeconds) {
  PageClient slow(server_.port());
  // The head stops in the middle of a line, so the blank line that would complete it never comes.
  slow.sendRaw("GET " + target("/") + " HTTP/1.1\r\nHost: 127");
  // Lets the server accept the connection and read the part before the clock moves; otherwise its
  // ten seconds would not start at this point.
  hubtest::pumpUntil([] { return false; });
  // 9999 ms must leave the connection open and one more must close it, which pins the limit to
  // 10000 ms.
  time_->advance(9999);
  hubtest::pumpUntil([] { return false; });
  EXPECT_FALSE(slow.closed());
  EXPECT_EQ(server_.closedByLimits(), 0);
  time_->advance(1);
  hubtest::pumpUntil([&] { return slow.closed(); });
  EXPECT_TRUE(slow.closed());
  // The connection ends without any HTTP answer.
  EXPECT_EQ(slow.status(), 0);
  EXPECT_EQ(server_.closedByLimits(), 1);
  // A whole request within its time is answered as ever.
  PageClient quick(server_.port());
  quick.get(target("/"));
  hubtest::pumpUntil([&] { return quick.closed(); });
  EXPECT_EQ(quick.status(), 200);
}

TEST_F(WebServerTest, AtMost64ConnectionsAreInTheirHeadAtOnce) {
  std::vector<std::unique_ptr<PageClient>> heads;
  for (int i = 0; i < 64; ++i) {
    // A request line without the closing blank line keeps the connection in its head, so all 64
    // places stay taken.
    heads.push_back(std::make_unique<PageClient>(server_.port()));
    heads.back()->sendRaw("GET " + target("/") + " HTTP/1.1\r\n");
  }
  // All 64 must have reached the server before the next one connects, or a different connection
  // could be the one refused.
  hubtest::pumpUntil([] { return false; });
  PageClient extra(server_.port());
  // The extra connection sends nothing; arriving as number 65 is enough to be closed, and the 64
  // before it are untouched.
  hubtest::pumpUntil([&] { return extra.closed(); });
  EXPECT_TRUE(extra.closed());
  EXPECT_EQ(server_.closedByLimits(), 1);
  for (const auto& h : heads) EXPECT_FALSE(h->closed());
  // One head completed makes room: the next connection is served.
  heads.front()->sendRaw("\r\n");
  hubtest::pumpUntil([&] { return heads.front()->closed(); });
  EXPECT_EQ(heads.front()->status(), 200);
  PageClient next(server_.port());
  next.get(target("/"));
  hubtest::pumpUntil([&] { return next.closed(); });
  EXPECT_EQ(next.status(), 200);
  // Still the one from before: neither served request was counted as closed by a limit.
  EXPECT_EQ(server_.closedByLimits(), 1);
}

// A page of its own socket, upgraded; it then reads only when the test says so.
class FrozenPageTest : public WebServerTest {
 protected:
  // The small receive buffer makes the kernel hold little for the page, so unsent bytes soon pile
  // up in the server. Waiting for both the 101 and OnOpen makes sure that each side sees the
  // connection as open.
  void SetUp() override {
    WebServerTest::SetUp();
    page_ = std::make_unique<webuitest::RawPage>(server_.port(), 4096);
    page_->upgrade(target("/ws"));
    ASSERT_TRUE(serveUntil([&] { return page_->status() == 101 && opened_ == 1; }));
    ASSERT_EQ(server_.webSockets().size(), 1u);
    // Borrowed from the server, and of use only while the connection lives; a test that expects a
    // close asks webSockets() instead.
    connection_ = server_.webSockets()[0];
  }
  // Serves the server's queue and reads the page (when `reading`) until cond holds.
  bool serveUntil(const std::function<bool()>& cond, bool reading = true) {
    // Waits in real time because the page's socket is outside the virtual clock's view. With
    // reading false the page stays frozen while the server goes on working.
    return hubtest::eventually(
        [&] {
          plat::ProcessPendingMessages();
          if (reading) page_->readAvailable();
          return cond();
        },
        60000);
  }
  // Sends 64 KiB texts until a mebibyte waits unsent: far more than the kernel may still take
  // of a connection whose reader's window is shut.
  void fillUntilUnsent() {
    const std::string big(65536, 'x');
    // A mebibyte is 16 of these texts. The cap of 10000 rounds ends the loop should the unsent
    // bytes never pile up.
    for (int i = 0; i < 10000 && connection_->unsentBytes() < (1u << 20); ++i) {
      connection_->sendText(big);
      plat::ProcessPendingMessages();
    }
    ASSERT_GE(connection_->unsentBytes(), 1u << 20);
  }

  std::unique_ptr<webuitest::RawPage> page_;
  webui::WebConnection* connection_ = nullptr;
};

TEST_F(FrozenPageTest, PongsWaitBehindUnsentBytesOnlyTheNewest) {
  fillUntilUnsent();
  const size_t unsent = connection_->unsentBytes();
  for (int i = 0; i < 500; ++i)
    page_->sendFrame(webui::WsOpcode::Ping, "ping " + std::to_string(i));
  // A text after them: once the server has it, it has read every ping. Its echo is all that
  // went behind the unsent bytes.
  page_->sendFrame(webui::WsOpcode::Text, "done");
  // The page must not read here: draining would let the server send pongs early, and more than the
  // newest would arrive.
  ASSERT_TRUE(serveUntil([&] { return !texts_.empty(); }, false));
  // Less is allowed, since the kernel may have taken some bytes meanwhile; 500 queued pongs would
  // go well past this bound.
  EXPECT_LE(connection_->unsentBytes(),
            unsent + webui::webSocketFrame(webui::WsOpcode::Text, "echo done").size());
  EXPECT_GT(connection_->unsentBytes(), 0u);
  std::vector<std::string> pongs;
  // Now the page reads. The held pong goes out after the unsent bytes, the echo among them, so it
  // has to be the last message.
  ASSERT_TRUE(serveUntil([&] {
    return connection_->unsentBytes() == 0 && !page_->messages.empty() &&
           page_->messages.back().opcode == webui::WsOpcode::Pong;
  }));
  for (const auto& m : page_->messages)
    if (m.opcode == webui::WsOpcode::Pong) pongs.push_back(m.data);
  // Of pings 0 to 499 only the last is answered, so a page that pings without reading cannot make
  // the server's memory grow.
  EXPECT_EQ(pongs, std::vector<std::string>{"ping 499"});
  // With nothing unsent a ping is answered at once.
  page_->sendFrame(webui::WsOpcode::Ping, "now");
  ASSERT_TRUE(serveUntil([&] { return page_->messages.back().data == "now"; }));
}

TEST_F(FrozenPageTest, APageThatDoesNotDrainIn30SecondsIsClosedAndCanReload) {
  fillUntilUnsent();
  // 29999 ms keeps the page and one more closes it, so the limit is 30000 ms.
  time_->advance(29999);
  plat::ProcessPendingMessages();
  EXPECT_EQ(server_.webSockets().size(), 1u);
  time_->advance(1);
  // Reading is off because a page that drained its bytes would be kept.
  ASSERT_TRUE(serveUntil([&] { return server_.webSockets().empty(); }, false));
  EXPECT_EQ(server_.closedByLimits(), 1);
  // The page reloads.
  PageClient again(server_.port());
  again.upgrade(target("/ws"));
  hubtest::pumpUntil([&] { return again.status() != 0; });
  EXPECT_EQ(again.status(), 101);
}

TEST_F(FrozenPageTest, APageThatReadsWithinItsTimeIsKept) {
  fillUntilUnsent();
  time_->advance(20000);
  // Draining to zero within the 30 seconds has to end that wait. If the time still ran from the
  // first unsent byte, the next advance would bring it to 40 seconds and close the page.
  ASSERT_TRUE(serveUntil([&] { return connection_->unsentBytes() == 0; }));
  time_->advance(20000);  // 40 s since the first bytes waited, 20 s since they drained
  plat::ProcessPendingMessages();
  EXPECT_EQ(server_.webSockets().size(), 1u);
  EXPECT_EQ(server_.closedByLimits(), 0);
}

}  // namespace
