#pragma once
// Exceptions of the runtime: a settable Message, the designed ClassName(), tests by designed
// class name, and Raise()/Clone() so a caught exception can be kept and raised again elsewhere.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

class Exception : public std::exception {
 public:
  Exception() = default;
  explicit Exception(std::string message) : Message(std::move(message)) {}
  ~Exception() override = default;

  std::string Message;

  const char* what() const noexcept override { return Message.c_str(); }
  virtual std::string ClassName() const { return "Exception"; }
  virtual bool InheritsFromName(std::string_view name) const { return name == "Exception"; }
  bool ClassNameIs(std::string_view name) const { return ClassName() == name; }
  [[noreturn]] virtual void Raise() const { throw *this; }
  virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
};

// Declares an exception class with its designed name and base.
#define RTL_EXCEPTION_BODY(Name, Base)                       \
  std::string ClassName() const override { return #Name; }   \
  bool InheritsFromName(std::string_view n) const override { \
    return n == #Name || Base::InheritsFromName(n);          \
  }                                                          \
  [[noreturn]] void Raise() const override { throw *this; }  \
  std::unique_ptr<Exception> Clone() const override { return std::make_unique<Name>(*this); }

#define RTL_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
    RTL_EXCEPTION_BODY(Name, Base)        \
  };

// The abort family: loops and threads end quietly on these.
RTL_DECLARE_EXCEPTION(EAbort, Exception)
[[noreturn]] void Abort();  // raises EAbort("Operation aborted")
bool IsAbortException(const Exception& e);

RTL_DECLARE_EXCEPTION(EHeapException, Exception)
RTL_DECLARE_EXCEPTION(EOutOfMemory, EHeapException)
RTL_DECLARE_EXCEPTION(EInvalidPointer, EHeapException)
RTL_DECLARE_EXCEPTION(EExternal, Exception)
RTL_DECLARE_EXCEPTION(EIntError, EExternal)
RTL_DECLARE_EXCEPTION(EDivByZero, EIntError)
RTL_DECLARE_EXCEPTION(ERangeError, EIntError)
RTL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
RTL_DECLARE_EXCEPTION(EMathError, EExternal)
RTL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
RTL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
RTL_DECLARE_EXCEPTION(EOverflow, EMathError)
RTL_DECLARE_EXCEPTION(EUnderflow, EMathError)
RTL_DECLARE_EXCEPTION(EAccessViolation, EExternal)
RTL_DECLARE_EXCEPTION(EPrivilege, EExternal)
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception)
RTL_DECLARE_EXCEPTION(EConvertError, Exception)
RTL_DECLARE_EXCEPTION(EAssertionFailed, Exception)
RTL_DECLARE_EXCEPTION(EAbstractError, Exception)
RTL_DECLARE_EXCEPTION(EVariantError, Exception)
RTL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
RTL_DECLARE_EXCEPTION(EListError, Exception)
RTL_DECLARE_EXCEPTION(EStringListError, EListError)
RTL_DECLARE_EXCEPTION(EStreamError, Exception)
RTL_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
RTL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
RTL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
RTL_DECLARE_EXCEPTION(EFilerError, EStreamError)
RTL_DECLARE_EXCEPTION(EReadError, EFilerError)
RTL_DECLARE_EXCEPTION(EWriteError, EFilerError)
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
RTL_DECLARE_EXCEPTION(EComponentError, Exception)
RTL_DECLARE_EXCEPTION(EThread, Exception)
RTL_DECLARE_EXCEPTION(EIniFileException, Exception)
RTL_DECLARE_EXCEPTION(EArgumentException, Exception)
RTL_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
RTL_DECLARE_EXCEPTION(ENotSupportedException, Exception)
RTL_DECLARE_EXCEPTION(ENotImplemented, Exception)

// Error from the operating system: code in Windows numbering and the system's text.
class EOSError : public Exception {
 public:
  using Exception::Exception;
  EOSError(std::string message, uint32_t code) : Exception(std::move(message)), ErrorCode(code) {}
  uint32_t ErrorCode = 0;
  RTL_EXCEPTION_BODY(EOSError, Exception)
};

class EInOutError : public Exception {
 public:
  using Exception::Exception;
  EInOutError(std::string message, int code) : Exception(std::move(message)), ErrorCode(code) {}
  int ErrorCode = 0;
  RTL_EXCEPTION_BODY(EInOutError, Exception)
};

// Keeps a caught exception as an Exception: a std::exception that is not one becomes
// Exception(what()), anything else Exception("Unknown exception"); an empty pointer gives null.
std::unique_ptr<Exception> CaptureException(std::exception_ptr p);
