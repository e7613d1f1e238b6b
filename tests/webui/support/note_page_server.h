#pragma once
// The embedded browser's web server for tests (note_page_server.py beside this file) as a
// process of its own on 127.0.0.1: the note-details page, the sign-in road to the OAuth
// callback and the forum page behind a guest login, with one output line per request.
// Test thread only; every wait is a real-time wait on the process.
#include <string>
#include <vector>

#include "common/standin_process.h"

namespace webuitest {

class NotePageServer : public hubtest::StandinProcess {
 public:
  // Starts it (with a guest login for its forum when the user is not empty); false when it did
  // not listen within 10 s.
  bool start(const std::string& guestUser = "", const std::string& guestPassword = "");
  int port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The request lines so far ("GET <path> host=<host> auth=<none|ok|refused>").
  std::vector<std::string> requests() const;

 private:
  int port_ = 0;
};

}  // namespace webuitest
