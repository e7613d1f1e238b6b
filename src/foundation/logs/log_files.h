#pragma once
// The plain append-only log file and the library's debug-output trace.
#include <string>
#include <string_view>

// Appends a separator line, ">>>>>> " + date and time, and the text (each + CR LF) to
// folder\fileName, as the log-file rules say (log_file_rules.h: the user's alone, capped).
// Empty folder or name, or a missing folder, raise; so does a failed write.
void writeLogFile(std::string_view folder, std::string_view fileName, std::string_view text);
// "*** " + text + CR LF to the debug output.
void outputDebugMessage(std::string_view text);
void outputDebugMessageIf(bool flag, std::string_view text);
