/*
 * Checks a window search that works across processes and threads. Searches by title or by a
 * child's class append records to one finder, which hands them out by index or writes them to the
 * debug output. Windows come from a helper process, from a worker thread that does not answer, or
 * from the test thread itself. Since the finder keeps its records between searches, each returned
 * count is the running total, not the number of new matches.
 */
#include "foundation/system/window_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "plat/support_desktop/helper_process.h"
#include "plat/sync.h"

namespace {

using desktoptest::Helper;

class WindowFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::LeaveDesktop();  // this test's own desktop
    ::setenv("PLAT_DESKTOP_LINGER_MS", "300", 1);
  }
  void TearDown() override {
    plat::LeaveDesktop();
    ::unsetenv("PLAT_DESKTOP_LINGER_MS");
  }
  static HWND child(Helper& h, const std::string& cls, const std::string& title) {
    std::string r = h.ask("child " + cls + " " + title, "child");
    // The number starts after the six characters of the word child and a space: child 65552 gives
    // 65552. An empty reply becomes handle 0.
    return r.empty() ? HWND(0) : HWND(std::stoull(r.substr(6)));
  }
  static std::vector<HWND> handles(IFindWindow& f) {
    TDynamicWindowRecordArray records;
    f.getWindowRecords(records);
    std::vector<HWND> out;
    for (const auto& r : records) out.push_back(r.windowHandle);
    return out;
  }
};

TEST_F(WindowFinderTest, TitlesOfAnotherProcessMatchWhollyIgnoringCaseOrAsCaseSensitiveParts) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND upper = h.window("TMainForm", "SKYPE");
  HWND user = h.window("TMainForm", "Skype - user");
  HWND other = h.window("TOther", "Notes");
  ASSERT_NE(other, 0u);

  IPtr<IFindWindow> f(new TFindWindow);
  EXPECT_EQ(f->getCount(), 0);
  // Without the substring flag the whole title must match: skype equals SKYPE when case is
  // ignored, but not Skype - user.
  EXPECT_EQ(f->searchForWindowsByTitle("skype", false), 1);
  TWindowRecord r;
  f->getWindowRecordByNdx(0, r);
  EXPECT_EQ(r.windowHandle, upper);
  EXPECT_EQ(r.processID, h.pid());
  EXPECT_EQ(r.threadID, h.pid());  // the helper's main thread made it
  EXPECT_EQ(r.title, "SKYPE");

  // Records accumulate: the substring search adds its own match to the first.
  EXPECT_EQ(f->searchForWindowsByTitle("Skype", true), 2);
  EXPECT_EQ(handles(*f), (std::vector<HWND>{upper, user}));

  // Every part must occur, with its case.
  struct Case {
    std::vector<std::string> titles;
    std::vector<HWND> found;
  };
  // The lone e finds Skype - user and Notes, but not SKYPE with its capital E.
  for (const Case& c : std::vector<Case>{{{"Skype", "user"}, {user}},
                                         {{"Skype", "User"}, {}},
                                         {{"KYP"}, {upper}},
                                         {{"e"}, {user, other}}}) {
    IPtr<IFindWindow> g;
    findWindowsByTitles(c.titles, g);
    auto found = handles(*g);
    // Sorting removes the dependence on search order; the expected lists rely on earlier windows
    // having lower handles.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.found) << c.titles.front();
  }
}

TEST_F(WindowFinderTest, ChildWindowsOfAnotherProcessAreFoundByClassIgnoringCase) {
  Helper h;
  ASSERT_TRUE(h.ready());
  HWND form = h.window("TMainForm", "Skype - user");
  HWND panel = child(h, "TPanel", "Conversation");
  // A lone 0x80 is not valid UTF-8; the title must still come back byte for byte.
  HWND entry = child(h, "TChatEntry", "Hello \x80 there");  // inside the panel
  HWND list = h.window("TListForm", "Contacts");
  // No parent is named in these requests, so nesting follows their order: this entry ends up in
  // the list form made just before it, as the search of list confirms.
  HWND other = child(h, "tchatentry", "Other form's entry");
  ASSERT_NE(entry, 0u);
  ASSERT_NE(other, 0u);
  ASSERT_NE(list, 0u);

  hubtest::DebugCapture debug;
  IPtr<IFindWindow> f(new TFindWindow);
  EXPECT_EQ(f->findChildWindowByClassName(form, "TCHATENTRY"), 1);
  TWindowRecord r;
  f->getWindowRecordByNdx(0, r);
  EXPECT_EQ(r.windowHandle, entry);
  EXPECT_EQ(r.title, "Hello \x80 there");
  EXPECT_EQ(r.processID, h.pid());
  // Each class name is logged whether it matches or not, and the entry nested in the panel shows
  // that the search goes below direct children.
  EXPECT_EQ(debug.lines(),
            (std::vector<std::string>{"(enumChildWindowsProc) Window class name: TPanel",
                                      "(enumChildWindowsProc) Window class name: TChatEntry"}));
  // Finding the entry again through the panel adds a second record for it; duplicates are kept.
  EXPECT_EQ(f->findChildWindowByClassName(panel, "TChatEntry"), 2);
  EXPECT_EQ(f->findChildWindowByClassName(list, "TChatEntry"), 3);
  EXPECT_EQ(handles(*f), (std::vector<HWND>{entry, entry, other}));
  EXPECT_EQ(f->findChildWindowByClassName(form, "TMainForm"), 3);  // the parent is no child
}

TEST_F(WindowFinderTest, AWindowThatDoesNotAnswerInTimeIsLeftOut) {
  hubtest::VirtualTime vt;
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HWND stuck = 0;
  std::thread worker([&] {  // makes a window, then never pumps until released
    WindowParams p;
    p.className = "TStuck";
    p.title = "Skype stuck";
    stuck = CreateWindowPlat(p);
    SetEvent(made);
    WaitForSingleObject(release, INFINITE);
    // Only the thread that made a window may destroy it.
    DestroyWindow(stuck);
  });
  WaitForSingleObject(made, INFINITE);
  WindowParams p;
  p.className = "TMainForm";
  p.title = "Skype main";
  HWND mine = CreateWindowPlat(p);

  IPtr<IFindWindow> f(new TFindWindow);
  const auto t0 = vt->ticks();
  // Both titles contain Skype, but only the window of this thread can answer.
  EXPECT_EQ(f->searchForWindowsByTitle("Skype", true), 1);
  EXPECT_EQ(handles(*f), (std::vector<HWND>{mine}));
  EXPECT_EQ(vt->ticks() - t0, 30u);  // the send time-out, on plat's clock
  // The worker is blocked on this event, so joining before setting it would hang.
  SetEvent(release);
  worker.join();
  DestroyWindow(mine);
  CloseHandle(release);
  CloseHandle(made);
}

TEST_F(WindowFinderTest, BadArgumentsAndIndicesRaise) {
  IPtr<IFindWindow> f(new TFindWindow);
  TWindowRecord r;
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // The refused calls add no records, so index 0 is still invalid when its case is reached. The
  // arbitrary nonzero parent lets the last search get past the parent check to the empty class
  // name.
  const std::vector<Case> cases{
      {[&] { f->searchForWindowsByTitle("", false); },
       "(TFindWindow.searchForWindowsByTitle) The window title parameter can not be empty."},
      {[&] { f->searchForWindowsByTitle(std::vector<std::string>{}); },
       "(searchForWindowsByTitle) The titles array can not be empty."},
      {[&] { f->findChildWindowByClassName(0, "TEdit"); },
       "(TFindWindow.findChildWindowByClassName) The parent window can not be zero."},
      {[&] { f->findChildWindowByClassName(HWND(0x10010), ""); },
       "(TFindWindow.findChildWindowByClassName) The class name must not be empty."},
      {[&] { f->getWindowRecordByNdx(0, r); }, "(TFindWindow.getWindowRecordByNdx) Invalid index."},
      {[&] { f->getWindowRecordByNdx(-1, r); },
       "(TFindWindow.getWindowRecordByNdx) Invalid index."},
  };
  for (const auto& c : cases) EXPECT_EQ(raisedMessage(c.call), c.message);

  WindowParams p;
  p.className = "TMainForm";
  p.title = "Only one";
  HWND mine = CreateWindowPlat(p);
  EXPECT_EQ(f->searchForWindowsByTitle("ONLY ONE", false), 1);
  EXPECT_EQ(raisedMessage([&] { f->getWindowRecordByNdx(1, r); }),
            "(TFindWindow.getWindowRecordByNdx) Invalid index.");
  DestroyWindow(mine);
}

TEST_F(WindowFinderTest, TheDumpWritesOneLinePerRecord) {
  WindowParams p;
  p.className = "TMainForm";
  p.title = "Dumped";
  HWND a = CreateWindowPlat(p);
  HWND b = CreateWindowPlat(p);
  IPtr<IFindWindow> f(new TFindWindow);
  ASSERT_EQ(f->searchForWindowsByTitle("dumped", false), 2);
  hubtest::DebugCapture debug;
  f->dumpWindowRecords();
  char pid[16];
  // The process number is written as eight capital hex digits, 4660 as 00001234, while window
  // handles are decimal.
  std::snprintf(pid, sizeof pid, "%08X", unsigned(GetCurrentProcessId()));
  // The newer window b comes first in the records.
  EXPECT_EQ(debug.lines(),
            (std::vector<std::string>{"WinRec[0]:windowHandle: " + std::to_string(b) +
                                          ", processID: " + pid + ", title: Dumped",
                                      "WinRec[1]:windowHandle: " + std::to_string(a) +
                                          ", processID: " + pid + ", title: Dumped"}));
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
