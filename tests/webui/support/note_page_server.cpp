/*
 * Runs the Python page server as a child process and reads its output lines to learn its port and
 * the requests it got.
 */
#include "webui/support/note_page_server.h"

#include <cstdlib>

#include "common/build_folder.h"

namespace webuitest {

bool NotePageServer::start(const std::string& guestUser, const std::string& guestPassword) {
  std::vector<std::string> argv{"/usr/bin/python3",
                                hubtest::sourceFile("tests/webui/support/note_page_server.py")};
  if (!guestUser.empty()) {
    argv.insert(argv.end(), {"--guest-user", guestUser, "--guest-password", guestPassword});
  }
  if (!spawn("/usr/bin/python3", argv)) return false;
  if (!waitForOutput("LISTENING ", 10000)) return false;
  // "LISTENING " is ten characters long, so "LISTENING 8123" leaves "8123"; text that is no number
  // gives 0, which counts as a failed start.
  port_ = std::atoi(lastOutput("LISTENING ").substr(10).c_str());
  return port_ > 0;
}

std::vector<std::string> NotePageServer::requests() const {
  std::vector<std::string> out;
  for (const std::string& line : output())
    if (line.rfind("REQUEST ", 0) == 0) out.push_back(line.substr(8));
  return out;
}

}  // namespace webuitest
