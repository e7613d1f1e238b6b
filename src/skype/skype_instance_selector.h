#pragma once
// TSkypeInstanceSelector: which of the Skype clients on this desktop the comm manager attaches
// to. With the command-line switch skypeInstance=<handle>, only the client whose main window
// title ends with exactly " - <handle>" (and holds "Skype"); without it, or when any instance
// is accepted, every client. It remembers the process of the wanted client's window, refreshed
// at every rememberSkypeInstance, so a client restarted under the same account is found again
// and a client that has gone is no longer taken for the wanted one.
//
// Owned by the comm manager and used on its (the GUI) thread only. It reads the command line and
// the desktop's window list and changes neither.
#include <string>

#include "plat/types.h"

class TSkypeInstanceSelector {
 public:
  TSkypeInstanceSelector() = default;

  // Reads the switch and looks for the wanted client's window; false when a wanted client was
  // not found (unless any instance is accepted). A switch without a handle raises.
  bool rememberSkypeInstance();
  // Whether the window belongs to the wanted client (every window when no switch was given or
  // any instance is accepted). Before the first rememberSkypeInstance it raises.
  bool isDesiredSkypeInstance(HWND window) const;
  // No switch was given, or any instance is accepted.
  bool acceptsAnyInstance() const { return noSwitchGiven_ || acceptAnyInstance_; }

  bool isAnySkypeInstanceAccepted() const { return acceptAnyInstance_; }
  void setAnySkypeInstanceAccepted(bool accepted) { acceptAnyInstance_ = accepted; }
  // The process of the wanted client, 0 while any instance is accepted (or none was found).
  DWORD wantedProcess() const { return acceptsAnyInstance() ? 0 : processID_; }
  // The handle of the skypeInstance switch ("" without one).
  const std::string& userHandle() const { return userHandle_; }

 private:
  // The process of the first top-level window whose title holds "Skype" and ends with
  // " - " + handle; 0 (and a debug line) when none.
  static DWORD findInstanceProcess(const std::string& handle);

  DWORD processID_ = 0;
  bool noSwitchGiven_ = false;
  bool acceptAnyInstance_ = false;
  bool remembered_ = false;
  std::string userHandle_;
};
