/*
 * Throws Winsock codes as exceptions whose message names code and operation: 10060 in "accept"
 * gives the system's text, then " (#10060 in accept)".
 */
#include "plat/socket_errors.h"

#include "plat/detail/errno_errors.h"
#include "plat/errors.h"

ESocketException::ESocketException(int code, const std::string& operation)
    : Exception(SysErrorMessage(DWORD(code)) + " (#" + std::to_string(code) + " in " + operation +
                ")"),
      ErrorCode(code) {}

namespace plat {

int winsockErrorFromErrno(int err) { return WinsockErrorFromErrno(err); }

void raiseSocketError(int code, const std::string& operation) {
  throw ESocketException(code, operation);
}

}  // namespace plat
