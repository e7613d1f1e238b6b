#pragma once
// A desktop of its own for a test or a bench: a fresh folder (freshDesktopFolder), the desktop
// this process was on left and the new one joined, PLAT_DESKTOP naming it so that the programs
// and stand-ins started meanwhile join it too. At its end (or leave()) the process leaves it,
// PLAT_DESKTOP names again what it named before (the run's own desktop, or nothing) and the
// folder is removed, unless it is kept (a failed test's stays, with the stand-ins' logs).
//
// Threads: the test's (or bench's) own thread, which makes it, leaves it and ends it.
#include <optional>
#include <string>

#include "plat/thread_checker.h"

namespace hubtest {

class JoinedDesktop {
 public:
  // name: the folder's name part, as freshDesktopFolder takes it.
  explicit JoinedDesktop(const std::string& name);
  ~JoinedDesktop();
  JoinedDesktop(const JoinedDesktop&) = delete;
  JoinedDesktop& operator=(const JoinedDesktop&) = delete;

  // Whether the process joined the new desktop.
  bool joined() const;
  const std::string& folder() const;
  // Leaves the desktop and removes its folder unless keepFolder; the first call only.
  void leave(bool keepFolder);

 private:
  std::string folder_;
  std::optional<std::string> before_;  // PLAT_DESKTOP as it was
  bool joined_ = false;
  bool left_ = false;
  plat::ThreadChecker ownerThread_;
};

}  // namespace hubtest
