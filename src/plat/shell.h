#pragma once
// The desktop shell: opening a document, an address or a program the way the desktop does.
// The real launcher hands documents and addresses to xdg-open and starts executable files with
// their parameters; it never waits for what it started. Tests install their own launcher.
// Any thread; install a launcher before other threads use the shell.
#include <cstdint>
#include <memory>
#include <string>

#include "plat/types.h"

inline constexpr int SW_SHOWNORMAL = 1;
// Shell results below 32 are failures.
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_NOASSOC = 31;

namespace plat {

class ShellLauncher {
 public:
  virtual ~ShellLauncher() = default;
  // Above 32 on success, else a shell error code.
  virtual intptr_t execute(const std::string& operation, const std::string& file,
                           const std::string& parameters, const std::string& directory,
                           int showCmd) = 0;
};

ShellLauncher& shellLauncher();
// nullptr restores the real launcher.
void setShellLauncher(std::shared_ptr<ShellLauncher> launcher);

}  // namespace plat

// Performs the verb on the file through the installed launcher (the owner is not used here).
intptr_t ShellExecute(HWND owner, const std::string& operation, const std::string& file,
                      const std::string& parameters, const std::string& directory, int showCmd);
