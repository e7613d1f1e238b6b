#include "server/support/call_events_fixture.h"

#include "foundation/csv/global_dataset_manager.h"
#include "rtl/sysutils.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_comm_manager.h"

namespace servertest {

void CallEventsTest::makeFormsAfterTheMainForm() {
  // The base hook comes first because it makes rrm_, which the call manager's form is handed next.
  MainFormTest::makeFormsAfterTheMainForm();
  callManager_ = Construct<TfrmManageSkypeCallToRobot>(nullptr);
  callManager_->setRequestResultManagerHost(rrm_);
  callManager_->setCallToRobotHost(main_->getCallToRobotHost());
}

// Runs before the main form is freed, so the form holding the main form's call host goes first.
void CallEventsTest::freeOtherForms() { FreeAndNil(callManager_); }

void CallEventsTest::startRobot(const std::string& peer, const std::string& telepresenceUser) {
  robot_ = &startStandin("bob", {"--answer=program"});
  robot_->command("PEER name=" + peer + " online=yes");
  saveDeviceRows();
  startProgram();
  ASSERT_EQ(steps(kStartUp).size(), 22u);
  frmD->addRemoteTelepresenceUser(telepresenceUser, false, false);
  manager_ = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
  ASSERT_NE(manager_, nullptr);
  // Subscribed after the main form: what it hears, the main form has heard before.
  manager_->getSubscriberForms().subscribe(recorder_->window(), "recorder",
                                           WM_SUBSCRIBE_ALL_MESSAGES);
  (*time_)->advance(1000);  // the Skype request result manager's first tick
  ASSERT_TRUE(waitFor([&] { return manager_->getReceiveWindow() != 0; }));
  ASSERT_TRUE(attachTo(*robot_));
  ASSERT_TRUE(waitFor([&] {
    IPtr<IOperationState> state;
    manager_->getSkypeEnvironmentState(state);
    return state && !state->isPending();
  }));
}

int32_t CallEventsTest::ringToReady(const std::string& peer) {
  const std::string answer = robot_->command("PEER-CALL from=" + peer);
  // A reply such as "OK 12" yields call ID 12; with another reply nothing is waited for.
  if (answer.rfind("OK ", 0) != 0) return -1;
  const int32_t callID = std::stoi(answer.substr(3));
  // The ready announcement carries no text of its own (a null datum) and the call read.
  const bool ready = waitFor([&] {
    // Each look rereads all events, and ID and peer must both match, so another call's
    // announcement does not count.
    for (const auto& event : recorder_->events)
      if (event.className == "TSKD_Null" && event.call.callID == callID &&
          event.call.partnerHandle == peer)
        return true;
    return false;
  });
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
  if (!ready) {
    // ADD_FAILURE does not leave the function, so the whole journal is reported and -1 is still
    // returned.
    for (const std::string& line : robot_->journal()) ADD_FAILURE() << "journal: " << line;
  }
  return ready ? callID : -1;
}

bool CallEventsTest::answered(int32_t callID) {
  // The spaces around the ID keep call 12 from matching a journal line about call 112 or 123.
  const std::string command = "SET CALL " + std::to_string(callID) + " STATUS INPROGRESS";
  for (const std::string& line : robot_->journal())
    if (line.find(command) != std::string::npos) return true;
  return false;
}

}  // namespace servertest
