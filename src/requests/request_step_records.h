#pragma once
// The two records that travel between a request step and its request step manager by posted
// message: TRequestStepIsFinished (1204, a step may be deleted) and TInternalResultOrError
// (1203, a result or error for one step, or for every step of a resource). Any thread may make
// and read them; each travels to one receiver at a time, so neither locks.
#include <string>

#include "requests/request_step_interfaces.h"

class TRequestStepIsFinished : public TPostMessageUserData, public virtual IRequestStepIsFinished {
 public:
  RTL_CLASS_NAME(TRequestStepIsFinished, TPostMessageUserData)
  // An empty request ID raises.
  explicit TRequestStepIsFinished(const std::string& requestID);
  std::string getRequestID() override { return requestID_; }

 protected:
  ~TRequestStepIsFinished() override = default;

 private:
  std::string requestID_;
};

class TInternalResultOrError : public TPostMessageUserData, public virtual IInternalResultOrError {
 public:
  RTL_CLASS_NAME(TInternalResultOrError, TPostMessageUserData)
  // A broadcast result goes to every step of the resource and needs no request ID; the identity
  // and the resource ID of the extended resource ID are always required, and so is the result.
  TInternalResultOrError(const std::string& requestID, bool isBroadcast,
                         const IPtr<IPostMessageUserData>& result,
                         const TExtendedResourceID& extendedResourceID);

  IPtr<IPostMessageUserData> getResult() override { return result_; }
  void setResult(const IPtr<IPostMessageUserData>& result) override { result_ = result; }
  IPtr<IErrorObject> getErrorObject() override { return errorObject_; }
  void setErrorObject(const IPtr<IErrorObject>& errorObject) override {
    errorObject_ = errorObject;
  }
  bool isError() override { return bool(errorObject_); }
  std::string getRequestID() override { return requestID_; }
  void setRequestID(const std::string& requestID) override { requestID_ = requestID; }
  void getExtendedResourceID(TExtendedResourceID& resourceID) override {
    resourceID = extendedResourceID_;
  }
  void setExtendedResourceID(const TExtendedResourceID& resourceID) override {
    extendedResourceID_ = resourceID;
  }
  bool getIsBroadcast() override { return isBroadcast_; }
  void setIsBroadcast(bool value) override { isBroadcast_ = value; }

 protected:
  ~TInternalResultOrError() override = default;

 private:
  void preCreate(const std::string& requestID, bool isBroadcast,
                 const TExtendedResourceID& extendedResourceID);

  IPtr<IPostMessageUserData> result_;
  IPtr<IErrorObject> errorObject_;
  std::string requestID_;
  TExtendedResourceID extendedResourceID_;
  bool isBroadcast_ = false;
};
