/*
 * Builds the Python text of a script job by filling in two labels and appending a loop over the
 * output names. The loop stands after the job's own code, so a script that ends with an uncaught
 * exception does not reach it.
 */
#include "python_script.h"

#include "robot/python_string_literal.h"

namespace jsstandin {

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Searches on behind the inserted text, so a replacement is not scanned again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string packagedPythonScript(const std::string& jobScript,
                                 const std::vector<std::string>& outputNames) {
  std::string script = jobScript;
  replaceAll(script, "[$PYTHON_INLINE_CODE$]", "");
  replaceAll(script, "[$PYTHON_RUN_AS_MODULE_FLAG$]", "True");
  std::string names;
  for (const std::string& name : outputNames)
    names += (names.empty() ? "" : ", ") + pythonStringLiteral(name);
  // "%" is replaced first; done last, it would also change the %0D and %0A just written.
  script +=
      "\n\n# The job server: the job's output variables.\n"
      "for __hub_output_name in [" +
      names +
      "]:\n"
      "    if __hub_output_name in globals():\n"
      "        print(" +
      pythonStringLiteral(PYTHON_OUTPUT_LINE_PREFIX) +
      " + __hub_output_name + '=' + str(globals()[__hub_output_name])"
      ".replace('%', '%25').replace('\\r', '%0D').replace('\\n', '%0A'), flush=True)\n";
  return script;
}

}  // namespace jsstandin
