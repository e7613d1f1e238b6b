/*
 * Tries the manager's focus log first, then the component log, and turns a std::exception from
 * either into debug output that holds both the line and the error text.
 */
#include "crossthread/repository_diagnostics.h"

#include <exception>

#include "foundation/logs/component_log.h"
#include "plat/debug_output.h"
#include "requests/global_skype_rrm.h"

void writeMutexRepositoryDiagnostic(const std::string& line) {
  try {
    if (IPtr<IManageRequestSteps> manager = findGlobalSkypeRRM())
      manager->postFocusLogLine(line);
    else
      postComponentDiagnosticMessage(line, MUTEX_REPOSITORY_LOG_NAME);
  } catch (const std::exception& e) {
    // A diagnostic never stops the call it describes.
    OutputDebugString(line + " (diagnostic not logged: " + e.what() + ")");
  }
}
