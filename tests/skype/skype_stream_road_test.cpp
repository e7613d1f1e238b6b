// The road of pipe messages over an application stream: this process is a program with its
// comm manager, the Skype link's services registered and a request result manager, attached to
// its own client stand-in (a process of its own); the program at the far end of the call is
// played through the stand-in's partner verbs (its call, its stream, its writes), which is where
// the test reads what arrived and writes the answer. A CONNECT makes one stream for the pair and
// a repeated one reuses it; a request longer than the write limit leaves in writes the far side
// joins to the whole frame; the answer, read back in pieces, reaches the requesting step by its
// request ID; a stream that closes leaves the list and fails its waiting step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/real_time.h"
#include "common/skype_standin_process.h"
#include "requests/request_result_manager.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/test_request_step.h"
#include "skype/skype_connection_collection.h"
#include "skype/skype_link_ports.h"
#include "skype/support/standin_link_fixture.h"
#include "skype/support/standin_sound_and_journal.h"
#include "skype/support/stream_frames.h"

namespace skypetest {
namespace {

class StreamRoad : public StandinLinkTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    pilot_ = &startStandin("pilot", {"--answer=program"});
    makeManager();
    ASSERT_TRUE(attachTo(*pilot_));
    setSkypeLinkServices(newSkypeLinkServices());
    rrm_ = new TframeRequestResultManager(nullptr, "frameRRM");
    manager_->getSubscriberForms().subscribe(rrm_->getWindowHandle(), "frameRRM",
                                             WM_SKYPE_EVENT);
    connections_ = dynamic_cast<TSkypeStreamConnections*>(rrm_->getSkypeConnections());
    ASSERT_NE(connections_, nullptr);
    std::string sent;
    manager_->createSkypeApplication("voxhub", "app", sent);
    // The far program calls; this one answers.
    pilot_->command("PEER name=server online=yes");
    pilot_->command("PEER-CALL from=server");
    ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
    manager_->cmdAnswerCall(manager_->getCurrentCall().callID, "");
    ASSERT_TRUE(waitFor([&] { return manager_->isCallInProgress(); }));
  }
  void TearDown() override {
    if (rrm_) {
      if (manager_) manager_->getSubscriberForms().unsubscribeAll(rrm_->getWindowHandle());
      IPtr<IRequestTable> table = getGlobalRequestTable();
      for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
      rrm_->Free();
    }
    setSkypeLinkServices(nullptr);
    StandinLinkTest::TearDown();
  }

  // The data of this program's writes to the far side, joined, from the journal.
  std::string dataWrittenToServer() {
    std::string joined;
    for (const std::string& piece : writesIntoStream(*pilot_, "voxhub", "server:1")) {
      pieces_.push_back(piece.size());
      joined += piece;
    }
    return joined;
  }

  hubtest::SkypeStandinProcess* pilot_ = nullptr;
  TframeRequestResultManager* rrm_ = nullptr;
  TSkypeStreamConnections* connections_ = nullptr;
  std::vector<size_t> pieces_;
};

TEST_F(StreamRoad, ARequestGoesOutInPiecesAndItsAnswerComesBackInPiecesToItsStep) {
  // CONNECT twice: one stream for the pair, the second reuses it.
  std::string sent;
  manager_->connectToRemoteApplication("voxhub", "server", "c1", sent);
  ASSERT_TRUE(waitFor([&] { return connections_->count() == 1; }));
  manager_->connectToRemoteApplication("voxhub", "server", "c2", sent);
  ASSERT_TRUE(
      waitFor([&] { return eventsWithSource("APPLICATION voxhub STREAMS server:1") >= 2; }));
  EXPECT_EQ(connections_->count(), 1);
  TSkypeApplicationStreamIDRec stream;
  stream.applicationName = "voxhub";
  stream.partnerHandle = "server";
  stream.streamNumber = 1;
  TExtendedResourceID resource;
  skypeStreamIDToExtendedResourceID(stream, resource);
  ASSERT_TRUE(connections_->hasConnectionForResourceID(resource));

  // The requesting step waits for its answer by request ID.
  std::vector<std::string> answers;
  rqstest::StepArgs args;
  args.requestID = "{ROAD-REQUEST-1}";
  args.resourceID = resource;
  args.table = getGlobalRequestTable();
  args.manager = IPtr<IManageRequestSteps>(rrm_);
  args.keepAlive = true;
  auto step = rqstest::newTestStep(args);
  step->onProcessResults = [&](rqstest::TTestRequestStep&, const IPtr<IPostMessageUserData>& r) {
    IPtr<INewPipeMessageFromDataLink> message;
    ASSERT_TRUE(Supports(r, message));
    answers.push_back(message->getHeaderFields()->getPipeRequestID());
  };

  // The request, longer than two writes, arrives at the far side whole.
  const std::string request = simpleResultFrame(args.requestID, 2300);
  ASSERT_GT(request.size(), size_t(2 * SKYPE_STREAM_WRITE_LIMIT));
  ASSERT_TRUE(rrm_->getSkypeConnections()->sendPipeMessageToRemoteClient(resource, request));
  ASSERT_TRUE(waitFor([&] {
    pieces_.clear();
    return dataWrittenToServer() == request;
  }));
  for (size_t piece : pieces_) EXPECT_LE(piece, size_t(SKYPE_STREAM_WRITE_LIMIT));
  EXPECT_EQ(pieces_.size(),
            (request.size() + SKYPE_STREAM_WRITE_LIMIT - 1) / SKYPE_STREAM_WRITE_LIMIT);

  // The answer is read in pieces of 97 bytes; the accumulator gives the step one whole answer.
  pilot_->fault("split-read size=97 count=always");
  const std::string answer = simpleResultFrame(args.requestID, 1200);
  pilot_->command("PEER-WRITE stream=server:1 data=" + hubtest::controlValue(answer));
  ASSERT_TRUE(waitFor([&] { return !answers.empty(); }, 20000));
  EXPECT_EQ(answers, std::vector<std::string>{args.requestID});
  int reads = 0;
  for (const std::string& line : pilot_->journal())
    reads += line.find(" ALTER APPLICATION voxhub READ server:1") != std::string::npos &&
             line.find(" in ") != std::string::npos;
  EXPECT_GE(reads, int((answer.size() + 96) / 97));

  // The far side closes its stream: the next streams list drops it and the step is failed.
  pilot_->command("PEER-DISCONNECT stream=server:1");
  ASSERT_TRUE(waitFor([&] { return connections_->count() == 0; }));
  EXPECT_FALSE(connections_->hasConnectionForResourceID(resource));
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& e : step->events)
      if (e.rfind("failure ", 0) == 0) return true;
    return false;
  }));
  EXPECT_FALSE(rrm_->getSkypeConnections()->sendPipeMessageToRemoteClient(resource, request));
}

}  // namespace
}  // namespace skypetest
