/*
 * Checks the Windows-style error layer: the text for an error number, the per-thread last error,
 * the exceptions raised from it, and the translation of errno and getaddrinfo results into Windows
 * numbers. The tests are mostly tables of input and expected output, with the failing input
 * printed beside a mismatch. Numbers are written out as literals in many rows, which pins the
 * values themselves and not just the names. The last error links the parts: one call stores it,
 * and RaiseLastOSError and Win32Check read it when they build an EOSError.
 */
#include "plat/errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <thread>

#include "plat/detail/errno_errors.h"
#include "rtl/exception.h"

namespace {

// One expected pairing of an error number with its complete message, compared character for
// character, final period included.
struct CodeText {
  DWORD code;
  const char* text;
};

// Spot checks of exact wording. The longer list of named numbers further down is tested only for
// the shape of its texts, so a changed word is caught here alone.
const CodeText kTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {32, "The process cannot access the file because it is being used by another process."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {183, "Cannot create a file when that file already exists."},
    {288, "Attempt to release mutex not owned by caller."},
    {1400, "Invalid window handle."},
    {1444, "Invalid thread identifier."},
    {1460, "This operation returned because the timeout period expired."},
    {1816, "Not enough quota is available to process this command."},
    {10048,
     "Only one usage of each socket address (protocol/network address/port) is normally "
     "permitted."},
    {10049, "The requested address is not valid in its context."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10060,
     "A connection attempt failed because the connected party did not properly respond after a "
     "period of time, or established connection failed because connected host has failed to "
     "respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {11001, "No such host is known."},
};

TEST(SysErrorMessage, GivesTheSystemTexts) {
  for (const auto& c : kTexts) EXPECT_EQ(SysErrorMessage(c.code), c.text) << c.code;
}

// Every number the header names has its own text, one line without a line break.
TEST(SysErrorMessage, EveryNamedNumberHasAText) {
  // Kept by hand: a constant added to the header is not tested until it is added here too.
  const DWORD named[] = {
      ERROR_SUCCESS,
      ERROR_INVALID_FUNCTION,
      ERROR_FILE_NOT_FOUND,
      ERROR_PATH_NOT_FOUND,
      ERROR_TOO_MANY_OPEN_FILES,
      ERROR_ACCESS_DENIED,
      ERROR_INVALID_HANDLE,
      ERROR_NOT_ENOUGH_MEMORY,
      ERROR_BAD_FORMAT,
      ERROR_INVALID_DATA,
      ERROR_OUTOFMEMORY,
      ERROR_NO_MORE_FILES,
      ERROR_WRITE_FAULT,
      ERROR_READ_FAULT,
      ERROR_GEN_FAILURE,
      ERROR_SHARING_VIOLATION,
      ERROR_HANDLE_EOF,
      ERROR_NOT_SUPPORTED,
      ERROR_FILE_EXISTS,
      ERROR_INVALID_PARAMETER,
      ERROR_BROKEN_PIPE,
      ERROR_DISK_FULL,
      ERROR_CALL_NOT_IMPLEMENTED,
      ERROR_INSUFFICIENT_BUFFER,
      ERROR_INVALID_NAME,
      ERROR_MOD_NOT_FOUND,
      ERROR_PROC_NOT_FOUND,
      ERROR_DIR_NOT_EMPTY,
      ERROR_BAD_PATHNAME,
      ERROR_BUSY,
      ERROR_ALREADY_EXISTS,
      ERROR_FILENAME_EXCED_RANGE,
      ERROR_DIRECTORY,
      ERROR_NOT_OWNER,
      ERROR_PARTIAL_COPY,
      ERROR_INVALID_ADDRESS,
      ERROR_OPERATION_ABORTED,
      ERROR_NOACCESS,
      ERROR_PRIVILEGE_NOT_HELD,
      ERROR_INVALID_WINDOW_HANDLE,
      ERROR_INVALID_THREAD_ID,
      ERROR_TIMEOUT,
      ERROR_NOT_ENOUGH_QUOTA,
      WSAEINTR,
      WSAEBADF,
      WSAEACCES,
      WSAEFAULT,
      WSAEINVAL,
      WSAEMFILE,
      WSAEWOULDBLOCK,
      WSAEINPROGRESS,
      WSAEALREADY,
      WSAENOTSOCK,
      WSAEDESTADDRREQ,
      WSAEMSGSIZE,
      WSAEPROTOTYPE,
      WSAENOPROTOOPT,
      WSAEPROTONOSUPPORT,
      WSAESOCKTNOSUPPORT,
      WSAEOPNOTSUPP,
      WSAEPFNOSUPPORT,
      WSAEAFNOSUPPORT,
      WSAEADDRINUSE,
      WSAEADDRNOTAVAIL,
      WSAENETDOWN,
      WSAENETUNREACH,
      WSAENETRESET,
      WSAECONNABORTED,
      WSAECONNRESET,
      WSAENOBUFS,
      WSAEISCONN,
      WSAENOTCONN,
      WSAESHUTDOWN,
      WSAETOOMANYREFS,
      WSAETIMEDOUT,
      WSAECONNREFUSED,
      WSAELOOP,
      WSAENAMETOOLONG,
      WSAEHOSTDOWN,
      WSAEHOSTUNREACH,
      WSAENOTEMPTY,
      WSAEPROCLIM,
      WSAEUSERS,
      WSAEDQUOT,
      WSAESTALE,
      WSAEREMOTE,
      WSASYSNOTREADY,
      WSAVERNOTSUPPORTED,
      WSANOTINITIALISED,
      WSAEDISCON,
      WSAHOST_NOT_FOUND,
      WSATRY_AGAIN,
      WSANO_RECOVERY,
      WSANO_DATA,
  };
  for (DWORD code : named) {
    std::string text = SysErrorMessage(code);
    // Searching backwards from position 0 can match only at the start, so npos means the text does
    // not begin with the fallback wording. A number without a text would give "Unknown error" and
    // its digits, and fail here.
    EXPECT_EQ(text.rfind("Unknown error", 0), std::string::npos) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code;
    // Stops the test on an empty text, because calling back() on an empty string is undefined.
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.back(), '.') << code;
  }
}

TEST(SysErrorMessage, UnknownNumber) {
  EXPECT_EQ(SysErrorMessage(4242), "Unknown error 4242");
  // The number is printed as unsigned, so the highest value gives 4294967295 and not -1.
  EXPECT_EQ(SysErrorMessage(0xFFFFFFFFu), "Unknown error 4294967295");
}

TEST(RaiseLastOSError, MessageAndCode) {
  // A message is a fixed prefix with the code, a CR LF, then the text SysErrorMessage gives,
  // fallback included: 4242 ends in "Unknown error 4242". Code 0 is the exception, with a sentence
  // of its own and no number. The two spaces after "Error." are part of the expected text.
  const struct {
    DWORD code;
    const char* message;
  } cases[] = {
      {2, "System Error.  Code: 2.\r\nThe system cannot find the file specified."},
      {288, "System Error.  Code: 288.\r\nAttempt to release mutex not owned by caller."},
      {10061,
       "System Error.  Code: 10061.\r\nNo connection could be made because the target machine "
       "actively refused it."},
      {4242, "System Error.  Code: 4242.\r\nUnknown error 4242"},
      {0, "A call to an OS function failed"},
  };
  for (const auto& c : cases) {
    try {
      RaiseLastOSError(c.code);
      // Records the failure without leaving the function, unlike FAIL, so the remaining rows still
      // run.
      ADD_FAILURE() << "no exception for " << c.code;
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Message, c.message);
      EXPECT_EQ(e.ErrorCode, c.code);
      // Checks the class name reported at run time; the catch clause alone would also accept a
      // class derived from EOSError.
      EXPECT_EQ(e.ClassName(), "EOSError");
    }
  }
}

TEST(RaiseLastOSError, UsesTheLastError) {
  // Without an argument the code comes from the calling thread's last error, so it has to be set
  // just before the call.
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    RaiseLastOSError();
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 5u);
    EXPECT_EQ(e.Message, "System Error.  Code: 5.\r\nAccess is denied.");
  }
}

TEST(Win32Check, PassesNonZeroAndRaisesOnZero) {
  // Set once for both calls. A non-zero argument is handed back and must leave the last error
  // alone, since the raise on zero below still expects code 6.
  SetLastError(ERROR_INVALID_HANDLE);
  EXPECT_EQ(Win32Check(7), 7);
  try {
    Win32Check(0);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 6u);
  }
}

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_BUSY);
  // 99 is a value the new thread should not see, so reading 0 afterwards proves that the thread
  // ran and started with a clear error of its own.
  DWORD seenByOther = 99;
  DWORD setByOther = 0;
  std::thread t([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_TIMEOUT);
    setByOther = GetLastError();
  });
  // Joining first makes it sound to read the two variables the thread wrote. This thread's own
  // code must still be ERROR_BUSY, although the other one stored ERROR_TIMEOUT in the meantime.
  t.join();
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(setByOther, ERROR_TIMEOUT);
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
}

TEST(WinErrorFromErrno, Table) {
  // The mapping is many to one and cannot be reversed: EACCES and EPERM both give 5, EXDEV and
  // ECONNRESET both give 31. EEXIST gives 183, not the 80 that also means an existing file, and 0
  // stays 0 so that success is not turned into an error.
  const struct {
    int err;
    DWORD code;
  } cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},        {EMFILE, 4},
      {EACCES, 5},   {EPERM, 5},          {EBADF, 6},
      {ENOMEM, 8},   {EEXIST, 183},       {EINVAL, 87},
      {ENOSPC, 112}, {ENAMETOOLONG, 206}, {ENOTEMPTY, 145},
      {EBUSY, 170},  {ETIMEDOUT, 1460},   {EPIPE, 109},
      {ENOSYS, 120}, {EXDEV, 31},         {ECONNRESET, 31},
      {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(WinErrorFromErrno(c.err), c.code) << c.err;
}

TEST(WinErrorFromErrno, SetLastErrorFromErrno) {
  SetLastError(0);
  // The call does two things, returning the translated code and storing it as the last error, so a
  // caller need not ask for it again.
  EXPECT_EQ(SetLastErrorFromErrno(EACCES), 5u);
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(WinsockErrorFromErrno, Table) {
  // Socket calls use their own numbers, so the same errno translates differently from the table
  // above: EACCES gives 10013 here and 5 there, EPIPE 10053 here and 109 there. Callers must pick
  // the function that suits the failed call. EPIPE shares its result with ECONNABORTED, while
  // ENOENT and ENOMEM, which are not socket errors, get the same 10022 as EINVAL.
  const struct {
    int err;
    int code;
  } cases[] = {
      {EINTR, 10004},           {EBADF, 10009},           {EACCES, 10013},
      {EFAULT, 10014},          {EINVAL, 10022},          {EMFILE, 10024},
      {EWOULDBLOCK, 10035},     {EAGAIN, 10035},          {EINPROGRESS, 10036},
      {EALREADY, 10037},        {ENOTSOCK, 10038},        {EDESTADDRREQ, 10039},
      {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},
      {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
      {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
      {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},        {ENETUNREACH, 10051},
      {ENETRESET, 10052},       {ECONNABORTED, 10053},    {EPIPE, 10053},
      {ECONNRESET, 10054},      {ENOBUFS, 10055},         {EISCONN, 10056},
      {ENOTCONN, 10057},        {ESHUTDOWN, 10058},       {ETOOMANYREFS, 10059},
      {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},    {ELOOP, 10062},
      {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
      {ENOTEMPTY, 10066},       {EUSERS, 10068},          {EDQUOT, 10069},
      {ESTALE, 10070},          {EREMOTE, 10071},         {ENOENT, 10022},
      {ENOMEM, 10022},
  };
  for (const auto& c : cases) EXPECT_EQ(WinsockErrorFromErrno(c.err), c.code) << c.err;
}

TEST(WinsockErrorFromGai, Table) {
  // getaddrinfo reports failures in its own EAI_ numbers, not in errno, hence a separate
  // translation. Four of them keep distinct results; EAI_MEMORY, EAI_SERVICE and EAI_FAMILY share
  // 11003 with EAI_FAIL, so a caller cannot tell these apart afterwards.
  const struct {
    int gai;
    int code;
  } cases[] = {
      {EAI_NONAME, 11001}, {EAI_AGAIN, 11002},   {EAI_FAIL, 11003},   {EAI_NODATA, 11004},
      {EAI_MEMORY, 11003}, {EAI_SERVICE, 11003}, {EAI_FAMILY, 11003},
  };
  for (const auto& c : cases) EXPECT_EQ(WinsockErrorFromGai(c.gai), c.code) << c.gai;
}

}  // namespace
