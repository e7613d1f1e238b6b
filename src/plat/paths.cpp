/*
 * Turns backslash path texts, with or without a drive prefix, into paths the operating system
 * accepts, and takes such texts apart or rebuilds them. Translation comes first: resolveExisting
 * and osPathExists both pass their argument through toOsPath before asking the file system. The
 * Extract, Change and delimiter helpers work purely on characters and never touch the disk, while
 * ExpandFileName reads at most the current folder. No state is kept between calls, so an answer
 * about what exists holds just for the moment it was taken.
 */
#include "plat/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "rtl/sysutils.h"

namespace plat::detail {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

bool hasDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' &&
         ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

// lstat does not follow a final symbolic link, so a dangling link counts as existing. Any failure,
// denied access included, reads as missing.
bool lexists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Empty parts are dropped, so leading, doubled and trailing separators leave no trace; callers
// that need them must note them beforehand.
std::vector<std::string> splitComponents(std::string_view s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (isSep(c)) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      // A moved-from string has unspecified content, so it is cleared before the next part is
      // collected.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

std::string joinOs(const std::string& base, const std::string& name) {
  // An empty base means the current folder; adding "/" here would turn a relative name into a
  // rooted one.
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

// The entry of `folder` that equals `name` ignoring ASCII case; "" when none.
std::string findEntryIgnoringCase(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          ::closedir);
  if (!dir) return {};
  std::string best;
  while (dirent* e = ::readdir(dir.get())) {
    std::string_view entry = e->d_name;
    if (!SameText(entry, name)) continue;
    // readdir gives entries in no fixed order; keeping the smallest in byte order makes the choice
    // repeatable, "README" before "Readme".
    if (best.empty() || entry < best) best = entry;
  }
  return best;
}

}  // namespace
}  // namespace plat::detail

namespace plat {

using namespace detail;

std::string toOsPath(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  if (hasDrive(text)) {
    i = 2;
    // For "C:\tmp" this writes the root "/", and the loop then skips the separator at index 2
    // because out already ends with one.
    if (text.size() == 2 || isSep(text[2])) out += '/';
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (isSep(c)) {
      if (out.empty() || out.back() != '/') out += '/';
    } else {
      out += c;
    }
  }
  return out;
}

std::string resolveExisting(std::string_view path) {
  std::string os = toOsPath(path);
  if (os.empty() || lexists(os)) return os;
  bool rooted = os.front() == '/';
  bool trailing = os.size() > 1 && os.back() == '/';
  std::vector<std::string> parts = splitComponents(os);
  std::string base = rooted ? "/" : "";
  size_t k = 0;
  for (; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    std::string exact = joinOs(base, part);
    // "." and ".." stay in the path unchecked, leaving the operating system to resolve them,
    // through symbolic links too.
    if (part == "." || part == ".." || lexists(exact)) {
      base = std::move(exact);
      continue;
    }
    std::string found = findEntryIgnoringCase(base, part);
    if (found.empty()) break;
    base = joinOs(base, found);
  }
  // With /tmp present but no match for "New", "C:\Tmp\New\a.txt" becomes "/tmp/New/a.txt".
  for (; k < parts.size(); ++k) base = joinOs(base, parts[k]);
  if (trailing && (base.empty() || base.back() != '/')) base += '/';
  return base;
}

bool osPathExists(std::string_view path) { return lexists(toOsPath(path)); }

}  // namespace plat

using plat::detail::isSep;

namespace {

// 0-based index of the last character of s that is in `set`, or npos.
size_t lastOf(std::string_view s, std::string_view set) { return s.find_last_of(set); }

constexpr std::string_view kPathDelims = "\\/:";

}  // namespace

bool IsPathDelimiter(std::string_view s, int index) {
  // Index 0 must be refused first, since subtracting 1 from it as size_t would wrap round.
  return index >= 1 && size_t(index) <= s.size() && isSep(s[size_t(index) - 1]);
}

std::string IncludeTrailingPathDelimiter(std::string_view s) {
  std::string out(s);
  if (out.empty() || !isSep(out.back())) out += PathDelim;
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view s) {
  std::string out(s);
  if (!out.empty() && isSep(out.back())) out.pop_back();
  return out;
}

std::string ExtractFilePath(std::string_view fileName) {
  size_t i = lastOf(fileName, kPathDelims);
  return i == std::string_view::npos ? std::string() : std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  size_t i = lastOf(fileName, kPathDelims);
  if (i == std::string_view::npos) return {};
  // Keep the separator of a root ("C:\", "\").
  if (i > 0 && isSep(fileName[i]) && fileName[i - 1] != ':' && !isSep(fileName[i - 1]))
    return std::string(fileName.substr(0, i));
  return std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view fileName) {
  size_t i = lastOf(fileName, kPathDelims);
  return std::string(i == std::string_view::npos ? fileName : fileName.substr(i + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  // Searching for the dot and the delimiters together lets whichever comes last decide: in
  // "C:\v1.2\read" that is the backslash, so there is no extension.
  size_t i = lastOf(fileName, ".\\/:");
  if (i == std::string_view::npos || fileName[i] != '.') return {};
  return std::string(fileName.substr(i));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
  size_t i = lastOf(fileName, ".\\/:");
  if (i == std::string_view::npos || fileName[i] != '.') i = fileName.size();
  return std::string(fileName.substr(0, i)) + std::string(extension);
}

std::string ExtractFileDrive(std::string_view fileName) {
  if (plat::detail::hasDrive(fileName)) return std::string(fileName.substr(0, 2));
  if (fileName.size() >= 2 && isSep(fileName[0]) && isSep(fileName[1])) {
    // \\server\share
    size_t n = 0;
    size_t i = 2;
    for (; i < fileName.size(); ++i) {
      // The second separator after the leading pair ends the share name; without one, the whole
      // text is returned.
      if (isSep(fileName[i]) && ++n == 2) break;
    }
    return std::string(fileName.substr(0, i));
  }
  return {};
}

std::string ExpandFileName(std::string_view fileName) {
  if (fileName.empty()) return {};
  std::string prefix;
  std::string rest;
  if (plat::detail::hasDrive(fileName)) {
    prefix = std::string(fileName.substr(0, 2));
    rest = std::string(fileName.substr(2));
  } else if (isSep(fileName[0])) {
    rest = std::string(fileName);
  } else {
    char buf[4096];
    std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
    rest = cwd + "/" + std::string(fileName);
  }
  size_t firstSep = (prefix + rest).find_first_of("\\/");
  // "C:a.txt" holds no separator, so PathDelim is used and the result is "C:\a.txt", rooted on the
  // drive.
  char sep = firstSep == std::string::npos ? PathDelim : (prefix + rest)[firstSep];
  bool trailing = isSep(rest.empty() ? '\0' : rest.back());

  std::vector<std::string> out;
  for (std::string& part : plat::detail::splitComponents(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." at the root is ignored: "C:\..\a" gives "C:\a".
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(part));
  }
  std::string result = prefix + sep;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += sep;
    result += out[i];
  }
  // With no parts left, result already ends with the root's separator, and another would double
  // it.
  if (trailing && !out.empty()) result += sep;
  return result;
}
