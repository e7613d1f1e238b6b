#pragma once
// The window finder: collects windows of the desktop (top-level ones by title, the descendants of
// a window by class) as window records and offers them by index. Each visited window's text is
// read with WM_GETTEXT sent with a 30 ms time-out; a window that does not answer in time is left
// out. Records accumulate over the searches of one finder.
// A finder belongs to the thread that uses it (no lock); it never waits longer than the send
// time-out on any one window and never changes a window.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"
#include "rtl/interfaces.h"

struct TWindowRecord {
  HWND windowHandle = 0;
  DWORD threadID = 0;  // the thread that created the window
  DWORD processID = 0;
  std::string title;
};
using TDynamicWindowRecordArray = std::vector<TWindowRecord>;

class IFindWindow : public virtual IInterface {
 public:
  RTL_INTERFACE(IFindWindow, "{655E02B9-F011-40AB-9016-839984BAF794}")
  virtual int32_t getCount() = 0;
  virtual void getWindowRecords(TDynamicWindowRecordArray& records) = 0;
  virtual void getWindowRecordByNdx(int32_t index, TWindowRecord& record) = 0;
  // Top-level windows whose text equals `title` ignoring case, or (substringMatch) contains it.
  virtual int32_t searchForWindowsByTitle(const std::string& title, bool substringMatch) = 0;
  // Top-level windows whose text contains every one of `titles` (case-sensitive).
  virtual int32_t searchForWindowsByTitle(const std::vector<std::string>& titles) = 0;
  // Descendants of `parentWindow` whose class equals `className` ignoring case.
  virtual int32_t findChildWindowByClassName(HWND parentWindow, const std::string& className) = 0;
  // One debug-output line per record.
  virtual void dumpWindowRecords() = 0;
};

class TFindWindow : public TInterfacedObject, public virtual IFindWindow {
 public:
  TFindWindow() = default;

  int32_t getCount() override;
  void getWindowRecords(TDynamicWindowRecordArray& records) override;
  void getWindowRecordByNdx(int32_t index, TWindowRecord& record) override;
  int32_t searchForWindowsByTitle(const std::string& title, bool substringMatch) override;
  int32_t searchForWindowsByTitle(const std::vector<std::string>& titles) override;
  int32_t findChildWindowByClassName(HWND parentWindow, const std::string& className) override;
  void dumpWindowRecords() override;

 private:
  void enumTopLevelWindows();
  void visitTopLevelWindow(HWND h);
  void visitChildWindow(HWND h);
  void addRecord(HWND h, const std::string& title);

  TDynamicWindowRecordArray records_;
  std::string className_;
  bool substringMatch_ = false;
  std::vector<std::string> titles_;
};

// A new finder that has run searchForWindowsByTitle(titles).
void findWindowsByTitles(const std::vector<std::string>& titles, IPtr<IFindWindow>& finder);
