// The Skype comm manager frame on its host form, against the client stand-in in its own
// process: the environment prepared after attach (the application, the version, the error-7
// test), a ringing call read to ready, the call's environment with its main stream, a chat
// message body gathered, a second call that moves neither call machine, the command console,
// the report and the one-instance rules. A Skype component of the test's own hears the
// announcements as the main form's does. Machine time-outs run on the virtual clock, which these
// tests never move past a step's time (the stand-in answers in real time).
#include "skype/frame_skype_comm_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/program_skype_link.h"
#include "common/skype_standin_process.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/command_line_args.h"
#include "requests/global_skype_rrm.h"
#include "rtl/sysutils.h"
#include "plat/files.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "skype/datam_global.h"
#include "skype/skype_detection_wizards.h"
#include "foundation/settings/app_settings.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_link_ports.h"
#include "skype/support/memo_lines.h"
#include "skype/support/standin_link_fixture.h"
#include "vcl/dialog_script.h"

namespace skypetest {
namespace {

struct Announced {
  std::vector<TSkypeCall> incoming;
  std::vector<TSkypeCall> environments;
  std::vector<TSKDRec_ChatMessageBody> bodies;
};

class SkypeCommManagerFrame : public StandinLinkTest {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors_, &loopErrorsLock_);
    StandinLinkTest::SetUp();
    dialogs_ = std::make_shared<vcl::DialogScript>();
    previousDialogs_ = vcl::setDialogService(dialogs_);
  }
  void TearDown() override {
    freeForm();
    StandinLinkTest::TearDown();
    vcl::setDialogService(previousDialogs_);
    hubtest::stopCollectingLoopErrors();
  }

  // The data module and the host form as the program makes them; the form's timer started.
  void makeForm(std::vector<std::string> arguments = {}) {
    setCommandLineArgumentsOverride(std::move(arguments));
    link_.make();
    datam_ = link_.datam;
    form_ = link_.form;
    frame_ = form_->frameSkypeCommManager1;
    manager_ = link_.manager;
    ASSERT_NE(manager_, nullptr);
    manager_->getSubscriberForms().subscribe(recorder_->window(), "recorder",
                                             WM_SUBSCRIBE_ALL_MESSAGES);
    listener_ = std::make_unique<TSkypeComponent>(nullptr);
    listener_->SetName("listener");
    listener_->vsi_OnIncomingCallIsReady = [this](TSkypeComponent*,
                                                  const IPtr<ISkypeIncomingCallIsReady>& e) {
      announced_.incoming.push_back(e->getSkypeCall());
      return true;
    };
    listener_->vsi_OnAP2APStreamIsReady = [this](TSkypeComponent*,
                                                 const IPtr<ISkypeCallEnvironmentIsReady>& e) {
      announced_.environments.push_back(e->getSkypeCall());
      return true;
    };
    listener_->vsi_OnChatMsgBodyReceived = [this](TSkypeComponent*,
                                                  const IPtr<ISKD_ChatMessageBody>& body) {
      announced_.bodies.push_back(body->getChatMessageBody());
      return true;
    };
    listener_->subscribeToSkypeCommManager();
    (*time_)->advance(1000);  // the form's first tick
    ASSERT_TRUE(waitFor([&] { return frame_->isStarted() && manager_->getReceiveWindow() != 0; }));
  }
  void freeForm() {
    // What the comm manager posted is taken before its receivers go (a message left in the
    // queue of a window that goes would never release its object).
    for (int i = 0; i < 8; ++i) (*time_)->advance(0);
    listener_.reset();
    link_.free();
    form_ = nullptr;
    datam_ = nullptr;
    manager_ = nullptr;
    frame_ = nullptr;
  }

  // Attached, and the environment prepared (whatever its outcome).
  bool attachAndPrepare(hubtest::SkypeStandinProcess& standin) {
    if (!attachTo(standin)) return false;
    const bool prepared = waitFor([&] { return environmentRunEnded(); });
    if (!prepared) {
      for (const std::string& line : standin.journal()) ADD_FAILURE() << "journal: " << line;
      for (const std::string& line :
           memoLines(frame_->frameMessageNormDiagError_skype->memoDiagnosticMessages))
        ADD_FAILURE() << "diagnostic: " << line;
    }
    return prepared;
  }
  // The robot's client with these virtual partners online, answering as the program says; the
  // form made, attached and its environment prepared. nullptr (with the failure) otherwise.
  hubtest::SkypeStandinProcess* preparedRobot(const std::vector<std::string>& peers) {
    auto& bob = startStandin("bob", {"--answer=program"});
    for (const std::string& peer : peers) bob.command("PEER name=" + peer + " online=yes");
    makeForm();
    if (HasFatalFailure() || !attachAndPrepare(bob)) return nullptr;
    return &bob;
  }
  // The peer calls the robot; the call's ID once the call was announced ready (-1 otherwise).
  int32_t ringToReady(hubtest::SkypeStandinProcess& standin, const std::string& peer) {
    const size_t before = announced_.incoming.size();
    const int32_t callID = ring(standin, peer);
    if (callID <= 0 || !waitFor([&] { return announced_.incoming.size() > before; })) return -1;
    return callID;
  }
  // A robot prepared with the one peer, and that peer's call ringing and announced ready: the
  // call's ID (-1 with the failure otherwise).
  int32_t readyCallFrom(const std::string& peer, hubtest::SkypeStandinProcess*& robot) {
    robot = preparedRobot({peer});
    return robot ? ringToReady(*robot, peer) : -1;
  }
  // The environment machine run again, as an attach success runs it.
  void prepareEnvironmentAgain() {
    TExtendedResourceID local;
    getLocalExtendedResourceID(local);
    frame_->statemPrepareSkypeEnvironment_->executeSkype(local, false, 0);
  }
  bool environmentRunEnded() {
    return !frame_->statemPrepareSkypeEnvironment_->isBusy() && environmentState() &&
           !environmentState()->isPending();
  }
  // The application commands the program sent since journal line `since` (program lines).
  std::vector<std::string> applicationCommandsSince(hubtest::SkypeStandinProcess& standin,
                                                    size_t since) {
    std::vector<std::string> out;
    const std::vector<std::string> lines = programLines(standin);
    for (size_t i = since; i < lines.size(); ++i) {
      if (lines[i].find(" in program:") == std::string::npos) continue;
      for (const char* command : {"CREATE APPLICATION voxhub", "DELETE APPLICATION voxhub"})
        if (lines[i].find(command) != std::string::npos) out.push_back(command);
    }
    return out;
  }
  IPtr<IOperationState> environmentState() {
    IPtr<IOperationState> state;
    manager_->getSkypeEnvironmentState(state);
    return state;
  }
  // The stand-in rings the robot for the peer; the call's ID here.
  int32_t ring(hubtest::SkypeStandinProcess& standin, const std::string& peer) {
    const std::string answer = standin.command("PEER-CALL from=" + peer);
    return answer.rfind("OK ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
  }
  bool journalHas(hubtest::SkypeStandinProcess& standin, const std::string& part) {
    for (const std::string& line : standin.journal())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // The journal lines of what passed between the stand-in and programs (not its control channel).
  std::vector<std::string> programLines(hubtest::SkypeStandinProcess& standin) {
    std::vector<std::string> out;
    for (const std::string& line : standin.journal())
      if (line.find(" program:") != std::string::npos) out.push_back(line);
    return out;
  }
  std::vector<std::string> loopErrors() {
    std::lock_guard hold(loopErrorsLock_);
    return loopErrors_;
  }

  // The detection wizard on its validate-environment step, after attach and preparation with
  // a client of this version; the version step's status is checked against `status`.
  void detectionWizardsLastSteps(const std::string& version, TWizIntPageCompletionStatus status) {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
    auto& bob = startStandin("bob", {"--version=" + version});
    makeForm();
    ASSERT_TRUE(attachAndPrepare(bob));
    ASSERT_TRUE(environmentState()->isSucceeded());
    std::unique_ptr<TfrmWizardSkypeDetection> detection(new TfrmWizardSkypeDetection(nullptr));
    initializeAllWizards(detection.get());
    detection->Show();
    ASSERT_TRUE(waitFor([&] { return detection->wizSkypeDetection->isInitialized(); }));
    auto* assistant = dynamic_cast<TWizardAssistant*>(
        detection->wizSkypeDetection->wizardAssistant()->getObjectInstance());
    ASSERT_NE(assistant, nullptr);
    assistant->jumpToStep(detection->wizpageValidateSkypeEnv.page);
    (*time_)->advance(1000);
    EXPECT_EQ(detection->wizpageValidateSkypeEnv.page->CompletionStatus(), twiSuccess);
    ASSERT_EQ(detection->wizSkypeDetection->ActivePage(), detection->wizPageSkypeVersionCheck.page);
    (*time_)->advance(1000);
    EXPECT_EQ(detection->wizPageSkypeVersionCheck.page->CompletionStatus(), status);
    EXPECT_EQ(detection->wizSkypeDetection->ActivePage() == detection->wizPageSUCCESS,
              status == twiSuccess);
    EXPECT_EQ(loopErrors(), std::vector<std::string>{});
  }

  hubtest::ProgramSkypeLink link_;
  TdatamGlobal* datam_ = nullptr;
  TfrmRequestResultManagerForSkype* form_ = nullptr;
  TframeSkypeCommManager* frame_ = nullptr;
  std::unique_ptr<TSkypeComponent> listener_;
  Announced announced_;
  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  std::vector<std::string> loopErrors_;
  std::mutex loopErrorsLock_;
};

TEST_F(SkypeCommManagerFrame, TheFormRegistersItsResultManagerAndStartsTheFrame) {
  makeForm();
  EXPECT_EQ(form_->Caption(), "Skype - Request Result Manager");
  EXPECT_EQ(getGlobalSkypeRRM().get(), form_->getRequestResultManager().get());
  EXPECT_EQ(manager_->getRequestResultManager().get(), form_->getRequestResultManager().get());
  EXPECT_TRUE(form_->started());
  EXPECT_GT(form_->getSocketServerPort(), 0);
  EXPECT_EQ(frame_->pagMain->ActivePage(), frame_->tabSkypeLogs);
  EXPECT_EQ(frame_->txtSkypeCommand->GetText(), "GET AUDIO_IN");
  EXPECT_TRUE(frame_->chkCommandID->Checked());
  EXPECT_TRUE(frame_->SkypeComponent1->isSubscribed());
  EXPECT_EQ(frame_->SkypeComponent1->vsi_NormDiagDebugFrame(),
            frame_->frameMessageNormDiagError_skype);
  form_->showRequestResultManagerLog();
  EXPECT_EQ(frame_->pagMain->ActivePage(), frame_->tabRequestResultManager);
  EXPECT_EQ(frame_->frameRequestResultManager1->pagMain->ActivePage(),
            frame_->frameRequestResultManager1->tabFocusLog);
}

TEST_F(SkypeCommManagerFrame, OneFrameAndOneFormPerProcess) {
  makeForm();
  try {
    TframeSkypeCommManager second(nullptr);
    ADD_FAILURE() << "a second frame was made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TframeSkypeCommManager.Create) Only one instance of the Skype Comm Manager frame "
              "is allowed per application.");
  }
  const IPtr<IInterface> before = getGlobalSkypeRequestStepManager();
  try {
    Construct<TfrmRequestResultManagerForSkype>(nullptr);
    ADD_FAILURE() << "a second form was made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TfrmRequestResultManagerForSkype.FormCreate) The global Skype RRM  has already "
              "been assigned.");
  }
  EXPECT_EQ(getGlobalSkypeRequestStepManager().get(), before.get());
  // The first frame works on.
  EXPECT_EQ(getGlobalSkypeCommManager().get(), static_cast<ISkypeCommManager*>(manager_));
}

TEST_F(SkypeCommManagerFrame, AttachPreparesTheEnvironment) {
  auto& bob = startStandin("bob");
  makeForm();
  ASSERT_TRUE(attachAndPrepare(bob));
  ASSERT_TRUE(environmentState()->isSucceeded());
  EXPECT_TRUE(manager_->isSkypeApplicationCreated());
  EXPECT_TRUE(manager_->hasSkypeVersion());
  EXPECT_FALSE(manager_->isInvalidWhatBugDetected());
  EXPECT_TRUE(journalHas(bob, "CREATE APPLICATION voxhub"));
  EXPECT_TRUE(journalHas(bob, "GET SKYPEVERSION"));
  EXPECT_TRUE(journalHas(bob, "GET AUDIO_IN"));
  EXPECT_TRUE(memoHasLineContaining(frame_->frameMessageNormDiagError_skype->memoDiagnosticMessages,
                                    "SKYPE COMPONENT: Skype API attachment succeeded."));
  EXPECT_TRUE(loopErrors().empty());
}

TEST_F(SkypeCommManagerFrame, APreparedEnvironmentGoesStraightToTheErrorSevenTest) {
  auto& bob = startStandin("bob");
  makeForm();
  ASSERT_TRUE(attachAndPrepare(bob));
  const size_t creates = [&] {
    size_t n = 0;
    for (const std::string& line : bob.journal()) n += line.find("CREATE APPLICATION") != line.npos;
    return n;
  }();
  const size_t seen = bob.journal().size();
  prepareEnvironmentAgain();
  ASSERT_TRUE(waitFor([&] { return environmentRunEnded(); }));
  EXPECT_TRUE(environmentState()->isSucceeded());
  size_t after = 0;
  bool audioIn = false;
  const std::vector<std::string> journal = bob.journal();
  for (size_t i = 0; i < journal.size(); ++i) {
    after += journal[i].find("CREATE APPLICATION") != std::string::npos;
    if (i >= seen) {
      EXPECT_EQ(journal[i].find("GET SKYPEVERSION"), std::string::npos) << journal[i];
      audioIn = audioIn || journal[i].find("GET AUDIO_IN") != std::string::npos;
    }
  }
  EXPECT_EQ(after, creates);
  EXPECT_TRUE(audioIn);
}

// The application left behind (the client still has it, this program does not know): the
// create is refused with 541, the application is deleted and created again.
TEST_F(SkypeCommManagerFrame, AnApplicationLeftBehindIsDeletedAndCreatedAgain) {
  auto& bob = startStandin("bob");
  makeForm();
  ASSERT_TRUE(attachAndPrepare(bob));
  manager_->setSkypeApplicationCreated(false);
  const size_t seen = programLines(bob).size();
  prepareEnvironmentAgain();
  ASSERT_TRUE(waitFor([&] { return environmentRunEnded(); }));
  EXPECT_TRUE(environmentState()->isSucceeded());
  EXPECT_TRUE(manager_->isSkypeApplicationCreated());
  const std::vector<std::string> sent = applicationCommandsSince(bob, seen);
  EXPECT_EQ(sent,
            (std::vector<std::string>{"CREATE APPLICATION voxhub", "DELETE APPLICATION voxhub",
                                      "CREATE APPLICATION voxhub"}));
  EXPECT_TRUE(memoHasLineContaining(frame_->frameMessageNormDiagError_skype->memoDiagnosticMessages,
                                    "INTERNAL: DELETING the VOXHUB application."));
}

// Each refusal of the create is met by a delete; the third entry of the create step ends the
// run. The second delete's reply is held (the application is gone by then, and the client
// would answer it with an error): a notification of the deletion answers it.
TEST_F(SkypeCommManagerFrame, TheCreateIsTriedTwiceAtMost) {
  auto& bob = startStandin("bob");
  makeForm();
  ASSERT_TRUE(attachAndPrepare(bob));
  manager_->setSkypeApplicationCreated(false);
  bob.fault("error match=CREATE count=always text=" +
            hubtest::controlValue("541 Application already exists"));
  const int held = bob.fault("hold-reply match=DELETE count=always");
  const size_t seen = programLines(bob).size();
  prepareEnvironmentAgain();
  auto sent = [&] { return applicationCommandsSince(bob, seen); };
  ASSERT_TRUE(waitFor([&] { return sent().size() == 2; }));
  bob.release(held);  // the first delete is answered
  ASSERT_TRUE(waitFor([&] { return sent().size() == 4; }));
  bob.command("NOTIFY text=" + hubtest::controlValue("DELETE APPLICATION voxhub"));
  ASSERT_TRUE(waitFor([&] { return environmentRunEnded(); }));
  EXPECT_EQ(sent(),
            (std::vector<std::string>{"CREATE APPLICATION voxhub", "DELETE APPLICATION voxhub",
                                      "CREATE APPLICATION voxhub", "DELETE APPLICATION voxhub"}));
  ASSERT_TRUE(environmentState()->isFailed());
  IPtr<IErrorObject> error;
  environmentState()->getErrorObject(error);
  ASSERT_TRUE(error);
  std::string message;
  error->getErrorMessage(message);
  EXPECT_NE(message.find("Skype AP2AP application creation failed and recovery efforts were "
                         "ineffective."),
            std::string::npos)
      << message;
  EXPECT_FALSE(manager_->isSkypeApplicationCreated());
}

TEST_F(SkypeCommManagerFrame, ErrorSevenToAudioIn) {
  const struct {
    bool restarted;
    bool succeeded;
    bool flagSet;
  } cases[] = {{false, true, true}, {true, false, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restarted ? "restarted" : "first start");
    auto& bob = startStandin("bob" + std::to_string(n++));
    bob.fault("error match=GET%20AUDIO_IN text=" + hubtest::controlValue("7 GET: invalid WHAT"));
    makeForm(c.restarted ? std::vector<std::string>{"restarted"} : std::vector<std::string>{});
    ASSERT_TRUE(attachAndPrepare(bob));
    const IPtr<IOperationState> state = environmentState();
    EXPECT_EQ(state->isSucceeded(), c.succeeded);
    EXPECT_EQ(manager_->isInvalidWhatBugDetected(), c.flagSet);
    if (!c.succeeded) {
      IPtr<IErrorObject> error;
      state->getErrorObject(error);
      ASSERT_TRUE(error);
      std::string message;
      error->getErrorMessage(message);
      EXPECT_NE(message.find("Restarted the application to recover from a Skype Error 7 (Invalid "
                             "What).  Recovery attempt failed."),
                std::string::npos)
          << message;
      EXPECT_TRUE(memoHasLineContaining(frame_->frameMessageNormDiagError_skype->memoErrorMessages,
                                        "Recovery attempt failed."));
    }
    freeForm();
    bob.kill();
  }
}

TEST_F(SkypeCommManagerFrame, ARingingCallIsReadToReady) {
  hubtest::SkypeStandinProcess* robot = nullptr;
  const int32_t callID = readyCallFrom("alice", robot);
  ASSERT_GT(callID, 0);
  auto& bob = *robot;
  ASSERT_EQ(announced_.incoming.size(), 1u);
  const TSkypeCall& call = announced_.incoming[0];
  EXPECT_EQ(call.callID, callID);
  EXPECT_EQ(call.partnerHandle, "alice");
  EXPECT_NE(call.callType, sctNoCall);
  EXPECT_EQ(frame_->getRingingCallID(), callID);
  for (const char* property : {"TYPE", "VIDEO_STATUS", "PARTNER_HANDLE"})
    EXPECT_TRUE(journalHas(bob, "GET CALL " + std::to_string(callID) + " " + property)) << property;
  EXPECT_TRUE(waitFor([&] { return !frame_->statemCallIsRinging->isBusy(); }));
  EXPECT_TRUE(memoHasLineContaining(frame_->frameMessageNormDiagError_skype->memoDiagnosticMessages,
                                    "SKYPE COMPONENT: Call is ringing."));
  EXPECT_TRUE(loopErrors().empty());
}

// A client that never answers the call's type: the step's 3 s (virtual) end the run, the error
// shows on the Errors tab and no call is announced.
TEST_F(SkypeCommManagerFrame, ARingingStepWithoutAnswerTimesOut) {
  hubtest::SkypeStandinProcess* robot = preparedRobot({"alice"});
  ASSERT_TRUE(robot);
  auto& bob = *robot;
  bob.fault("drop-reply match=GET%20CALL count=always");
  const int32_t callID = ring(bob, "alice");
  ASSERT_TRUE(waitFor([&] { return frame_->statemCallIsRinging->isBusy(); }));
  ASSERT_FALSE(bob.waitForJournal("GET CALL " + std::to_string(callID) + " TYPE", 10000,
                                  [&] { (*time_)->advance(0); })
                   .empty());
  // The step's time is looked at on the machine's one-second ticks.
  (*time_)->advance(2500);
  EXPECT_TRUE(frame_->statemCallIsRinging->isBusy());
  (*time_)->advance(1500);
  EXPECT_TRUE(waitFor([&] { return !frame_->statemCallIsRinging->isBusy(); }));
  EXPECT_FALSE(memoLines(frame_->frameMessageNormDiagError_skype->memoErrorMessages).empty());
  EXPECT_TRUE(announced_.incoming.empty());
}

TEST_F(SkypeCommManagerFrame, ACallInProgressGetsItsMainStream) {
  hubtest::SkypeStandinProcess* robot = nullptr;
  const int32_t callID = readyCallFrom("alice", robot);
  ASSERT_GT(callID, 0);
  auto& bob = *robot;
  manager_->cmdAnswerCall(callID, "");
  ASSERT_TRUE(waitFor([&] { return announced_.environments.size() == 1; }));
  const TSkypeCall& call = announced_.environments[0];
  EXPECT_EQ(call.callID, callID);
  EXPECT_EQ(call.mainAppStreamID.partnerHandle, "alice");
  EXPECT_FALSE(isSkypeStreamIDInvalid(call.mainAppStreamID));
  EXPECT_TRUE(journalHas(bob, "ALTER APPLICATION voxhub CONNECT alice"));
  // The data module holds the memo of that stream.
  ASSERT_TRUE(datam_->getMainStreamMemo());
  EXPECT_EQ(datam_->getMainStreamCallID(), callID);
  TExtendedResourceID held, wanted;
  datam_->getMainStreamMemo()->getExtendedResourceID(held);
  skypeStreamIDToExtendedResourceID(call.mainAppStreamID, wanted);
  EXPECT_EQ(held.resourceID, wanted.resourceID);
  EXPECT_TRUE(waitFor([&] {
    return memoHasLineContaining(frame_->frameRequestResultManager1->memoFocusLog,
                                 "AP2AP stream is ready");
  }));
  // The call ends: the memo goes.
  bob.command("PEER-HANGUP call=" + std::to_string(callID));
  EXPECT_TRUE(waitFor([&] { return !datam_->getMainStreamMemo(); }));
  EXPECT_TRUE(loopErrors().empty());
}

TEST_F(SkypeCommManagerFrame, AFinishedCallEndsItsEnvironmentRun) {
  hubtest::SkypeStandinProcess* robot = nullptr;
  const int32_t callID = readyCallFrom("alice", robot);
  ASSERT_GT(callID, 0);
  auto& bob = *robot;
  bob.fault("hold-reply match=GET%20APPLICATION");
  manager_->cmdAnswerCall(callID, "");
  ASSERT_TRUE(waitFor([&] { return frame_->statemPrepareSkypeCallEnvironment->isBusy(); }));
  ASSERT_FALSE(bob.waitForJournal("GET APPLICATION voxhub STREAMS").empty());
  bob.command("PEER-HANGUP call=" + std::to_string(callID));
  EXPECT_TRUE(waitFor([&] { return !frame_->statemPrepareSkypeCallEnvironment->isBusy(); }));
  EXPECT_TRUE(announced_.environments.empty());
  bob.release();
}

// A second call ringing during the robot's call moves neither machine of the first call.
TEST_F(SkypeCommManagerFrame, ASecondCallMovesNeitherMachineOfTheFirst) {
  hubtest::SkypeStandinProcess* robot = preparedRobot({"alice", "carol"});
  ASSERT_TRUE(robot);
  auto& bob = *robot;

  // The ringing machine waits for the first call's type; the second call's properties come.
  const int holdCalls = bob.fault("hold-reply match=GET%20CALL");
  const int32_t first = ring(bob, "alice");
  ASSERT_TRUE(waitFor([&] { return frame_->statemCallIsRinging->isBusy(); }));
  ASSERT_FALSE(bob.waitForJournal("GET CALL " + std::to_string(first) + " TYPE").empty());
  const int32_t second = first + 1000;
  for (const char* property :
       {"TYPE INCOMING_P2P", "VIDEO_STATUS VIDEO_NONE", "PARTNER_HANDLE carol"})
    bob.command("NOTIFY text=" +
                hubtest::controlValue("CALL " + std::to_string(second) + " " + property));
  ASSERT_TRUE(waitFor([&] {
    return eventsWithSource("CALL " + std::to_string(second) + " PARTNER_HANDLE carol") == 1;
  }));
  EXPECT_EQ(frame_->statemCallIsRinging->activeStep(), frame_->stepGetCallType);
  EXPECT_EQ(frame_->getRingingCallID(), first);
  bob.release(holdCalls);
  bob.command("CLEAR-FAULTS");
  ASSERT_TRUE(waitFor([&] { return announced_.incoming.size() == 1; }));
  EXPECT_EQ(announced_.incoming[0].callID, first);
  EXPECT_EQ(announced_.incoming[0].partnerHandle, "alice");

  // The call machine waits for the streams list; the second call rings and finishes.
  const int holdStreams = bob.fault("hold-reply match=GET%20APPLICATION");
  manager_->cmdAnswerCall(first, "");
  ASSERT_TRUE(waitFor([&] { return frame_->statemPrepareSkypeCallEnvironment->isBusy(); }));
  ASSERT_FALSE(bob.waitForJournal("GET APPLICATION voxhub STREAMS").empty());
  const int32_t ringing = ring(bob, "carol");
  ASSERT_TRUE(waitFor([&] {
    return eventsWithSource("CALL " + std::to_string(ringing) + " STATUS RINGING") == 1;
  }));
  bob.command("NOTIFY text=" +
              hubtest::controlValue("CALL " + std::to_string(ringing) + " STATUS FINISHED"));
  ASSERT_TRUE(waitFor([&] {
    return eventsWithSource("CALL " + std::to_string(ringing) + " STATUS FINISHED") == 1;
  }));
  EXPECT_TRUE(frame_->statemPrepareSkypeCallEnvironment->isBusy());
  EXPECT_EQ(frame_->getCallEnvironmentCallID(), first);
  // The ringing machine did not run for the second call.
  EXPECT_FALSE(frame_->statemCallIsRinging->isBusy());
  EXPECT_EQ(frame_->getRingingCallID(), first);
  bob.release(holdStreams);
  bob.command("CLEAR-FAULTS");
  ASSERT_TRUE(waitFor([&] { return announced_.environments.size() == 1; }));
  EXPECT_EQ(announced_.environments[0].callID, first);
  EXPECT_EQ(announced_.incoming.size(), 1u);
  EXPECT_EQ(datam_->getMainStreamCallID(), first);
  EXPECT_TRUE(loopErrors().empty());
}

TEST_F(SkypeCommManagerFrame, AChatMessageIsGatheredIntoOneBody) {
  auto& bob = startStandin("bob");
  bob.command("PEER name=alice online=yes");
  makeForm();
  ASSERT_TRUE(attachAndPrepare(bob));
  const std::string text = "caf\xe9 \x80 ok";
  bob.command("PEER-CHAT from=alice text=" + hubtest::controlValue(text));
  ASSERT_TRUE(waitFor([&] { return announced_.bodies.size() == 1; }));
  const TSKDRec_ChatMessageBody& body = announced_.bodies[0];
  EXPECT_FALSE(body.chatMessageID.empty());
  EXPECT_EQ(body.body, text);
  EXPECT_EQ(body.fromHandle, "alice");
  EXPECT_FALSE(body.chatName.empty());
  EXPECT_EQ(body.messageType, "SAID");
  EXPECT_EQ(body.status, cmsReceived);
  EXPECT_GT(body.timestamp, 0);
  for (const char* property :
       {"CHATNAME", "FROM_HANDLE", "FROM_DISPNAME", "TYPE", "BODY", "STATUS", "TIMESTAMP"})
    EXPECT_TRUE(journalHas(bob, "GET CHATMESSAGE " + body.chatMessageID + " " + property))
        << property;
  EXPECT_TRUE(loopErrors().empty());
}

TEST_F(SkypeCommManagerFrame, TheCommandConsole) {
  auto& bob = startStandin("bob");
  makeForm();
  ASSERT_TRUE(attachAndPrepare(bob));
  const struct {
    const char* text;
    bool withID;
    const char* sent;  // "" nothing
  } cases[] = {
      {"   ", true, ""},
      {"  GET AUDIO_OUT ", false, "GET AUDIO_OUT"},
      {"GET VIDEO_IN", true, "GET VIDEO_IN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t seen = programLines(bob).size();
    const size_t dialogs = dialogs_->shown().size();
    frame_->txtSkypeCommand->SetText(c.text);
    frame_->chkCommandID->SetChecked(c.withID);
    char key = '\r';
    frame_->txtSkypeCommand->OnKeyPress(frame_->txtSkypeCommand, key);
    if (std::string(c.sent).empty()) {
      ASSERT_EQ(dialogs_->shown().size(), dialogs + 1);
      EXPECT_EQ(dialogs_->shown().back().request.text, "Please enter a Skype command first.");
      waitFor([] { return false; }, 300);
      EXPECT_EQ(programLines(bob).size(), seen);
      continue;
    }
    ASSERT_TRUE(waitFor([&] { return journalHas(bob, c.sent); }));
    // A command ID is a GUID in front of the command.
    for (const std::string& line : programLines(bob)) {
      if (line.find(c.sent) != std::string::npos && line.find(" in ") != std::string::npos) {
        EXPECT_EQ(line.find(" - #{") != std::string::npos, c.withID) << line;
      }
    }
  }
}

TEST_F(SkypeCommManagerFrame, TheDiagnosticReport) {
  makeForm();
  frame_->frameMessageNormDiagError_skype->addErrorMessage("an error \x80");
  std::string report;
  form_->getDiagnosticReport(report);
  EXPECT_EQ(
      report.rfind("\r\n============================= ~~~BEGIN: "
                   "TfrmRequestResultManagerForSkype ========================\r\n\r\n    Date: ",
                   0),
      0u);
  for (const char* part :
       {"============================= ~~~BEGIN: TframeSkypeCommManager ========================",
        "~~~ TframeMessageNormDiagError\r\n\r\n", "an error \x80",
        "~~~ TframeRequestResultManager\r\n\r\n",
        "============================= ~~~END: TframeSkypeCommManager ========================"})
    EXPECT_NE(report.find(part), std::string::npos) << part;
  EXPECT_TRUE(
      report.ends_with("============================= ~~~END: TfrmRequestResultManagerForSkype "
                       "========================"));
}

// The detection wizard's last two steps once the frame attached and prepared the environment:
// the prepared environment passes, then the version check gives the status, success ending the
// wizard on its "SUCCESS!" page.
TEST_F(SkypeCommManagerFrame, TheDetectionWizardFailsAClientOlderThanFourOne) {
  detectionWizardsLastSteps("4.0.0.226", twiFailure);
}

TEST_F(SkypeCommManagerFrame, TheDetectionWizardPassesFourOneAndEndsOnSuccess) {
  detectionWizardsLastSteps("4.1.0.20", twiSuccess);
}

}  // namespace
}  // namespace skypetest
