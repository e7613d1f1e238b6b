#pragma once
// Where plat keeps a named shared-memory object of this process's desktop and user: the file in
// /dev/shm, for tests that make or inspect one behind plat's back (another user's object under
// our name). Any thread; it makes and drops a section of its own to find the place.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "plat/shared_memory.h"

namespace hubtest {

// The file of the object of `kind` ('s' section, 'm' mutex, 'e' event) named `name` (letters,
// digits and '_' only); empty when it cannot be found out.
inline std::string sharedObjectFile(char kind, const std::string& name) {
  const std::string probe = "where_probe_" + std::to_string(::getpid());
  const std::string tail = ".s." + probe;
  plat::SharedMemory section(probe, 1);
  if (!section.valid()) return "";
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string file = e.path().filename().string();
    if (file.size() > tail.size() && file.ends_with(tail))
      return "/dev/shm/" + file.substr(0, file.size() - tail.size()) + "." + kind + "." + name;
  }
  return "";
}

}  // namespace hubtest
