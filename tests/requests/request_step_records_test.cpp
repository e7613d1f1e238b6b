// The records a step and its manager post to each other.
#include "requests/request_step_records.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "requests/support/test_request_step.h"

namespace {

// The ID is kept exactly as given, and an empty one is refused in the constructor, so a finished
// notice cannot exist without telling which request it belongs to.
TEST(RequestStepIsFinished, CarriesItsRequestIDAndRefusesAnEmptyOne) {
  IPtr<IRequestStepIsFinished> done(new TRequestStepIsFinished("{1}"));
  EXPECT_EQ(done->getRequestID(), "{1}");
  EXPECT_EQ(done->getName(), "TRequestStepIsFinished");
  EXPECT_EQ(raisedMessage([] { IPtr<IRequestStepIsFinished>(new TRequestStepIsFinished("")); }),
            "(TRequestStepIsFinished.Create) The Request ID is empty.");
}

TEST(InternalResultOrError, ChecksRunInTheirOrder) {
  const TExtendedResourceID good = rqstest::localResource("conn");
  // Copies of the good ID with one part cleared, so each row can fail on that part alone.
  TExtendedResourceID noIdentity = good;
  noIdentity.applicationTemporaryID.clear();
  TExtendedResourceID noResource = good;
  noResource.resourceID.clear();
  TExtendedResourceID nothing;
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("r"));
  struct Case {
    std::string requestID;
    bool isBroadcast;
    TExtendedResourceID resourceID;
    bool withResult;
    const char* raised;
  };
  // The first row has everything wrong and reports the request ID. The second differs just in
  // being a broadcast, which needs no request ID, so the check moves on to the application ID. The
  // resource ID follows, and the result object comes last: its row has all else in order.
  const Case cases[] = {
      {"", false, nothing, false,
       "(TInternalResultOrError.preCreate) The request ID can not be empty."},
      {"", true, nothing, false,
       "(TInternalResultOrError.preCreate) The application ID within the extended resource ID "
       "can not be empty."},
      {"{1}", false, noIdentity, true,
       "(TInternalResultOrError.preCreate) The application ID within the extended resource ID "
       "can not be empty."},
      {"{1}", false, noResource, false,
       "(TInternalResultOrError.preCreate) The extended resource ID can not be empty."},
      {"{1}", false, good, false,
       "(TInternalResultOrError.Create) The result object is unassigned."},
      {"", true, good, true, "<no exception>"},
      {"{1}", false, good, true, "<no exception>"},
  };
  // Rows that should pass expect "<no exception>", so one loop serves both outcomes.
  for (const Case& c : cases) {
    EXPECT_EQ(raisedMessage([&] {
                IPtr<IInternalResultOrError>(new TInternalResultOrError(
                    c.requestID, c.isBroadcast, c.withResult ? result : nullptr, c.resourceID));
              }),
              c.raised)
        << c.requestID << " " << c.isBroadcast;
  }
}

// A broadcast record with an empty request ID, the combination that is refused when the broadcast
// flag is false.
TEST(InternalResultOrError, HoldsWhatItWasGiven) {
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("r"));
  IPtr<IInternalResultOrError> record(
      new TInternalResultOrError("", true, result, rqstest::localResource("conn")));
  EXPECT_EQ(record->getName(), "TInternalResultOrError");
  EXPECT_TRUE(record->getIsBroadcast());
  EXPECT_EQ(record->getResult(), result);
  EXPECT_FALSE(record->isError());
  TExtendedResourceID id;
  record->getExtendedResourceID(id);
  EXPECT_EQ(id.resourceID, "conn");
  // Setting an error object turns the record into an error even though it was created with an
  // ordinary result.
  record->setErrorObject(IPtr<IErrorObject>(new TErrorObject("bad")));
  EXPECT_TRUE(record->isError());
}

}  // namespace
