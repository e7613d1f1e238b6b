#pragma once
// File versions of our own program files. Every program and library of ours carries the marker
//   "\0HUB-FILE-VERSION:<major>.<minor>.<release>.<build>\0"
// in its bytes: its main source file says HUB_FILE_VERSION_MARKER once, at namespace scope.
// GetFileVersion finds the first well-formed marker in a file.
#include <string>

#include "hub_version.h"
#include "plat/types.h"

inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// Puts this build's version marker into the binary (kept even though nothing reads it).
#define HUB_FILE_VERSION_MARKER                                                             \
  namespace {                                                                               \
  [[gnu::used]] const char hubFileVersionMarker[] = "\0HUB-FILE-VERSION:" HUB_VERSION_TEXT; \
  }

namespace plat {

// The version in the file's marker. A file without one: false with the last error
// ERROR_RESOURCE_TYPE_NOT_FOUND; a file that cannot be read: false with the reason.
bool GetFileVersion(const std::string& path, WORD& major, WORD& minor, WORD& release, WORD& build);
// "major.minor.release.build" in decimal, or "".
std::string fileVersionText(const std::string& path);

}  // namespace plat
