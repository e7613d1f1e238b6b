#pragma once
// Where the mutex repository writes its diagnostic lines: the log of the global Skype request
// result manager when there is one, else the component log. Any thread; it never raises and
// never blocks on the GUI thread.
#include <string>

// The component-log name of the repository's lines.
inline constexpr const char* MUTEX_REPOSITORY_LOG_NAME = "TMutexRepositoryForMainThread";

void writeMutexRepositoryDiagnostic(const std::string& line);
