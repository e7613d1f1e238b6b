/*
 * Checks that failing a resource's requests reaches the steps registered under that resource and
 * no others. Steps for two resource IDs go into the process-wide table, the call names one of
 * them, and the failures recorded by the fake manager are compared with the request IDs expected.
 * An empty resource ID has to raise.
 */
#include "requests/resource_request_failures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/error_objects.h"
#include "requests/request_table.h"
#include "requests/rqs_generic.h"
#include "requests/support/fake_step_manager.h"

namespace {

TEST(FailRequestsByResourceID, FailsEveryStepOfTheResourceAndNoOther) {
  hubtest::VirtualTime time;
  IPtr<rqstest::TFakeStepManager> manager(new rqstest::TFakeStepManager());
  IPtr<IRequestTable> table = getGlobalRequestTable();
  TExtendedResourceID mine;
  newLocalExtendedResourceID(mine);
  TExtendedResourceID other;
  newLocalExtendedResourceID(other);
  const std::vector<std::pair<TExtendedResourceID, std::string>> steps = {
      {mine, "req-1"}, {other, "req-2"}, {mine, "req-3"}};
  for (const auto& [resource, requestID] : steps)
    newRequestStep<TRQS_Generic>(
        resource, table, "step", requestID, nullptr, 0, "GENERIC", false, manager,
        [](const IPtr<IRequestStep>&, const IPtr<IPostMessageUserData>&, bool) {});

  IPtr<IErrorObject> error(new TErrorObject("gone"));
  failRequestsByResourceID(*manager, mine, error);
  std::vector<std::string> failed;
  for (const rqstest::FailureCall& call : manager->failures) {
    failed.push_back(call.requestID);
    EXPECT_EQ(call.errorObject.get(), error.get());
    EXPECT_FALSE(call.deleteKeepAliveSteps);
  }
  // Sorting keeps the check independent of the order in which the steps are failed.
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<std::string>{"req-1", "req-3"}));

  TExtendedResourceID empty;
  EXPECT_EQ(raisedMessage([&] { failRequestsByResourceID(*manager, empty, error); }),
            "(TRequestTable.getRequestStepsByExtendedResourceID) The resource ID provided was "
            "empty.");
  // The global table outlives this test, so its steps must be removed or later tests in the
  // process would find them.
  for (const auto& step : steps) table->delete_(step.second);
}

}  // namespace
