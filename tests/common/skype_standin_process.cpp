#include "common/skype_standin_process.h"

#include <cctype>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace hubtest {

std::string skypeStandinProgram() {
  return standinProgram("hub-skype-standin", "HUB_SKYPE_STANDIN");
}

// The desktop's socket lies in the folder, and a socket's path holds at most 107 bytes: the
// folder's name keeps the test's name short and is made unique by mkdtemp, so that a TMPDIR of
// some length still leaves room.
std::string freshDesktopFolder(const std::string& name) {
  // A parameterised test's name holds "/": the folder's name keeps letters and digits only.
  std::string part = name.substr(0, 16);
  for (char& c : part)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  std::string folder = (std::filesystem::temp_directory_path() /
                        ("hub-skype-" + part + "-XXXXXX"))
                           .string();
  if (!::mkdtemp(folder.data()))
    throw std::runtime_error("cannot make the desktop folder " + folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

void removeDesktopFolder(const std::string& folder, bool failed) {
  if (folder.empty() || failed) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

SkypeStandinProcess::SkypeStandinProcess(std::string account, std::string desktop,
                                         std::vector<std::string> options)
    : account_(std::move(account)), desktop_(std::move(desktop)), options_(std::move(options)) {}

bool SkypeStandinProcess::start() {
  port_ = 0;
  std::vector<std::string> args{"/username:" + account_};
  args.insert(args.end(), options_.begin(), options_.end());
  if (!spawn(skypeStandinProgram(), args, {"PLAT_DESKTOP=" + desktop_})) return false;
  if (!waitForOutput("ready ", 20000)) return false;
  unsigned port = 0;
  if (std::sscanf(lastOutput("ready ").c_str(), "ready control-port=%u ", &port) == 1)
    port_ = WORD(port);
  if (!port_ || !mainWindow() || !apiWindow()) return false;
  if (!connectControl(port_))
    throw std::runtime_error("the stand-in's control channel cannot be reached");
  return true;
}

HWND SkypeStandinProcess::window(const std::string& key) const {
  HWND found = 0;
  for (const std::string& l : output()) {
    if (l.rfind("ready ", 0) != 0 && l.rfind("restarted ", 0) != 0) continue;
    const size_t at = l.find(" " + key);
    if (at != std::string::npos)
      found = HWND(std::strtoull(l.c_str() + at + 1 + key.size(), nullptr, 16));
  }
  return found;
}

void SkypeStandinProcess::release(int id) {
  const std::string head = command(id ? "RELEASE " + std::to_string(id) : "RELEASE");
  if (head.rfind("OK", 0) != 0) throw std::runtime_error("RELEASE: " + head);
}

}  // namespace hubtest
