#pragma once
// A program's end of the client's API, made in the test process: a top-level window that
// broadcasts Discover, keeps every Attach answer and every text it is sent (with the sending
// window), and sends texts as the programs do (WM_COPYDATA by SendMessageTimeout, the NUL
// travelling). Made and used on the test thread, which pumps while it waits (real time).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plat/types.h"

namespace standintest {

struct Received {
  HWND from;
  std::string text;
};

class ProgramWindow {
 public:
  ProgramWindow();
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  HWND handle() const { return hwnd_; }
  UINT attachMessage() const { return attach_; }
  // Broadcasts Discover (posted) with this window as wParam.
  void discover();
  // The Attach answers (wParam, lParam) so far.
  const std::vector<std::pair<HWND, LPARAM>>& attaches() const { return attaches_; }
  // Waits until an Attach answer from `api` with that status has come.
  bool waitAttach(HWND api, LPARAM status, int ms = 10000);
  // Discover and wait for SUCCESS from api.
  bool attachTo(HWND api);

  // The texts received from `api`, in order (all when api is 0).
  std::vector<std::string> texts(HWND api = 0) const;
  // Every text received so far, from whichever window, in order (no copy: for a caller that
  // looks at the new ones often).
  const std::vector<Received>& received() const { return received_; }
  // Waits until a text from `api` satisfies pred (counting from `from`, an index into texts(api));
  // the text, or "" when none came.
  std::string waitText(HWND api, const std::function<bool(const std::string&)>& pred,
                       size_t from = 0, int ms = 10000);
  std::string waitTextStarting(HWND api, const std::string& prefix, size_t from = 0,
                               int ms = 10000) {
    return waitText(
        api, [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }, from, ms);
  }
  // Sends a text; false with the last error when the send failed.
  bool send(HWND api, const std::string& text, UINT timeoutMs = 3000);
  // Sends "#<id> <command>" and waits for the reply "#<id> ..."; the reply without the prefix.
  std::string ask(HWND api, const std::string& command, int ms = 10000);

 private:
  HWND hwnd_ = 0;
  UINT discover_ = 0;
  UINT attach_ = 0;
  int nextId_ = 1;
  std::vector<std::pair<HWND, LPARAM>> attaches_;
  std::vector<Received> received_;
};

}  // namespace standintest
