// The job-server stand-in's reader of outside input: what a Python job printed (its UTF-8 taken to
// Windows-1252, its output lines and exception read), with the literal the footer writes for a
// name staying one literal. Its control lines are the shared reader's (standin_control_line_fuzz).
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "python_outcome.h"
#include "robot/python_string_literal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string printed = jsstandin::pythonOutputToWindows1252(text);
  fuzz::require(printed.size() <= text.size(), "no character grows into more bytes");
  const jsstandin::PythonOutcome outcome = jsstandin::readPythonOutcome(printed, "/tmp/job.py");
  fuzz::require(outcome.lineNumber >= 0, "a line number is never negative");
  fuzz::require(!outcome.exception || !outcome.lastLine.empty() || outcome.className.empty(),
                "an exception has its last line");
  for (const auto& [name, value] : outcome.outputs) {
    fuzz::require(name.find('\n') == std::string::npos, "an output name is one line");
    const std::string literal = pythonStringLiteral(name + value);
    fuzz::require(literal.size() >= 2 && literal.front() == '\'' && literal.back() == '\'',
                  "a literal is quoted");
    // Inside, every quote and backslash is escaped and no line ends.
    for (size_t i = 1; i + 1 < literal.size(); ++i) {
      const char c = literal[i];
      fuzz::require(c != '\n' && c != '\r', "a literal holds no line end");
      if (c == '\\') {
        ++i;
        fuzz::require(i + 1 < literal.size(), "an escape never takes the closing quote");
      } else {
        fuzz::require(c != '\'', "a quote inside a literal is escaped");
      }
    }
  }
  return 0;
}
