/*
 * Cuts the host out of an address by text alone, then compares it with a domain label by label.
 */
#include "foundation/web/url_host.h"

#include "rtl/sysutils.h"

namespace {

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

}  // namespace

std::string urlHostOf(const std::string& url) {
  const size_t mark = url.find("://");
  if (mark == std::string::npos || mark == 0) return "";
  for (size_t i = 0; i < mark; ++i)
    if (!isSchemeChar(url[i])) return "";
  const size_t start = mark + 3;
  // The authority ends here, so an "@" or ":" in the path or query can't be mistaken for a user
  // part or port.
  const size_t end = url.find_first_of("/\\?#", start);
  std::string authority =
      url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // A port follows the last ":" outside an IPv6 literal's brackets.
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // "[::1]:80" loses ":80", while "[::1]" stays whole because its last colon lies before the
  // bracket.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket))
    authority.erase(colon);
  if (!authority.empty() && authority.back() == '.') authority.pop_back();
  return LowerCase(authority);
}

bool isHostInDomain(const std::string& host, const std::string& domain) {
  if (host.empty() || domain.empty()) return false;
  const std::string h = LowerCase(host);
  const std::string d = LowerCase(domain);
  if (h == d) return true;
  return h.size() > d.size() && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
         h[h.size() - d.size() - 1] == '.';
}
