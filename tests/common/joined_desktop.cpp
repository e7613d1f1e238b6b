/*
 * Switches the process to a fresh desktop and back, carrying the choice to child processes in
 * PLAT_DESKTOP.
 */
#include "common/joined_desktop.h"

#include <cstdlib>

#include "common/skype_standin_process.h"
#include "plat/desktop.h"

namespace hubtest {

JoinedDesktop::JoinedDesktop(const std::string& name) : folder_(freshDesktopFolder(name)) {
  // Copied before setenv, which may invalidate getenv's pointer; stays empty when the variable was
  // unset, so leave() unsets it again.
  if (const char* before = std::getenv("PLAT_DESKTOP")) before_ = before;
  plat::LeaveDesktop();
  ::setenv("PLAT_DESKTOP", folder_.c_str(), 1);
  joined_ = plat::JoinDesktop();
}

JoinedDesktop::~JoinedDesktop() { leave(false); }

bool JoinedDesktop::joined() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return joined_;
}

const std::string& JoinedDesktop::folder() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return folder_;
}

void JoinedDesktop::leave(bool keepFolder) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // After leave(true) the destructor's leave(false) ends here, so the kept folder stays.
  if (left_) return;
  left_ = true;
  plat::LeaveDesktop();
  if (before_)
    ::setenv("PLAT_DESKTOP", before_->c_str(), 1);
  else
    ::unsetenv("PLAT_DESKTOP");
  removeDesktopFolder(folder_, keepFolder);
}

}  // namespace hubtest
