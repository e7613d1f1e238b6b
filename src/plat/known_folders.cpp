/*
 * Turns CSIDL identifiers into folders built from environment variables and the home folder, and
 * finds the files of the program and its modules. SHGetFolderPath strips the flag bits, has
 * folderFor choose the path, then creates or checks the folder; GetSpecialFolderPath wraps it and
 * gives an empty string on failure. For modules, moduleFileNameOf walks the loaded ELF objects
 * with findModule and turns to exeName for the main program. Only the program's path is kept
 * between calls, so a changed environment variable shows at the next call.
 */
#include "plat/known_folders.h"

#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "plat/detail/errno_errors.h"
#include "plat/errors.h"

namespace plat::detail {
namespace {

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The size test keeps the root: "/" stays "/", while "/a//" becomes "/a".
std::string withoutTrailingSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string homeFolder() {
  std::string home = envValue("HOME");
  if (home.empty()) {
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    // pw_dir points into buf and must be copied before this block ends.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
      home = result->pw_dir;
  }
  return home.empty() ? std::string("/") : withoutTrailingSlash(home);
}

// The first non-empty environment value, else home + fallback.
std::string fromEnv(std::initializer_list<const char*> names, std::string_view fallback) {
  for (const char* n : names) {
    std::string v = envValue(n);
    // A variable that is set but empty counts as unset, and the next name is tried.
    if (!v.empty()) return withoutTrailingSlash(v);
  }
  return homeFolder() + std::string(fallback);
}

bool folderFor(int id, std::string& out) {
  switch (id) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
      out = fromEnv({"PLAT_APPDATA", "XDG_CONFIG_HOME"}, "/.config");
      return true;
    case CSIDL_COMMON_APPDATA:
      out = fromEnv({"PLAT_COMMON_APPDATA", "XDG_DATA_HOME"}, "/.local/share");
      return true;
    case CSIDL_PERSONAL: out = homeFolder() + "/Documents"; return true;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: out = homeFolder() + "/Desktop"; return true;
    default: return false;
  }
}

bool isDirectory(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; false with errno set.
bool makeFolders(const std::string& p) {
  if (isDirectory(p)) return true;
  size_t slash = p.find_last_of('/');
  // Parents come first: "/a/b" makes "/a", then "/a/b". The slash > 0 test ends the recursion
  // below the root.
  if (slash != std::string::npos && slash > 0 && !makeFolders(p.substr(0, slash))) return false;
  // Another process may create the folder after the check above, so EEXIST is a success if a
  // directory is there now.
  if (::mkdir(p.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(p))) return true;
  return false;
}

struct ModuleSearch {
  uintptr_t address = 0;
  bool found = false;
  bool mainProgram = false;
  std::string name;
};

// Callback for dl_iterate_phdr: 1 ends the walk, 0 moves on to the next module.
int findModule(dl_phdr_info* info, size_t, void* data) {
  auto* s = static_cast<ModuleSearch*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    // Segment addresses in the headers are relative to the module's load base, so the base is
    // added before comparing.
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (s->address >= start && s->address < start + ph.p_memsz) {
      s->found = true;
      s->mainProgram = !info->dlpi_name || !*info->dlpi_name;
      if (!s->mainProgram) s->name = info->dlpi_name;
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace plat::detail

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, std::string& path) {
  using namespace plat::detail;
  path.clear();
  std::string folder;
  // The mask leaves the bare identifier: 0x801A becomes 0x001A.
  if (!folderFor(csidl & ~CSIDL_FLAG_MASK, folder)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_INVALIDARG;
  }
  if (csidl & CSIDL_FLAG_CREATE) {
    if (!makeFolders(folder)) {
      SetLastErrorFromErrno(errno);
      return E_FAIL;
    }
  } else if (!(csidl & CSIDL_FLAG_DONT_VERIFY) && !isDirectory(folder)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return E_FAIL;
  }
  // Assigned only on success; after a failure the caller's path is empty.
  path = folder;
  return S_OK;
}

namespace plat {

std::string GetSpecialFolderPath(int csidl, bool create) {
  std::string path;
  if (SHGetFolderPath(0, csidl | (create ? CSIDL_FLAG_CREATE : 0), 0, SHGFP_TYPE_CURRENT, path) !=
      S_OK)
    return {};
  return path;
}

std::string exeName() {
  // The program file of a running process does not change: read once.
  static const std::string name = [] {
    char buf[PATH_MAX + 1];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }();
  return name;
}

std::string exeFolder() {
  std::string exe = exeName();
  size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return {};
  // A program directly in the root gives "/", as an empty string means that the folder is unknown.
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string moduleFileNameOf(const void* addressInModule) {
  detail::ModuleSearch s;
  s.address = reinterpret_cast<uintptr_t>(addressInModule);
  ::dl_iterate_phdr(detail::findModule, &s);
  if (!s.found) return {};
  if (s.mainProgram) return exeName();
  char buf[PATH_MAX + 1];
  // When the path cannot be resolved, such as after the file was removed, the loader's own name is
  // returned.
  if (::realpath(s.name.c_str(), buf)) return buf;
  return s.name;
}

std::string moduleFileName() {
  // This function's own address lies in whichever module the code was linked into.
  return moduleFileNameOf(reinterpret_cast<const void*>(&moduleFileName));
}

std::string tempFolder() {
  std::string t = detail::envValue("TMPDIR");
  return t.empty() ? std::string("/tmp") : detail::withoutTrailingSlash(t);
}

}  // namespace plat
