#pragma once
// Helpers of the request-step tests: the error details that a step's rewritten exception message
// carries, and the request IDs listed in a request table's chainlets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "requests/request_step_interfaces.h"
#include "requests/rqs_error_details.h"

namespace rqstest {

inline constexpr const char* kErrorDetailsPrefix = "RQS_ERROR_DETAILS_PREFIX|";

// The details after the prefix (a message without it fails the test).
inline IPtr<IRQSErrorDetails> detailsOf(const std::string& message) {
  EXPECT_EQ(message.rfind(kErrorDetailsPrefix, 0), 0u) << message;
  IPtr<IRQSErrorDetails> details(new TRQSErrorDetails());
  details->setFromNvp2String(message.substr(std::string(kErrorDetailsPrefix).size()));
  return details;
}

// Every member of every chainlet of the table, chainlet by chainlet.
inline std::vector<std::string> listedIDs(const IPtr<IRequestTable>& table) {
  std::vector<std::string> ids;
  TDynamicChainletsIntfArray chainlets;
  table->getAllChainlets(chainlets);
  for (const auto& chainlet : chainlets) {
    TDynamicStringArray members;
    chainlet->getRequestIDs(members);
    ids.insert(ids.end(), members.begin(), members.end());
  }
  std::sort(ids.begin(), ids.end());  // the table's order follows the random IDs
  return ids;
}

}  // namespace rqstest
