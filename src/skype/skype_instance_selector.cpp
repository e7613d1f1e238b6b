/*
 * Ties Skype windows to one account by way of the process that owns them. rememberSkypeInstance
 * turns the switch's handle into a process ID through a title search, and isDesiredSkypeInstance
 * later compares a window's owner with that ID, so the first must have run before the second.
 */
#include "skype/skype_instance_selector.h"

#include <vector>

#include "foundation/settings/command_line_args.h"
#include "foundation/system/window_finder.h"
#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/exception.h"

namespace {
constexpr const char* kSkypeTitlePart = "Skype";
}  // namespace

DWORD TSkypeInstanceSelector::findInstanceProcess(const std::string& handle) {
  const std::vector<std::string> titleParts = {kSkypeTitlePart, " - " + handle};
  IPtr<IFindWindow> finder;
  findWindowsByTitles(titleParts, finder);
  TDynamicWindowRecordArray records;
  finder->getWindowRecords(records);
  // The account is the whole end of the title: " - bob" does not pick the window of " - bobby".
  for (const TWindowRecord& record : records)
    if (record.title.ends_with(titleParts[1])) return record.processID;
  OutputDebugString(
      "(TSkypeInstanceSelector.rememberSkypeInstance) Could not find Skype window with (" +
      titleParts[0] + ", " + titleParts[1] + " in the title.");
  return 0;
}

bool TSkypeInstanceSelector::rememberSkypeInstance() {
  bool result = true;
  std::string handle;
  if (getCommandLineValue(CMD_LINE_PARAM_SKYPE_INSTANCE, handle)) {
    noSwitchGiven_ = false;
    userHandle_ = handle;
    // The throw comes before remembered_ is set, so after a failed first call
    // isDesiredSkypeInstance still raises.
    if (handle.empty())
      throw Exception(
          "(TSkypeInstanceSelector.rememberSkypeInstance) The Skype instance command line "
          "switch was specified but no user handle was given.");
    processID_ = findInstanceProcess(handle);
    if (processID_ == 0) result = false;
  } else {
    noSwitchGiven_ = true;
  }
  // Only the return value changes here: processID_ keeps the search result, which counts again
  // once any instance is no longer accepted.
  if (acceptAnyInstance_) result = true;
  remembered_ = true;
  return result;
}

bool TSkypeInstanceSelector::isDesiredSkypeInstance(HWND window) const {
  if (!remembered_)
    throw Exception(
        "(TSkypeInstanceSelector.isDesiredSkypeInstance) Did you forget to call "
        "rememberSkypeInstance()?");
  if (acceptsAnyInstance()) return true;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // Zero means both "no owner found" and "no client found"; without the first test those two would
  // match.
  return process != 0 && process == processID_;
}
