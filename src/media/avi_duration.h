#pragma once
// The play time of an AVI file from its stream headers: the longest stream's length divided by
// its rate over scale (the index is not walked, no frame is read).
//
// Threads: a free function; any thread. Never writes the file.
#include <string>

// Seconds. Raises "(getAviDurationSecs) Error opening the AVI file: " + the name when the file
// is missing or no AVI file, "(getAviDurationSecs) Unable to get file information record from
// the AVI file: " + the name when it holds no stream, and "(getAviDurationSecs) Invalid dwScale
// value found in the AVI file information record: " + the name for a stream of scale 0.
long double getAviDurationSecs(const std::string& fileName);
