#pragma once
// The socket layer's exception: ESocketException carries a Winsock-numbered error code (10061
// refused, 10054 reset, 10060 timed out ...). Any thread may raise and read it. It never holds
// an errno: the layer maps system numbers before raising.
#include <string>

#include "rtl/exception.h"

class ESocketException : public Exception {
 public:
  using Exception::Exception;
  // Message: "<text of code> (#<code> in <operation>)", e.g.
  // "No connection could be made because the target machine actively refused it. (#10061 in
  // connect)".
  ESocketException(int code, const std::string& operation);
  RTL_EXCEPTION_BODY(ESocketException, Exception)

  int ErrorCode = 0;
};

namespace plat {
// The Winsock number of an errno value (0 stays 0; unmapped: 10022).
int winsockErrorFromErrno(int err);
// Raises ESocketException for a Winsock code and the operation that failed.
[[noreturn]] void raiseSocketError(int code, const std::string& operation);
}  // namespace plat
