// Helper program of the desktop tests: a second process on the test's desktop. It joins the
// desktop and prints "ready <pid>", then runs each line of standard input as a command on its
// main thread (which pumps between commands) and answers with one line:
//   window <class> <title...>        "window <hwnd>"   a top-level window (see below)
//   child <class> <title...>         "child <hwnd>"    a child of the window made last
//   title <text...>                  "title <ok>"      retitles that window
//   destroy                          "destroyed <ok>"
//   register <name>                  "register <number>"
//   find <class|-> <title...|->      "found <hwnd>"
//   send <hwnd> <msg> <wp> <lp> <timeout ms> <flags>
//                                    "sent <ok> <result> <last error>"   SendMessageTimeout
//   copydata <hwnd> <dwData> <hex>   "sent <ok> <result> <last error>"   WM_COPYDATA, 2 s
//   post <hwnd> <msg> <wp> <lp>      "posted <ok> <last error>"
//   broadcast <flags> <msg> <wp> <lp>  "broadcast <result>"
//   hang <ms>                        "hanging", then after <ms> of real time without pumping
//                                    "resumed"; the clock jumps 6 s first, so the thread counts
//                                    as hung at once
//   clipset <hex|->                  "clipset <ok>"   sets the clipboard's text ("-": empty)
//   clipget                          "clip <has text> <hex|->"   the clipboard's text ("-": empty)
//   clipempty                        "clipempty"      empties the clipboard
//   exit                             ends at once, without any clean-up
//   quit                             ends the loop and the program normally
// The window prints what it gets and answers:
//   WM_COPYDATA      "copydata <wp> <dwData> <cbData> <hash> <hex of the first 64 bytes>",
//                    answers cbData + 1000
//   WM_APP + 3       sends WM_APP + 1 (wParam 50) to the window lp names, prints "askedback <r>"
//                    and answers r + 1
//   from WM_USER on  "got <msg> <wp> <lp>", answers wp * 2
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "plat/clipboard.h"
#include "plat/clock.h"
#include "plat/desktop.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/real_clock.h"
#include "wire_text.h"

namespace {

// The real clock, moved forward on request.
class JumpingClock final : public plat::Clock {
 public:
  TDateTime now() override { return real_.now() + double(skew_.load()) / 86400000.0; }
  plat::Ticks ticks() override { return real_.ticks() + skew_.load(); }
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                 plat::Ticks deadline, const std::function<bool()>& pred) override {
    const plat::Ticks skew = skew_.load();
    const plat::Ticks real = deadline == plat::kNever ? plat::kNever
                             : deadline > skew        ? deadline - skew
                                                      : 0;
    return real_.waitUntil(lk, cv, real, pred);
  }
  void jump(plat::Ticks ms) { skew_ += ms; }

 private:
  plat::RealClock real_;
  std::atomic<plat::Ticks> skew_{0};
};

std::shared_ptr<JumpingClock> gClock;
HWND gWindow = 0;
HWND gLast = 0;  // the window made last, top-level or child

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

using desktoptest::fnv;
using desktoptest::hex;

std::string unhex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out += char(std::stoi(s.substr(i, 2), nullptr, 16));
  return out;
}

std::string rest(std::istringstream& in) {
  std::string r;
  std::getline(in, r);
  if (!r.empty() && r[0] == ' ') r.erase(0, 1);
  return r;
}

LRESULT windowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    std::string bytes(static_cast<const char*>(cds->lpData), cds->cbData);
    say("copydata " + std::to_string(wp) + " " + std::to_string(cds->dwData) + " " +
        std::to_string(cds->cbData) + " " + std::to_string(fnv(bytes)) + " " +
        hex(bytes.substr(0, 64)));
    return LRESULT(cds->cbData) + 1000;
  }
  if (msg == WM_APP + 3) {
    LRESULT r = SendMessage(HWND(lp), WM_APP + 1, 50, 0);
    say("askedback " + std::to_string(r));
    return r + 1;
  }
  if (msg >= WM_USER) {
    say("got " + std::to_string(msg) + " " + std::to_string(wp) + " " + std::to_string(lp));
    return LRESULT(wp * 2);
  }
  return DefWindowProc(h, msg, wp, lp);
}

void run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd == "window") {
    WindowParams params;
    in >> params.className;
    params.title = rest(in);
    params.proc = &windowProc;
    gWindow = gLast = CreateWindowPlat(params);
    say("window " + std::to_string(gWindow));
  } else if (cmd == "child") {
    WindowParams params;
    in >> params.className;
    params.title = rest(in);
    params.parent = gLast;
    params.proc = &windowProc;
    gLast = CreateWindowPlat(params);
    say("child " + std::to_string(gLast));
  } else if (cmd == "title") {
    say("title " + std::to_string(SetWindowTextPlat(gWindow, rest(in))));
  } else if (cmd == "destroy") {
    say("destroyed " + std::to_string(DestroyWindow(gWindow)));
  } else if (cmd == "register") {
    std::string name;
    in >> name;
    say("register " + std::to_string(RegisterWindowMessage(name)));
  } else if (cmd == "find") {
    std::string cls;
    in >> cls;
    std::string title = rest(in);
    HWND h = FindWindow(cls == "-" ? nullptr : cls.c_str(), title == "-" ? nullptr : title.c_str());
    say("found " + std::to_string(h));
  } else if (cmd == "send") {
    HWND h;
    UINT msg, timeout, flags;
    WPARAM wp;
    LPARAM lp;
    in >> h >> msg >> wp >> lp >> timeout >> flags;
    DWORD_PTR result = 0;
    SetLastError(0);
    LRESULT ok = SendMessageTimeout(h, msg, wp, lp, flags, timeout, &result);
    say("sent " + std::to_string(ok) + " " + std::to_string(result) + " " +
        std::to_string(GetLastError()));
  } else if (cmd == "copydata") {
    HWND h;
    uintptr_t dwData;
    std::string data;
    in >> h >> dwData >> data;
    std::string bytes = unhex(data);
    COPYDATASTRUCT cds;
    cds.dwData = dwData;
    cds.cbData = DWORD(bytes.size());
    cds.lpData = bytes.data();
    DWORD_PTR result = 0;
    SetLastError(0);
    LRESULT ok = SendMessageTimeout(h, WM_COPYDATA, gWindow, reinterpret_cast<LPARAM>(&cds),
                                    SMTO_NORMAL, 2000, &result);
    say("sent " + std::to_string(ok) + " " + std::to_string(result) + " " +
        std::to_string(GetLastError()));
  } else if (cmd == "post") {
    HWND h;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    in >> h >> msg >> wp >> lp;
    SetLastError(0);
    BOOL ok = PostMessage(h, msg, wp, lp);
    say("posted " + std::to_string(ok) + " " + std::to_string(GetLastError()));
  } else if (cmd == "broadcast") {
    DWORD flags;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    in >> flags >> msg >> wp >> lp;
    DWORD recipients = BSM_APPLICATIONS;
    say("broadcast " + std::to_string(BroadcastSystemMessage(flags, &recipients, msg, wp, lp)));
  } else if (cmd == "hang") {
    unsigned ms = 0;
    in >> ms;
    gClock->jump(6000);
    say("hanging");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    say("resumed");
  } else if (cmd == "clipset") {
    std::string data;
    in >> data;
    say("clipset " + std::to_string(plat::SetClipboardText(data == "-" ? "" : unhex(data))));
  } else if (cmd == "clipget") {
    const bool has = plat::ClipboardHasText();
    const std::string text = plat::GetClipboardText();
    say("clip " + std::to_string(has) + " " + (text.empty() ? "-" : hex(text)));
  } else if (cmd == "clipempty") {
    plat::EmptyClipboard();
    say("clipempty");
  } else if (cmd == "exit") {
    std::_Exit(9);
  } else if (cmd == "quit") {
    PostQuitMessage(0);
  } else {
    say("unknown " + line);
  }
}

}  // namespace

int main() {
  gClock = std::make_shared<JumpingClock>();
  plat::setClock(gClock);
  if (!plat::JoinDesktop()) {
    say("nodesktop");
    return 2;
  }
  say("ready " + std::to_string(::getpid()));
  std::thread reader([] {
    std::string line;
    while (std::getline(std::cin, line)) plat::QueueOnMainThread([line] { run(line); });
    plat::QueueOnMainThread([] { PostQuitMessage(0); });
  });
  reader.detach();
  MSG m;
  while (GetMessage(&m, 0, 0, 0) > 0) DispatchMessage(&m);
  return 0;
}
