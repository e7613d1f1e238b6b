#pragma once
// One transfer of the transfer library (an e-mail, an FTP upload, a form POST) run on a worker
// thread of its own while the GUI thread waits for it inside the message loop: the person's
// input, timers and pages go on being served. The worker reports the bytes sent so far and its
// end by queueing them to the GUI thread; the caller's progress handler runs there, between
// messages, with at most one report waiting at a time.
//
// Threads: runCurlTransfer is called on the GUI thread (the thread whose loop the application
// runs) and returns there; the handle is used only by the worker while the call lasts. Never:
// the worker touches no GUI object and calls nothing of the caller's but the library's own
// callbacks the caller set on the handle (which must then touch nothing of the GUI either).
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/exception.h"
#include "transport/curl_library.h"

// A transfer that failed: its message names the server and the step that failed.
RTL_DECLARE_EXCEPTION(ETransferError, Exception)

// How a transfer uses TLS (STARTTLS for mail, AUTH TLS for FTP): off (plain), when the server
// offers it (plain otherwise), or required (the transfer fails before any credential is sent
// when the server does not offer it). The numbers are those of the job record's byte.
enum TTransferTlsMode : uint8_t { ttmWhenOffered = 0, ttmOff = 1, ttmRequired = 2 };
// A stored byte that names no mode reads as the default, "when offered".
TTransferTlsMode transferTlsModeFromByte(uint8_t value);
// The setting's texts: "when offered", "off", "required"; a text that names none reads as the
// default.
std::string transferTlsModeText(TTransferTlsMode mode);
TTransferTlsMode transferTlsModeFromText(std::string_view text);

// Where a transfer may fail, for the error's message.
enum TTransferStep { tsConnect, tsLogin, tsTransfer };

// The bytes sent so far in this transfer; GUI thread.
using TCurlWorkEvent = std::function<void(int64_t workCount)>;

struct TCurlTransferResult {
  CURLcode code = CURLE_OK;
  std::string errorText;  // the library's own words for a failure ("" on success)
  bool ok() const { return code == CURLE_OK; }
};

// Runs the transfer the handle is set up for on a worker thread; the GUI thread dispatches its
// messages until the transfer ended, calling onWork (when set) with the upload progress. The
// handle's progress callback is the runner's own. An application that is told to end meanwhile
// aborts the transfer (CURLE_ABORTED_BY_CALLBACK).
TCurlTransferResult runCurlTransfer(CURL* easy, const TCurlWorkEvent& onWork);

// Sets the handle's TLS use for the mode; a certificate file, when given, is the one trusted
// (a private server's own authority); otherwise the system's.
void setCurlTlsMode(CURL* easy, TTransferTlsMode mode, const std::string& caCertificateFile);

// Raises ETransferError "(<context>) Unable to <connect to|log in to|transfer to> <server>: "
// + the library's text, the step judged from the failure where the library tells it (a refused
// or timed-out connection is the connect, a refused login or missing TLS the login).
[[noreturn]] void raiseTransferError(const std::string& context, const std::string& server,
                                     const TCurlTransferResult& result);
