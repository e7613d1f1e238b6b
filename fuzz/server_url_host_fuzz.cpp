// The browser filter's host reader: any text gives a lower-case host holding none of the
// characters that end or split an authority, a host read back from a plain URL of its own is the
// same host, and a host counts as in a domain only when it ends with that domain.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "foundation/web/url_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  const std::string host = urlHostOf(url);
  fuzz::require(host.find_first_of("/\\?#@") == std::string::npos, "the host holds no separator");
  for (char c : host) fuzz::require(c < 'A' || c > 'Z', "the host is lower case");
  if (!host.empty()) {
    fuzz::require(isHostInDomain(host, host), "a host is in its own domain");
    if (host.find(':') == std::string::npos && host.back() != '.')
      fuzz::require(urlHostOf("https://" + host + "/") == host, "the host reads back");
  }
  const std::string domain = "allowed.com";
  if (isHostInDomain(host, domain))
    fuzz::require(host.size() >= domain.size() &&
                      host.compare(host.size() - domain.size(), domain.size(), domain) == 0,
                  "a host in the domain ends with it");
  return 0;
}
