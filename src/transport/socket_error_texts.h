#pragma once
// Winsock error codes as readable lines, and ESocketExtendedError, the exception that carries a
// socket error report. Pure functions and values; any thread.
#include <string>

#include "rtl/exception.h"

// "No socket error occurred (ErrCode = 0)"; a known code: name + "(" + code + ") - " +
// description; else "Unknown socket error code - " + code.
std::string socketErrorToString(int code);

// A socket error report as an exception: Message is the full report.
class ESocketExtendedError : public Exception {
 public:
  ESocketExtendedError(std::string exceptionClassName, std::string message, int errorCode)
      : Exception(std::move(message)),
        exceptionClassName(std::move(exceptionClassName)),
        errorCode(errorCode) {}
  RTL_EXCEPTION_BODY(ESocketExtendedError, Exception)

  std::string exceptionClassName;
  int errorCode = 0;
};
