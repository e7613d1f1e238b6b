/*
 * Builds a Python job in stages that depend on their order. The module search comes first and
 * refuses duplicates, then the call text is made from the input parameters and the template's
 * placeholders are filled in a local string. The job object is created from that nearly finished
 * script, because its ID is needed for the last placeholder. The completed script is then set on
 * the job and written to its packaged file. A failure at any stage leaves by exception, so a
 * half-filled script is never returned.
 */
#include "robot/python_custom_command_job.h"

#include <memory>
#include <vector>

#include "foundation/settings/data_folders.h"
#include "foundation/text/text_filters.h"
#include "plat/files.h"
#include "robot/python_multiple_modules_error.h"
#include "robot/python_script_protocol.h"
#include "robot/python_search_folders.h"
#include "robot/python_string_literal.h"
#include "robot/search_paths.h"
#include "rtl/exception.h"

namespace {

const std::string kCaller = "(createPythonCustomCommandJob) ";

// Replaces every occurrence of the label's placeholder; the number replaced. The text put in
// is never searched again.
int fillPlaceholder(std::string& script, const char* label, const std::string& text) {
  const std::string placeholder = makeTemplateVarRef(label);
  int count = 0;
  // The search resumes behind the inserted text, so a text that contains its own placeholder
  // cannot make this loop endless.
  for (size_t at = script.find(placeholder); at != std::string::npos;
       at = script.find(placeholder, at + text.size())) {
    script.replace(at, placeholder.size(), text);
    ++count;
  }
  return count;
}

// Fills the label; raises the message when the placeholder does not occur (or, with
// exactlyTwice, occurs other than twice).
void fillOrRefuse(std::string& script, const char* label, const std::string& text,
                  const std::string& message, bool exactlyTwice = false) {
  const int count = fillPlaceholder(script, label, text);
  // A missing label means the template does not fit this builder, so the job is refused rather
  // than run with a placeholder left unfilled.
  if (exactlyTwice ? count != 2 : count == 0) throw Exception(kCaller + message);
}

const std::string kInShellScript = " in the Python Custom Command shell script.";

bool isPythonIdentifier(const std::string& name) {
  // An empty name is refused here too, which also makes reading name[0] safe to do.
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!(isAsciiLetterOrDigit(c) || c == '_')) return false;
  return true;
}

std::string globalsList(const TDynamicNameVariantPairArray& outputVariables) {
  // No output variables gives an empty text, not "[]"; names x and y give ['x','y'].
  if (outputVariables.empty()) return "";
  std::string list;
  for (const TNameVariantPair& pair : outputVariables)
    list += (list.empty() ? "" : ",") + pythonStringLiteral(pair.name);
  return "[" + list + "]";
}

std::string readShellScriptTemplate() {
  // The template is read anew for every job, so a changed template file takes effect with the next
  // job built.
  const std::string file = getPythonSupportModulesFolder() + PYTHON_SHELL_SCRIPT_TEMPLATE_FILE;
  std::string script;
  if (!plat::readWholeFile(file, script))
    throw Exception(kCaller + "Unable to read the Python Custom Command shell script: " + file);
  return script;
}

// Values pass through VarToStr and are then quoted, so the number 5 reaches the command as the
// string '5'. With no parameters the result is a call with empty parentheses.
std::string kinetroveCommandCall(const TDynamicNameVariantPairArray& inputParameters) {
  std::string call = std::string(PYTHON_COMMAND_FUNCTION_NAME) + "(";
  bool first = true;
  for (const TNameVariantPair& pair : inputParameters) {
    // The name goes into the script bare, unlike the value, so this check is what keeps other
    // Python code out of the argument list.
    if (!isPythonIdentifier(pair.name))
      throw Exception(kCaller +
                      "The input parameter name is not a Python identifier: " + pair.name);
    call += (first ? "" : ", ") + pair.name + "=" + pythonStringLiteral(VarToStr(pair.value));
    first = false;
  }
  return call + ")";
}

}  // namespace

IPtr<ICustomCommandJob_pyscript> createPythonCustomCommandJob(
    const std::string& robotName, bool isMaster, bool callsOtherCommands, bool reloadModule,
    const TDynamicNameVariantPairArray& outputVariables,
    const TDynamicNameVariantPairArray& inputParameters, HWND notificationWindowHandle,
    int timeOutSeconds, const std::string& moduleName) {
  const std::string scriptFolder = getPyscriptFolder(robotName);
  const std::string supportFolder = getPythonSupportModulesFolder();

  // The robot's script folder and the support folder are added behind the configured path, in a
  // local copy that leaves the configured one alone.
  std::vector<std::string> folders = getPythonSysPath();
  folders.push_back(scriptFolder);
  folders.push_back(supportFolder);
  const TSearchPaths searchPaths(folders);
  const std::vector<std::string> found =
      searchPaths.findFile(moduleName + "." + PYTHON_FILE_EXTENSION, /*lookInCurrentDir=*/false,
                           /*lookAtNameAsGiven=*/false);
  // Only two or more matches are refused; none or one passes this check.
  if (found.size() > 1)
    throw EPythonRunCommandThread_MultipleModulesError(moduleName, scriptFolder, found);

  // Made before the template is read, so a bad parameter name is reported without touching that
  // file.
  const std::string call = kinetroveCommandCall(inputParameters);
  std::string script = readShellScriptTemplate();
  fillOrRefuse(script, PYTHON_LABEL_CUSTOM_COMMAND_MODULE_NAME, pythonStringLiteral(moduleName),
               std::string("Unable to find the substitution label ") +
                   PYTHON_LABEL_CUSTOM_COMMAND_MODULE_NAME + kInShellScript);
  fillOrRefuse(
      script, PYTHON_LABEL_SUPPORT_MODULES_PATH, escapePathForPython(supportFolder, true),
      "Unable to find the substitution label for the python support modules path" + kInShellScript);
  fillOrRefuse(script, PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH,
               escapePathForPython(scriptFolder, true),
               "Unable to find the substitution label for the Custom Command's module path" +
                   kInShellScript);
  fillOrRefuse(script, PYTHON_LABEL_DO_RELOAD_FLAG, reloadModule ? "True" : "False",
               "Unable to find the substitution label for the Reload Module Flag" + kInShellScript);
  fillOrRefuse(script, PYTHON_LABEL_CUSTOM_COMMAND_GLOBALS_LIST, globalsList(outputVariables),
               "Unable to find the substitution label for the module's global variables name "
               "list" +
                   kInShellScript);
  fillOrRefuse(
      script, PYTHON_LABEL_KINETROVE_COMMAND_CALL, call,
      "Unable to find the substitution label for the Kinetrove command call" + kInShellScript);
  // Both marks become triple quotes, which turns the inline code between them into an unused
  // string. The count must be exactly two: a single mark would open a string that swallows the
  // code after it.
  fillOrRefuse(script, PYTHON_LABEL_RUN_INLINE_CODE_COMMENT_BLOCK, PYTHON_COMMENT_BLOCK_OPEN,
               "Unable to find the substitution label pair for commenting out the Run Inlne Code "
               "code" +
                   kInShellScript,
               /*exactlyTwice=*/true);
  // Here both marks become ordinary comment lines, so the code between them still runs.
  fillOrRefuse(script, PYTHON_LABEL_RUN_AS_MODULE_COMMENT_BLOCK, PYTHON_COMMENT_BLOCK_NEUTRALIZED,
               "Unable to find the substitution label pair for commenting out the Run As Module "
               "code" +
                   kInShellScript,
               /*exactlyTwice=*/true);

  // The script handed over here still holds the job ID placeholder, since the ID is read from the
  // job object itself.
  IPtr<TCustomCommandJob_pyscript> job(
      new TCustomCommandJob_pyscript(isMaster, callsOtherCommands, moduleName, script));
  script = job->getPythonScript();
  fillOrRefuse(script, PYTHON_LABEL_JOB_ID, pythonStringLiteral(job->getJobID()),
               "Unable to find the substitution label for the Python Job ID" + kInShellScript);
  job->setPythonScript(script);
  // This must follow the job ID step: the file is written from the text passed here, and an
  // earlier call would save the unfilled placeholder.
  job->holdPackagedScriptFile(std::make_unique<TPythonPackagedScriptFile>(script));

  // The job gets its own copies of both arrays, so the caller may change or free its arrays
  // afterwards.
  job->setInputParameters(std::make_shared<TDynamicNameVariantPairArray>(inputParameters));
  job->setOutputVariables(std::make_shared<TDynamicNameVariantPairArray>(outputVariables));
  job->setTimeOutSeconds(timeOutSeconds);
  job->setNotificationWindowHandle(notificationWindowHandle);
  return IPtr<ICustomCommandJob_pyscript>(job.get());
}
