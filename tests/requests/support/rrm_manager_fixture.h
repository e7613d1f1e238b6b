/*
 * A test drives the manager from both sides: receive() decodes a frame and posts it to the
 * manager's window, and what the manager sends through peerCarrier is kept there for sentHeader()
 * to decode. SetUp puts the Skype fakes in place before it builds the manager. TearDown goes the
 * other way: it pumps, empties the table, frees the manager and only then drops the fakes.
 */
#pragma once
// A request result manager on the test thread with the Skype link faked, a peer reached through
// the local connections (resource ID "PEER"), exceptions of the message loop collected, the
// virtual clock and a clean request table. Pump with hubtest::pumpUntilIdle().
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/messages.h"
#include "requests/request_result_manager.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/rrm_carrier_fake.h"
#include "requests/support/rrm_skype_fakes.h"
#include "requests/support/test_request_step.h"
#include "rtl/exception.h"
#include "transport/pipe_message_kinds.h"
#include "vcl/application.h"

namespace rrmtest {

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    // Must precede the manager, so that a request for the link's services made during its
    // construction already meets the fakes.
    skype = std::make_unique<SkypeLinkFakes>();
    manager = new TframeRequestResultManager(nullptr, "frameRRM");
    table = getGlobalRequestTable();
    // The carrier must know the same ID under which it is added below, or
    // hasConnectionForResourceID would deny the peer.
    peerCarrier.known = {"PEER"};
    manager->getLocalConnections()->Add(
        "PEER", IPtr<IInterface>(static_cast<ITinySocketInterface*>(&peerCarrier)));
    peerID.processID = 4242;
    peerID.applicationTemporaryID = "{PEER-TEMP-ID}";
    peerID.exeFileName = "jobserver.exe";
    peerID.resourceID = "PEER";
  }
  void TearDown() override {
    // Pumping comes first so that messages still queued are handled while the manager, the fakes
    // and the steps exist.
    hubtest::pumpUntilIdle();
    // Steps a test left behind leave the process-wide table.
    for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
    // The manager is a raw pointer and is freed here by hand; the fakes and peerCarrier are still
    // alive at this point.
    manager->Free();
    skype.reset();
    hubtest::stopCollectingLoopErrors();
  }

  rqstest::StepArgs stepArgs(const std::string& requestID, const TExtendedResourceID& resource) {
    rqstest::StepArgs a;
    a.requestID = requestID;
    a.resourceID = resource;
    a.table = table;
    a.manager = IPtr<IManageRequestSteps>(manager);
    return a;
  }
  // The step is always addressed to the peer; tests that need another resource start from
  // stepArgs().
  IPtr<rqstest::TTestRequestStep> newStep(const std::string& requestID, bool keepAlive = false,
                                          IPtr<IRequestChainlet> chainlet = nullptr) {
    auto a = stepArgs(requestID, peerID);
    a.keepAlive = keepAlive;
    a.chainlet = std::move(chainlet);
    return rqstest::newTestStep(a);
  }
  bool listed(const std::string& requestID) {
    IPtr<IRequestStep> step;
    table->find(requestID, step);
    return bool(step);
  }

  // The peer's frame arrives as a carrier posts it.
  void receive(const std::string& frame, const TExtendedResourceID& from) {
    IPtr<IPipeMessageHeaderHelper> header;
    std::string body;
    // A failed ASSERT leaves only this helper: nothing is posted, and the test body runs on.
    ASSERT_TRUE(decodePipeMessage_headerfields(cipher.get(), frame, header, body));
    IPtr<IPostMessageUserData> message(new TNewPipeMessageFromDataLink(
        IPtr<ITinySocketInterface>(static_cast<ITinySocketInterface*>(&peerCarrier)), from, header,
        body));
    PostMessageWithUserDataIntf(manager->getWindowHandle(), WM_NEW_PIPE_MESSAGE,
                                POSTED_WPARAM_INTERFACE, message);
    // Pumps before returning, so the caller can check the manager's reaction at once.
    hubtest::pumpUntilIdle();
  }
  void receive(const std::string& frame) { receive(frame, peerID); }

  // The header of the n-th frame the peer got.
  IPtr<IPipeMessageHeaderHelper> sentHeader(size_t n, std::string* body = nullptr) {
    IPtr<IPipeMessageHeaderHelper> header;
    std::string b;
    EXPECT_LT(n, peerCarrier.frames.size());
    // EXPECT_LT does not stop the function, so this check prevents an access past the end. The
    // caller then gets a null header and an untouched body; n counts from 0, so with one frame
    // only n = 0 is valid.
    if (n >= peerCarrier.frames.size()) return header;
    EXPECT_TRUE(decodePipeMessage_headerfields(cipher.get(), peerCarrier.frames[n], header, b));
    if (body) *body = b;
    return header;
  }
  std::string mainLog() { return manager->memoLog->Lines()->Text(); }

  // Declared first, so it is built before the other members and destroyed after them.
  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 17, 10, 0, 0, 0)};
  hubtest::DebugCapture debug_;
  std::unique_ptr<SkypeLinkFakes> skype;
  TframeRequestResultManager* manager = nullptr;
  IPtr<IRequestTable> table;
  // Held by value: its reference counting does nothing, and it lives until after TearDown has
  // freed the manager.
  FakeCarrier peerCarrier{"peer"};
  TExtendedResourceID peerID;
  // One cipher serves both directions, for frames fed in and for frames sent out.
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  std::vector<std::string> loopErrors;
};

}  // namespace rrmtest
