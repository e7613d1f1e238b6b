#include "plat/owner_only_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plat/files.h"
#include "plat/paths.h"

namespace plat {

bool makeOwnerOnlyFile(const std::string& fileName) {
  const std::string os = resolveExisting(fileName);
  const int fd = ::open(os.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    setLastErrorForPath(errno, os);
    return false;
  }
  const bool ok = ::fchmod(fd, 0600) == 0;
  if (!ok) setLastErrorForPath(errno, os);
  ::close(fd);
  return ok;
}

}  // namespace plat
