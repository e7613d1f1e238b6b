#pragma once
// The fixture of the call frames' checks: the client stand-in of the program's own account
// ("alice") in its own process, the global comm manager attached to it with a request result
// manager of the test thread as its request result manager and as the global Skype request step
// manager (so the frames' machines run as in a program), the "voxhub" application created, and a
// far side: a virtual partner of alice's stand-in, or a second account ("bob") in a stand-in of
// its own whose program end is a raw program window of the test process. A requester that
// records what it is answered. The component log comes to the link recorder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "requests/request_result_manager.h"
#include "requests/vsi_state_machine.h"
#include "skype/support/link_recorder.h"
#include "skype/support/standin_link_fixture.h"
#include "standins/support/program_window.h"
#include "transport/tiny_socket_interfaces.h"

namespace skypetest {

// A requester's tiny easy socket interface that records its answers.
class TRecordingRequester : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  RTL_CLASS_NAME(TRecordingRequester, TPostMessageUserData)
  TRecordingRequester() : TPostMessageUserData("requester") {}

  struct Answer {
    bool isError = false;
    std::string text;  // the error's message or the simple result's user message
    bool isTimeOut = false;
  };
  std::vector<Answer> answers;

  std::string getRequestStepID() override { return ""; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject, bool) override;
  void sendMessageToRemoteClient(const std::string& message) override;
  void sendSimpleResult(const IPtr<IAssociativeArray>& result) override;
  void sendBroadcastResult(const IPtr<IAssociativeArray>& result) override;
  void sendCCJResult(const IPtr<IInterface>&) override {}
};

// How a machine's run ended.
struct RunEnd {
  bool failed = false;
  std::string error;
  bool isTimeOut = false;
};

class CallFramesTest : public StandinLinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts alice's stand-in (with these options), attaches the comm manager to it and creates
  // the application.
  void startAlice(std::vector<std::string> options = {});
  // The global comm manager on the fixture's request result manager, which takes its Skype
  // events (as the program's Skype forms subscribe it), attached to no client yet.
  void makeLinkedManager();
  // Starts bob's stand-in and attaches the program window to it, which creates the application
  // there unless told not to (then bob's side never opens a stream).
  void startBob(std::vector<std::string> options = {}, bool withApplication = true);
  // A virtual partner of alice's stand-in.
  void addVirtualPartner(const std::string& name);
  // The texts bob's program got from bob's client.
  std::vector<std::string> bobTexts() const;
  // The ID of bob's one active call, as bob's client gives it.
  std::string bobActiveCall();
  // The sources of the streams lists the comm manager passed on, in order.
  std::vector<std::string> streamsLists() const;
  // Real-time wait that also counts virtual time on: each round advances ms.
  bool waitWhileAdvancing(const std::function<bool()>& condition, plat::Ticks stepMs, int rounds);
  // Records every end of the machine's runs.
  void recordRunEnds(TVSI_StateMachine* machine, std::vector<RunEnd>& ends);
  // Component log lines with that message.
  bool hasLogLine(const std::string& message) const;
  bool hasLogLineContaining(const std::string& part) const;

  hubtest::SkypeStandinProcess* alice_ = nullptr;
  hubtest::SkypeStandinProcess* bob_ = nullptr;
  std::unique_ptr<standintest::ProgramWindow> bobProgram_;
  TframeRequestResultManager* rrm_ = nullptr;
  std::unique_ptr<LinkRecorder> log_;
  IPtr<TRecordingRequester> requester_;
};

}  // namespace skypetest
