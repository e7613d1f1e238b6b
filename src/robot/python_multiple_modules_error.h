#pragma once
// The error of a command module found more than once on the folders a Python job searches:
// which copy would run is left to chance, so no job is built. Its message lists where the module
// was found and the robot's script folder, where the one copy belongs. Any thread.
#include <string>
#include <vector>

#include "rtl/exception.h"

class EPythonRunCommandThread_MultipleModulesError : public Exception {
 public:
  // foundAt: the module files found (their folders are listed).
  EPythonRunCommandThread_MultipleModulesError(std::string moduleName, std::string scriptFolder,
                                               std::vector<std::string> foundAt);
  RTL_EXCEPTION_BODY(EPythonRunCommandThread_MultipleModulesError, Exception)

  std::string ModuleName;
  std::string ScriptFolder;
  std::vector<std::string> FoundAt;
};
