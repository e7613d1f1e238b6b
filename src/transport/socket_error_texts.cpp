/*
 * Turns a socket error code into one line of text for reports, by a linear search through a fixed
 * table. Zero and codes without a row get texts of their own, so there is a result for every int.
 */
#include "transport/socket_error_texts.h"

#include <iterator>

#include "rtl/sysutils.h"

namespace {

// One row of the table. The code is the search key; the name is only printed, and need not be
// unique.
struct TSocketErrorHelp {
  const char* name;
  int code;
  const char* description;
};

// Searched in this order; the last four names are cut short and the last two are the same.
constexpr TSocketErrorHelp kSocketErrors[] = {
    {"WSAEINTR", 10004, "Interrupted function call"},
    {"WSAEACCES", 10013, "Permission denied"},
    {"WSAEFAULT", 10014, "Bad address"},
    {"WSAEINVAL", 10022, "Invalid argument"},
    {"WSAEMFILE", 10024, "Too many open files"},
    {"WSAEWOULDBLOCK", 10035, "Resource temporarily unavailable"},
    {"WSAEINPROGRESS", 10036, "Operation now in progress"},
    {"WSAEALREADY", 10037, "Operation already in progress"},
    {"WSAENOTSOCK", 10038, "Socket operation on nonsocket"},
    {"WSAEDESTADDRREQ", 10039, "Destination address required"},
    {"WSAEMSGSIZE", 10040, "Message too long"},
    {"WSAEPROTOTYPE", 10041, "Protocol wrong type for socket"},
    {"WSAENOPROTOOPT", 10042, "Bad protocol option"},
    {"WSAEPROTONOSUPPORT", 10043, "Protocol not supported"},
    {"WSAESOCKTNOSUPPORT", 10044, "Socket type not supported"},
    {"WSAEOPNOTSUPP", 10045, "Operation not supported"},
    {"WSAEPFNOSUPPORT", 10046, "Protocol family not supported"},
    {"WSAEAFNOSUPPORT", 10047, "Address family not supported by protocol family"},
    {"WSAEADDRINUSE", 10048, "Address already in use"},
    {"WSAEADDRNOTAVAIL", 10049, "Cannot assign requested address"},
    {"WSAENETDOWN", 10050, "Network is down"},
    {"WSAENETUNREACH", 10051, "Network is unreachable"},
    {"WSAENETRESET", 10052, "Network dropped connection on reset"},
    {"WSAECONNABORTED", 10053, "Software caused connection abort"},
    {"WSAECONNRESET", 10054, "Connection reset by peer"},
    {"WSAENOBUFS", 10055, "No buffer space available"},
    {"WSAEISCONN", 10056, "Socket is already connected"},
    {"WSAENOTCONN", 10057, "Socket is not connected"},
    {"WSAESHUTDOWN", 10058, "Cannot send after socket shutdown"},
    {"WSAETIMEDOUT", 10060, "Connection timed out"},
    {"WSAECONNREFUSED", 10061, "Connection refused"},
    {"WSAEHOSTDOWN", 10064, "Host is down"},
    {"WSAEHOSTUNREACH", 10065, "No route to host"},
    {"WSAEPROCLIM", 10067, "Too many processes"},
    {"WSASYSNOTREADY", 10091, "Network subsystem is unavailable"},
    {"WSAVERNOTSUPPORTED", 10092, "Winsock dll version out of range."},
    {"WSANOTINITIALISED", 10093, "Successful WSAStartup not yet performed"},
    {"WSAEDISCON", 10101, "Graceful shutdown in progress"},
    {"WSATYPE", 10109, "Class type not found"},
    {"WSAHOST", 11001, "Host not found"},
    {"WSATRY", 11002, "Nonauthoritative host not found"},
    {"WSANO", 11003, "This is a nonrecoverable error"},
    {"WSANO", 11004, "Valid name, no data record of requested type"},
};
// Stops the build when a row is added or lost without this count being changed as well.
static_assert(std::size(kSocketErrors) == 43);

}  // namespace

// The name and the code are joined without a space: 10054 gives "WSAECONNRESET(10054) - Connection
// reset by peer". A code with no row, such as 10059, or a negative one, gives "Unknown socket
// error code - 10059" with its own number.
std::string socketErrorToString(int code) {
  // Zero has no row, so without this test a report made for a timeout or an exception, which
  // passes 0, would read as an unknown code.
  if (code == 0) return "No socket error occurred (ErrCode = 0)";
  // The first row with the code wins. 11003 and 11004 share the name WSANO, so only the number and
  // the description tell them apart.
  for (const TSocketErrorHelp& row : kSocketErrors)
    if (row.code == code)
      return std::string(row.name) + "(" + IntToStr(code) + ") - " + row.description;
  return "Unknown socket error code - " + IntToStr(code);
}
