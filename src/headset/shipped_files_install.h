#pragma once
// Installing the files a program ships (built in from a folder under data/) into a folder of the
// settings folder: every file not there yet is written, a file already there is never replaced,
// so the user's own stay. Main thread, at start-up before the forms are made; touches only files.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using TShippedFiles = std::vector<std::pair<std::string_view, std::string_view>>;

// Answers how many were written; a file that cannot be written raises "(<where>) Unable to create
// the file: " and its path. folder ends with a separator and exists.
int installShippedFiles(const TShippedFiles& files, const std::string& folder, const char* where);
