// The telepresence steps as a worker calls them: the handler runs on the GUI thread, reads the
// named parameters and has the global dataset manager add users or answer access requests;
// a refused parameter set fails the worker's call with its text.
#include "crossthread/telepresence_thread_safe_steps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/virtual_time.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/support/procsim_fixture.h"
#include "crossthread/support/telepresence_datasets.h"
#include "foundation/settings/app_settings.h"
#include "foundation/telepresence/telepresence_records.h"
#include "foundation/telepresence/telepresence_services.h"

namespace pcstest {

using hubtest::pumpUntilIdle;
namespace {

// Records what the access exchange sends, and on which thread.
class FakeSkypeLink : public ITelepresenceSkypeLink {
 public:
  std::string getCurrentUserHandle() override { return "hub.server"; }
  std::string sendAuthorizationRequestToUser(const std::string& userName,
                                             const std::string& message,
                                             const std::string&) override {
    // The name and message are logged exactly as received, so a test can check what the exchange
    // did to the user's input; the third argument is not recorded.
    commands.push_back("SET USER " + userName + " BUDDYSTATUS 2 " + message);
    threads.push_back(std::this_thread::get_id());
    return "";
  }
  std::string sendChatMessage(const std::string& userName, const std::string& text,
                              const std::string&) override {
    commands.push_back("MESSAGE " + userName + " " + text);
    threads.push_back(std::this_thread::get_id());
    return "";
  }
  std::vector<std::string> commands;
  // Grows in step with commands: entry i is the thread that sent command i.
  std::vector<std::thread::id> threads;
};

class TelepresenceSteps : public ProcSimTest {
 protected:
  // The base comes first because it sets up the manager, the repository and the request table. The
  // datasets must exist before the steps, which are constructed with a reference to them.
  void SetUp() override {
    ProcSimTest::SetUp();
    setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
    datasets = openTelepresenceDatasets();
    link = std::make_shared<FakeSkypeLink>();
    setTelepresenceSkypeLink(link);
    // The lambda captures the fixture, so TearDown has to unregister it before the fixture goes
    // away.
    setTelepresenceAlertsFunction([this](const std::string& text) { alerts.push_back(text); });
    steps = new TTelepresenceThreadSafeSteps(nullptr, *datasets);
  }
  // The base TearDown notifies only components made by newComponent, so these two are told of the
  // shutdown here, while the manager still exists. The steps are freed after the base has freed
  // the simulators whose work calls them, and the datasets after the steps that refer to them.
  void TearDown() override {
    steps->thdsafeAddTelepresenceUser->notifyShutdown();
    steps->thdsafeProcessAuthorizationRequest->notifyShutdown();
    ProcSimTest::TearDown();
    steps->Free();
    datasets.reset();
    setTelepresenceSkypeLink(nullptr);
    setTelepresenceAlertsFunction(nullptr);
    setProgramFilePathOverride("");
  }

  // One call of the component from a worker with the inputs `fill` sets (the components have
  // no time-out of their own: the caller gives 10 seconds); the error message of
  // a failed call, "" for success.
  std::string callFromWorker(TThreadSafeRequestStepComponent* component,
                             const std::function<void(ISimulateAProceduralCallParms&)>& fill) {
    // Simulators live until TearDown, so each call gets its own name: pcsTelepresence1, then
    // pcsTelepresence2. The GUI thread pumps inside runOnWorker meanwhile, which lets the handler
    // run and keeps the references captured here valid while the worker uses them.
    return runOnWorker("pcsTelepresence" + std::to_string(++calls_),
                       [&](TProceduralCallSimulator* self) {
                         IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
                         // Runs on the worker thread, before the request is handed over; whatever
                         // it captures from the test is used there while the GUI thread is still
                         // pumping.
                         fill(*parms);
                         component->executeRegular(self, parms, 10);
                       });
  }

  TelepresenceDatasets datasets;
  std::shared_ptr<FakeSkypeLink> link;
  std::vector<std::string> alerts;
  TTelepresenceThreadSafeSteps* steps = nullptr;

 private:
  int calls_ = 0;
};

TEST_F(TelepresenceSteps, TheComponentsAreAsDesigned) {
  struct Case {
    TThreadSafeRequestStepComponent* component;
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {steps->thdsafeAddTelepresenceUser, "thdsafeAddTelepresenceUser",
       "Assists a procedural call simulator in adding a new user to the approved remote "
       "telepresence user list"},
      {steps->thdsafeProcessAuthorizationRequest, "thdsafeProcessAuthorizationRequest",
       "Processes an authorization request"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.component->Name(), c.name);
    // An owner frees the components it owns, which is why the fixture frees only steps.
    EXPECT_EQ(c.component->Owner(), steps);
    EXPECT_EQ(c.component->vsi_Description, c.description);
    EXPECT_EQ(c.component->vsi_TimeOutSeconds, 0);
    EXPECT_FALSE(c.component->vsi_KeepAliveForExecuteRegular);
  }
}

TEST_F(TelepresenceSteps, AWorkersAccessRequestIsAnsweredOnTheGuiThread) {
  EXPECT_EQ(callFromWorker(steps->thdsafeProcessAuthorizationRequest,
                           [](ISimulateAProceduralCallParms& parms) {
                             parms.setNVP2Input(ALERT_USER, Variant(true));
                             // The padding and capitals are deliberate: the messages below show
                             // the name trimmed but with its case kept, while the user is looked
                             // up in lower case.
                             parms.setNVP2Input(REMOTE_USER_NAME, Variant("  New.Pilot "));
                             // Matches the administrator key K3Y-7Q of the test's permissions
                             // table despite the blanks and the lower case, so the user becomes an
                             // administrator.
                             parms.setNVP2Input(PARM_DATABASE_AUTH_KEY, Variant(" k3y-7q "));
                           }),
            "");
  EXPECT_TRUE(isTelepresenceUserAdmin(*datasets, "new.pilot"));
  // Stops the test here if the count differs, because the next check indexes the second entry. The
  // first command is only counted, not compared.
  ASSERT_EQ(link->commands.size(), 2u);
  EXPECT_EQ(link->commands[1],
            "MESSAGE New.Pilot authresponse{You have now have access to this server with "
            "administrator status}");
  // The test body runs on the GUI thread, so its own id is the one expected; a send made directly
  // from the worker would show a different id.
  for (std::thread::id id : link->threads) EXPECT_EQ(id, std::this_thread::get_id());
  // The grant, then the request's outcome lines, without the key.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(
      alerts[1],
      "New telepresence user added to the telepresence users list ->  from remote "
      "user(New.Pilot)\r\n"
      "Request for administrator access was received and accepted ->  from remote user(New.Pilot)");
}

TEST_F(TelepresenceSteps, SeveralRequestsAndUsersTravelAsLists) {
  // The flag asks for administrator status: "Two" is given true and is found as an administrator
  // below.
  TDynamicUserAccessPrivilegesArray_simple users = {{"one", false}, {"Two", true}};
  EXPECT_EQ(callFromWorker(steps->thdsafeAddTelepresenceUser,
                           [&](ISimulateAProceduralCallParms& parms) {
                             parms.setNVP2Input(ALERT_USER, Variant(false));
                             // Only the address travels, so the list must outlive the call. It is
                             // a local of the test, which does not go on until callFromWorker
                             // returns.
                             parms.setNVP2InputAsPointer(USER_ACCESS_PRIVILEGE_LIST, &users);
                           }),
            "");
  EXPECT_TRUE(isTelepresenceUser(*datasets, "one"));
  EXPECT_TRUE(isTelepresenceUserAdmin(*datasets, "two"));
  // ALERT_USER was false, yet the list still produced one alert for both users together.
  EXPECT_EQ(alerts.size(), 1u) << "a list is always shown";

  // "one" was added above without administrator status and gains it through the valid key. "three"
  // brings an unknown key and is not added, but the call still returns no error: a rejected
  // request is an answer, not a failed call.
  TDynamicUsersAwaitingAuthorizationArray requests = {{"one", "K3Y-7Q"}, {"three", "nope"}};
  EXPECT_EQ(callFromWorker(steps->thdsafeProcessAuthorizationRequest,
                           [&](ISimulateAProceduralCallParms& parms) {
                             parms.setNVP2Input(ALERT_USER, Variant(false));
                             parms.setNVP2InputAsPointer(USER_AUTH_REQ_LIST, &requests);
                           }),
            "");
  EXPECT_TRUE(isTelepresenceUserAdmin(*datasets, "one"));
  EXPECT_FALSE(isTelepresenceUser(*datasets, "three"));
  // The count includes the earlier call, so still 1 means that this list raised no alert.
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(TelepresenceSteps, MissingOrBlankParametersFailTheCall) {
  // Both empty lists are passed by address, so they are declared outside the table and outlive
  // every case.
  TDynamicUserAccessPrivilegesArray_simple noUsers;
  TDynamicUsersAwaitingAuthorizationArray noRequests;
  struct Case {
    bool addUser;
    std::function<void(ISimulateAProceduralCallParms&)> fill;
    const char* text;
  };
  // Each component is refused in three ways: a blank name, neither a name nor a list, and a list
  // without entries. The texts differ between the two components, so a case also shows which
  // handler refused.
  const Case cases[] = {
      {true,
       [](ISimulateAProceduralCallParms& p) { p.setNVP2Input(REMOTE_USER_NAME, Variant(" ")); },
       "(TfrmD.thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe) The remote telepresence "
       "user name can not be "
       "blank."},
      {true, [](ISimulateAProceduralCallParms&) {},
       "(TfrmD.thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe) You must provide one or "
       "more remote "
       "telepresence user names."},
      {true,
       [&](ISimulateAProceduralCallParms& p) {
         p.setNVP2InputAsPointer(USER_ACCESS_PRIVILEGE_LIST, &noUsers);
       },
       "(TfrmD.thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe) The remote telepresence "
       "user name list is "
       "empty."},
      {false,
       [](ISimulateAProceduralCallParms& p) { p.setNVP2Input(REMOTE_USER_NAME, Variant("")); },
       "(TfrmD.thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe) The remote "
       "telepresence user name can "
       "not be blank."},
      {false, [](ISimulateAProceduralCallParms&) {},
       "(TfrmD.thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe) You must provide "
       "one or more remote "
       "telepresence \"user names/authorization key\" pairs."},
      {false,
       [&](ISimulateAProceduralCallParms& p) {
         p.setNVP2InputAsPointer(USER_AUTH_REQ_LIST, &noRequests);
       },
       "(TfrmD.thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe) The remote "
       "telepresence user name "
       "list is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = callFromWorker(
        c.addUser ? steps->thdsafeAddTelepresenceUser : steps->thdsafeProcessAuthorizationRequest,
        [&](ISimulateAProceduralCallParms& parms) {
          // Alerts are requested in every case, so the empty alert list checked after the loop
          // shows that a refusal stays silent even then.
          parms.setNVP2Input(ALERT_USER, Variant(true));
          c.fill(parms);
        });
    // A substring search, because the worker's error may carry more text around the handler's own.
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
  // Checked once after all six cases: a refused parameter set must fail before anything is sent or
  // shown.
  EXPECT_TRUE(link->commands.empty());
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace pcstest
