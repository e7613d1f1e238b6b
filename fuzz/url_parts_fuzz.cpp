// The URL grabber's URL reader: any text splits into host, path, user, password and port
// without a fault; the host never holds a "/", and the parts written back in the reader's own
// form read back equal.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "rtl/sysutils.h"
#include "transport/url_grabber.h"

namespace {

std::string written(const TJvUrlParts& p, const std::string& marker) {
  std::string url = marker;
  if (!p.userName.empty() || !p.password.empty() || p.host.find('@') != std::string::npos) {
    url += p.userName;
    if (!p.password.empty()) url += ":" + p.password;
    url += "@";
  }
  url += p.host;
  if (p.port != 0) url += ":" + UIntToStr(p.port);
  if (!p.path.empty() || p.host.find('/') != std::string::npos) url += "/" + p.path;
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string marker = "http://";
  const std::string url(reinterpret_cast<const char*>(data), size);
  const TJvUrlParts parts = ParseUrl(url, marker);
  fuzz::require(parts.host.find('/') == std::string::npos, "the host holds no slash");
  fuzz::require(parts.userName.find(':') == std::string::npos, "the user name holds no colon");
  // Written back, parts that the form can carry read back equal.
  if (parts.host.find(':') == std::string::npos && parts.host.find('@') == std::string::npos &&
      parts.userName.find('@') == std::string::npos &&
      parts.password.find('@') == std::string::npos &&
      parts.userName.find('/') == std::string::npos &&
      parts.password.find('/') == std::string::npos) {
    const TJvUrlParts again = ParseUrl(written(parts, marker), marker);
    fuzz::require(again.host == parts.host && again.path == parts.path &&
                      again.userName == parts.userName && again.password == parts.password &&
                      again.port == parts.port,
                  "written parts read back equal");
  }
  return 0;
}
