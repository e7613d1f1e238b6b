#pragma once
// TRQS_Generic: a request step whose results and failures go to one generic method. Its
// countdown starts at creation. GUI thread only, like every step; the method is called there
// and must not be unassigned.
#include <cstdint>
#include <functional>
#include <string>

#include "requests/request_step.h"

// bIsFailure: intf is the error object of a failure, else the result.
using TRQS_GenericProc =
    std::function<void(const IPtr<IRequestStep>& intfRequestStep,
                       const IPtr<IPostMessageUserData>& intf, bool bIsFailure)>;

class TRQS_Generic : public TRequestStep, public virtual IRequestStep {
 public:
  RTL_CLASS_NAME(TRQS_Generic, TRequestStep)
  // The checks of the base, then a nil method raises "(TRQS_Generic.Create) The event handler
  // procedure must not be unassigned.". Make it with newRequestStep.
  TRQS_Generic(const TExtendedResourceID& extendedResourceID,
               const IPtr<IRequestTable>& requestTable, const std::string& description,
               const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
               int32_t timeOutSeconds, const std::string& requestType, bool keepAlive,
               const IPtr<IManageRequestSteps>& requestStepManager, TRQS_GenericProc method);

 protected:
  ~TRQS_Generic() override = default;
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override;
  void doProcessFailure(const IPtr<IErrorObject>& errorObject) override;

 private:
  TRQS_GenericProc method_;
};

// A generic step under a new request ID, in the given chainlet (nil: a new one), counting down
// from creation when timeOutSeconds is above 0.
IPtr<IRequestStep> createGenericRequestStep(const TExtendedResourceID& extendedResourceID,
                                            const IPtr<IRequestTable>& requestTable,
                                            const std::string& description, int32_t timeOutSeconds,
                                            const std::string& requestType, bool keepAlive,
                                            const IPtr<IRequestChainlet>& chainlet,
                                            const IPtr<IManageRequestSteps>& requestStepManager,
                                            const TRQS_GenericProc& method);
