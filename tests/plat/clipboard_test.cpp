/*
 * These tests drive the clipboard functions of `plat` from both ends: the test process calls them
 * directly, while a helper process works on the same desktop through text commands such as
 * "clipget" and "clipset". What both share is a broker, reached through files in the folder named
 * by PLAT_DESKTOP. The fixture leaves the desktop around each test and restores the environment.
 * Further tests cut the process off from a broker, send the broker raw frames, or kill it to see
 * what a new one holds.
 */
#include "plat/clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/debug_capture.h"
#include "common/pumps.h"
#include "plat/desktop.h"
#include "plat/desktop_protocol.h"
#include "plat/support_desktop/helper_process.h"
#include "plat/support_desktop/wire_text.h"

namespace {

using desktoptest::Helper;
using desktoptest::hex;
using hubtest::pumpMessagesUntil;
namespace proto = plat::desktop;

// The environment is read on every call, so after beAlone() this gives the unreachable folder.
// PLAT_DESKTOP must be set, as a std::string cannot be built from a null pointer.
std::string desktopFolder() { return std::getenv("PLAT_DESKTOP"); }

// Gives 0 when the lock file is missing or does not start with a number, so callers must check for
// that before they use the result as a process id.
pid_t brokerPid() {
  std::ifstream in(desktopFolder() + "/broker.lock");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Signal 0 delivers nothing and only tests that the process exists. The `pid > 0` check matters
// because kill() takes 0 and negative values as process groups.
bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// Every byte value, NUL and 0x80..0xFF among them.
std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += char(i);
  return s;
}

// The helper's line for a clipboard holding `text`.
std::string clipLine(const std::string& text) {
  // An empty text is written as "-", so "clip 1 -" is a clipboard holding an empty text, while an
  // emptied one answers "clip 0 -".
  return "clip 1 " + (text.empty() ? std::string("-") : hex(text));
}

// Searches only what the capture has recorded so far; it does not wait for a line to arrive.
bool anyLineHas(const hubtest::DebugCapture& capture, const std::string& part) {
  for (const std::string& l : capture.lines())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::LeaveDesktop();  // this test's own desktop
    desktop_ = desktopFolder();
    ::unsetenv("PLAT_DESKTOP_BROKER");
    ::setenv("PLAT_DESKTOP_LINGER_MS", "300", 1);
  }
  // Leaves first, while the variables still describe the desktop this test used, and only then
  // puts them back for the next test.
  void TearDown() override {
    plat::LeaveDesktop();
    ::setenv("PLAT_DESKTOP", desktop_.c_str(), 1);
    ::unsetenv("PLAT_DESKTOP_BROKER");
    ::unsetenv("PLAT_DESKTOP_LINGER_MS");
  }
  // Leaves the desktop for one that cannot be reached: no broker can be started there.
  void beAlone() {
    // Without leaving first, the process could still be joined to the fixture's desktop when the
    // variables change.
    plat::LeaveDesktop();
    ::setenv("PLAT_DESKTOP", (desktop_ + "-alone").c_str(), 1);
    ::setenv("PLAT_DESKTOP_BROKER", (desktop_ + "/no-such-broker").c_str(), 1);
    // A fatal assertion returns from this helper only; the calling test goes on after it.
    ASSERT_FALSE(plat::JoinDesktop());
  }
  // The folder as SetUp() found it. beAlone() derives its unreachable paths from it, and
  // TearDown() needs it to undo the change to PLAT_DESKTOP.
  std::string desktop_;
};

// Texts that a C string or a character conversion would damage: embedded NULs, bytes above 0x7F,
// nothing at all, and 200000 bytes in one piece. The NUL case needs its explicit length 6, or it
// would end after "a".
const struct TextCase {
  const char* name;
  std::string text;
} kTexts[] = {
    {"plain", "Request 17: done"},
    {"8-bit", "Caf\xe9 \x80 \xff\xfe end"},
    {"with NULs", std::string("a\0b\0\0c", 6)},
    {"every byte", allBytes()},
    {"the empty text", ""},
    {"long", std::string(200000, '\x93')},
};

TEST_F(ClipboardTest, ATextSetInOneProcessIsReadWholeInTheOther) {
  Helper h;
  ASSERT_TRUE(h.ready());
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::SetClipboardText(c.text));
    EXPECT_EQ(h.ask("clipget", "clip", 20000), clipLine(c.text));
    // And back: the other process's text replaces this one's.
    const std::string theirs = c.text + "\x85 theirs";
    // The suffix makes this text differ from the one just set, even in the round where `c.text` is
    // empty, so a stale clipboard cannot pass the check below.
    EXPECT_EQ(h.ask("clipset " + hex(theirs), "clipset", 20000), "clipset 1");
    EXPECT_TRUE(plat::ClipboardHasText());
    EXPECT_EQ(plat::GetClipboardText(), theirs);
  }
}

// GetClipboardText() returns "" both for an empty text and for no text, so ClipboardHasText(), or
// the digit in the helper's answer, is what tells the two apart. Each direction is tried: set here
// and emptied there, and the reverse.
TEST_F(ClipboardTest, AnEmptyTextSetOnPurposeIsATextUntilTheClipboardIsEmptied) {
  Helper h;
  ASSERT_TRUE(h.ready());
  EXPECT_FALSE(plat::ClipboardHasText());  // a new desktop's clipboard holds nothing
  EXPECT_EQ(h.ask("clipget", "clip"), "clip 0 -");

  EXPECT_EQ(h.ask("clipset -", "clipset"), "clipset 1");
  EXPECT_TRUE(plat::ClipboardHasText());
  EXPECT_EQ(plat::GetClipboardText(), "");

  ASSERT_TRUE(plat::SetClipboardText("kept"));
  EXPECT_EQ(h.ask("clipempty", "clipempty"), "clipempty");
  EXPECT_FALSE(plat::ClipboardHasText());
  EXPECT_EQ(plat::GetClipboardText(), "");

  ASSERT_TRUE(plat::SetClipboardText(""));
  EXPECT_EQ(h.ask("clipget", "clip"), "clip 1 -");
  plat::EmptyClipboard();
  EXPECT_EQ(h.ask("clipget", "clip"), "clip 0 -");
}

TEST_F(ClipboardTest, AloneTheProcessHasAClipboardOfItsOwn) {
  beAlone();
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::SetClipboardText(c.text));
    EXPECT_TRUE(plat::ClipboardHasText());
    EXPECT_EQ(plat::GetClipboardText(), c.text);
  }
  plat::EmptyClipboard();
  EXPECT_FALSE(plat::ClipboardHasText());
  // Using the clipboard must not have joined a desktop or created a socket behind the caller's
  // back.
  EXPECT_FALSE(plat::OnDesktop());
  EXPECT_FALSE(std::filesystem::exists(desktopFolder() + "/desktop.sock"));
}

// The limit holds on a desktop and alone: a longer text is refused and the clipboard keeps
// what it held.
TEST_F(ClipboardTest, ATextOverTheLimitIsRefusedAndTheClipboardKeepsItsText) {
  // The desktop round has to run first, because beAlone() changes the environment until
  // TearDown().
  for (bool alone : {false, true}) {
    SCOPED_TRACE(alone ? "alone" : "on a desktop");
    if (alone)
      beAlone();
    else
      ASSERT_TRUE(plat::JoinDesktop());
    const std::string longest(plat::kMaxClipboardText, '\xa0');
    // A text of exactly kMaxClipboardText bytes is still accepted; one byte more is refused below.
    ASSERT_TRUE(plat::SetClipboardText(longest));
    EXPECT_EQ(plat::GetClipboardText().size(), longest.size());
    ASSERT_TRUE(plat::SetClipboardText("before"));
    // The capture begins after the accepted calls, so the line it finds belongs to the refused
    // one.
    hubtest::DebugCapture capture;
    EXPECT_FALSE(plat::SetClipboardText(longest + "x"));
    EXPECT_TRUE(anyLineHas(capture, "over the limit")) << ::testing::PrintToString(capture.lines());
    EXPECT_EQ(plat::GetClipboardText(), "before");
  }
}

// The broker guards its limit against a peer that does not keep it.
TEST_F(ClipboardTest, TheBrokerRefusesATextOverTheLimitFromAPeer) {
  // This has to come first: the raw connection below needs a broker listening on the socket, and
  // the last check needs a text that the refused one could have replaced.
  ASSERT_TRUE(plat::SetClipboardText("before"));
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = desktopFolder() + "/desktop.sock";
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  std::string out;
  proto::Message m;
  m.op = proto::Op::Hello;
  // In a Hello the id field carries the protocol version; in the request below it is a number of
  // the caller's choice, which comes back in the answer.
  m.id = proto::kProtocolVersion;
  m.pid = 1;
  proto::appendFrame(out, m);
  // Clears the Hello's fields, so its pid does not travel in the second frame.
  m = {};
  m.op = proto::Op::ClipboardSet;
  m.id = 7;
  m.flags = proto::kClipboardHasText;
  m.data.assign(proto::kMaxClipboardBytes + 1, 'x');
  proto::appendFrame(out, m);
  // A stream socket may take only part of a large buffer, so the rest is sent in further rounds.
  // MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that would end
  // the test program.
  for (size_t done = 0; done < out.size();) {
    const ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    ASSERT_GT(n, 0);
    done += size_t(n);
  }
  proto::FrameReader reader;
  proto::Message answer;
  bool answered = false;
  while (!answered) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the broker did not answer";  // bounds a lost broker
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ASSERT_GT(n, 0);
    reader.feed(buf, size_t(n));
    // `answered` is tested first, so that no later frame overwrites `answer`. Messages with other
    // operations are read and passed over.
    while (!answered && reader.next(answer) == proto::FrameReader::Result::Message)
      answered = answer.op == proto::Op::Clipboard;
  }
  ::close(fd);
  // The id matches the answer to request 7, and result 0 is the refusal.
  EXPECT_EQ(answer.id, 7u);
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(plat::GetClipboardText(), "before");
}

TEST_F(ClipboardTest, ANewBrokerStartsWithAnEmptyClipboard) {
  ASSERT_TRUE(plat::SetClipboardText("on the old broker"));
  const pid_t broker = brokerPid();
  // Also guards the kill below: with pid 0 the signal would go to the test's own process group.
  ASSERT_GT(broker, 0);
  ::kill(broker, SIGKILL);
  // The IPC thread joins the next broker by itself.
  ASSERT_TRUE(pumpMessagesUntil([&] {
    // The lock file may still name the killed broker or be empty for a moment, so a different,
    // living process is required, and this process must have joined again.
    const pid_t b = brokerPid();
    return b > 0 && b != broker && alive(b) && plat::OnDesktop();
  }));
  EXPECT_FALSE(plat::ClipboardHasText());
  EXPECT_EQ(plat::GetClipboardText(), "");
  ASSERT_TRUE(plat::SetClipboardText("on the new broker"));
  // Started only now, so the helper meets the new broker and shows that it serves other processes
  // too.
  Helper h;
  ASSERT_TRUE(h.ready());
  EXPECT_EQ(h.ask("clipget", "clip"), clipLine("on the new broker"));
}

}  // namespace
