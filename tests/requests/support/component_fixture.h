#pragma once
// The request-step components' tests: the virtual clock, a clean application, the process-wide
// request table emptied after each test, exceptions of window messages collected, and a step
// manager that acts like the request result manager in small and records the request IDs it is
// asked to subscribe to Skype events. Pump with hubtest::pumpUntilIdle(). Test thread only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "plat/messages.h"
#include "requests/global_skype_rrm.h"
#include "requests/request_table.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/test_request_step.h"
#include "rtl/exception.h"
#include "vcl/application.h"

namespace comptest {

class TSkypeRecordingManager : public rqstest::TFakeStepManager {
 public:
  using TFakeStepManager::TFakeStepManager;
  void subscribeToSkypeEvents(const std::string& requestID) override {
    skypeSubscriptions.push_back(requestID);
  }
  std::vector<std::string> skypeSubscriptions;
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(appErrors);
    table = getGlobalRequestTable();
    manager = newManager();
    resource = rqstest::localResource("server");
  }
  void TearDown() override {
    hubtest::pumpUntilIdle();
    setGlobalSkypeRequestStepManager(nullptr);
    for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
    manager.reset();
    hubtest::stopCollectingLoopErrors();
  }

  // Delivers results, deletes finished steps and spreads failures, as the manager does.
  IPtr<TSkypeRecordingManager> newManager() {
    IPtr<TSkypeRecordingManager> m(new TSkypeRecordingManager(table));
    m->deliverResults = true;
    m->deleteOnFinished = true;
    m->propagateFailures = true;
    return m;
  }
  bool listed(const std::string& requestID) {
    IPtr<IRequestStep> step;
    table->find(requestID, step);
    return bool(step);
  }
  // A result for the step, as its peer answers.
  void answer(const std::string& requestID, const std::string& name = "answer") {
    manager->processResults(requestID, resource,
                            IPtr<IPostMessageUserData>(new TPostMessageUserData(name)));
    hubtest::pumpUntilIdle();
  }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 17, 9, 0, 0, 0)};
  hubtest::DebugCapture debug_;
  IPtr<IRequestTable> table;
  IPtr<TSkypeRecordingManager> manager;
  TExtendedResourceID resource;
  std::vector<std::string> appErrors;  // what reached the application's exception handler
};

}  // namespace comptest
