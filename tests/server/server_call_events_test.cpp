// The server main form's Skype call events against the client stand-in of the robot's account
// in its own process, the main form among the program block's forms (the call manager's form
// with them): a call of a telepresence user is answered (a name differing only in letter case
// too), any other call keeps ringing; the answered call shows the call manager in progress,
// its app-to-app stream sets the flag, and its end runs the disconnect machine once and clears
// the flag. Machine time-outs run on the virtual clock; the stand-in answers in real time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/csv/global_dataset_manager.h"
#include "requests/request_step_component.h"
#include "rtl/sysutils.h"
#include "server/main_hubrion_form.h"
#include "server/support/call_events_fixture.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_comm_manager.h"
#include "skype/support/memo_lines.h"

namespace {

using servertest::Lines;
using skypetest::memoHasLineContaining;

class ServerCallEvents : public servertest::CallEventsTest {};

struct CallCase {
  const char* peer;
  const char* telepresenceUser;
  bool answered;
};

class CallFromCaller : public ServerCallEvents, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallFromCaller, OnlyATelepresenceUserIsAnswered) {
  const CallCase c = GetParam();
  startRobot(c.peer, c.telepresenceUser);
  if (HasFatalFailure()) return;
  const int32_t callID = ringToReady(c.peer);
  ASSERT_GT(callID, 0);
  const std::string pickUp = "Picking up call ID(" + std::to_string(callID) +
                             ") for a remote session with the remote caller named: " + c.peer;
  if (c.answered) {
    EXPECT_TRUE(waitFor([&] { return answered(callID); }));
    EXPECT_TRUE(memoHasLineContaining(main_->memoLog, pickUp));
  } else {
    // Give an answer every chance to go out: none does, the call keeps ringing.
    EXPECT_FALSE(waitFor([&] { return answered(callID); }, 500));
    EXPECT_FALSE(memoHasLineContaining(main_->memoLog, "Picking up call"));
    EXPECT_FALSE(callManager_->Visible());
  }
  EXPECT_TRUE(dialogs_->shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Callers, CallFromCaller,
                         ::testing::Values(CallCase{"alice", "alice", true},
                                           CallCase{"Alice", "alice", true},
                                           CallCase{"alice", "ALICE", true},
                                           CallCase{"mallory", "alice", false}),
                         [](const auto& info) {
                           return std::string(info.param.peer) + "_" +
                                  (info.param.answered ? "answered" : "ringing") +
                                  std::to_string(info.index);
                         });

TEST_F(ServerCallEvents, AnAnsweredCallRunsToItsEnd) {
  startRobot("alice", "alice");
  if (HasFatalFailure()) return;
  int disconnects = 0;
  // Freed before the main form's result manager, whose reference it holds.
  auto owned = std::make_unique<TRequestStepComponent>(nullptr);
  TRequestStepComponent* disconnect = owned.get();
  disconnect->SetName("RQS_DisconnectRovio_");
  disconnect->vsi_Description = "Disconnect the Rovio";
  disconnect->vsi_TimeOutSecs = 1;  // the stand-in step ends on the virtual clock
  disconnect->vsi_OnExecuteStep = [&](const IPtr<IPostMessageUserData>&) { ++disconnects; };
  TRequestStepComponent* const made = main_->RQS_DisconnectRovio_;
  main_->RQS_DisconnectRovio_ = disconnect;

  const int32_t callID = ringToReady("alice");
  ASSERT_GT(callID, 0);
  ASSERT_TRUE(waitFor([&] { return answered(callID); }));
  // In progress: the line and the call manager shown.
  EXPECT_TRUE(waitFor([&] {
    return memoHasLineContaining(
        main_->memoLog, "Call from (alice) in progress.  Call ID: " + std::to_string(callID));
  }));
  EXPECT_TRUE(callManager_->Visible());
  // The call's app-to-app stream is up.
  EXPECT_TRUE(waitFor([&] { return main_->FAP2APStreamReady; }));
  EXPECT_TRUE(memoHasLineContaining(main_->memoLog, "Skype AP2AP connection made."));
  EXPECT_EQ(disconnects, 0);

  robot_->command("PEER-HANGUP call=" + std::to_string(callID));
  EXPECT_TRUE(waitFor([&] { return !main_->FAP2APStreamReady; }));
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  EXPECT_EQ(disconnects, 1);
  EXPECT_TRUE(memoHasLineContaining(main_->memoLog, "No recording is running: none stopped."));
  EXPECT_TRUE(dialogs_->shown().empty());
  for (const auto& shown : dialogs_->shown())
    ADD_FAILURE() << shown.request.caption << ": " << shown.request.text;
  // The stand-in step times out and leaves the result manager before it goes.
  for (int i = 0; i < 3; ++i) (*time_)->advance(1000);
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  main_->RQS_DisconnectRovio_ = made;
}

TEST_F(ServerCallEvents, WithoutTheDisconnectMachineTheEndSaysSo) {
  startRobot("alice", "alice");
  if (HasFatalFailure()) return;
  TRequestStepComponent* const made = main_->RQS_DisconnectRovio_;
  main_->RQS_DisconnectRovio_ = nullptr;
  const int32_t callID = ringToReady("alice");
  ASSERT_GT(callID, 0);
  ASSERT_TRUE(waitFor([&] { return main_->FAP2APStreamReady; }));
  robot_->command("PEER-HANGUP call=" + std::to_string(callID));
  EXPECT_TRUE(waitFor([&] {
    return memoHasLineContaining(main_->memoLog,
                                 "The Rovio disconnect machine has not been made: nothing "
                                 "disconnected.");
  }));
  EXPECT_FALSE(main_->FAP2APStreamReady);
  main_->RQS_DisconnectRovio_ = made;
}

TEST_F(ServerCallEvents, AnUnassignedIncomingCallDetailRaises) {
  deviceRows({"rovio1"});
  startProgram();
  try {
    main_->SkypeComponent1vsi_OnIncomingCallIsReady(main_->SkypeComponent1, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TfrmMainHubrion.SkypeComponent1vsi_OnIncomingCallIsReadyg) The incoming call "
              "detail object is unassigned.");
  }
}

}  // namespace
