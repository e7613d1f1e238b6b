/*
 * Opens a file, address or program by starting a process: an executable file directly, everything
 * else through xdg-open. ShellExecute passes its call to the installed launcher; when none is set,
 * shellLauncher() makes the real one. That one keeps its processes in a list under a mutex and
 * drops the ended ones at the next start.
 */
#include "plat/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "plat/command_line.h"
#include "plat/paths.h"
#include "plat/process.h"
#include "rtl/exception.h"

namespace plat {
namespace {

class RealShellLauncher final : public ShellLauncher {
 public:
  intptr_t execute(const std::string& operation, const std::string& file,
                   const std::string& parameters, const std::string& directory, int) override {
    if (file.empty()) return SE_ERR_FNF;
    if (operation != "open" && !operation.empty()) return SE_ERR_NOASSOC;
    // Addresses skip the file lookup below. rfind at position 0 is a prefix test, so "mailto:"
    // counts only at the start, while "://" counts anywhere in the name.
    const bool address = file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
    ProcessStartInfo info;
    info.currentDirectory = directory;
    if (!address) {
      const std::string path = resolveExisting(file);
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0)
        return osPathExists(ExtractFilePath(file)) ? SE_ERR_FNF : SE_ERR_PNF;
      // Directories usually carry the execute bit too, so only a regular file is run; a folder
      // goes to xdg-open. Parameters join the command line unquoted, as the caller wrote them.
      if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
        info.applicationPath = path;
        info.commandLine = quoteArgument(path) + (parameters.empty() ? "" : " " + parameters);
        return start(info, SE_ERR_FNF);
      }
      info.commandLine = "xdg-open " + quoteArgument(path);
    } else {
      info.commandLine = "xdg-open " + quoteArgument(file);
    }
    // What is missing here is xdg-open, not the document, hence the other code.
    return start(info, SE_ERR_NOASSOC);
  }

 private:
  // Keeps what it started until it has ended, so that its end is collected.
  intptr_t start(const ProcessStartInfo& info, intptr_t missing) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(started_, [](const std::unique_ptr<Process>& p) { return p->hasExited(); });
    try {
      started_.push_back(Process::start(info));
    } catch (const EOSError& e) {
      return e.ErrorCode == 2 ? missing : e.ErrorCode == 5 ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC;
    }
    return 42;
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Process>> started_;
};

std::mutex gLauncherMutex;
std::shared_ptr<ShellLauncher> gLauncher;

}  // namespace

ShellLauncher& shellLauncher() {
  std::lock_guard<std::mutex> lock(gLauncherMutex);
  if (!gLauncher) gLauncher = std::make_shared<RealShellLauncher>();
  return *gLauncher;
}

void setShellLauncher(std::shared_ptr<ShellLauncher> launcher) {
  std::lock_guard<std::mutex> lock(gLauncherMutex);
  gLauncher = std::move(launcher);
}

}  // namespace plat

intptr_t ShellExecute(HWND, const std::string& operation, const std::string& file,
                      const std::string& parameters, const std::string& directory, int showCmd) {
  return plat::shellLauncher().execute(operation, file, parameters, directory, showCmd);
}
