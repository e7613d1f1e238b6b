// The one e-mail sending operation against a real SMTP server (aiosmtpd, tests/server/
// smtp_peer.py, in its own process), each message read back with Python's email package: the
// designed checks before anything is sent, a lone HTML body, the multipart/mixed message with the
// plain notice, the body and the files in order, the sender and the AUTH LOGIN the server saw, a
// refused login, STARTTLS by the three modes (required against a server without it sends no
// credential), and the progress reported on the GUI thread while the loop goes on.
#include "shellkit/easy_smtp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/delivery_peers.h"
#include "common/raised.h"
#include "common/temp_root.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "rtl/exception.h"
#include "vcl/application.h"

namespace {

namespace fs = std::filesystem;

// Builds the settings a send needs. The login hub/secret is the one startPeer gives the server, so
// a test gets a refused login just by passing another password. The record is value-initialised
// first, so fields not set here are zero.
TEmailServerSettingsRecord settingsFor(int port, const std::string& password = "secret") {
  TEmailServerSettingsRecord s{};
  // This name comes back as the display name in the From header, with the user name as the
  // address: "ReelwrightMaker" <hub>.
  setFixedText(s.applicationName, "ReelwrightMaker");
  setFixedText(s.host, "127.0.0.1");
  s.port = port;
  setFixedText(s.userName, "hub");
  setFixedText(s.password, password);
  return s;
}

std::string writeFile(const std::string& name, const std::string& bytes) {
  const std::string path = hubtest::testTempPath(name);
  // Binary mode keeps CR and LF bytes from being translated. The stream is a temporary, so it is
  // flushed and closed at the end of this statement, before the path is handed to code that reads
  // the file.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Bytes of every value, so that an encoding that loses one shows.
std::string allBytes(size_t n) {
  std::string s(n, '\0');
  // 131 is odd, so it shares no factor with 256 and any 256 consecutive indexes give every byte
  // value once: 7, 138, 13 (269 - 256) and so on. A string shorter than 256 bytes holds only part
  // of them.
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + 7) & 0xFF);
  return s;
}

// The class name and the message of what fn raises.
std::string raisedClass(const std::function<void()>& fn, std::string& message) {
  // Only exceptions derived from Exception are turned into a class name; others pass through and
  // fail the test. When fn returns normally, message keeps what the caller had in it.
  try {
    fn();
  } catch (const Exception& e) {
    message = e.Message;
    return e.ClassName();
  }
  return "<no exception>";
}

// Each test gets a fresh peer and a fresh smtp, so a TLS mode, certificate or OnWork handler set
// in one test does not reach the next. No server runs until a test calls startPeer, which lets the
// argument checks run without one.
class EasySmtp : public ::testing::Test {
 protected:
  void startPeer(bool requireAuth = true, const std::string& cert = "", const std::string& key = "") {
    // The server accepts only hub/secret and stores its mail in the folder "mail", the same one at
    // each call, so a test that starts the peer again has to empty it first. Without a certificate
    // the server offers no STARTTLS. A failed ASSERT leaves only this helper, not the calling
    // test.
    ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret", requireAuth, cert, key))
        << "the SMTP helper did not start (python3-aiosmtpd installed?)";
  }
  hubtest::SmtpPeerProcess peer;
  // Has no owner and is destroyed with the fixture. As the later member it goes before the peer,
  // so the server process outlives the client.
  TEasySmtp smtp{nullptr};
};

TEST_F(EasySmtp, TheDesignedChecksRunInOrderBeforeAnythingIsSent) {
  const TEmailServerSettingsRecord s = settingsFor(1);
  // Each row also leaves the fields after the tested one blank, so the message shows which check
  // ran first: the first row has three blank fields and must complain about the address. The
  // blanks include tabs and line breaks, which count as empty too.
  struct Case {
    const char* to;
    const char* subject;
    const char* body;
    const char* message;
  } cases[] = {
      {"  ", "", "", "The destination E-mail address is empty."},
      {"a@b.c", " \t", "", "The subject line is empty."},
      {"a@b.c", "S", "\r\n ", "The message theBody is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(raisedMessage([&] { easySendEmail_attachplain(&smtp, c.to, c.subject, c.body, s, {}, 15000); }),
              std::string("(TframeEmailServerSettings.easySendEmail_attachplain) ") + c.message);
  }
}

TEST_F(EasySmtp, AnHtmlBodyAloneIsOneTextHtmlMessage) {
  startPeer();
  EXPECT_TRUE(easySendEmail_attachplain(&smtp, " a@example.com ", " Just the note ",
                                        "<p>Hello &amp; welcome</p>", settingsFor(peer.port()),
                                        {}, EMAIL_CONNECT_TIME_OUT_MS));
  // The server is another process, so the test has to wait for the stored message before it
  // indexes messages()[0].
  ASSERT_TRUE(peer.waitForMessages(1));
  const hubtest::MailSummary m = hubtest::readMail(peer.messages()[0], hubtest::testTempPath("read"));
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.contentType, "text/html");
  EXPECT_EQ(m.subject, "Just the note");
  EXPECT_EQ(m.from, "\"ReelwrightMaker\" <hub>");
  ASSERT_EQ(m.parts.size(), 1u);
  // The body as sent; the reader gives its line end as LF.
  EXPECT_EQ(m.parts[0].data, "<p>Hello &amp; welcome</p>\n");
  EXPECT_TRUE(peer.saw("AUTH LOGIN ok user=hub"));
  EXPECT_TRUE(peer.saw("MAIL FROM:<hub>"));
  EXPECT_TRUE(peer.saw("RCPT TO:<a@example.com>"));
}

TEST_F(EasySmtp, AttachmentsMakeTheMultipartMessageWithEachFileWholeAndInOrder) {
  startPeer();
  // The lengths leave different remainders when divided by 3 (70001 leaves 2, 151000 leaves 1), so
  // a base64 encoding ends in each form of padding. The zero bytes at the end of the movie would
  // expose a reader or writer that stops at or trims them.
  const std::string wav = writeFile("session.wav", allBytes(70001));
  const std::string avi = writeFile("session.avi", allBytes(150000) + std::string(1000, '\0'));
  const std::string html = "<html><body><table><tr><td>bob: hi</td></tr></table></body></html>";
  ASSERT_TRUE(easySendEmail_attachplain(&smtp, "notes@example.com", "Reelwright - a call",
                                        html, settingsFor(peer.port()), {wav, avi}, 15000));
  ASSERT_TRUE(peer.waitForMessages(1));
  const hubtest::MailSummary m = hubtest::readMail(peer.messages()[0], hubtest::testTempPath("read"));
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.contentType, "multipart/mixed");
  EXPECT_EQ(m.subject, "Reelwright - a call");
  // Part 0 is the plain notice, part 1 the HTML body, and the files follow in the order of the
  // list passed in.
  ASSERT_EQ(m.parts.size(), 4u);
  EXPECT_EQ(m.parts[0].contentType, "text/plain");
  EXPECT_EQ(m.parts[0].data, EMAIL_PLAIN_TEXT_NOTICE);
  EXPECT_EQ(m.parts[1].contentType, "text/html");
  EXPECT_EQ(m.parts[1].data, html);
  EXPECT_EQ(m.parts[2].fileName, "session.wav");
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the whole binary content on a
  // mismatch.
  EXPECT_TRUE(m.parts[2].data == hubtest::fileBytes(wav)) << "the sound file arrived changed";
  EXPECT_EQ(m.parts[3].fileName, "session.avi");
  EXPECT_TRUE(m.parts[3].data == hubtest::fileBytes(avi)) << "the movie arrived changed";
}

TEST_F(EasySmtp, ARefusedLoginRaisesNamingTheServerAndTheLogin) {
  startPeer();
  std::string message;
  EXPECT_EQ(raisedClass(
                [&] {
                  easySendEmail_attachplain(&smtp, "a@example.com", "S", "<p>b</p>",
                                            settingsFor(peer.port(), "wrong"), {}, 15000);
                },
                message),
            "ETransferError");
  const std::string expected =
      "(TframeEmailServerSettings.easySendEmail_attachplain) Unable to log in to the SMTP server "
      "127.0.0.1:" + std::to_string(peer.port()) + ": ";
  // rfind with position 0 can match only at the start, so this is a prefix check. What follows the
  // last colon is left open, apart from the next check that the password is not in it.
  EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
  EXPECT_EQ(message.find("wrong"), std::string::npos) << "the password is in the message";
  EXPECT_TRUE(peer.saw("AUTH LOGIN bad user=hub"));
  EXPECT_TRUE(peer.messages().empty());
}

TEST_F(EasySmtp, NothingListeningIsAConnectFailure) {
  // A port that was just free: nothing listens there.
  hubtest::SmtpPeerProcess gone;
  // Starting a peer and killing it yields a real port number that was bound a moment ago. It gets
  // its own folder, apart from the one startPeer uses.
  ASSERT_TRUE(gone.start(hubtest::testTempPath("gone"), "hub", "secret"));
  const int port = gone.port();
  gone.kill();
  const std::string message = raisedMessage([&] {
    easySendEmail_attachplain(&smtp, "a@example.com", "S", "<p>b</p>", settingsFor(port), {}, 15000);
  });
  EXPECT_NE(message.find("Unable to connect to the SMTP server 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << message;
}

TEST_F(EasySmtp, StartTlsByTheModeAndNoCredentialInClearWhenRequired) {
  std::string cert, key;
  ASSERT_TRUE(hubtest::makeTestCertificate(hubtest::testTempPath("tls"), cert, key));
  // The server presents the certificate just made, which no system store knows, so the same file
  // is given to the client as its CA. Without it the STARTTLS rounds could not verify the server.
  smtp.CaCertificateFile = cert;
  {
    SCOPED_TRACE("required, against a server that offers no STARTTLS");
    startPeer();
    smtp.TlsMode = ttmRequired;
    const std::string message = raisedMessage([&] {
      easySendEmail_attachplain(&smtp, "a@example.com", "S", "<p>b</p>", settingsFor(peer.port()), {}, 15000);
    });
    EXPECT_NE(message.find("Unable to log in to the SMTP server"), std::string::npos) << message;
    // Seeing EHLO shows that the conversation did begin, so the missing AUTH below comes from the
    // client holding back and not from a failed connection. The failure is reported as a login
    // failure, not as a connect failure.
    EXPECT_TRUE(peer.saw("EHLO"));
    EXPECT_FALSE(peer.saw("AUTH", 1000)) << "a credential was sent without TLS";
    EXPECT_TRUE(peer.messages().empty());
    // The fixture has a single peer, which the following blocks start again with other settings.
    peer.kill();
  }
  // With STARTTLS on offer both modes must behave alike: upgrade first, then log in and deliver.
  for (TTransferTlsMode mode : {ttmRequired, ttmWhenOffered}) {
    SCOPED_TRACE(transferTlsModeText(mode) + ", against a server that requires STARTTLS");
    // Removes the mail of the round before. Otherwise an old message could satisfy
    // waitForMessages(1) here, or break the check for no messages in the last block.
    fs::remove_all(hubtest::testTempPath("mail"));
    startPeer(true, cert, key);
    smtp.TlsMode = mode;
    EXPECT_TRUE(easySendEmail_attachplain(&smtp, "a@example.com", "S", "<p>b</p>",
                                          settingsFor(peer.port()), {}, 15000));
    ASSERT_TRUE(peer.waitForMessages(1));
    EXPECT_TRUE(peer.saw("STARTTLS"));
    EXPECT_TRUE(peer.saw("AUTH LOGIN ok user=hub"));
    peer.kill();
  }
  {
    SCOPED_TRACE("off, against a server that requires STARTTLS: refused, in clear as designed");
    fs::remove_all(hubtest::testTempPath("mail"));
    startPeer(true, cert, key);
    smtp.TlsMode = ttmOff;
    // Only the fact that something is raised is checked, not its text; the two checks below show
    // that no upgrade was tried and nothing was delivered.
    EXPECT_NE(raisedMessage([&] {
                easySendEmail_attachplain(&smtp, "a@example.com", "S", "<p>b</p>", settingsFor(peer.port()), {}, 15000);
              }),
              "<no exception>");
    EXPECT_FALSE(peer.saw("STARTTLS", 1000));
    EXPECT_TRUE(peer.messages().empty());
  }
}

TEST_F(EasySmtp, ProgressComesOnTheGuiThreadWhileItsLoopGoesOn) {
  startPeer();
  // 3 << 20 is 3145728 bytes, large enough for the transfer to report progress over some time.
  const std::string big = writeFile("big.avi", allBytes(3 << 20));
  std::vector<int64_t> work;
  bool offThread = false;
  smtp.OnWork = [&](int64_t count) {
    // The flag is only ever set, never cleared, so a single report from another thread is enough
    // to fail the check after the send.
    if (!IsMainThread()) offThread = true;
    work.push_back(count);
  };
  // A message posted to the GUI thread's queue is served during the transfer.
  bool served = false;
  // The message is posted before the send, and the test itself runs no message loop. So served can
  // become true only if the sending call handles the queue while it waits.
  HWND window = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 1) served = true;
  });
  PostMessage(window, WM_USER + 1, 0, 0);
  ASSERT_TRUE(easySendEmail_attachplain(&smtp, "a@example.com", "S", "<p>b</p>",
                                        settingsFor(peer.port()), {big}, 15000));
  DeallocateHWnd(window);
  EXPECT_TRUE(served);
  EXPECT_FALSE(offThread);
  ASSERT_FALSE(work.empty());
  // Equal neighbours are allowed: a report may repeat a count but must not go back.
  for (size_t i = 1; i < work.size(); ++i) EXPECT_GE(work[i], work[i - 1]);
  // The encoded message is larger than the file.
  EXPECT_GT(work.back(), int64_t(3 << 20));
}

}  // namespace
