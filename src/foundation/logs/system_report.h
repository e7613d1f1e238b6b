#pragma once
// The texts of the server's debug report: the system information lines and the report
// header, and the thread-naming hook that does nothing. GUI thread (they read plat's machine
// facts and the program's file).
#include <string>

class TStrings;

// Appends one item per line, each ending in CR LF: headings, "label: value" lines and
// separators (CR LF alone). The "IP Address" line lists the machine's own addresses.
void getSystemInformation(TStrings& list);
void buildDebugReportHeader(const std::string& applicationTitle, const std::string& userComments,
                            std::string& text);
// Has no effect; threads call it with their name when they start.
void discardString(const std::string& text);
