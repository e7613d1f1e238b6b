/*
 * Collects desktop windows into records_ by title or by class. Each search stores its criteria in
 * members and then enumerates; the visit methods, called back per window, read the text, compare
 * with those members and append through addRecord. The criteria must therefore be set before
 * enumerating. Nothing here clears records_, so the returned counts are totals: a search with 3
 * hits followed by one with 2 returns 5.
 */
#include "foundation/system/window_finder.h"

#include <algorithm>

#include "plat/debug_output.h"
#include "plat/desktop.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

constexpr UINT kTextTimeOutMs = 30;
constexpr size_t kTextBuffer = 1000;   // at most 999 characters of text
constexpr size_t kClassBuffer = 1000;  // at most 999 characters of class name

enum class TextRead { Read, Unreadable, Hung };

// The window's text by WM_GETTEXT; a window that does not answer in time is hung, one that
// fails otherwise has an empty text.
TextRead readWindowText(HWND h, std::string& text) {
  char buf[kTextBuffer] = {};
  DWORD_PTR length = 0;
  // Clears an older error, so that an ERROR_TIMEOUT seen below stems from this send and marks the
  // window as hung.
  SetLastError(0);
  if (!SendMessageTimeout(h, WM_GETTEXT, kTextBuffer, reinterpret_cast<LPARAM>(buf),
                          SMTO_ABORTIFHUNG, kTextTimeOutMs, &length)) {
    text.clear();
    return GetLastError() == ERROR_TIMEOUT ? TextRead::Hung : TextRead::Unreadable;
  }
  // Keeps the length inside the buffer: a reported 1000 or more is cut to 999.
  text.assign(buf, std::min<size_t>(length, kTextBuffer - 1));
  return TextRead::Read;
}

// An empty part is found in any text, and an empty list of parts matches too.
bool containsAll(const std::string& text, const std::vector<std::string>& parts) {
  for (const auto& p : parts)
    if (text.find(p) == std::string::npos) return false;
  return true;
}

}  // namespace

int32_t TFindWindow::getCount() { return int32_t(records_.size()); }

void TFindWindow::getWindowRecords(TDynamicWindowRecordArray& records) { records = records_; }

void TFindWindow::getWindowRecordByNdx(int32_t index, TWindowRecord& record) {
  if (index < 0 || size_t(index) >= records_.size())
    throw Exception("(TFindWindow.getWindowRecordByNdx) Invalid index.");
  record = records_[size_t(index)];
}

int32_t TFindWindow::searchForWindowsByTitle(const std::string& title, bool substringMatch) {
  if (title.empty())
    throw Exception(
        "(TFindWindow.searchForWindowsByTitle) The window title parameter can not be empty.");
  // A one-element list lets both title searches share visitTopLevelWindow.
  titles_ = {title};
  substringMatch_ = substringMatch;
  enumTopLevelWindows();
  return getCount();
}

int32_t TFindWindow::searchForWindowsByTitle(const std::vector<std::string>& titles) {
  if (titles.empty())
    throw Exception("(searchForWindowsByTitle) The titles array can not be empty.");
  titles_ = titles;
  substringMatch_ = true;
  enumTopLevelWindows();
  return getCount();
}

int32_t TFindWindow::findChildWindowByClassName(HWND parentWindow, const std::string& className) {
  if (!parentWindow)
    throw Exception("(TFindWindow.findChildWindowByClassName) The parent window can not be zero.");
  if (className.empty())
    throw Exception("(TFindWindow.findChildWindowByClassName) The class name must not be empty.");
  className_ = className;
  EnumChildWindows(
      parentWindow,
      [this](HWND h, LPARAM) -> BOOL {
        visitChildWindow(h);
        return TRUE;
      },
      0);
  return getCount();
}

void TFindWindow::dumpWindowRecords() {
  for (size_t i = 0; i < records_.size(); ++i) {
    const TWindowRecord& r = records_[i];
    OutputDebugString("WinRec[" + std::to_string(i) +
                      "]:windowHandle: " + std::to_string(r.windowHandle) +
                      ", processID: " + IntToHex(int64_t(r.processID), 8) + ", title: " + r.title);
  }
}

void TFindWindow::enumTopLevelWindows() {
  EnumWindows(
      [this](HWND h, LPARAM) -> BOOL {
        visitTopLevelWindow(h);
        return TRUE;  // always on to the last window
      },
      0);
}

void TFindWindow::visitTopLevelWindow(HWND h) {
  std::string text;
  // Hung windows drop out here; an unreadable one goes on with empty text, which no non-empty
  // title matches.
  if (readWindowText(h, text) == TextRead::Hung) return;
  const bool match = substringMatch_ ? containsAll(text, titles_)
                                     : !titles_.empty() && AnsiSameText(text, titles_.front());
  if (match) addRecord(h, text);
}

void TFindWindow::visitChildWindow(HWND h) {
  std::string text;
  // The text is read although the match is by class: it becomes the record's title, and a hung
  // window is left out even if its class fits.
  if (readWindowText(h, text) == TextRead::Hung) return;
  std::string cls = GetClassNamePlat(h);
  if (cls.size() > kClassBuffer - 1) cls.resize(kClassBuffer - 1);
  if (cls.empty()) return;
  OutputDebugString("(enumChildWindowsProc) Window class name: " + cls);
  if (AnsiSameText(cls, className_)) addRecord(h, text);
}

void TFindWindow::addRecord(HWND h, const std::string& title) {
  TWindowRecord r;
  r.windowHandle = h;
  // One call gives both IDs: the thread as the result, the process through the pointer.
  r.threadID = GetWindowThreadProcessId(h, &r.processID);
  r.title = title;
  records_.push_back(std::move(r));
}

void findWindowsByTitles(const std::vector<std::string>& titles, IPtr<IFindWindow>& finder) {
  // Assigned before the search, so when an empty titles list raises, the caller already holds a
  // new finder without records.
  finder = IPtr<IFindWindow>(new TFindWindow);
  finder->searchForWindowsByTitle(titles);
}
