#pragma once
// The two keys of the movie job's cipher, constants of the build that the server and the movie
// maker share: the job-file key (2383 printable characters, spaces among them) and the
// companion-file key (178 printable characters, no spaces). Obfuscation only.
//
// Threads: constants; any thread.
#include <string_view>

extern const std::string_view kJobFileKey;
extern const std::string_view kCompanionFileKey;
