#pragma once
// TRRMNotifyMyselfOfFailure: the posted record (message 1202) by which a request result manager
// hands a failure to its own window, to be handled later on the GUI thread. Filled by its
// creator on any thread and only read afterwards; it checks nothing itself.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "requests/request_step_interfaces.h"

class IRRMNotifyMyselfOfFailure : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRRMNotifyMyselfOfFailure, "{A31E5F59-60B4-46CD-98F5-79FF6D65607D}")
  virtual std::string getRequestID() = 0;
  virtual std::string getRequestType() = 0;
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  virtual IPtr<IRequestChainlet> getChainlet() = 0;
  virtual bool getDeleteKeepAliveSteps() = 0;
  virtual IPtr<IErrorObject> getErrorObject() = 0;
};

class TRRMNotifyMyselfOfFailure : public TPostMessageUserData,
                                  public virtual IRRMNotifyMyselfOfFailure {
 public:
  RTL_CLASS_NAME(TRRMNotifyMyselfOfFailure, TPostMessageUserData)
  TRRMNotifyMyselfOfFailure(const std::string& requestID, const std::string& requestType,
                            const TExtendedResourceID& extendedResourceID,
                            const IPtr<IRequestChainlet>& chainlet, bool deleteKeepAliveSteps,
                            const IPtr<IErrorObject>& errorObject);

  std::string getRequestID() override { return requestID_; }
  std::string getRequestType() override { return requestType_; }
  void getExtendedResourceID(TExtendedResourceID& resourceID) override {
    resourceID = extendedResourceID_;
  }
  IPtr<IRequestChainlet> getChainlet() override { return chainlet_; }
  bool getDeleteKeepAliveSteps() override { return deleteKeepAliveSteps_; }
  IPtr<IErrorObject> getErrorObject() override { return errorObject_; }

 protected:
  ~TRRMNotifyMyselfOfFailure() override = default;

 private:
  std::string requestID_;
  std::string requestType_;
  TExtendedResourceID extendedResourceID_;
  IPtr<IRequestChainlet> chainlet_;
  bool deleteKeepAliveSteps_;
  IPtr<IErrorObject> errorObject_;
};
