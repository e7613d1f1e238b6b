#include "plat/file_version.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "plat/detail/fail.h"
#include "plat/errors.h"
#include "plat/files.h"

using plat::detail::fail;

namespace plat::detail {
namespace {

// Built at run time so that this code's own bytes hold no marker text.
std::string markerPrefix() {
  std::string p(1, '\0');
  p += "HUB-FILE";
  p += "-VERSION:";
  return p;
}

// Parses "<n>.<n>.<n>.<n>\0" at the start of s; false when it is not exactly that (or too short
// to tell).
bool parseVersion(std::string_view s, WORD (&parts)[4]) {
  size_t i = 0;
  for (int k = 0; k < 4; ++k) {
    uint32_t value = 0;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 6) {
      value = value * 10 + uint32_t(s[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || value > 0xFFFF || i >= s.size()) return false;
    parts[k] = WORD(value);
    if (s[i] != (k < 3 ? '.' : '\0')) return false;
    ++i;
  }
  return true;
}

}  // namespace
}  // namespace plat::detail

namespace plat {

bool GetFileVersion(const std::string& path, WORD& major, WORD& minor, WORD& release, WORD& build) {
  File f;
  if (!f.open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING)) return false;
  const std::string prefix = detail::markerPrefix();
  constexpr size_t kTail = 32;  // the version digits after the prefix fit in this
  const size_t keep = prefix.size() + kTail;
  const std::boyer_moore_horspool_searcher searcher(prefix.begin(), prefix.end());
  std::vector<char> buf;
  std::vector<char> chunk(1 << 20);
  for (;;) {
    size_t n = 0;
    if (!f.read(chunk.data(), chunk.size(), n)) return false;
    bool atEnd = n == 0;
    buf.insert(buf.end(), chunk.begin(), chunk.begin() + long(n));
    std::string_view view(buf.data(), buf.size());
    size_t from = 0;
    size_t scannedTo = 0;  // markers starting before this were examined completely
    for (;;) {
      auto hit = std::search(view.begin() + long(from), view.end(), searcher);
      size_t at = hit == view.end() ? std::string_view::npos : size_t(hit - view.begin());
      if (at == std::string_view::npos) {
        scannedTo = view.size() > prefix.size() ? view.size() - prefix.size() + 1 : 0;
        break;
      }
      std::string_view rest = view.substr(at + prefix.size());
      if (rest.size() < kTail && !atEnd) {
        scannedTo = at;  // look again with more bytes
        break;
      }
      WORD parts[4];
      if (detail::parseVersion(rest, parts)) {
        major = parts[0];
        minor = parts[1];
        release = parts[2];
        build = parts[3];
        return true;
      }
      from = at + 1;
    }
    if (atEnd) break;
    // Keep the bytes a marker could still start in.
    size_t drop = std::min(scannedTo, buf.size() > keep ? buf.size() - keep : 0);
    buf.erase(buf.begin(), buf.begin() + long(drop));
  }
  return fail(ERROR_RESOURCE_TYPE_NOT_FOUND, false);
}

std::string fileVersionText(const std::string& path) {
  WORD a = 0, b = 0, c = 0, d = 0;
  if (!GetFileVersion(path, a, b, c, d)) return {};
  return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
         std::to_string(d);
}

}  // namespace plat
