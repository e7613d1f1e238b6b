#pragma once
// The system's exception tree. Each class reports its designed name through ClassName().
#include <string>

#include "foundation/records/error_objects.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"

RTL_DECLARE_EXCEPTION(EBufferOverflow, Exception)
// An error object made from one is a time-out.
RTL_DECLARE_EXCEPTION(ETimeOut, Exception)
RTL_DECLARE_EXCEPTION(EConnection, Exception)
RTL_DECLARE_EXCEPTION(EConnectionAttemptFailed, EConnection)
RTL_DECLARE_EXCEPTION(EConnectionDropped, EConnection)
RTL_DECLARE_EXCEPTION(EConnectionDropped_video, EConnectionDropped)
RTL_DECLARE_EXCEPTION(EConnectionDropped_audio, EConnectionDropped)
RTL_DECLARE_EXCEPTION(ETimestampInvalid, EConnectionDropped)
RTL_DECLARE_EXCEPTION(EBufferStorageNoData, EConnectionDropped)

// An error that carries its error object (nil when made from a message alone).
class EHasErrorObject : public Exception {
 public:
  explicit EHasErrorObject(std::string message) : Exception(std::move(message)) {}
  // The message is the error's report text; nil raises.
  explicit EHasErrorObject(const IPtr<IErrorObject>& errorObject);
  RTL_EXCEPTION_BODY(EHasErrorObject, Exception)

  const IPtr<IErrorObject>& getErrorObject() const { return ErrorObject; }
  IPtr<IErrorObject> ErrorObject;
};

// An error of a named component: the trimmed name must not be empty.
class EComponentWithErrorObject : public EHasErrorObject {
 public:
  EComponentWithErrorObject(const std::string& componentName, std::string message);
  RTL_EXCEPTION_BODY(EComponentWithErrorObject, EHasErrorObject)

  const std::string& getComponentName() const { return ComponentName; }
  std::string ComponentName;
};

// A direct tiny-socket interface whose request step or object has gone; an abort, so only logged.
class ETinySockIntfInvalidated_direct : public EAbort {
 public:
  ETinySockIntfInvalidated_direct(std::string ownerDescription, std::string ownerClassName,
                                  std::string message)
      : EAbort(std::move(message)),
        OwnerDescription(std::move(ownerDescription)),
        OwnerClassName(std::move(ownerClassName)) {}
  RTL_EXCEPTION_BODY(ETinySockIntfInvalidated_direct, EAbort)

  std::string OwnerDescription;
  std::string OwnerClassName;
};
