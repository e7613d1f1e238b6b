#pragma once
// Reading a form's start-up trace in tests: the lines that open with a prefix (the prefix taken
// off), and the step numbers of such lines (the text before the first "."). Pure functions.
#include <string>
#include <vector>

namespace hubtest {

inline std::vector<std::string> linesAfter(const std::vector<std::string>& trace,
                                           const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : trace)
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

inline std::vector<std::string> stepNumbers(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(line.substr(0, line.find('.')));
  return out;
}

}  // namespace hubtest
