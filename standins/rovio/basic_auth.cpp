/*
 * Builds the full "Basic ..." header value of each login once, in the constructor, and checks a
 * request by comparing whole strings.
 */
#include "basic_auth.h"

namespace rvstandin {

// Three bytes become four characters: "a:b" gives "YTpi", and the shorter "a:" gives "YTo=".
std::string base64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and spoil the
    // higher bits.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[v & 63] : '=';
  }
  return out;
}

BasicAuth::BasicAuth(const std::string& user, const std::string& password, const std::string& guest)
    : admin_("Basic " + base64(user + ":" + password)),
      guest_(guest.empty() ? "" : "Basic " + base64(guest)) {}

Login BasicAuth::check(const std::string& headerValue, bool present) const {
  if (!present) return Login::missing;
  if (headerValue == admin_) return Login::admin;
  // An empty guest_ means no guest login, so an empty header value must not match it.
  if (!guest_.empty() && headerValue == guest_) return Login::guest;
  return Login::bad;
}

std::string hiddenAuthorizationLine(Login login) {
  return std::string("Authorization: Basic <hidden> ") +
         (login == Login::admin || login == Login::guest ? "ok" : "bad");
}

}  // namespace rvstandin
