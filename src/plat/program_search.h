#pragma once
// Finding a program the way a shell does: its name looked up in the folders of PATH.
// Any thread (it reads the environment and the file system only); it never starts anything.
#include <string>
#include <string_view>

namespace plat {

// The path of the first executable regular file named `name` in PATH's folders (empty items
// skipped), "" when there is none or PATH is unset. A name that holds "/" is not searched: it
// comes back as it is when it names an executable regular file, else "".
std::string findProgramOnPath(std::string_view name);

}  // namespace plat
