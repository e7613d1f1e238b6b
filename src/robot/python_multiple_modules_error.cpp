/*
 * Composes the duplicate-module message from the module name, the folders of the copies and the
 * robot's script folder, and keeps those three values on the exception for handlers that need more
 * than the text.
 */
#include "robot/python_multiple_modules_error.h"

#include "foundation/text/vocabulary.h"
#include "plat/paths.h"

namespace {

std::string messageOf(const std::string& moduleName, const std::string& scriptFolder,
                      const std::vector<std::string>& foundAt) {
  std::string text =
      std::string(
          "You have more than one copy of this Command's Python script file on the "
          "Python system path.") +
      CRLF + "This not allowed.  Listed below is each location where the script file was found." +
      CRLF + "Use the list to locate the correct one and eliminate or rename the other copies." +
      CRLF + CRLF + "Directory locations on the Python system path where the module named \"" +
      moduleName + "\" was found: ";
  // Only the folder of each file is listed, since the file name is the same for all copies.
  for (const std::string& file : foundAt) text += "    " + ExtractFilePath(file);
  return text + CRLF + "Please delete the script files named \"" + moduleName +
         "\" that are not in the path shown below:" + "    " + scriptFolder + CRLF;
}

}  // namespace

// The base class is initialised before the members, so messageOf reads the parameters while they
// are still intact; the moves happen only afterwards.
EPythonRunCommandThread_MultipleModulesError::EPythonRunCommandThread_MultipleModulesError(
    std::string moduleName, std::string scriptFolder, std::vector<std::string> foundAt)
    : Exception(messageOf(moduleName, scriptFolder, foundAt)),
      ModuleName(std::move(moduleName)),
      ScriptFolder(std::move(scriptFolder)),
      FoundAt(std::move(foundAt)) {}
