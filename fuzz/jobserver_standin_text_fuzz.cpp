// The job-server stand-in's readers of outside input, the input's first byte choosing which: a
// control line (what was read formats to a line that reads back the same), or what a Python job
// printed (its UTF-8 taken to Windows-1252, its output lines and exception read), with the
// literal the footer writes for a name staying one literal.
#include <cstdint>
#include <string>

#include "control_line.h"
#include "fuzz_support.h"
#include "python_outcome.h"
#include "robot/python_string_literal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    jsstandin::ControlLine line;
    if (!jsstandin::parseControlLine(text, line)) return 0;
    const std::string formatted = jsstandin::formatControlLine(line);
    fuzz::require(formatted.find('\n') == std::string::npos, "a formatted line is one line");
    jsstandin::ControlLine again;
    fuzz::require(jsstandin::parseControlLine(formatted, again), "a formatted line reads back");
    fuzz::require(again.verb == line.verb && again.args == line.args && again.words == line.words,
                  "a formatted line reads back the same");
    return 0;
  }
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
