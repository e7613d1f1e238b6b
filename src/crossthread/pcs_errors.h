#pragma once
// The two exceptions of a simulated procedural call, both of the abort family:
// EPCSWorkerThreadAbort tells a calling worker that its simulator is shutting down (it ends the
// worker quietly), and EAsyncTaskError carries the error of a called request step that failed. Each
// holds its error object; the message is the error object's message. Any thread may raise them.
#include <string>

#include "foundation/records/error_objects.h"
#include "rtl/exception.h"

class EPCSWorkerThreadAbort : public EAbort {
 public:
  // A nil error object raises "(EPCSWorkerThreadAbort.Create::" + where + ") The error object can
  // not be unassigned.".
  EPCSWorkerThreadAbort(const std::string& where, const IPtr<IErrorObject>& errorObject);
  RTL_EXCEPTION_BODY(EPCSWorkerThreadAbort, EAbort)

  const IPtr<IErrorObject>& getErrorObject() const { return ErrorObject; }
  IPtr<IErrorObject> ErrorObject;
};

class EAsyncTaskError : public EAbort {
 public:
  // A nil error object raises "(EAsyncTaskError.Create::" + where + ") The error object can not
  // be unassigned.".
  EAsyncTaskError(const std::string& where, const IPtr<IErrorObject>& errorObject);
  RTL_EXCEPTION_BODY(EAsyncTaskError, EAbort)

  const IPtr<IErrorObject>& getErrorObject() const { return ErrorObject; }
  IPtr<IErrorObject> ErrorObject;
};
