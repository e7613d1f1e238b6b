/*
 * Lets a test steer a request step from outside. The base class runs the step and calls the
 * protected overrides; those for execution, results, failure and finalization log to events first
 * and then call their hook, so a hook already finds its own entry there. Hooks are plain members,
 * assigned on the object that newTestStep returns.
 */
#pragma once
// TTestRequestStep: a concrete request step for tests, whose handlers log what they were given
// and call optional hooks. StepArgs gathers the creation arguments with usable defaults.
#include <functional>
#include <string>
#include <vector>

#include "foundation/records/identity_records.h"
#include "requests/request_step.h"
#include "rtl/exception.h"

namespace rqstest {

// The GUID is made once per StepArgs object, so two steps created from the same one, or from a
// copy, share a request ID. The table, chainlet and manager start out null.
struct StepArgs {
  TExtendedResourceID resourceID;
  IPtr<IRequestTable> table;
  std::string description = "test step";
  std::string requestID = createGUID();
  IPtr<IRequestChainlet> chainlet;
  int32_t timeOutSeconds = NO_TIME_OUT;
  std::string requestType = "COMPONENT";
  bool keepAlive = false;
  IPtr<IManageRequestSteps> manager;
  bool startTimeOutNow = false;
};

// A resource ID of this program named `resource`.
inline TExtendedResourceID localResource(const std::string& resource) {
  TExtendedResourceID id;
  // Fills in the program's own identity first; the name is set afterwards so that it is the one
  // that stays.
  getLocalExtendedResourceID(id);
  id.resourceID = resource;
  return id;
}

class TTestRequestStep : public TRequestStep2 {
 public:
  RTL_CLASS_NAME(TTestRequestStep, TRequestStep2)
  explicit TTestRequestStep(const StepArgs& a)
      : TRequestStep2(a.resourceID, a.table, a.description, a.requestID, a.chainlet,
                      a.timeOutSeconds, a.requestType, a.keepAlive, a.manager, a.startTimeOutNow) {}

  std::string getComponentName() override { return componentName; }

  std::string componentName = "rqsTest";
  std::vector<std::string>
      events;  // "execute", "result <name>", "failure <message>", "finalize 0|1"
  std::function<void(const IPtr<IPostMessageUserData>&)> onExecute;
  std::function<void(TTestRequestStep&, const IPtr<IPostMessageUserData>&)> onProcessResults;
  std::function<void(const IPtr<IErrorObject>&)> onProcessFailure;
  std::function<void(bool)> onFinalize;
  // After the base's log line; may turn re-raising off.
  std::function<void(const Exception&, bool&)> onException;

 protected:
  // Protected, so a test can neither delete a step nor put one on the stack; it goes when its last
  // interface reference is released.
  ~TTestRequestStep() override = default;

  void doExecute(const IPtr<IPostMessageUserData>& intf) override {
    events.push_back("execute");
    if (onExecute) onExecute(intf);
  }
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override {
    events.push_back("result " + (result ? result->getName() : std::string("(nil)")));
    if (onProcessResults) onProcessResults(*this, result);
  }
  void doProcessFailure(const IPtr<IErrorObject>& errorObject) override {
    // Stays empty without an error object, and the entry then reads "failure " with its trailing
    // blank.
    std::string message;
    if (errorObject) errorObject->getErrorMessage(message);
    events.push_back("failure " + message);
    if (onProcessFailure) onProcessFailure(errorObject);
  }
  void doFinalize(bool bFailureNotification) override {
    events.push_back(bFailureNotification ? "finalize 1" : "finalize 0");
    if (onFinalize) onFinalize(bFailureNotification);
  }
  void doOnException(const Exception& E, bool& reRaise) override {
    // The base runs first, so the value the hook leaves in reRaise is the final one. Nothing is
    // added to events here.
    TRequestStep2::doOnException(E, reRaise);
    if (onException) onException(E, reRaise);
  }
};

// The hooks are still empty while newRequestStep runs, so they miss whatever happens during
// creation.
inline IPtr<TTestRequestStep> newTestStep(const StepArgs& args) {
  return newRequestStep<TTestRequestStep>(args);
}

}  // namespace rqstest
