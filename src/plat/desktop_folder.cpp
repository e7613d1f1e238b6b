#include "plat/desktop_folder.h"

namespace plat::desktop {

std::string pathIn(const std::string& folder, const char* name) {
  std::string p = folder;
  if (p.empty() || p.back() != '/') p += '/';
  return p + name;
}

}  // namespace plat::desktop
