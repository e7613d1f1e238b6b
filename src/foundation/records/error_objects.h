#pragma once
// Error objects: one error as an associative array (message, type, exception flags, optional
// rich document) that can be posted, serialised and rebuilt, plus in-memory extras (a detail
// object and an attached interface). Also the operation state that request steps keep, and the
// shared error-type texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/associative_array.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

// --- variable names of an error object ---
inline constexpr const char* EO_ERROR_MESSAGE = "ERROR_MESSAGE";
inline constexpr const char* EO_ERROR_TYPE = "ERROR_TYPE";
inline constexpr const char* EO_IS_EXCEPTION = "IS_EXCEPTION";
inline constexpr const char* EO_EXCEPTION_CLASS_NAME = "EXCEPTION_CLASS_NAME";
inline constexpr const char* EO_IS_TIMEOUT = "IS_TIMEOUT";
inline constexpr const char* EO_RICH_ERROR_DOCUMENT = "RICH_ERROR_DOCUMENT";
inline constexpr const char* EO_RICH_ERROR_DOCUMENT_TYPE = "RICH_ERROR_DOCUMENT_TYPE";
inline constexpr const char* EO_CLOSE_CONNECTION = "CLOSE_CONNECTION";

// --- error types (the values of ERROR_TYPE) ---
inline constexpr const char* GENERAL_ERROR = "GENERAL_ERROR";
inline constexpr const char* ERROR_TIME_OUT = "ERROR_TIME_OUT";
inline constexpr const char* ERROR_REQUEST_STEP_GENERIC = "ERROR_REQUEST_STEP_GENERIC";
inline constexpr const char* REQUEST_STEP_ERROR = "REQUEST_STEP_ERROR";
inline constexpr const char* STATEM_ERROR = "STATEM_ERROR";
inline constexpr const char* STATEM_SOCKET_ERROR = "STATEM_SOCKET_ERROR";
inline constexpr const char* ERROR_SOCKET = "ERROR_SOCKET";
inline constexpr const char* GENERAL_CONNECTION = "GENERAL_CONNECTION";
inline constexpr const char* HTTP_ERROR = "HTTP_ERROR";
inline constexpr const char* SKYPE_ERROR = "SKYPE_ERROR";
inline constexpr const char* CRITICAL_ERROR = "CRITICAL_ERROR";
inline constexpr const char* BUSY_ERROR = "BUSY_ERROR";
// Two names with the same text: the server's simple-command dispatch uses both.
inline constexpr const char* UNKNOWN_COMMAND = "UNKNOWN_COMMAND";
inline constexpr const char* ERROR_UNKNOWN_COMMAND = "UNKNOWN_COMMAND";
inline constexpr const char* INVALID_PIPE_MESSAGE = "INVALID_PIPE_MESSAGE";
inline constexpr const char* INVALID_PIPE_MESSAGE_ERROR = "INVALID_PIPE_MESSAGE_ERROR";
inline constexpr const char* CONNECTION_DENIED = "CONNECTION_DENIED";
inline constexpr const char* ERROR_GENERIC = "ERROR_GENERIC";
inline constexpr const char* INVALID_REQUEST = "INVALID_REQUEST";
inline constexpr const char* CRITICAL_ERRORS = "CRITICAL_ERRORS";
// An error made from a run-time library exception that carried no error object.
inline constexpr const char* RUNTIME_EXCEPTION_ERROR = "RUNTIME_EXCEPTION_ERROR";

// --- rich document types and the error report heading ---
inline constexpr const char* RTF_ERROR_DOCUMENT = "RTF_ERROR_DOCUMENT";
inline constexpr const char* HTML_ERROR_DOCUMENT = "HTML_ERROR_DOCUMENT";
inline constexpr const char* ERROR_REPORT_HEADING =
    " ------------ ERROR REPORT --------------------";

// --- detail objects ---

class IErrorDetailObjectHolder : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IErrorDetailObjectHolder, "{D564D0A3-87E5-4406-957B-518E9813C6AE}")
  virtual TObject* getDetailObject() = 0;
};

// Base of the detail objects other subsystems define.
class TErrorDetailObject : public TPostMessageUserData {
 public:
  RTL_CLASS_NAME(TErrorDetailObject, TPostMessageUserData)
  explicit TErrorDetailObject(const std::string& name = "TErrorDetailObject")
      : TPostMessageUserData(name) {}

 protected:
  ~TErrorDetailObject() override = default;
};

// Owns one detail object and frees it with itself. A detail object that is reference counted
// (a TInterfacedObject) is held by a reference instead of being deleted.
class TErrorDetailObjectHolder : public TPostMessageUserData,
                                 public virtual IErrorDetailObjectHolder {
 public:
  RTL_CLASS_NAME(TErrorDetailObjectHolder, TPostMessageUserData)
  explicit TErrorDetailObjectHolder(TObject* detailObject);
  TObject* getDetailObject() override { return detail_; }

 protected:
  ~TErrorDetailObjectHolder() override;

 private:
  TObject* detail_;
  IPtr<IInterface> counted_;  // set when the detail object is reference counted
};

// --- error objects ---

class IErrorObject : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IErrorObject, "{960437CA-C3B1-41DD-9FAC-91E3FA0064DD}")
  virtual void getErrorMessage(std::string& text) = 0;
  virtual void getErrorType(std::string& text) = 0;
  virtual void getRichErrorDocument(std::string& text) = 0;
  virtual void getRichErrorDocumentType(std::string& text) = 0;
  virtual bool isException() = 0;
  virtual void getExceptionClassName(std::string& text) = 0;
  virtual void getErrorReportText(std::string& text) = 0;
  virtual bool isTimeOut() = 0;
  virtual void setIsTimeOut(bool value) = 0;
  virtual void getAttachedIntf(IPtr<IInterface>& intf) = 0;
  virtual void setAttachedIntf(const IPtr<IInterface>& intf) = 0;
  virtual TObject* getErrorDetailObject() = 0;
  virtual void setRichErrorDocument(const std::string& document,
                                    const std::string& documentType) = 0;
  virtual void setErrorMessage(const std::string& text) = 0;
  virtual void appendToErrorMessage(const std::string& text, bool onNewLine) = 0;
  virtual bool hasAllFields() = 0;
};

// Strict, capacity 10, not thread-safe.
class TErrorObject : public TAssociativeArray, public virtual IErrorObject {
 public:
  RTL_CLASS_NAME(TErrorObject, TAssociativeArray)
  // Type "GENERAL_ERROR", not a time-out, not an exception, no class name, no holder.
  explicit TErrorObject(const std::string& message);
  TErrorObject(const std::string& message, const std::string& errorType, bool isTimeOut,
               bool isException, const std::string& exceptionClassName,
               const IPtr<IErrorDetailObjectHolder>& detailHolder);
  // Rebuilds a received error: the source's pairs exactly (its SelfClassName included).
  explicit TErrorObject(const IPtr<IAssociativeArray>& source);

  void getErrorMessage(std::string& text) override;
  void getErrorType(std::string& text) override;
  // RICH_ERROR_DOCUMENT when present, else the message.
  void getRichErrorDocument(std::string& text) override;
  // Empty when the error has no rich document.
  void getRichErrorDocumentType(std::string& text) override;
  bool isException() override;
  void getExceptionClassName(std::string& text) override;
  void getErrorReportText(std::string& text) override;
  bool isTimeOut() override;
  void setIsTimeOut(bool value) override;
  void getAttachedIntf(IPtr<IInterface>& intf) override { intf = attachedIntf_; }
  void setAttachedIntf(const IPtr<IInterface>& intf) override { attachedIntf_ = intf; }
  TObject* getErrorDetailObject() override;
  void setRichErrorDocument(const std::string& document, const std::string& documentType) override;
  void setErrorMessage(const std::string& text) override;
  void appendToErrorMessage(const std::string& text, bool onNewLine) override;
  bool hasAllFields() override;

 protected:
  // For derived error records: SelfClassName is `selfClassName`.
  TErrorObject(std::string_view selfClassName, const std::string& message,
               const std::string& errorType, bool isTimeOut, bool isException,
               const std::string& exceptionClassName,
               const IPtr<IErrorDetailObjectHolder>& detailHolder);
  ~TErrorObject() override = default;

 private:
  static TDynamicNameVariantPairArray checkedPairs(const IPtr<IAssociativeArray>& source);
  void addFields(const std::string& message, const std::string& errorType, bool isTimeOut,
                 bool isException, const std::string& exceptionClassName);
  std::string textOf(const char* name);
  bool booleanOf(const char* name);

  IPtr<IInterface> attachedIntf_;
  IPtr<IErrorDetailObjectHolder> detailHolder_;
};

class IPipeMessageErrorObject : public virtual IErrorObject {
 public:
  RTL_INTERFACE(IPipeMessageErrorObject, "{6BAB4365-034A-43F3-865C-03D3B97BD8EB}")
  virtual bool getCloseConnection() = 0;
  virtual void setCloseConnection(bool value) = 0;
};

class TPipeMessageErrorObject : public TErrorObject, public virtual IPipeMessageErrorObject {
 public:
  RTL_CLASS_NAME(TPipeMessageErrorObject, TErrorObject)
  TPipeMessageErrorObject(const std::string& message, const std::string& errorType,
                          bool closeConnection);
  bool getCloseConnection() override;
  void setCloseConnection(bool value) override;

 protected:
  ~TPipeMessageErrorObject() override = default;
};

// --- operation state ---

inline constexpr uint8_t OPERATION_STATE_PENDING = 0;
inline constexpr uint8_t OPERATION_STATE_FAILED = 1;
inline constexpr uint8_t OPERATION_STATE_SUCCEEDED = 2;

class IOperationState : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IOperationState, "{B054F52A-C231-4A48-A7DB-2166D0DDC033}")
  virtual uint8_t getState() = 0;
  virtual void setState(uint8_t state) = 0;
  virtual void getErrorObject(IPtr<IErrorObject>& errorObject) = 0;
  virtual void setErrorObject(const IPtr<IErrorObject>& errorObject) = 0;
  virtual bool isPending() = 0;
  virtual bool isFailed() = 0;
  virtual bool isSucceeded() = 0;
};

class TOperationState : public TPostMessageUserData, public virtual IOperationState {
 public:
  RTL_CLASS_NAME(TOperationState, TPostMessageUserData)
  TOperationState() : TPostMessageUserData("TOperationState") {}
  uint8_t getState() override { return state_; }
  void setState(uint8_t state) override { state_ = state; }
  void getErrorObject(IPtr<IErrorObject>& errorObject) override { errorObject = errorObject_; }
  void setErrorObject(const IPtr<IErrorObject>& errorObject) override {
    errorObject_ = errorObject;
  }
  bool isPending() override { return state_ == OPERATION_STATE_PENDING; }
  bool isFailed() override { return state_ == OPERATION_STATE_FAILED; }
  bool isSucceeded() override { return state_ == OPERATION_STATE_SUCCEEDED; }

 protected:
  ~TOperationState() override = default;

 private:
  uint8_t state_ = OPERATION_STATE_PENDING;
  IPtr<IErrorObject> errorObject_;
};

void newOperationState(IPtr<IOperationState>& state);

// --- free functions ---

// The object behind the interface is a TErrorObject or a descendant; false for nil.
bool isErrorObjectInstance(IPostMessageUserData* intf);
inline bool isErrorObjectInstance(const IPtr<IPostMessageUserData>& intf) {
  return isErrorObjectInstance(intf.get());
}
// className := "(none)"; true when intf is an error object whose exception class name equals
// `exceptionClassName` ignoring case, and then className := the error's class name.
bool isErrorObjectOfExceptionClass(IPostMessageUserData* intf, std::string_view exceptionClassName,
                                   std::string& className);
inline bool isErrorObjectOfExceptionClass(const IPtr<IPostMessageUserData>& intf,
                                          std::string_view exceptionClassName,
                                          std::string& className) {
  return isErrorObjectOfExceptionClass(intf.get(), exceptionClassName, className);
}
// "(" + class name + ") - " + message.
std::string exceptionClassAndMessage(const Exception& E);
void exceptionToErrorObject(const Exception& E, const std::string& errorType,
                            IPtr<IErrorObject>& errorObject);
bool supportsErrorObject(IInterface* intf, IPtr<IErrorObject>& errorObject);
template <class T>
bool supportsErrorObject(const IPtr<T>& intf, IPtr<IErrorObject>& errorObject) {
  return supportsErrorObject(static_cast<IInterface*>(intf.get()), errorObject);
}
// Raises EHasErrorObject carrying the error object.
[[noreturn]] void raiseErrorObjectAsException(const IPtr<IErrorObject>& errorObject);
