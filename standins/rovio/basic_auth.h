#pragma once
// The robot's logins and the check of a request's Basic authorization: the administrator's and
// the guest's user and password, compared with "Basic " + Base64 of user ":" password. The
// header value is outside input; it is compared, never decoded or kept. Any thread; no state
// but the logins.
#include <string>

namespace rvstandin {

enum class Login { missing, bad, admin, guest };

class BasicAuth {
 public:
  // guest: "user:pass", or "" for none.
  BasicAuth(const std::string& user, const std::string& password, const std::string& guest);
  // The login of an Authorization header value ("" when the request had none).
  Login check(const std::string& headerValue, bool present) const;

 private:
  std::string admin_;
  std::string guest_;
};

// Standard Base64 (RFC 4648 alphabet, "=" fill).
std::string base64(const std::string& bytes);
// The journal's form of an Authorization line: "Authorization: Basic <hidden> ok|bad".
std::string hiddenAuthorizationLine(Login login);

}  // namespace rvstandin
