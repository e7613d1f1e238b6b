// The CURQS form's Skype steps as a worker thread calls them, against the client stand-in in its
// own process: the chats a user wrote and one property of a chat message come back as the
// stand-in answers them, a sent chat arrives at the other account and the send ends only when
// Skype answered (with Skype's refusal as its failure), wrong arguments raise before anything
// goes to Skype, the steps' time-outs run on the virtual clock, and the test tabs (the Skype
// query, the phony results for a subscribed step) work on the started form. The stand-ins run
// on the real clock; the waits for what they send are real-time waits that never move virtual
// time, except where a test lets a step time out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/curqs_form.h"
#include "client/support/global_curqs_form.h"
#include "client/support/program_skype_forms_fixture.h"
#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/skype_standin_process.h"
#include "crossthread/mutex_repository_for_main_thread.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/state_machine_thread_safe_component.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "plat/clock.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "requests/procedural_call_parms.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "rtl/sysutils.h"
#include "skype/support/memo_lines.h"
#include "skype/support/standin_link_fixture.h"
#include "transport/proxy_link_sender.h"
#include "vcl/dialog_script.h"

namespace {

using ::testing::HasSubstr;

// What a worker's call gave: its value or the class and message of what it raised, and the
// virtual time it took.
struct Outcome {
  std::vector<std::string> values;
  std::string errorClass;
  std::string error;
  plat::Ticks elapsed = 0;
};

class CURQSSkypeSteps : public clienttest::ProgramSkypeFormsTest {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors_, &loopErrorsLock_);
    StandinLinkTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    dialogs_ = std::make_shared<vcl::DialogScript>();
    previousDialogs_ = vcl::setDialogService(dialogs_);
    alice_ = &startStandin("alice");
    bob_ = &startStandin("bob");
    alice_->command("PEER name=carol online=yes");
    // The Skype forms as the program makes them, attached to alice's client, then the CURQS form
    // shown (started).
    attachProgramFormsTo(*alice_);
    if (HasFatalFailure()) return;
    // As the program's main does before its forms: the state machine test tab's machine gets its
    // component for calls from other threads.
    setStateMachineThreadSafeComponentFactory(newStateMachineThreadSafeRequestStepComponent);
    curqs_ = clienttest::makeGlobalCURQSForm();
    curqs_->Show();
    ASSERT_TRUE(waitFor([&] { return curqs_->started(); }));
  }
  void TearDown() override {
    // A worker still waiting (a failed test) gives up on its own time-out first.
    if (HasFailure())
      for (int i = 0; i < 400; ++i) (*time_)->advance(100);
    for (TProceduralCallSimulator* simulator : simulators_) simulator->cleanUp();
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
    for (TProceduralCallSimulator* simulator : simulators_) simulator->Free();
    FreeAndNil(curqs_);
    setStateMachineThreadSafeComponentFactory(nullptr);
    freeProgramForms();
    StandinLinkTest::TearDown();
    vcl::setDialogService(previousDialogs_);
    hubtest::stopCollectingLoopErrors();
  }

  // Runs call on a simulator's worker once; what it gave (or raised). With letTimePass the
  // virtual clock moves a tenth of a second at a time while the worker waits.
  Outcome onWorker(const std::function<std::vector<std::string>(TProceduralCallSimulator*)>& call,
                   bool letTimePass = false) {
    auto* simulator = new TProceduralCallSimulator(nullptr);
    simulator->SetName("pcsWorker" + std::to_string(simulators_.size()));
    simulators_.push_back(simulator);
    auto out = std::make_shared<Outcome>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    simulator->OnThreadExecute = [call, out, done](TProceduralCallSimulator* self) {
      self->terminateWorkerThread();
      const plat::Ticks start = plat::clock().ticks();
      try {
        out->values = call(self);
      } catch (const Exception& E) {
        out->errorClass = E.ClassName();
        out->error = E.Message;
      }
      out->elapsed = plat::clock().ticks() - start;
      done->store(true);
    };
    simulator->BeginLoading();
    simulator->EndLoading();
    simulator->start();
    const bool ended = waitFor(
        [&] {
          if (letTimePass && !done->load()) (*time_)->advance(100);
          return done->load();
        },
        30000);
    EXPECT_TRUE(ended) << "the worker's call did not end";
    return *out;
  }
  // One text result as a one-item list.
  static std::vector<std::string> one(const std::string& text) { return {text}; }

  // Chat messages from carol at alice's client; their IDs, oldest first.
  std::vector<std::string> carolWrites(const std::vector<std::string>& bodies) {
    for (const std::string& body : bodies)
      EXPECT_EQ(alice_->command("PEER-CHAT from=carol text=" + hubtest::controlValue(body)), "OK");
    Outcome ids = onWorker([&](TProceduralCallSimulator* self) {
      return curqs_->wrapsim_SkypeGetChatsForUser(self, "carol", 30);
    });
    EXPECT_EQ(ids.error, "");
    return ids.values;
  }
  // The chat commands programs sent to alice's client so far.
  size_t chatCommandsAtAlice() {
    size_t n = 0;
    for (const std::string& line : alice_->journal())
      n += line.find(" in ") != std::string::npos && line.find(" program:") != std::string::npos &&
           line.find("MESSAGE") != std::string::npos;
    return n;
  }
  // The mutexes the form's repository holds for the simulators that called through it.
  int repositoryMutexes() {
    auto* repository = dynamic_cast<TMutexRepositoryForMainThread*>(
        curqs_->MutexRepositoryComponent1->intfMutexRepositoryForMainThread().get());
    return repository ? repository->getHolderCount() : -1;
  }
  std::vector<std::string> loopErrors() {
    std::lock_guard hold(loopErrorsLock_);
    return loopErrors_;
  }

  hubtest::SkypeStandinProcess* alice_ = nullptr;
  hubtest::SkypeStandinProcess* bob_ = nullptr;
  TfrmCURQS* curqs_ = nullptr;
  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  std::vector<TProceduralCallSimulator*> simulators_;
  std::vector<std::string> loopErrors_;
  std::mutex loopErrorsLock_;
};

TEST_F(CURQSSkypeSteps, ChatsAndPropertiesAsAnswered) {
  const std::vector<std::string> bodies = {"Hello robot",
                                           "Gr\xFC\xDF"
                                           "e \x80 und \xE9t\xE9"};
  const std::vector<std::string> ids = carolWrites(bodies);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);

  struct Case {
    const char* what;
    std::function<std::string(TProceduralCallSimulator*, const std::string&)> call;
    std::function<std::string(size_t)> expected;
  };
  const Case cases[] = {
      {"body",
       [&](TProceduralCallSimulator* s, const std::string& id) {
         return curqs_->wrapsim_getChatMessageBody(s, id, 30);
       },
       [&](size_t i) { return bodies[i]; }},
      {"author",
       [&](TProceduralCallSimulator* s, const std::string& id) {
         return curqs_->wrapsim_getChatMessageAuthor(s, id, 30);
       },
       [](size_t) { return std::string("carol"); }},
      {"status",
       [&](TProceduralCallSimulator* s, const std::string& id) {
         return curqs_->wrapsim_getChatMessageStatus(s, id, 30);
       },
       [](size_t) { return std::string("RECEIVED"); }},
      {"any property, the ID trimmed",
       [&](TProceduralCallSimulator* s, const std::string& id) {
         return curqs_->wrapsim_doGetChatMessageProperty(s, "  " + id + " ", " FROM_DISPNAME ", 30);
       },
       [](size_t) { return std::string("carol"); }},
  };
  for (const Case& c : cases)
    for (size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + " of message " + ids[i]);
      Outcome out =
          onWorker([&](TProceduralCallSimulator* self) { return one(c.call(self, ids[i])); });
      EXPECT_EQ(out.error, "");
      EXPECT_EQ(out.values, one(c.expected(i)));
    }

  // A user who wrote nothing: no IDs.
  Outcome none = onWorker([&](TProceduralCallSimulator* self) {
    return curqs_->wrapsim_SkypeGetChatsForUser(self, "dave", 30);
  });
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.values.empty());
}

TEST_F(CURQSSkypeSteps, SentChatArrives) {
  const std::string body = "Zugang erteilt: r\xF6vio \xA9";
  const size_t journalBefore = bob_->journal().size();
  Outcome sent = onWorker([&](TProceduralCallSimulator* self) {
    curqs_->wrapsim_SkypeSendChatMessage(self, "bob", "  " + body + "  ", 2);
    return std::vector<std::string>{};
  });
  EXPECT_EQ(sent.error, "");
  // Alice's own client holds it as hers, the body trimmed.
  Outcome mine = onWorker([&](TProceduralCallSimulator* self) {
    std::vector<std::string> out;
    for (const std::string& id : curqs_->wrapsim_SkypeGetChatsForUser(self, "alice", 30))
      out.push_back(curqs_->wrapsim_getChatMessageBody(self, id, 30));
    return out;
  });
  EXPECT_EQ(mine.values, one(body));
  // Bob's client received it from alice (no program is attached to bob's client to be told).
  const auto received = [&] {
    const std::vector<std::string> journal = bob_->journal();
    for (size_t i = journalBefore; i < journal.size(); ++i)
      if (journal[i].find(" in relay:alice ") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(waitFor(received, 5000));
  EXPECT_EQ(loopErrors(), std::vector<std::string>{});
}

TEST_F(CURQSSkypeSteps, RefusalEndsTheCall) {
  alice_->fault("error match=MESSAGE text=" +
                hubtest::controlValue("615 CHAT: chat with yourself is not possible"));
  Outcome refused = onWorker([&](TProceduralCallSimulator* self) {
    curqs_->wrapsim_SkypeSendChatMessage(self, "alice", "me myself", 30);
    return std::vector<std::string>{};
  });
  EXPECT_EQ(refused.errorClass, "EAsyncTaskError");
  EXPECT_THAT(refused.error, HasSubstr("615"));
  EXPECT_THAT(refused.error, HasSubstr("chat with yourself is not possible"));
  EXPECT_LT(refused.elapsed, 1000) << "it did not wait for a time-out";

  // The same refusal ends a query at once too.
  alice_->fault("error match=GET%20CHATMESSAGE text=" +
                hubtest::controlValue("14 Invalid message id"));
  Outcome unknown = onWorker([&](TProceduralCallSimulator* self) {
    return one(curqs_->wrapsim_getChatMessageBody(self, "999", 30));
  });
  EXPECT_EQ(unknown.errorClass, "EAsyncTaskError");
  EXPECT_THAT(unknown.error, HasSubstr("Invalid message id"));
  EXPECT_LT(unknown.elapsed, 1000);
}

TEST_F(CURQSSkypeSteps, WrongArgumentsSendNothing) {
  const std::string wrapper = "(TfrmCURQS.wrapsim_";
  const std::string step = "(TfrmCURQS.thdsafe";
  struct Case {
    std::function<void(TProceduralCallSimulator*)> call;
    std::string expected;
  };
  const Case cases[] = {
      {[&](TProceduralCallSimulator* s) { curqs_->wrapsim_getChatMessageBody(s, "   ", 30); },
       wrapper + "doGetChatMessageProperty) The chat ID is blank."},
      {[&](TProceduralCallSimulator* s) {
         curqs_->wrapsim_doGetChatMessageProperty(s, "12", " ", 30);
       },
       wrapper + "doGetChatMessageProperty) The property name is blank."},
      {[&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeSendChatMessage(s, "", "hi", 30); },
       wrapper + "SkypeSendChatMessage) The target user name is blank."},
      {[&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeSendChatMessage(s, "bob", "", 30); },
       wrapper + "SkypeSendChatMessage) The message body is blank."},
      // Blanks only pass the wrapper (not empty) and are refused by the step.
      {[&](TProceduralCallSimulator* s) {
         curqs_->wrapsim_SkypeSendChatMessage(s, "bob", "   ", 30);
       },
       step + "SendSkypeChatMessagevsi_OnExecuteStep_threadsafe) The message body is blank."},
      {[&](TProceduralCallSimulator* s) {
         curqs_->wrapsim_SkypeSendChatMessage(s, "  ", "hi", 30);
       },
       step + "SendSkypeChatMessagevsi_OnExecuteStep_threadsafe) The target user name is blank."},
      {[&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeGetChatsForUser(s, "", 30); },
       step + "SkypeGetChatsForUservsi_OnExecuteStep_threadsafe) The desired Skype user name can "
              "not be empty."},
  };
  const size_t before = chatCommandsAtAlice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Outcome out = onWorker([&](TProceduralCallSimulator* self) {
      c.call(self);
      return std::vector<std::string>{};
    });
    EXPECT_THAT(out.error, HasSubstr(c.expected));
    EXPECT_LT(out.elapsed, 1000);
  }
  EXPECT_EQ(chatCommandsAtAlice(), before);
}

// A proxy link that keeps what it was given to send, and on which thread.
class TRecordingProxyLink : public TPostMessageUserData, public virtual IProxyLink2Sender {
 public:
  RTL_CLASS_NAME(TRecordingProxyLink, TPostMessageUserData)
  TRecordingProxyLink() : TPostMessageUserData("proxy link") {}
  void send(const void* data, int32_t length) override {
    std::lock_guard hold(lock);
    sent.assign(static_cast<const char*>(data), size_t(length));
    onMainThread = IsMainThread();
  }
  std::mutex lock;
  std::string sent;
  bool onMainThread = false;
};

// The proxy link step, as a worker runs it (no wrapper): the worker's buffer goes through its
// link on the main thread; a missing link, an object that is no link and a missing buffer fail
// the call with their texts.
TEST_F(CURQSSkypeSteps, TheProxyLinkStepSendsAWorkersBufferOnTheMainThread) {
  auto link = IPtr<TRecordingProxyLink>(new TRecordingProxyLink());
  std::string data("block\0of bytes", 14);
  const std::string prefix = "(TfrmCURQS.thdsafeProxyLink2Sendervsi_OnExecuteStep_threadsafe)";
  struct Case {
    IPtr<IInterface> link;
    bool withBuffer;
    std::string error;
  };
  const Case cases[] = {
      {IPtr<IInterface>(link), true, ""},
      {nullptr, true, prefix + " The IProxyLink2Sender interface pointer is unassigned."},
      {IPtr<IInterface>(new TPostMessageUserData("not a link")), true, prefix},
      {IPtr<IInterface>(link), false,
       prefix + " The IDataBufferHolder interface pointer is unassigned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Outcome out = onWorker([&](TProceduralCallSimulator* self) {
      IPtr<ISimulateAProceduralCallParms> parms(new TSimulateAProceduralCallParms_threadsafe(
          self->getExtendedResourceID(), CURQS_PARMS_LOCK_TIMEOUT_MS,
          IPtr<IManageRequestSteps>(curqs_->frameRequestResultManager1)));
      parms->setInterfaceInput(PROXY_LINK2_INTERFACE, c.link);
      if (c.withBuffer)
        parms->setInterfaceInput(DATA_BUFFER, IPtr<IInterface>(new TDataBufferHolder(
                                                  data.data(), int32_t(data.size()))));
      curqs_->thdsafeProxyLink2Sender->executeRegular(self, parms, 5);
      return std::vector<std::string>{};
    });
    if (c.error.empty()) {
      EXPECT_EQ(out.error, "");
      std::lock_guard hold(link->lock);
      EXPECT_EQ(link->sent, data);
      EXPECT_TRUE(link->onMainThread);
    } else {
      EXPECT_THAT(out.error, HasSubstr(c.error));
      EXPECT_LT(out.elapsed, 1000);
    }
  }
}

TEST_F(CURQSSkypeSteps, TimeOutsOfTheSteps) {
  alice_->fault("hold-reply match=SEARCH count=always");
  alice_->fault("hold-reply match=MESSAGE count=always");
  struct Case {
    const char* what;
    std::function<void(TProceduralCallSimulator*)> call;
    plat::Ticks seconds;
  };
  const Case cases[] = {
      // Without a time-out of its caller the chats query has its siblings' 5 seconds.
      {"chats, no time-out given",
       [&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeGetChatsForUser(s, "carol", 0); },
       CURQS_SKYPE_STEP_TIMEOUT_SECONDS},
      {"chats, 12 seconds given",
       [&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeGetChatsForUser(s, "carol", 12); },
       12},
      // The logic form's chat worker gives 30.
      {"chats, the logic form's 30 seconds",
       [&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeGetChatsForUser(s, "carol", 30); },
       30},
      // A send waits its 30 seconds whatever it is given.
      {"send, 2 seconds given",
       [&](TProceduralCallSimulator* s) { curqs_->wrapsim_SkypeSendChatMessage(s, "bob", "x", 2); },
       CURQS_SEND_CHAT_TIMEOUT_SECONDS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome out = onWorker(
        [&](TProceduralCallSimulator* self) {
          c.call(self);
          return std::vector<std::string>{};
        },
        true);
    EXPECT_EQ(out.errorClass, "EAsyncTaskError") << out.error;
    EXPECT_THAT(out.error, HasSubstr("Time out occurred"));
    EXPECT_GE(out.elapsed, c.seconds * 1000);
    EXPECT_LT(out.elapsed, (c.seconds + PCS_WORKER_WAIT_MARGIN_SECONDS) * 1000);
  }
}

TEST_F(CURQSSkypeSteps, SkypeTestTab) {
  carolWrites({"one", "two"});
  quickSaveIniVar(curqs_->Name(), CURQS_TEST_SKYPE_USER_KEY, "carol");
  curqs_->btnTestSkypeCall->Click();
  ASSERT_TRUE(waitFor([&] { return curqs_->memoSkypeTestLog->Lines()->GetCount() >= 3; }));
  const std::vector<std::string> lines = skypetest::memoLines(curqs_->memoSkypeTestLog);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Chat Messages found for carol");
  EXPECT_THAT(lines[1], ::testing::StartsWith("Chat Message ID(0): "));
  EXPECT_THAT(lines[2], ::testing::StartsWith("Chat Message ID(1): "));

  // A second click runs again; a user without chats gives "(none)".
  quickSaveIniVar(curqs_->Name(), CURQS_TEST_SKYPE_USER_KEY, "dave");
  curqs_->btnTestSkypeCall->Click();
  ASSERT_TRUE(waitFor([&] { return curqs_->memoSkypeTestLog->Lines()->GetCount() >= 5; }));
  const std::vector<std::string> again = skypetest::memoLines(curqs_->memoSkypeTestLog);
  EXPECT_EQ(std::vector<std::string>(again.begin() + 3, again.end()),
            (std::vector<std::string>{"Chat Messages found for dave", "(none)"}));
}

// "Test ProcSim calling ProcSim": nothing runs before the click; the caller's worker calls the
// callee, whose answer it writes to the debug output; a second click runs again.
TEST_F(CURQSSkypeSteps, TheProcSimTabsCallerCallsTheCallee) {
  hubtest::DebugCapture debug;
  EXPECT_EQ(curqs_->procsimTestCallableProcSim_caller, nullptr);
  EXPECT_EQ(curqs_->procSimTestCallableProcSim_callee, nullptr);
  const std::string prefix = "(TfrmCURQS.procsimTestCallableProcSim_caller) ";
  auto answers = [&] {
    size_t n = 0;
    for (const std::string& line : debug.lines())
      n += line == prefix + "pass_back = Hello from the CALLEE Procsim!";
    return n;
  };
  for (size_t run = 1; run <= 2; ++run) {
    curqs_->btnTestProcSim->Click();
    ASSERT_TRUE(waitFor([&] { return answers() == run; })) << run;
  }
  size_t returned = 0;
  for (const std::string& line : debug.lines()) returned += line == prefix + "return value = True";
  EXPECT_EQ(returned, 2u);
}

// "TEST (anything)": each click starts a dummy thread of its own, which makes its parameter
// record and lets go of it; nothing else happens.
TEST_F(CURQSSkypeSteps, TheAnythingButtonsThreadMakesAndDropsARecord) {
  EXPECT_EQ(curqs_->dummyThread, nullptr);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    curqs_->btnTestAnything->Click();
    TDummyThread* thread = curqs_->dummyThread;
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitFor([&] { return thread->Finished(); }));
    EXPECT_TRUE(thread->droppedParms());
    EXPECT_EQ(thread->FatalException(), nullptr);
  }
  for (TMemo* memo : {curqs_->memoProcSimLog, curqs_->memoPEMLog, curqs_->memoStateMachineLog})
    EXPECT_EQ(memo->Lines()->Count(), 0) << memo->Name();
  EXPECT_EQ(loopErrors(), std::vector<std::string>{});
}

// "test PEM": the machine and its callees exist and wait for the click; the caller's worker
// calls the machine, whose two tasks hand the call to their callees; each callee's greeting
// comes back in "pass_back", every task result logs the statuses, the last one ends the run,
// and the worker logs what came back. A second click runs again on the same machine and callees.
TEST_F(CURQSSkypeSteps, ThePEMTabsMachineRunsBothCalleesForTheCaller) {
  EXPECT_EQ(curqs_->procsimPEMTest_caller, nullptr);
  for (TProceduralCallSimulator* callee :
       {curqs_->procsimPEMTest_callee1, curqs_->procsimPEMTest_callee2}) {
    ASSERT_NE(callee, nullptr);
    EXPECT_EQ(callee->getWorkerThread(), nullptr) << callee->Name() << " runs before its call";
  }
  EXPECT_EQ(curqs_->pemTest->tasks().count(), 2);
  const std::string received =
      "New and improved PEM Task Result received.  Current task statuses: ";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    curqs_->memoPEMLog->Lines()->Clear();
    curqs_->btnTestPEM->Click();
    ASSERT_TRUE(waitFor(
        [&] { return skypetest::memoHasLineContaining(curqs_->memoPEMLog, "strRetValue = "); }));
    const std::vector<std::string> lines = skypetest::memoLines(curqs_->memoPEMLog);
    std::string log;
    for (const std::string& line : lines) log += line + "\n";
    // A report per task result the machine's step took (the second task may have succeeded
    // before the first report is read: then one ends the run), the end, the caller's two lines.
    size_t reports = 0;
    for (const std::string& line : lines) reports += line.rfind(received, 0) == 0;
    EXPECT_GE(reports, 1u) << log;
    EXPECT_LE(reports, 2u) << log;
    const size_t lastReport = log.rfind(received);
    ASSERT_NE(lastReport, std::string::npos) << log;
    EXPECT_THAT(log.substr(lastReport),
                HasSubstr("Task (pemtaskTest1) status: succeeded\nTask (pemtaskTest2) status: "
                          "succeeded\n"))
        << log;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], ">>> All tasks have succeeded. Exiting.") << log;
    const std::string& passBack = lines[lines.size() - 2];
    EXPECT_THAT(passBack, ::testing::StartsWith("strPassBack = ")) << log;
    for (const char* callee : {"procsimPEMTest_callee1", "procsimPEMTest_callee2"})
      EXPECT_THAT(passBack, HasSubstr(std::string(" ---> Hello PEM TASK from: ") + callee));
    EXPECT_EQ(lines.back(), "strRetValue = ");
    // Only the current caller's mutex: that of the caller before went with it.
    EXPECT_EQ(repositoryMutexes(), 1);
  }
  EXPECT_EQ(loopErrors(), std::vector<std::string>{});
}

// "Test State Machine": the caller's worker calls the machine, whose first step answers with
// the caller's string and whose second adds its greeting; each step and the finalization log
// their lines and the worker logs "pass_back". A second click runs again.
TEST_F(CURQSSkypeSteps, TheStateMachineTabsMachineAnswersTheCaller) {
  EXPECT_EQ(curqs_->procSimCallStateMachine, nullptr);
  EXPECT_FALSE(curqs_->statemTest->isBusy());
  const std::string expectedPassBack =
      "strPassBack = stepReceive_statemTestreceived string: ProcSim calling state machine. "
      "stepGreet_statemTest: Hello from the state machine!";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    curqs_->memoStateMachineLog->Lines()->Clear();
    curqs_->btnTestStateMachine->Click();
    ASSERT_TRUE(waitFor([&] {
      return curqs_->memoStateMachineLog->Lines()->Count() >= 4 && !curqs_->statemTest->isBusy();
    }));
    std::vector<std::string> lines = skypetest::memoLines(curqs_->memoStateMachineLog);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], ">>> State machine step executed: stepReceive_statemTest");
    EXPECT_EQ(lines[1], ">>> State machine step executed: stepGreet_statemTest");
    // The finalization and the worker's line come from two threads: either may be first.
    std::sort(lines.begin() + 2, lines.end());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{">>> FINALIZE called.", expectedPassBack}));
    EXPECT_EQ(repositoryMutexes(), 1);
  }
  EXPECT_EQ(loopErrors(), std::vector<std::string>{});
}

TEST_F(CURQSSkypeSteps, ReleaseTheDogs) {
  curqs_->btnReleaseTheDogs->Click();
  ASSERT_EQ(dialogs_->shown().size(), 1u);
  EXPECT_EQ(dialogs_->shown()[0].request.text, "There are no subscribers.");

  // A worker's call of the test step waits until the phony result reaches it.
  auto* simulator = new TProceduralCallSimulator(nullptr);
  simulator->SetName("pcsDogs");
  simulators_.push_back(simulator);
  std::atomic<bool> done{false};
  std::string passBack, returned, error;
  simulator->OnThreadExecute = [&](TProceduralCallSimulator* self) {
    self->terminateWorkerThread();
    try {
      IPtr<ISimulateAProceduralCallParms> parms(new TSimulateAProceduralCallParms_threadsafe(
          self->getExtendedResourceID(), CURQS_PARMS_LOCK_TIMEOUT_MS,
          IPtr<IManageRequestSteps>(
              static_cast<IManageRequestSteps*>(curqs_->frameRequestResultManager1))));
      curqs_->thdsafeRQS_test->executeRegular(self, parms, 20);
      Variant value;
      parms->getNVP2Output(PARM_PASS_BACK, value);
      passBack = VarToStr(value);
      parms->getNVP2ReturnValue(value);
      returned = VarToStr(value);
    } catch (const Exception& E) {
      error = E.Message;
    }
    done.store(true);
  };
  simulator->BeginLoading();
  simulator->EndLoading();
  simulator->start();
  TDynamicStringArray ids;
  const bool subscribed = waitFor([&] {
    curqs_->subscribers().copySubscribers(ids);
    return ids.size() == 1;
  });
  ASSERT_TRUE(subscribed);
  EXPECT_FALSE(done.load());
  curqs_->btnReleaseTheDogsClick(nullptr);
  ASSERT_TRUE(waitFor([&] { return done.load(); }));
  EXPECT_EQ(error, "");
  EXPECT_EQ(passBack, "Back atcha.");
  EXPECT_EQ(returned, "Returning the favor.");
  EXPECT_EQ(
      skypetest::memoLines(curqs_->memoProcSimLog),
      (std::vector<std::string>{
          "Execute() called for Request Step ID: " + ids[0],
          "OnProcessResults() called for Request Step ID: " + ids[0],
          "Finalize() called with bFailureNotification(False) for Request Step ID: " + ids[0]}));
}

}  // namespace
