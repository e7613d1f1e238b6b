#pragma once
// The script a Python script job runs: the job's script with the two labels the job server fills
// (the inline code, replaced by nothing, and the run-as-module flag, by True) and a footer that
// prints each of the job's output variables found among the script's globals as one line
//   ##OUTPUT <name>=<str(value)>
// with "%", CR and LF of the value written as %25, %0D and %0A, so that a value of several lines
// stays one line (python_outcome.h reads it back). The names enter the footer as Python string
// literals, never as code. Any thread; no state.
#include <string>
#include <vector>

namespace jsstandin {

inline constexpr const char* PYTHON_OUTPUT_LINE_PREFIX = "##OUTPUT ";

// The script to write to the job's temporary file (a Windows-1252 text, as the job's).
std::string packagedPythonScript(const std::string& jobScript,
                                 const std::vector<std::string>& outputNames);

}  // namespace jsstandin
