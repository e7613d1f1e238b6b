/*
 * Plays a client program's side of a window-message protocol. A broadcast announces the window,
 * and the window procedure files the attach answers and the WM_COPYDATA texts into two growing
 * lists. The waiting calls pump messages and rescan those lists, so an answer that came before the
 * wait began still counts. Nothing is removed from either list, which is why the text searches
 * take a start index.
 */
#include "common/pumps.h"
#include "standins/support/program_window.h"

#include "plat/desktop.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/windows.h"

namespace standintest {

ProgramWindow::ProgramWindow() {
  discover_ = RegisterWindowMessage("SkypeControlAPIDiscover");
  attach_ = RegisterWindowMessage("SkypeControlAPIAttach");
  WindowParams p;
  p.className = "TProgramWindow";
  p.title = "program";
  p.proc = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == attach_) {
      attaches_.emplace_back(HWND(wp), lp);
      return 0;
    }
    if (msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      std::string text(static_cast<const char*>(cds->lpData), cds->cbData);
      // The sender counts the closing NUL in cbData, so one is dropped here; a text sent without
      // it stays whole.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      received_.push_back(Received{HWND(wp), text});
      return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
  };
  hwnd_ = CreateWindowPlat(p);
}

ProgramWindow::~ProgramWindow() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void ProgramWindow::discover() {
  DWORD recipients = BSM_APPLICATIONS;
  // Posted, so the call does not wait for the recipients to handle it; their answers come later
  // through the window procedure.
  BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK, &recipients, discover_, hwnd_, 0);
}

bool ProgramWindow::waitAttach(HWND api, LPARAM status, int ms) {
  return hubtest::pumpMessagesUntil(
      [&] {
        for (const auto& [from, s] : attaches_)
          if (from == api && s == status) return true;
        return false;
      },
      ms);
}

bool ProgramWindow::attachTo(HWND api) {
  discover();
  return waitAttach(api, 0);
}

std::vector<std::string> ProgramWindow::texts(HWND api) const {
  std::vector<std::string> out;
  for (const Received& r : received_)
    if (!api || r.from == api) out.push_back(r.text);
  return out;
}

std::string ProgramWindow::waitText(HWND api, const std::function<bool(const std::string&)>& pred,
                                    size_t from, int ms) {
  std::string found;
  hubtest::pumpMessagesUntil(
      [&] {
        const std::vector<std::string> t = texts(api);
        for (size_t i = from; i < t.size(); ++i)
          if (pred(t[i])) {
            found = t[i];
            return true;
          }
        return false;
      },
      ms);
  return found;
}

bool ProgramWindow::send(HWND api, const std::string& text, UINT timeoutMs) {
  COPYDATASTRUCT cds;
  cds.dwData = 0;
  cds.cbData = DWORD(text.size() + 1);
  cds.lpData = text.c_str();
  DWORD_PTR result = 0;
  return SendMessageTimeout(api, WM_COPYDATA, hwnd_, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                            timeoutMs, &result) != 0;
}

std::string ProgramWindow::ask(HWND api, const std::string& command, int ms) {
  const std::string prefix = "#" + std::to_string(nextId_++) + " ";
  // The index is taken before sending, because the reply can already be filed while
  // SendMessageTimeout waits.
  const size_t from = texts(api).size();
  if (!send(api, prefix + command)) return "(send failed " + std::to_string(GetLastError()) + ")";
  const std::string reply = waitTextStarting(api, prefix, from, ms);
  // With id 3 the reply "#3 OK" comes back as "OK"; the space in the prefix keeps "#3 " from
  // matching "#30 ".
  return reply.empty() ? "(no reply)" : reply.substr(prefix.size());
}

}  // namespace standintest
