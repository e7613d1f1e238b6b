/*
 * Keeps each thread's last error code and turns codes into texts, exceptions and other numberings.
 * Failures of Linux calls enter as errno or getaddrinfo values, and three mappings that change no
 * state turn them into Windows or Winsock numbers. SetLastErrorFromErrno also stores its result as
 * the last error; the Winsock mappings only return theirs. On the way out, SysErrorMessage finds
 * the text of a code, and RaiseLastOSError throws code and text together as an EOSError. The last
 * error is per thread and the text table is constant once built, so neither needs a lock.
 */
#include "plat/errors.h"

#include <netdb.h>

#include <cerrno>
#include <string_view>
#include <unordered_map>

#include "plat/detail/errno_errors.h"
#include "rtl/exception.h"

namespace {

// Starts as ERROR_SUCCESS in each new thread; a failure recorded on one thread is not seen on
// another.
thread_local DWORD tlsLastError = ERROR_SUCCESS;

// Built on the first call, which the language makes safe against other threads, so it is also
// ready for code that runs during static initialization. The views point at string literals and
// own nothing.
const std::unordered_map<DWORD, std::string_view>& messageTable() {
  // Win32 and Winsock codes share this one table, as their numbers do not overlap. The map keeps a
  // single entry per code: a second row for a code already listed compiles, but one of the two is
  // silently dropped.
  static const std::unordered_map<DWORD, std::string_view> table = {
      {ERROR_SUCCESS, "The operation completed successfully."},
      {ERROR_INVALID_FUNCTION, "Incorrect function."},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
      {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
      {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
      {ERROR_INVALID_DATA, "The data is invalid."},
      {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
      {ERROR_NO_MORE_FILES, "There are no more files."},
      {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
      {ERROR_READ_FAULT, "The system cannot read from the specified device."},
      {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
      {ERROR_SHARING_VIOLATION,
       "The process cannot access the file because it is being used by another process."},
      {ERROR_HANDLE_EOF, "Reached the end of the file."},
      {ERROR_NOT_SUPPORTED, "The request is not supported."},
      {ERROR_FILE_EXISTS, "The file exists."},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
      {ERROR_BROKEN_PIPE, "The pipe has been ended."},
      {ERROR_DISK_FULL, "There is not enough space on the disk."},
      {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
      {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
      {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
      {ERROR_BAD_PATHNAME, "The specified path is invalid."},
      {ERROR_BUSY, "The requested resource is in use."},
      {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
      {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
      {ERROR_DIRECTORY, "The directory name is invalid."},
      {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
      {ERROR_PARTIAL_COPY,
       "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
      {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
      {ERROR_OPERATION_ABORTED,
       "The I/O operation has been aborted because of either a thread exit or an application "
       "request."},
      {ERROR_NOACCESS, "Invalid access to memory location."},
      {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
      {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
      {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
      {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
      {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},

      {WSAEINTR, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
      {WSAEBADF, "The file handle supplied is not valid."},
      {WSAEACCES,
       "An attempt was made to access a socket in a way forbidden by its access permissions."},
      {WSAEFAULT,
       "The system detected an invalid pointer address in attempting to use a pointer argument "
       "in a call."},
      {WSAEINVAL, "An invalid argument was supplied."},
      {WSAEMFILE, "Too many open sockets."},
      {WSAEWOULDBLOCK, "A non-blocking socket operation could not be completed immediately."},
      {WSAEINPROGRESS, "A blocking operation is currently executing."},
      {WSAEALREADY,
       "An operation was attempted on a non-blocking socket that already had an operation in "
       "progress."},
      {WSAENOTSOCK, "An operation was attempted on something that is not a socket."},
      {WSAEDESTADDRREQ, "A required address was omitted from an operation on a socket."},
      {WSAEMSGSIZE,
       "A message sent on a datagram socket was larger than the internal message buffer or some "
       "other network limit, or the buffer used to receive a datagram into was smaller than the "
       "datagram itself."},
      {WSAEPROTOTYPE,
       "A protocol was specified in the socket function call that does not support the "
       "semantics of the socket type requested."},
      {WSAENOPROTOOPT,
       "An unknown, invalid, or unsupported option or level was specified in a getsockopt or "
       "setsockopt call."},
      {WSAEPROTONOSUPPORT,
       "The requested protocol has not been configured into the system, or no implementation "
       "for it exists."},
      {WSAESOCKTNOSUPPORT,
       "The support for the specified socket type does not exist in this address family."},
      {WSAEOPNOTSUPP,
       "The attempted operation is not supported for the type of object referenced."},
      {WSAEPFNOSUPPORT,
       "The protocol family has not been configured into the system or no implementation for it "
       "exists."},
      {WSAEAFNOSUPPORT, "An address incompatible with the requested protocol was used."},
      {WSAEADDRINUSE,
       "Only one usage of each socket address (protocol/network address/port) is normally "
       "permitted."},
      {WSAEADDRNOTAVAIL, "The requested address is not valid in its context."},
      {WSAENETDOWN, "A socket operation encountered a dead network."},
      {WSAENETUNREACH, "A socket operation was attempted to an unreachable network."},
      {WSAENETRESET,
       "The connection has been broken due to keep-alive activity detecting a failure while the "
       "operation was in progress."},
      {WSAECONNABORTED,
       "An established connection was aborted by the software in your host machine."},
      {WSAECONNRESET, "An existing connection was forcibly closed by the remote host."},
      {WSAENOBUFS,
       "An operation on a socket could not be performed because the system lacked sufficient "
       "buffer space or because a queue was full."},
      {WSAEISCONN, "A connect request was made on an already connected socket."},
      {WSAENOTCONN,
       "A request to send or receive data was disallowed because the socket is not connected "
       "and (when sending on a datagram socket using a sendto call) no address was supplied."},
      {WSAESHUTDOWN,
       "A request to send or receive data was disallowed because the socket had already been "
       "shut down in that direction with a previous shutdown call."},
      {WSAETOOMANYREFS, "Too many references to some kernel object."},
      {WSAETIMEDOUT,
       "A connection attempt failed because the connected party did not properly respond after "
       "a period of time, or established connection failed because connected host has failed to "
       "respond."},
      {WSAECONNREFUSED,
       "No connection could be made because the target machine actively refused it."},
      {WSAELOOP, "Cannot translate name."},
      {WSAENAMETOOLONG, "Name component or name was too long."},
      {WSAEHOSTDOWN, "A socket operation failed because the destination host was down."},
      {WSAEHOSTUNREACH, "A socket operation was attempted to an unreachable host."},
      {WSAENOTEMPTY, "Cannot remove a directory that is not empty."},
      {WSAEPROCLIM,
       "A Windows Sockets implementation may have a limit on the number of applications that "
       "may use it simultaneously."},
      {WSAEUSERS, "Ran out of quota."},
      {WSAEDQUOT, "Ran out of disk quota."},
      {WSAESTALE, "File handle reference is no longer available."},
      {WSAEREMOTE, "Item is not available locally."},
      {WSASYSNOTREADY,
       "WSAStartup cannot function at this time because the underlying system it uses to "
       "provide network services is currently unavailable."},
      {WSAVERNOTSUPPORTED, "The Windows Sockets version requested is not supported."},
      {WSANOTINITIALISED,
       "Either the application has not called WSAStartup, or WSAStartup failed."},
      {WSAEDISCON,
       "Returned by WSARecv or WSARecvFrom to indicate the remote party has initiated a graceful "
       "shutdown sequence."},
      {WSAHOST_NOT_FOUND, "No such host is known."},
      {WSATRY_AGAIN,
       "This is usually a temporary error during hostname resolution and means that the local "
       "server did not receive a response from an authoritative server."},
      {WSANO_RECOVERY, "A non-recoverable error occurred during a database lookup."},
      {WSANO_DATA, "The requested name is valid, but no data of the requested type was found."},
  };
  return table;
}

}  // namespace

// Reading does not reset the code: it stays until the next SetLastError on this thread. It
// therefore tells something only right after a call that reported failure.
DWORD GetLastError() { return tlsLastError; }

void SetLastError(DWORD code) { tlsLastError = code; }

// Takes codes of both families, so a WSAE* number works as well as a Win32 one. A code without a
// row still gives a usable text with its number, such as "Unknown error 99999", and the last error
// is not changed.
std::string SysErrorMessage(DWORD code) {
  const auto& table = messageTable();
  auto it = table.find(code);
  if (it != table.end()) return std::string(it->second);
  return "Unknown error " + std::to_string(code);
}

// The last error is read before the other overload starts, so nothing done while building the text
// can change the code that is reported.
void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(DWORD code) {
  // Zero means that a call failed without leaving a reason. It gets its own text, since the
  // table's row for it would say that the operation completed successfully.
  if (code == ERROR_SUCCESS) throw EOSError("A call to an OS function failed", 0);
  // Code 5 gives "System Error.  Code: 5." and, after a CR LF, "Access is denied." The code also
  // goes into the exception as a number, so a handler need not parse the text. Both paths throw,
  // so this function does not return to its caller.
  throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + SysErrorMessage(code),
                 code);
}

// For calls that report failure as zero and leave the reason in the last error. Wrap the call
// itself: another call in between could replace the code. A result other than zero is passed on as
// it is, not turned into 1.
BOOL Win32Check(BOOL result) {
  if (!result) RaiseLastOSError();
  return result;
}

// errno -> Windows:
//   ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM/EROFS 5, EBADF 6, ENOMEM 8,
//   EEXIST 183, EINVAL 87, ENOSPC 112, ENAMETOOLONG 206, ENOTEMPTY 145, EBUSY 170,
//   ETIMEDOUT 1460, EPIPE 109, ENOSYS 120, EISDIR 267 ... anything else 31.
DWORD WinErrorFromErrno(int err) {
  // The value comes as an argument and errno itself is not read, so a caller must save errno
  // before any other call that may change it.
  switch (err) {
    case 0: return ERROR_SUCCESS;
    // Linux also reports ENOENT when a folder in the middle of the path is missing, so that case
    // gives 2 as well. Code 3 comes from ENOTDIR, where a part of the path exists but is not a
    // folder.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // The limit of the process and that of the whole system give the same code; the caller cannot
    // tell them apart afterwards.
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    // Missing permission, an operation not permitted and a read-only file system all become 5, so
    // this code does not prove that the file's mode is the cause.
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // Gives 183, not ERROR_FILE_EXISTS, which has its own row in the text table. Code that tests
    // for an existing file after this mapping must compare with ERROR_ALREADY_EXISTS.
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS: return ERROR_CALL_NOT_IMPLEMENTED;
    case EISDIR: return ERROR_DIRECTORY;
    // EIO, EINTR and EAGAIN, among others, end here as 31, so the errno cannot be recovered from
    // the result. Socket errors such as ECONNREFUSED end here too; WinsockErrorFromErrno has
    // numbers for those.
    default: return ERROR_GEN_FAILURE;
  }
}

// Stores and returns the same code, so ENOENT sets the last error to 2 and gives 2 back. An err of
// 0 sets it to ERROR_SUCCESS and so wipes an earlier failure.
DWORD SetLastErrorFromErrno(int err) {
  DWORD code = WinErrorFromErrno(err);
  SetLastError(code);
  return code;
}

// errno -> Winsock: the WSAE* number of the same BSD name (EINTR 10004, EBADF 10009 ...
// EREMOTE 10071); EAGAIN is EWOULDBLOCK 10035, EPIPE is ECONNABORTED 10053; anything else 10022.
int WinsockErrorFromErrno(int err) {
  // Some errno values have a different number here than in WinErrorFromErrno: EACCES is 10013 and
  // not 5, ETIMEDOUT 10060 and not 1460. The choice between the two functions depends on whether
  // the failed call worked on a socket.
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
    // On Linux both names are the same number, and two equal case labels do not compile, so this
    // label exists only where they differ.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return WSAEWOULDBLOCK;
    // A non-blocking connect that is under way reports EINPROGRESS on Linux. It stays apart from
    // would-block here: 10036, not 10035.
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
#if EOPNOTSUPP != ENOTSUP
    // Guarded for the same reason as EWOULDBLOCK: on Linux this is the same number as EOPNOTSUPP.
    case ENOTSUP:
#endif
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED:
    // Linux gives EPIPE for a send on a connection that can no longer send. It shares the number
    // of an aborted connection, while WinErrorFromErrno turns the same errno into the broken pipe
    // code 109.
    case EPIPE: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    // A real EINVAL gives this number too, so 10022 does not tell an invalid argument from an
    // errno without a case, such as EPERM or ENOMEM.
    default: return WSAEINVAL;
  }
}

// getaddrinfo -> Winsock: EAI_NONAME 11001, EAI_AGAIN 11002, EAI_FAIL 11003, EAI_NODATA 11004,
// anything else 11003.
int WinsockErrorFromGai(int gaiError) {
  // Expects the return value of getaddrinfo, not errno: the EAI_* codes are a numbering of their
  // own, and an errno passed here would be misread.
  switch (gaiError) {
    case 0: return 0;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_FAIL: return WSANO_RECOVERY;
#ifdef EAI_NODATA
    // This name and the next are extensions that some C libraries do not define, hence the #ifdef
    // around each.
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    // The host exists but has no address in the requested family, so it counts as a valid name
    // without data, 11004, and not as an unknown host, 11001.
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    // EAI_SYSTEM comes here as well: its real reason is in errno, which is not looked at, so a
    // caller that wants it must read errno itself. EAI_MEMORY also gives 11003, the same as
    // EAI_FAIL.
    default: return WSANO_RECOVERY;
  }
}
