#pragma once
// Reads what a Python script job printed (standard output and error on one pipe, Windows-1252):
// the footer's output lines, and the uncaught exception Python reported last, from its traceback
// (or, for a script that does not compile, from the file-and-line lines before the error line).
// The output is outside input: the reader never raises. Any thread; no state.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jsstandin {

struct PythonOutcome {
  std::vector<std::pair<std::string, std::string>> outputs;  // in order; a later line wins
  bool exception = false;
  std::string lastLine;      // the traceback's last line
  std::string className;     // "NameError", "mymodule.MyError"
  std::string text;          // the exception's text (its lines joined with "\n")
  int32_t lineNumber = 0;    // the last line of the script named in the traceback; 0 none
  std::string variableName;  // the name a NameError or UnboundLocalError quotes
};

// scriptPath: the script file as the interpreter names it in tracebacks.
PythonOutcome readPythonOutcome(const std::string& output, const std::string& scriptPath);

// Python's UTF-8 output as Windows-1252: a character that has no byte there, or a broken
// sequence, becomes "?".
std::string pythonOutputToWindows1252(const std::string& utf8);

}  // namespace jsstandin
