#include "plat/desktop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/pumps.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/desktop_folder.h"
#include "plat/desktop_protocol.h"
#include "plat/detail/broker_start.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/privileges.h"
#include "plat/support_desktop/helper_process.h"
#include "plat/support_desktop/wire_text.h"
#include "support/messaging.h"

extern char** environ;

namespace fs = std::filesystem;
using msgtest::Counted;
using msgtest::Log;
using RealTime = std::chrono::steady_clock;

namespace {

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kAskBack = WM_APP + 3;
constexpr UINT kDone = WM_APP + 4;

long msSince(RealTime::time_point t0) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(RealTime::now() - t0).count());
}

using desktoptest::Helper;
using hubtest::pumpMessagesUntil;

std::string num(uint64_t v) { return std::to_string(v); }

WNDPROC logProc(Log& log) {
  return [&log](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg >= WM_USER) log.add(num(msg) + ":" + num(wp) + ":" + std::to_string(lp));
    return 0;
  };
}

std::vector<HWND> enumWindows() {
  std::vector<HWND> out;
  EnumWindows(
      [&](HWND h, LPARAM) -> BOOL {
        out.push_back(h);
        return TRUE;
      },
      0);
  return out;
}

long indexOf(const std::vector<HWND>& v, HWND h) {
  auto it = std::find(v.begin(), v.end(), h);
  return it == v.end() ? -1 : long(it - v.begin());
}

using desktoptest::fnv;
using desktoptest::hex;

// The file's bytes; "" when it cannot be read (a process that has just ended).
std::string readFile(const fs::path& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

std::string desktopFolder() { return std::getenv("PLAT_DESKTOP"); }

// The broker's process ID, from its lock file.
pid_t brokerPid() { return pid_t(std::atoi(readFile(desktopFolder() + "/broker.lock").c_str())); }

// Ended (or ended and not yet reaped by whoever adopted it).
bool processGone(pid_t pid) {
  const std::string stat = readFile("/proc/" + num(uint64_t(pid)) + "/stat");
  const auto close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0 ||
         stat.compare(close + 1, 3, " X ") == 0;
}

// A user other than the test's, for tests that run as root.
constexpr unsigned kOtherUser = 65534;

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

sockaddr_un socketAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), std::min(path.size() + 1, sizeof addr.sun_path - 1));
  return addr;
}

// Waits (real time, at most `ms`) for a forked child and returns its exit code; -1 when it had
// to be killed.
int exitCodeOf(pid_t child, int ms = 5000) {
  int status = 0;
  if (!hubtest::eventually([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, ms)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::LeaveDesktop();  // join this test's own desktop
    ::unsetenv("PLAT_DESKTOP_BROKER");
    ::setenv("PLAT_DESKTOP_LINGER_MS", "300", 1);
  }
  void TearDown() override {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    plat::setClock(nullptr);
    plat::LeaveDesktop();
    ::unsetenv("PLAT_DESKTOP_BROKER");
    ::unsetenv("PLAT_DESKTOP_LINGER_MS");
  }
  HWND makeWindow(const std::string& cls, const std::string& title, WNDPROC proc = {},
                  HWND parent = 0) {
    WindowParams params;
    params.className = cls;
    params.title = title;
    params.proc = std::move(proc);
    params.parent = parent;
    HWND h = CreateWindowPlat(params);
    windows_.push_back(h);
    return h;
  }
  std::vector<HWND> windows_;
};

// ---- This process ----

TEST_F(DesktopTest, HandlesCarryTheProcessIdAndAreNeverReused) {
  HWND a = makeWindow("TA", "a");
  HWND b = makeWindow("TB", "b", {}, a);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a >> 32, HWND(::getpid()));
  EXPECT_EQ(b >> 32, HWND(::getpid()));
  EXPECT_NE(a & 0xFFFFFFFFu, 0u);
  EXPECT_GT(b, a);
  ASSERT_TRUE(DestroyWindow(b));
  HWND c = makeWindow("TB", "c", {}, a);
  EXPECT_GT(c, b);
}

TEST_F(DesktopTest, DesktopFolderFollowsTheEnvironment) {
  const std::string desktop = desktopFolder();
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedXdg = xdg ? xdg : "";
  struct Case {
    const char* desktop;
    const char* xdg;
    std::string expected;
  } cases[] = {
      {"/tmp/x-desktop", "/run/user/7", "/tmp/x-desktop"},
      {nullptr, "/run/user/7", "/run/user/7/hub-desktop"},
      {"", "/run/user/7", "/run/user/7/hub-desktop"},
      {nullptr, nullptr, "/tmp/hub-desktop-" + num(::getuid())},
  };
  for (const Case& c : cases) {
    c.desktop ? ::setenv("PLAT_DESKTOP", c.desktop, 1) : ::unsetenv("PLAT_DESKTOP");
    c.xdg ? ::setenv("XDG_RUNTIME_DIR", c.xdg, 1) : ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(plat::DesktopFolder(), c.expected) << (c.desktop ? c.desktop : "(unset)");
  }
  ::setenv("PLAT_DESKTOP", desktop.c_str(), 1);
  xdg ? ::setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(DesktopTest, WithoutABrokerTheProcessIsAlone) {
  ::setenv("PLAT_DESKTOP_BROKER", (desktopFolder() + "/no-such-broker").c_str(), 1);
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previous = plat::setDebugSink(sink);
  EXPECT_FALSE(plat::JoinDesktop());
  plat::setDebugSink(previous);
  EXPECT_FALSE(plat::OnDesktop());
  EXPECT_TRUE(sink->contains("cannot be reached")) << ::testing::PrintToString(sink->lines());
  EXPECT_FALSE(fs::exists(desktopFolder() + "/desktop.sock"));

  // Registered numbers come from the process's own table.
  UINT a = RegisterWindowMessage("HubDesktopAlone");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessage("hubdesktopALONE"), a);
  EXPECT_NE(RegisterWindowMessage("HubDesktopAlone2"), a);

  // The lists and finds see the process's own top-level windows, newest first.
  Log log;
  HWND top = makeWindow("TAloneMain", "Alone main", logProc(log));
  HWND child = makeWindow("TAloneChild", "Alone child", {}, top);
  HWND grandchild = makeWindow("TAloneChild", "Alone grandchild", {}, child);
  HWND second = makeWindow("TAloneMain", "Second");
  auto all = enumWindows();
  EXPECT_LT(indexOf(all, second), indexOf(all, top));
  EXPECT_GE(indexOf(all, top), 0);
  EXPECT_EQ(indexOf(all, child), -1);
  EXPECT_EQ(FindWindow("taloneMAIN", nullptr), second);
  EXPECT_EQ(FindWindow(nullptr, "Alone main"), top);
  EXPECT_EQ(FindWindow("TAloneMain", "Alone main"), top);
  EXPECT_EQ(FindWindow("TAloneMain", "alone main"), 0u);  // titles compare exactly
  EXPECT_EQ(FindWindow("TAloneChild", nullptr), 0u);      // not top-level
  EXPECT_EQ(plat::FindWindowByTitlePrefix("TAloneMain", "Alone"), top);
  EXPECT_EQ(plat::FindWindowByTitlePrefix("", "Sec"), second);
  EXPECT_EQ(FindWindowEx(0, second, "TAloneMain", nullptr), top);
  EXPECT_EQ(FindWindowEx(top, 0, "TAloneChild", nullptr), child);
  EXPECT_EQ(FindWindowEx(top, child, "TAloneChild", nullptr), 0u);

  std::vector<HWND> children;
  EXPECT_TRUE(EnumChildWindows(
      top,
      [&](HWND h, LPARAM lp) -> BOOL {
        EXPECT_EQ(lp, 42);
        children.push_back(h);
        return TRUE;
      },
      42));
  EXPECT_EQ(children, (std::vector<HWND>{child, grandchild}));
  int calls = 0;
  EXPECT_FALSE(EnumWindows([&](HWND, LPARAM) -> BOOL { return ++calls == 2 ? FALSE : TRUE; }, 0));
  EXPECT_EQ(calls, 2);
  SetLastError(0);
  EXPECT_FALSE(EnumChildWindows(
      HWND(0x7777), [](HWND, LPARAM) -> BOOL { return TRUE; }, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  // A broadcast reaches the process's own windows unless they are left out.
  DWORD recipients = BSM_APPLICATIONS;
  EXPECT_GT(BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK, &recipients, a, 1, 2),
            0);
  EXPECT_GT(BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, a, 3, 4), 0);
  plat::ProcessPendingMessages();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{num(a) + ":3:4"}));
}

// ---- Whom the desktop trusts ----

TEST_F(DesktopTest, AMissingFolderIsMadeForThisUserOnly) {
  const std::string saved = desktopFolder();
  const fs::path folder = fs::path(std::getenv("HUB_TEST_TMP")) / "made" / "desktop";
  ::setenv("PLAT_DESKTOP", folder.c_str(), 1);
  EXPECT_TRUE(plat::JoinDesktop());
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_TRUE(fs::is_socket(folder / "desktop.sock"));
  plat::LeaveDesktop();
  ::setenv("PLAT_DESKTOP", saved.c_str(), 1);
}

TEST_F(DesktopTest, AFolderThatIsNotThisUsersOwnClosedFolderIsRefused) {
  const std::string saved = desktopFolder();
  const fs::path tmp = std::getenv("HUB_TEST_TMP");
  auto folderWithMode = [&](const char* name, mode_t mode) {
    fs::create_directory(tmp / name);
    ::chmod((tmp / name).c_str(), mode);
    return tmp / name;
  };
  struct Case {
    const char* name;
    std::function<fs::path()> make;  // the folder to name; empty path: the case cannot be arranged
    std::string text;
  } cases[] = {
      {"a symbolic link to a closed folder of this user",
       [&] {
         fs::create_directory_symlink(folderWithMode("real", 0700), tmp / "link");
         return tmp / "link";
       },
       "the desktop folder is a symbolic link"},
      {"open to everyone", [&] { return folderWithMode("open", 0777); },
       "the desktop folder is open to other users (mode 0777; it must be 0700)"},
      {"readable by others", [&] { return folderWithMode("readable", 0755); },
       "the desktop folder is open to other users (mode 0755; it must be 0700)"},
      {"open to the group", [&] { return folderWithMode("group", 0770); },
       "the desktop folder is open to other users (mode 0770; it must be 0700)"},
      {"a file",
       [&] {
         std::ofstream(tmp / "file") << "x";
         return tmp / "file";
       },
       "the desktop folder is not a folder"},
      {"another user's",
       [&] {
         // Only root can give a folder away.
         const fs::path f = folderWithMode("theirs", 0700);
         return ::geteuid() == 0 && ::chown(f.c_str(), kOtherUser, kOtherUser) == 0 ? f
                                                                                    : fs::path();
       },
       "the desktop folder belongs to user " + num(kOtherUser) + ", not to this user (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = c.make();
    if (folder.empty()) continue;
    const unsigned mode = modeOf(folder);
    plat::LeaveDesktop();
    ::setenv("PLAT_DESKTOP", folder.c_str(), 1);
    auto sink = std::make_shared<plat::CapturingDebugSink>();
    auto previous = plat::setDebugSink(sink);
    EXPECT_FALSE(plat::JoinDesktop());
    plat::setDebugSink(previous);
    EXPECT_FALSE(plat::OnDesktop());
    EXPECT_TRUE(sink->contains(c.text)) << ::testing::PrintToString(sink->lines());
    EXPECT_EQ(modeOf(folder), mode);  // left as found
    EXPECT_FALSE(fs::exists(folder / "desktop.sock"));
    EXPECT_FALSE(fs::exists(tmp / "real" / "desktop.sock"));
  }
  plat::LeaveDesktop();
  ::setenv("PLAT_DESKTOP", saved.c_str(), 1);
}

TEST_F(DesktopTest, TheBrokerHearsOnlyProcessesOfItsUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to arrange";
  ASSERT_TRUE(plat::JoinDesktop());
  // Open the way to the socket, so that only the broker itself can refuse.
  const std::string socket = desktopFolder() + "/desktop.sock";
  ASSERT_EQ(::chmod(std::getenv("HUB_TEST_TMP"), 0711), 0);
  ASSERT_EQ(::chmod(desktopFolder().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
  std::string hello;
  plat::desktop::Message m;
  m.op = plat::desktop::Op::Hello;
  m.id = plat::desktop::kProtocolVersion;
  m.pid = 1;
  plat::desktop::appendFrame(hello, m);
  const sockaddr_un addr = socketAddress(socket);
  // Exit codes of the child: 0 closed unheard, 1 answered, 2 could not connect, 3 no word.
  struct Case {
    const char* name;
    bool otherUser;
    int expected;
  } cases[] = {{"a process of its user", false, 1}, {"a process of another user", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.otherUser && !becomeUser(kOtherUser, kOtherUser)) ::_exit(4);
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
      if (::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size())) ::_exit(0);
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 4000) != 1) ::_exit(3);
      char b;
      ::_exit(::read(fd, &b, 1) == 1 ? 1 : 0);
    }
    EXPECT_EQ(exitCodeOf(child), c.expected);
  }
  ::chmod(desktopFolder().c_str(), 0700);
  ::chmod(std::getenv("HUB_TEST_TMP"), 0700);
  // The broker serves on.
  Helper h;
  EXPECT_TRUE(h.ready());
}

TEST_F(DesktopTest, ABrokerOfAnotherUserIsNotJoined) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to arrange";
  // An impostor listens on the desktop's socket: bound here, listening as another user.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const sockaddr_un addr = socketAddress(desktopFolder() + "/desktop.sock");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) ::_exit(2);
    if (!becomeUser(kOtherUser, kOtherUser) || ::listen(fd, 4) != 0) ::_exit(3);
    [[maybe_unused]] ssize_t w = ::write(ready[1], "L", 1);
    int peer = ::accept(fd, nullptr, nullptr);
    char buf[256];
    ssize_t n, heard = 0;
    while ((n = ::read(peer, buf, sizeof buf)) > 0) heard += n;
    ::_exit(heard == 0 ? 0 : 1);  // 0: closed without a word to it
  }
  char b = 0;
  ASSERT_EQ(::read(ready[0], &b, 1), 1);
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previous = plat::setDebugSink(sink);
  EXPECT_FALSE(plat::JoinDesktop());
  plat::setDebugSink(previous);
  EXPECT_TRUE(sink->contains("runs as user " + num(kOtherUser) + ", not as this user (0)"))
      << ::testing::PrintToString(sink->lines());
  EXPECT_EQ(exitCodeOf(child), 0);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(DesktopTest, OneBrokerListensOnlyInTheFolderAndLeavesAfterTheLastProcess) {
  ASSERT_TRUE(plat::JoinDesktop());
  EXPECT_TRUE(plat::OnDesktop());
  const std::string socket = desktopFolder() + "/desktop.sock";
  EXPECT_TRUE(fs::is_socket(socket));
  const pid_t broker = brokerPid();
  ASSERT_GT(broker, 0);
  EXPECT_FALSE(processGone(broker));

  // Its only listening socket is the folder's; it has no network sockets at all.
  std::set<std::string> inodes;
  for (const auto& e : fs::directory_iterator("/proc/" + num(uint64_t(broker)) + "/fd")) {
    std::error_code ec;
    std::string target = fs::read_symlink(e.path(), ec).string();
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  EXPECT_FALSE(inodes.empty());
  for (const char* table : {"tcp", "tcp6", "udp", "udp6", "raw", "raw6"}) {
    std::ifstream f(std::string("/proc/net/") + table);
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string field, inode;
      for (int i = 0; i < 10 && in >> field; ++i) inode = field;
      EXPECT_EQ(inodes.count(inode), 0u) << table << ": " << line;
    }
  }
  std::vector<std::string> listening;
  std::ifstream unixTable("/proc/net/unix");
  std::string line;
  std::getline(unixTable, line);
  while (std::getline(unixTable, line)) {
    std::istringstream in(line);
    std::string num, ref, proto, flags, type, st, inode, path;
    in >> num >> ref >> proto >> flags >> type >> st >> inode >> path;
    if (inodes.count(inode) && (std::stoul(flags, nullptr, 16) & 0x10000))
      listening.push_back(path);
  }
  EXPECT_EQ(listening, (std::vector<std::string>{socket}));

  {
    Helper h;  // a second process finds the running broker
    ASSERT_TRUE(h.ready());
    EXPECT_EQ(brokerPid(), broker);
  }
  plat::LeaveDesktop();
  EXPECT_TRUE(pumpMessagesUntil([&] { return processGone(broker); }, 5000));
  EXPECT_FALSE(fs::exists(socket));

  // The next process to need the desktop starts a new one.
  ASSERT_TRUE(plat::JoinDesktop());
  EXPECT_NE(brokerPid(), broker);
}

// ---- Two processes ----

TEST_F(DesktopTest, ProcessesStartingAtOnceShareOneBroker) {
  std::vector<std::unique_ptr<Helper>> helpers;
  for (int i = 0; i < 4; ++i) helpers.push_back(std::make_unique<Helper>(false));
  for (auto& h : helpers) ASSERT_TRUE(h->waitReady());
  std::vector<HWND> windows;
  for (size_t i = 0; i < helpers.size(); ++i)
    windows.push_back(helpers[i]->window("TRacer" + num(i), "Racer"));
  // Every one sees every other one's window: they are on one desktop.
  for (auto& h : helpers)
    for (size_t i = 0; i < windows.size(); ++i)
      EXPECT_EQ(h->ask("find TRacer" + num(i) + " -", "found"), "found " + num(windows[i]));
  int brokers = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::string cmdline = readFile(e.path() / "cmdline");
    if (cmdline.find("hub-desktop-broker") != std::string::npos &&
        cmdline.find(desktopFolder()) != std::string::npos &&
        !processGone(std::atoi(e.path().filename().c_str())))
      ++brokers;
  }
  EXPECT_EQ(brokers, 1);
}

TEST_F(DesktopTest, ABrokerThatDiedIsStartedAgainOnTheNextNeed) {
  HWND mine = makeWindow("TTestMain", "Survivor");
  ASSERT_TRUE(plat::JoinDesktop());
  const pid_t broker = brokerPid();
  ASSERT_GT(broker, 0);
  // No new broker can be started for a while, so the rejoin fails and the process is alone.
  plat::detail::setBrokerProgramOverride(desktopFolder() + "/no-such-broker");
  ::kill(broker, SIGKILL);
  EXPECT_TRUE(pumpMessagesUntil([] { return !plat::OnDesktop(); }));
  plat::detail::setBrokerProgramOverride("");
  // The next need joins a new broker, and this process's windows come onto it again.
  EXPECT_GE(RegisterWindowMessage("HubDesktopAfterDeath"), 0xC000u);
  EXPECT_TRUE(plat::OnDesktop());
  EXPECT_NE(brokerPid(), broker);
  Helper h;
  ASSERT_TRUE(h.ready());
  EXPECT_EQ(h.ask("find TTestMain Survivor", "found"), "found " + num(mine));
  EXPECT_EQ(h.ask("register HUBDESKTOPAFTERDEATH", "register"),
            "register " + num(RegisterWindowMessage("HubDesktopAfterDeath")));
}

// A peer that only waits in its loop comes onto the next broker by itself: its IPC thread starts
// one, and the peer's windows and registered numbers are as they were.
TEST_F(DesktopTest, APassivePeerRejoinsANewBrokerByItself) {
  struct Case {
    const char* name;
    bool numbersFileLost;  // then the new broker learns the numbers from the rejoining peer
  } cases[] = {{"the broker killed", false}, {"the broker killed with its numbers file", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Helper h;
    ASSERT_TRUE(h.ready());
    const HWND theirs = h.window("TPassivePeer", "Waiting");
    ASSERT_NE(theirs, 0u);
    // Ours first, so that the peer's number is not the one a new broker would give first.
    const UINT ours = RegisterWindowMessage("HubDesktopOurs");
    const std::string kept = h.ask("register HubDesktopKept", "register");
    const pid_t broker = brokerPid();
    ASSERT_GT(broker, 0);
    plat::LeaveDesktop();  // the peer alone is on the desktop
    if (c.numbersFileLost) {
      ::kill(broker, SIGSTOP);
      fs::remove(desktopFolder() + "/atoms");
    }
    ::kill(broker, SIGKILL);

    EXPECT_TRUE(pumpMessagesUntil([&] {
      const pid_t b = brokerPid();
      return b > 0 && b != broker && !processGone(b);
    })) << "the peer started no broker";
    EXPECT_TRUE(pumpMessagesUntil([&] { return FindWindow("TPassivePeer", nullptr) == theirs; }));
    EXPECT_EQ(GetWindowTextPlat(theirs), "Waiting");
    EXPECT_TRUE(PostMessage(theirs, kPing, 7, 8));
    EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 7 8");
    EXPECT_EQ(SendMessage(theirs, kPing, 21, 0), 42);
    EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 21 0");

    // A name keeps its number, and a new name gets a number of its own.
    EXPECT_EQ("register " + num(RegisterWindowMessage("hubdesktopkept")), kept);
    const UINT fresh = RegisterWindowMessage("HubDesktopFresh");
    EXPECT_NE("register " + num(fresh), kept);
    if (!c.numbersFileLost) {  // else no process holds this process's old number any more
      EXPECT_EQ(RegisterWindowMessage("HubDesktopOurs"), ours);
      EXPECT_NE(fresh, ours);
    }
    EXPECT_EQ(h.ask("register HUBDESKTOPFRESH", "register"), "register " + num(fresh));
    plat::LeaveDesktop();
  }
}

TEST_F(DesktopTest, ANewBrokerKeepsTheNumbersOfADamagedNumbersFileThatItCouldRead) {
  plat::desktop::Message m;
  m.op = plat::desktop::Op::Registered;
  m.text1 = "hubdesktopfromfile";
  m.result = 0xC123;
  std::string bytes;
  plat::desktop::appendFrame(bytes, m);
  bytes += std::string("\x05\0\0\0\xff\x80garbage", 12);  // a frame that is none
  std::ofstream(desktopFolder() + "/atoms", std::ios::binary) << bytes;

  EXPECT_EQ(RegisterWindowMessage("HubDesktopFromFile"), 0xC123u);
  const UINT added = RegisterWindowMessage("HubDesktopAdded");
  EXPECT_GE(added, 0xC000u);
  EXPECT_NE(added, 0xC123u);
  // The next broker reads both: the number added after the damage was not lost behind it.
  const pid_t broker = brokerPid();
  plat::LeaveDesktop();
  ASSERT_TRUE(pumpMessagesUntil([&] { return processGone(broker); }));
  EXPECT_NE(RegisterWindowMessage("HubDesktopNewcomer"), added);  // asked first: gets a free one
  EXPECT_EQ(RegisterWindowMessage("hubdesktopadded"), added);
  EXPECT_EQ(RegisterWindowMessage("hubdesktopFROMfile"), 0xC123u);
}

TEST_F(DesktopTest, RegisteredNamesGiveTheSameNumbersInBothProcesses) {
  Helper h;
  ASSERT_TRUE(h.ready());
  UINT a = RegisterWindowMessage("HubDesktopTestA");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(h.ask("register hubdesktoptesta", "register"), "register " + num(a));
  std::string theirs = h.ask("register HubDesktopTestB", "register");
  UINT b = RegisterWindowMessage("HUBDESKTOPTESTB");
  EXPECT_EQ(theirs, "register " + num(b));
  EXPECT_NE(a, b);
  EXPECT_GE(b, 0xC000u);
  EXPECT_LE(b, 0xFFFFu);
}

TEST_F(DesktopTest, WindowsOfAnotherProcessAreSeenWithTitleClassAndProcess) {
  HWND early = makeWindow("TTestEarly", "Before joining");  // comes onto the desktop on joining
  Helper h;
  ASSERT_TRUE(h.ready());
  ASSERT_TRUE(plat::JoinDesktop());
  HWND mine = makeWindow("TTestMain", "Test main window");
  HWND theirs = h.window("THelperForm", "Helper main form");
  ASSERT_NE(theirs, 0u);
  EXPECT_EQ(theirs >> 32, HWND(h.pid()));

  EXPECT_EQ(FindWindow("THelperForm", nullptr), theirs);
  EXPECT_EQ(FindWindow("thelperFORM", "Helper main form"), theirs);
  EXPECT_EQ(FindWindow(nullptr, "Helper main form"), theirs);
  EXPECT_EQ(FindWindow("THelperForm", "Helper"), 0u);
  EXPECT_EQ(plat::FindWindowByTitlePrefix("THelperForm", "Helper main"), theirs);
  EXPECT_TRUE(IsWindow(theirs));
  EXPECT_EQ(GetWindowTextPlat(theirs), "Helper main form");
  EXPECT_EQ(GetClassNamePlat(theirs), "THelperForm");
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(theirs, &pid), h.pid());  // its main thread
  EXPECT_EQ(pid, h.pid());
  char buf[64] = {};
  EXPECT_EQ(SendMessage(theirs, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)), 16);
  EXPECT_STREQ(buf, "Helper main form");
  EXPECT_EQ(SendMessage(theirs, WM_GETTEXTLENGTH, 0, 0), 16);

  auto all = enumWindows();
  ASSERT_GE(indexOf(all, mine), 0);
  ASSERT_GE(indexOf(all, theirs), 0);
  EXPECT_LT(indexOf(all, theirs), indexOf(all, mine));  // newest first
  EXPECT_LT(indexOf(all, mine), indexOf(all, early));

  // The other process sees ours.
  EXPECT_EQ(h.ask("find TTestMain -", "found"), "found " + num(mine));
  EXPECT_EQ(h.ask("find - Test main window", "found"), "found " + num(mine));
  EXPECT_EQ(h.ask("find ttestearly -", "found"), "found " + num(early));

  // Nothing here changes the other process's window.
  SetLastError(0);
  EXPECT_FALSE(SetWindowTextPlat(theirs, "Not mine"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DestroyWindow(theirs));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  // A new title is there once its SetWindowTextPlat returned, our own as well.
  EXPECT_EQ(h.ask("title Renamed form", "title"), "title 1");
  EXPECT_EQ(FindWindow(nullptr, "Renamed form"), theirs);
  EXPECT_EQ(GetWindowTextPlat(theirs), "Renamed form");
  EXPECT_EQ(SendMessage(theirs, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Set by a send")), 1);
  EXPECT_TRUE(pumpMessagesUntil([&] { return GetWindowTextPlat(theirs) == "Set by a send"; }));
  ASSERT_TRUE(SetWindowTextPlat(mine, "Renamed main"));
  EXPECT_EQ(h.ask("find - Renamed main", "found"), "found " + num(mine));

  // A destroyed window leaves the desktop.
  EXPECT_EQ(h.ask("destroy", "destroyed"), "destroyed 1");
  EXPECT_EQ(FindWindow("THelperForm", nullptr), 0u);
  EXPECT_TRUE(pumpMessagesUntil([&] { return !IsWindow(theirs); }));
  EXPECT_EQ(indexOf(enumWindows(), theirs), -1);
  ASSERT_TRUE(DestroyWindow(mine));
  EXPECT_EQ(h.ask("find TTestMain -", "found"), "found 0");
}

TEST_F(DesktopTest, ChildWindowsOfAnotherProcessAreSeenUnderTheirParent) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper form");
  auto child = [&](const std::string& cls, const std::string& title) {
    std::string r = h.ask("child " + cls + " " + title, "child");
    return r.empty() ? HWND(0) : HWND(std::stoull(r.substr(6)));
  };
  HWND panel = child("TPanel", "Panel");
  HWND edit = child("TEdit", "Typed text");
  ASSERT_NE(panel, 0u);
  ASSERT_NE(edit, 0u);
  HWND second = h.window("THelperOther", "Other form");
  HWND button = child("TButton", "OK");

  // Depth first in creation order, straight after their creation returned.
  std::vector<HWND> seen;
  EXPECT_TRUE(EnumChildWindows(
      theirs,
      [&](HWND c, LPARAM) -> BOOL {
        seen.push_back(c);
        return TRUE;
      },
      0));
  EXPECT_EQ(seen, (std::vector<HWND>{panel, edit}));
  EXPECT_EQ(GetParent(edit), panel);
  EXPECT_EQ(GetClassNamePlat(edit), "TEdit");
  EXPECT_EQ(GetWindowTextPlat(edit), "Typed text");
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(edit, &pid), h.pid());
  EXPECT_EQ(pid, h.pid());
  char buf[32] = {};
  DWORD_PTR got = 0;
  EXPECT_NE(SendMessageTimeout(edit, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf),
                               SMTO_ABORTIFHUNG, 30, &got),
            0);
  EXPECT_EQ(got, 10u);
  EXPECT_STREQ(buf, "Typed text");
  EXPECT_EQ(FindWindowEx(theirs, 0, "tpanel", nullptr), panel);
  EXPECT_EQ(FindWindowEx(panel, 0, nullptr, "Typed text"), edit);
  EXPECT_EQ(FindWindowEx(second, 0, "TButton", nullptr), button);

  // Children are no top-level windows: not listed, not found, not broadcast to.
  auto all = enumWindows();
  EXPECT_GE(indexOf(all, theirs), 0);
  EXPECT_EQ(indexOf(all, panel), -1);
  EXPECT_EQ(indexOf(all, button), -1);
  EXPECT_EQ(FindWindow("TEdit", nullptr), 0u);
  DWORD recipients = BSM_APPLICATIONS;
  EXPECT_GT(BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, kPing, 7, 8), 0);
  EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 7 8");  // the two forms only
  EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 7 8");
  EXPECT_EQ(h.expect("got", 300), "");

  // The other process sees our children too.
  HWND mine = makeWindow("TTestMain", "Mine");
  HWND myChild = makeWindow("TTestChild", "My child", {}, mine);
  h.command("send " + num(myChild) + " " + num(WM_GETTEXTLENGTH) + " 0 0 1000 0");
  EXPECT_EQ(h.expect("sent"), "sent 1 8 0");

  // Destroying a form takes its children off the desktop.
  EXPECT_EQ(h.ask("destroy", "destroyed"), "destroyed 1");  // the other form
  EXPECT_TRUE(pumpMessagesUntil([&] { return !IsWindow(button); }));
  EXPECT_TRUE(IsWindow(edit));
  h.kill();
  EXPECT_TRUE(pumpMessagesUntil([&] { return !IsWindow(theirs) && !IsWindow(edit); }));
  SetLastError(0);
  EXPECT_FALSE(EnumChildWindows(
      theirs, [](HWND, LPARAM) -> BOOL { return TRUE; }, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(DesktopTest, PostsCarryPlainIntegersAndNoReferences) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  const WPARAM big = WPARAM(1) << 40;
  EXPECT_TRUE(PostMessage(theirs, kPing, big, -12));
  EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " " + num(big) + " -12");

  std::atomic<int> live{0};
  {
    IPtr<Counted> obj(new Counted(live));
    SetLastError(0);
    EXPECT_FALSE(PostMessageWithReference(theirs, kPing, 1, obj.get()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(obj->RefCount(), 1);
  }
  EXPECT_EQ(live.load(), 0);
  COPYDATASTRUCT cds;
  SetLastError(0);
  EXPECT_FALSE(PostMessage(theirs, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  Log log;
  HWND mine = makeWindow("TTestMain", "Mine", logProc(log));
  EXPECT_EQ(h.ask("post " + num(mine) + " " + num(kPing) + " 3 4", "posted"), "posted 1 0");
  EXPECT_TRUE(pumpMessagesUntil([&] { return log.size() == 1; }));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{num(kPing) + ":3:4"}));
}

TEST_F(DesktopTest, BroadcastReachesTheTopLevelWindowsOfOtherProcesses) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_NE(theirs, 0u);
  const UINT msg = RegisterWindowMessage("HubDesktopBroadcast");
  Log log;
  makeWindow("TTestMain", "Mine", logProc(log));
  DWORD recipients = BSM_APPLICATIONS;

  EXPECT_GT(BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK | BSF_FORCEIFHUNG,
                                   &recipients, msg, 5, 6),
            0);
  EXPECT_EQ(h.expect("got"), "got " + num(msg) + " 5 6");
  // Without BSF_IGNORECURRENTTASK this process's windows get it too.
  EXPECT_GT(BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_FORCEIFHUNG, &recipients, msg, 7, 8), 0);
  EXPECT_EQ(h.expect("got"), "got " + num(msg) + " 7 8");
  EXPECT_TRUE(pumpMessagesUntil([&] { return log.size() >= 1; }));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{num(msg) + ":7:8"}));  // not the first one

  // And from the other process to ours.
  EXPECT_EQ(h.ask("broadcast 50 " + num(msg) + " 9 10", "broadcast"), "broadcast 1");
  EXPECT_TRUE(pumpMessagesUntil([&] { return log.size() >= 2; }));
  EXPECT_EQ(log.lines().back(), num(msg) + ":9:10");
  ASSERT_FALSE(h.ask("find - -", "found").empty());  // what the broadcast posted there is done
  EXPECT_EQ(h.expect("got", 50), "");                // its own windows were left out
}

TEST_F(DesktopTest, CopyDataArrivesWholeAndTheSendReturnsTheReceiversResult) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  struct Got {
    WPARAM wp = 0;
    uintptr_t dwData = 0;
    std::string bytes;
  } got;
  HWND mine = makeWindow("TTestMain", "Mine", [&](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg != WM_COPYDATA) return 0;
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    got = {wp, cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData)};
    return 5;
  });

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text with its terminating zero", std::string("skype text\0", 11)},
      {"binary bytes", std::string("\0\x01\xff\x80\r\n\0z", 8)},
      {"a large block", std::string(300000, '\0')},
      {"nothing", std::string()},
  };
  for (size_t i = 0; i < cases[2].bytes.size(); ++i) cases[2].bytes[i] = char(i * 7 + (i >> 9));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    COPYDATASTRUCT cds;
    cds.dwData = 42;
    cds.cbData = DWORD(c.bytes.size());
    cds.lpData = c.bytes.empty() ? nullptr : c.bytes.data();
    EXPECT_EQ(SendMessage(theirs, WM_COPYDATA, mine, reinterpret_cast<LPARAM>(&cds)),
              LRESULT(c.bytes.size() + 1000));
    EXPECT_EQ(h.expect("copydata"), "copydata " + num(mine) + " 42 " + num(c.bytes.size()) + " " +
                                        num(fnv(c.bytes)) + " " + hex(c.bytes.substr(0, 64)));
  }

  // The other way, with SendMessageTimeout.
  const std::string data("back\0\xfe", 6);
  EXPECT_EQ(h.ask("copydata " + num(mine) + " 77 " + hex(data), "sent"), "sent 1 5 0");
  EXPECT_EQ(got.wp, theirs);
  EXPECT_EQ(got.dwData, 77u);
  EXPECT_EQ(got.bytes, data);
}

TEST_F(DesktopTest, ProcessesSendingToEachOtherDoNotDeadlock) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  HWND mine = makeWindow("TTestMain", "Mine", [](HWND, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == kPing) return LRESULT(wp) + 100;
    if (msg == kAskBack) return SendMessage(HWND(lp), kPing, wp, 0) + 1;  // into the sender
    return 0;
  });

  // Ours waits while theirs sends back into this thread.
  EXPECT_EQ(SendMessage(theirs, kAskBack, 0, LPARAM(mine)), 151);
  EXPECT_EQ(h.expect("askedback"), "askedback 150");

  // Theirs waits while ours sends back into that thread.
  EXPECT_EQ(
      h.ask("send " + num(mine) + " " + num(kAskBack) + " 21 " + num(theirs) + " 2000 0", "sent"),
      "sent 1 43 0");
  EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 21 0");
}

TEST_F(DesktopTest, SendMessageTimeoutToAHungProcessTimesOutAndAbortIfHungFailsAtOnce) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  DWORD_PTR r = 99;
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 4, 0, SMTO_ABORTIFHUNG, 500, &r), 1);
  EXPECT_EQ(r, 8u);
  ASSERT_EQ(h.expect("got"), "got " + num(kPing) + " 4 0");

  h.command("hang 1000");
  ASSERT_EQ(h.expect("hanging"), "hanging");
  auto t0 = RealTime::now();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 5, 0, SMTO_NORMAL, 300, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(r, 0u);
  EXPECT_GE(msSince(t0), 290);
  EXPECT_LT(msSince(t0), 950);

  t0 = RealTime::now();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 6, 0, SMTO_ABORTIFHUNG, 500, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_LT(msSince(t0), 250);

  ASSERT_EQ(h.expect("resumed"), "resumed");
  // The timed-out send is served late (its answer dropped); the refused one never arrives.
  EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 5 0");
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 7, 0, SMTO_ABORTIFHUNG, 500, &r), 1);
  EXPECT_EQ(r, 14u);
  EXPECT_EQ(h.expect("got"), "got " + num(kPing) + " 7 0");
}

// A request to another process holds virtual time until it is answered or its peer is gone,
// however long the peer takes in real time; a test moves time past a hung peer itself.
TEST_F(DesktopTest, CrossProcessSendsWaitOnTheVirtualClock) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  hubtest::VirtualTime clock;

  // Answered after 1.5 s of real time: a 100 ms send does not time out, time stood still.
  h.command("hang 1500");
  ASSERT_EQ(h.expect("hanging"), "hanging");
  plat::Ticks v0 = clock->ticks();
  DWORD_PTR r = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 1, 0, SMTO_NORMAL, 100, &r), 1);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(r, 2u);
  EXPECT_EQ(clock->ticks(), v0);
  ASSERT_EQ(h.expect("resumed"), "resumed");

  // Hung for longer than the test waits: the test moves time, the worker's send times out.
  h.command("hang 5000");
  ASSERT_EQ(h.expect("hanging"), "hanging");
  msgtest::Worker w;
  std::atomic<LRESULT> sent{-1};
  std::atomic<DWORD> error{0};
  v0 = clock->ticks();
  auto t0 = RealTime::now();
  w.post([&] {
    DWORD_PTR wr = 0;
    SetLastError(0);
    sent = SendMessageTimeout(theirs, kPing, 2, 0, SMTO_NORMAL, 10000, &wr);
    error = GetLastError();
  });
  clock->advance(10000);
  ASSERT_TRUE(w.waitIdle());
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(error, DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(clock->ticks() - v0, 10000u);
  EXPECT_LT(msSince(t0), 2000);

  // The peer dies while a send waits on it: the send fails, and time moves again.
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    h.signal(SIGKILL);
  });
  v0 = clock->ticks();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 3, 0, SMTO_NORMAL, 100, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(clock->ticks(), v0);
  killer.join();
  h.kill();
  t0 = RealTime::now();
  Sleep(3000);
  EXPECT_EQ(clock->ticks() - v0, 3000u);
  EXPECT_LT(msSince(t0), 2000);
}

// A worker's send to a responsive window of another process, with the main thread idle in its
// message loop (as an application's Run is), is answered every time: the idle loop never moves
// virtual time to the send's deadline while the other process still works on it.
TEST_F(DesktopTest, AWorkersSendToAnotherProcessNeverTimesOutWhileTheMainLoopIdles) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  hubtest::VirtualTime clock;
  msgtest::Worker asking;
  const DWORD mainTid = GetCurrentThreadId();
  const plat::Ticks t0 = clock->ticks();
  int failed = 0;
  for (int i = 0; i < 200; ++i) {
    asking.post([theirs, mainTid, i] {
      DWORD_PTR r = 0;
      const LRESULT ok =
          SendMessageTimeout(theirs, kPing, WPARAM(i), 0, SMTO_ABORTIFHUNG, 3000, &r);
      PostThreadMessage(mainTid, kDone, WPARAM(ok), LPARAM(r));
    });
    MSG m;
    do {
      ASSERT_GT(GetMessage(&m, 0, 0, 0), 0);
    } while (m.message != kDone);
    if (m.wParam != 1 || m.lParam != LPARAM(2 * i)) ++failed;
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(clock->ticks(), t0);
  ASSERT_TRUE(asking.waitIdle());
}

TEST_F(DesktopTest, WindowsOfAKilledProcessLeaveTheDesktop) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND theirs = h.window("THelperForm", "Helper");
  ASSERT_EQ(FindWindow("THelperForm", nullptr), theirs);
  ASSERT_TRUE(IsWindow(theirs));

  // A send waiting on it fails when it dies.
  h.command("hang 5000");
  ASSERT_EQ(h.expect("hanging"), "hanging");
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    h.signal(SIGKILL);
  });
  const auto t0 = RealTime::now();
  DWORD_PTR r = 0;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(theirs, kPing, 1, 0, SMTO_NORMAL, 4000, &r), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_LT(msSince(t0), 3000);
  killer.join();
  h.kill();

  EXPECT_TRUE(pumpMessagesUntil([&] { return !IsWindow(theirs); }));
  EXPECT_EQ(indexOf(enumWindows(), theirs), -1);
  EXPECT_EQ(FindWindow("THelperForm", nullptr), 0u);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(theirs, &pid), 0u);
  SetLastError(0);
  EXPECT_FALSE(PostMessage(theirs, kPing, 1, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(DesktopTest, ProcessesDyingTogetherLeaveTheBrokerServing) {
  ASSERT_TRUE(plat::JoinDesktop());
  HWND mine = makeWindow("TTestMain", "Still here");
  std::vector<std::unique_ptr<Helper>> helpers;
  std::vector<HWND> theirs;
  for (int i = 0; i < 4; ++i) {
    helpers.push_back(std::make_unique<Helper>());
    ASSERT_TRUE(helpers.back()->ready());
    theirs.push_back(helpers.back()->window("TDoomed", "Doomed " + num(i)));
    helpers.back()->command("broadcast 16 " + num(kPing) + " 1 1");  // busy when it dies
  }
  for (auto& h : helpers) h->signal(SIGKILL);
  for (auto& h : helpers) h->kill();
  EXPECT_TRUE(pumpMessagesUntil([&] {
    return std::none_of(theirs.begin(), theirs.end(), [](HWND h) { return IsWindow(h); });
  }));
  EXPECT_EQ(FindWindow("TDoomed", nullptr), 0u);
  Helper next;
  ASSERT_TRUE(next.ready());
  EXPECT_EQ(next.ask("find TTestMain Still here", "found"), "found " + num(mine));
}

// ---- The wire, spoken by hand ----

namespace proto = plat::desktop;

// One end of a connection to the desktop's socket, spoken frame by frame.
struct RawPeer {
  int fd = -1;
  proto::FrameReader in;
  ~RawPeer() {
    if (fd >= 0) ::close(fd);
  }
  bool connect(const std::string& socket) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = socketAddress(socket);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  bool write(const proto::Message& m) {
    std::string frame;
    proto::appendFrame(frame, m);
    return ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size());
  }
  // The messages up to and with the first of `op` (real time, at most 5 s); empty when none.
  std::vector<proto::Message> readUntil(proto::Op op) {
    std::vector<proto::Message> got;
    const auto t0 = RealTime::now();
    for (;;) {
      proto::Message m;
      while (in.next(m) == proto::FrameReader::Result::Message) {
        got.push_back(m);
        if (m.op == op) return got;
      }
      pollfd p{fd, POLLIN, 0};
      const long left = 5000 - msSince(t0);
      char buf[4096];
      ssize_t n;
      if (left <= 0 || ::poll(&p, 1, int(left)) != 1 || (n = ::read(fd, buf, sizeof buf)) <= 0)
        return {};
      in.feed(buf, size_t(n));
    }
  }
  // What has arrived by now, without waiting.
  std::vector<proto::Message> readNow() {
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) in.feed(buf, size_t(n));
    std::vector<proto::Message> got;
    proto::Message m;
    while (in.next(m) == proto::FrameReader::Result::Message) got.push_back(m);
    return got;
  }
  bool hello(uint32_t pid) {
    proto::Message m;
    m.op = proto::Op::Hello;
    m.pid = pid;
    m.id = proto::kProtocolVersion;
    return write(m) && !readUntil(proto::Op::Welcome).empty();
  }
};

std::vector<proto::Op> opsOf(const std::vector<proto::Message>& ms) {
  std::vector<proto::Op> out;
  for (const auto& m : ms) out.push_back(m.op);
  return out;
}

// A process announces its windows without waiting for the broker: what it wrote is the broker's
// to read once the call returns, and nothing asks the broker anything meanwhile.
TEST_F(DesktopTest, WindowsAreAnnouncedWithoutWaitingForTheBroker) {
  // A broker that welcomes and then never answers.
  const std::string folder = desktopFolder();
  ASSERT_EQ(proto::prepareFolder(folder), "");
  const std::string socket = proto::pathIn(folder, proto::kSocketName);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un addr = socketAddress(socket);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  RawPeer broker;
  std::thread welcome([&] {
    broker.fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (broker.readUntil(proto::Op::Hello).empty()) return;
    proto::Message w;
    w.op = proto::Op::Welcome;
    w.id = proto::kProtocolVersion;
    broker.write(w);
  });
  const bool joined = plat::JoinDesktop();
  welcome.join();
  ASSERT_TRUE(joined);

  HWND top = makeWindow("TTestMain", "Announced");
  std::vector<proto::Message> heard = broker.readNow();
  ASSERT_EQ(opsOf(heard), (std::vector<proto::Op>{proto::Op::WindowAdd}));
  EXPECT_EQ(heard[0].hwnd, top);
  EXPECT_EQ(heard[0].text1, "TTestMain");

  ASSERT_TRUE(SetWindowTextPlat(top, "Renamed"));
  heard = broker.readNow();
  ASSERT_EQ(opsOf(heard), (std::vector<proto::Op>{proto::Op::WindowText}));
  EXPECT_EQ(heard[0].text2, "Renamed");

  HWND child = makeWindow("TTestChild", "", {}, top);
  ASSERT_TRUE(DestroyWindow(top));  // takes its child along
  heard = broker.readNow();
  ASSERT_EQ(opsOf(heard), (std::vector<proto::Op>{proto::Op::WindowAdd, proto::Op::WindowRemove,
                                                  proto::Op::WindowRemove}));
  EXPECT_EQ(heard[0].hwnd, child);
  EXPECT_EQ(std::set<uint64_t>({heard[1].hwnd, heard[2].hwnd}), std::set<uint64_t>({top, child}));

  plat::LeaveDesktop();
  ::close(listener);
  ::unlink(socket.c_str());
}

// The broker answers a question only after taking in what every connection holds: a window
// announced by one process before another asks is in the answer, whichever the broker reads
// first.
TEST_F(DesktopTest, TheBrokerAnswersAfterTakingInWhatOthersWroteBefore) {
  ASSERT_TRUE(plat::JoinDesktop());  // starts the broker
  const std::string socket = proto::pathIn(desktopFolder(), proto::kSocketName);
  const pid_t broker = brokerPid();
  ASSERT_GT(broker, 0);
  RawPeer asker, maker;  // the asker connects first: the broker reads it first
  ASSERT_TRUE(asker.connect(socket));
  ASSERT_TRUE(asker.hello(4001));
  ASSERT_TRUE(maker.connect(socket));
  ASSERT_TRUE(maker.hello(4002));

  const HWND made = (HWND(4002) << 32) | 1;
  ASSERT_EQ(::kill(broker, SIGSTOP), 0);  // both arrive before the broker reads either
  proto::Message add;
  add.op = proto::Op::WindowAdd;
  add.hwnd = made;
  add.text1 = "TMade";
  add.text2 = "Made";
  EXPECT_TRUE(maker.write(add));
  proto::Message q;
  q.op = proto::Op::Ping;
  q.id = 7;
  EXPECT_TRUE(asker.write(q));
  q.op = proto::Op::List;
  q.id = 8;
  EXPECT_TRUE(asker.write(q));
  q.op = proto::Op::Broadcast;
  q.id = 9;
  q.msg = kPing;
  EXPECT_TRUE(asker.write(q));
  ASSERT_EQ(::kill(broker, SIGCONT), 0);

  // Each answer comes in its own time; the word about the window before every one.
  std::vector<proto::Message> heard = asker.readUntil(proto::Op::Pong);
  for (proto::Op op : {proto::Op::Windows, proto::Op::Broadcasted})
    if (const auto ops = opsOf(heard); std::find(ops.begin(), ops.end(), op) == ops.end()) {
      auto more = asker.readUntil(op);
      heard.insert(heard.end(), more.begin(), more.end());
    }
  std::map<proto::Op, proto::Message> answers;
  for (const auto& m : heard) answers[m.op] = m;
  ASSERT_EQ(answers.count(proto::Op::Pong) + answers.count(proto::Op::Windows) +
                answers.count(proto::Op::Broadcasted),
            3u)
      << ::testing::PrintToString(opsOf(heard));
  EXPECT_EQ(heard[0].op, proto::Op::WindowAdded);
  EXPECT_EQ(heard[0].hwnd, made);
  ASSERT_FALSE(answers[proto::Op::Windows].windows.empty());
  EXPECT_EQ(answers[proto::Op::Windows].windows[0].hwnd, made);
  EXPECT_EQ(answers[proto::Op::Broadcasted].result, 1);
  heard = maker.readUntil(proto::Op::Posted);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().hwnd, made);
  EXPECT_EQ(heard.back().msg, kPing);
}

// Windows take their places by when they were made, not by when the broker read of them: two
// processes write without waiting, and the later window may be the first one read.
TEST_F(DesktopTest, WindowsTakeTheirPlacesByWhenTheyWereMadeWhicheverIsReadFirst) {
  ASSERT_TRUE(plat::JoinDesktop());  // starts the broker
  const std::string socket = proto::pathIn(desktopFolder(), proto::kSocketName);
  const pid_t broker = brokerPid();
  ASSERT_GT(broker, 0);
  RawPeer later, earlier;  // the one that connects first is read first
  ASSERT_TRUE(later.connect(socket));
  ASSERT_TRUE(later.hello(4101));
  ASSERT_TRUE(earlier.connect(socket));
  ASSERT_TRUE(earlier.hello(4102));

  const HWND older = (HWND(4102) << 32) | 1, newer = (HWND(4101) << 32) | 1;
  auto add = [](HWND h, int64_t madeNs) {
    proto::Message a;
    a.op = proto::Op::WindowAdd;
    a.hwnd = h;
    a.text1 = "TMade";
    a.lParam = madeNs;
    return a;
  };
  ASSERT_EQ(::kill(broker, SIGSTOP), 0);  // both arrive before the broker reads either
  EXPECT_TRUE(earlier.write(add(older, 1000)));
  EXPECT_TRUE(later.write(add(newer, 2000)));
  ASSERT_EQ(::kill(broker, SIGCONT), 0);

  proto::Message q;
  q.op = proto::Op::List;
  q.id = 5;
  ASSERT_TRUE(later.write(q));
  std::vector<proto::Message> heard = later.readUntil(proto::Op::Windows);
  ASSERT_FALSE(heard.empty());
  std::vector<uint64_t> listed;
  for (const auto& w : heard.back().windows)
    if (w.hwnd == older || w.hwnd == newer) listed.push_back(w.hwnd);
  EXPECT_EQ(listed, (std::vector<uint64_t>{newer, older}));  // newest first

  // A process that comes later hears of them in the same order, oldest first.
  RawPeer next;
  ASSERT_TRUE(next.connect(socket));
  proto::Message hello;
  hello.op = proto::Op::Hello;
  hello.pid = 4103;
  hello.id = proto::kProtocolVersion;
  ASSERT_TRUE(next.write(hello));
  std::vector<uint64_t> told;
  for (const auto& m : next.readUntil(proto::Op::Welcome))
    if (m.op == proto::Op::WindowAdded && (m.hwnd == older || m.hwnd == newer))
      told.push_back(m.hwnd);
  EXPECT_EQ(told, (std::vector<uint64_t>{older, newer}));
}

}  // namespace
