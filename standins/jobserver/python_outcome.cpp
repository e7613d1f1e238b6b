/*
 * Turns what a Python run printed into output values and a description of its uncaught exception.
 * readPythonOutcome splits the text into lines and walks them once, collecting the marked output
 * lines and noting where the last traceback or the first file line stands; readException then
 * reads on from there. The text is expected to have gone through pythonOutputToWindows1252 first.
 */
#include "python_outcome.h"

#include <cctype>

#include "../common/control_line.h"
#include "python_script.h"
#include "rtl/windows_1252.h"

namespace jsstandin {

namespace {

// "a\r\nb\n" gives "a" and "b": a final newline adds no empty line, while empty lines in between
// are kept.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  return lines;
}

// `  File "<path>", line <n>...`: the number when the path is the script's.
bool scriptLineNumber(const std::string& line, const std::string& scriptPath, int32_t& number) {
  const std::string head = "  File \"" + scriptPath + "\", line ";
  if (line.compare(0, head.size(), head) != 0) return false;
  int64_t n = 0;
  size_t i = head.size();
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  // Stops taking digits once n reaches 100000000, so at most nine significant digits are read and
  // the result fits int32_t.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && n < 100000000; ++i)
    n = n * 10 + (line[i] - '0');
  number = int32_t(n);
  return true;
}

bool isClassName(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return true;
}

std::string firstQuoted(const std::string& text) {
  const size_t open = text.find('\'');
  if (open == std::string::npos) return "";
  const size_t close = text.find('\'', open + 1);
  return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

void readException(const std::vector<std::string>& lines, size_t from,
                   const std::string& scriptPath, PythonOutcome& out) {
  size_t errorLine = lines.size();
  for (size_t i = from; i < lines.size(); ++i) {
    // A line that does not match leaves lineNumber alone, so the last match up to the error line
    // stays: the innermost frame within the script itself.
    scriptLineNumber(lines[i], scriptPath, out.lineNumber);
    // The first unindented line after the start is the error line; the test i > from passes over
    // the traceback's own heading.
    if (!lines[i].empty() && lines[i][0] != ' ' && i > from) {
      errorLine = i;
      break;
    }
  }
  // Output cut off before the error line reports no exception.
  if (errorLine == lines.size()) return;
  size_t last = lines.size();
  while (last > errorLine && lines[last - 1].empty()) --last;
  out.exception = true;
  out.lastLine = lines[last - 1];
  const std::string& head = lines[errorLine];
  const size_t colon = head.find(": ");
  // "NameError: name 'x' is not defined" gives the class NameError, the text after the colon and,
  // further down, the variable x. A line such as "some words: more" fails the class-name test and
  // stays whole as text.
  if (colon != std::string::npos && isClassName(head.substr(0, colon))) {
    out.className = head.substr(0, colon);
    out.text = head.substr(colon + 2);
  } else if (isClassName(head)) {
    out.className = head;
  } else {
    out.text = head;
  }
  for (size_t i = errorLine + 1; i < last; ++i) out.text += "\n" + lines[i];
  if (out.className == "NameError" || out.className == "UnboundLocalError")
    out.variableName = firstQuoted(out.text);
}

}  // namespace

PythonOutcome readPythonOutcome(const std::string& output, const std::string& scriptPath) {
  PythonOutcome out;
  const std::vector<std::string> lines = splitLines(output);
  const std::string prefix = PYTHON_OUTPUT_LINE_PREFIX;
  size_t traceback = lines.size();
  size_t firstFileLine = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int32_t n = 0;
    if (line == "Traceback (most recent call last):") {
      // Chained exceptions print a heading each; the last one belongs to the exception that ended
      // the script, so a later heading replaces an earlier one.
      traceback = i;
      firstFileLine = lines.size();
    } else if (firstFileLine == lines.size() && traceback == lines.size() &&
               scriptLineNumber(line, scriptPath, n)) {
      firstFileLine = i;
    }
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t eq = line.find('=', prefix.size());
    if (eq == std::string::npos) continue;
    std::string value;
    // "##OUTPUT a=1%0A2" gives a the value "1", a newline and "2". A value that does not decode is
    // kept as printed.
    if (!standin::percentDecode(line.substr(eq + 1), value)) value = line.substr(eq + 1);
    const std::string name = line.substr(prefix.size(), eq - prefix.size());
    bool replaced = false;
    for (auto& [k, v] : out.outputs)
      if (k == name) {
        v = value;
        replaced = true;
      }
    if (!replaced) out.outputs.emplace_back(name, value);
  }
  if (traceback < lines.size())
    readException(lines, traceback, scriptPath, out);
  else if (firstFileLine < lines.size())
    readException(lines, firstFileLine > 0 ? firstFileLine - 1 : 0, scriptPath, out);
  return out;
}

std::string pythonOutputToWindows1252(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    size_t n = lead < 0x80                   ? 1
               : lead >= 0xF0 && lead < 0xF8 ? 4
               : lead >= 0xE0                ? 3
               : lead >= 0xC0                ? 2
                                             : 1;
    // Bytes from 0xF8 up start no valid sequence, but the tests above give them 3.
    if (lead >= 0xF8) n = 1;
    if (n == 1 && lead < 0x80) {
      out += char(lead);
      ++i;
      continue;
    }
    std::string c;
    uint32_t bad = 0;
    // C3 A9 becomes the single byte E9. F0 9F 98 80 has no byte in Windows-1252, so it gives one
    // "?" and the loop below passes its three remaining bytes.
    if (i + n <= utf8.size() &&
        rtl::utf8ToWindows1252(std::string_view(utf8).substr(i, n), c, bad) && c.size() == 1) {
      out += c;
      i += n;
    } else {
      out += '?';
      ++i;
      // Skip the continuation bytes of the broken sequence.
      while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

}  // namespace jsstandin
