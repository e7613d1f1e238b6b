// The client's dataset manager: its two tables and steps as designed, one server per name
// whatever its letter case ("Bob" and "bob" one row, kept as first given), names stored only in
// the field cipher, the name checks and alerts, the 3-day expiry on the virtual clock with its log line, and the
// worker-thread wrappers and step handlers.
#include "client/dataset_manager_remlink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "crossthread/support/procsim_fixture.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/telepresence/telepresence_services.h"
#include "plat/files.h"
#include "requests/global_skype_rrm.h"

namespace pcstest {
namespace {

using hubtest::pumpUntilIdle;

// One day on the virtual clock, 86,400,000 ms. The expiry tests add multiples of it to place a
// request exactly on the three-day limit or past it.
constexpr plat::Ticks kDayMs = 24LL * 60 * 60 * 1000;
// Start of each line of a granted alert. The tests append the trimmed server name, and a call that
// grants several servers joins such lines with CR LF in one alert.
const std::string kGranted = "You are now authorized to access the following remote server: ";

// Runs each test against a real form and its CSV files. Alerts are collected in a vector instead
// of being shown, and step components are driven from a worker thread through onWorker() and
// callStep(). Tests that need a restart call close() and then open() on the same data folder.
class RemlinkDatasets : public ProcSimTest {
 protected:
  void SetUp() override {
    ProcSimTest::SetUp();
    setProgramFilePathOverride("/opt/veltrane/bin/Remlink.exe");
    // The lambda holds this fixture's address, so TearDown has to replace it before the fixture
    // object goes away.
    setTelepresenceAlertsFunction([this](const std::string& text) { alerts.push_back(text); });
    // The request step manager is registered before open() creates the form with its step
    // components. The cast names the interface by which the manager is turned into an IInterface.
    setGlobalSkypeRequestStepManager(IPtr<IInterface>(static_cast<IManageRequestSteps*>(manager)));
    open();
  }
  // The form is closed first, while the base fixture is still set up, because close() pumps the
  // message queue. The alert function and path override are process-wide and are reset last, so
  // the next test starts without them.
  void TearDown() override {
    close();
    ProcSimTest::TearDown();
    setTelepresenceAlertsFunction(nullptr);
    setProgramFilePathOverride("");
  }
  // Creating the form does not load the tables; initializeDatasets() is a separate call that must
  // follow. After a close() this gives a new form over the files the earlier one left.
  void open() {
    form = new TfrmD_remlink(nullptr);
    form->initializeDatasets();
  }
  // Tells the steps to shut down, lets queued work drain, and then frees the form, so that nothing
  // still waiting in the queue reaches a form that has gone. With no form open it returns at once,
  // which lets TearDown call it whatever state a test ended in.
  void close() {
    if (!form) return;
    for (TThreadSafeRequestStepComponent* step : steps()) step->notifyShutdown();
    pumpUntilIdle();
    form->Free();
    // Clearing the pointer is what makes a second close() harmless.
    form = nullptr;
  }
  // The step components belong to the form, so these pointers are good until close() and must be
  // fetched again after open().
  std::vector<TThreadSafeRequestStepComponent*> steps() const {
    return {form->thdsafeCheckForPendingAuthReqs, form->thdsafeAddPendingAuthReq,
            form->thdsafeAddRemoteServer};
  }
  // Reads the raw bytes from disk, past the dataset and its decryption, so a test sees what is
  // really stored.
  std::string file(const std::string& name) {
    std::string text;
    plat::readWholeFile(dataPath_common() + "csv/" + name, text);
    return text;
  }
  std::string logFile() {
    std::string text;
    plat::readWholeFile(getFullLogFilePath() + PENDING_AUTH_REQS_LOG_FILE_NAME, text);
    return text;
  }

  // Runs work on a worker thread under a name of its own and returns the error text that ended it,
  // or an empty string on success. The tests compare that text, so an exception in a wrapper is a
  // value here rather than a crash.
  std::string onWorker(const std::function<void(TProceduralCallSimulator*)>& work) {
    return runOnWorker("pcsRemlink" + std::to_string(++calls_), work);
  }
  // One call of a step component with the inputs fill sets.
  std::string callStep(TThreadSafeRequestStepComponent* component,
                       const std::function<void(ISimulateAProceduralCallParms&)>& fill) {
    // The parameters are created for this worker's simulator, filled by the test and then passed
    // to the step. The lambda captures by reference, which holds because onWorker() returns after
    // the work has ended.
    return onWorker([&](TProceduralCallSimulator* self) {
      IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
      fill(*parms);
      component->executeRegular(self, parms, 10);
    });
  }

  // Owned by the fixture and released with Free() in close(). It is null between close() and
  // open().
  TfrmD_remlink* form = nullptr;
  // One element per alert call, in order of arrival, so its size also tells how often the user was
  // interrupted.
  std::vector<std::string> alerts;

 private:
  // Makes the worker names differ within a test: the first is pcsRemlink1, the next pcsRemlink2.
  int calls_ = 0;
};

TEST_F(RemlinkDatasets, TheFormTablesAndStepsAreAsDesigned) {
  EXPECT_EQ(form->Caption(), "REMLINK Dataset Manager");
  ASSERT_EQ(form->PageControl1->PageCount(), 2);
  EXPECT_EQ(form->PageControl1->Pages(0)->Caption(), "Components");
  EXPECT_EQ(form->PageControl1->Pages(1)->Caption(), "Request Result Manager");
  EXPECT_EQ(form->frameRequestResultManager1->Parent(), form->tabRequestResultManager);
  // A first start makes both files, each its header alone.
  EXPECT_EQ(file("pending-authorization-requests.csv").substr(0, 33),
            "REMOTE_SERVER_NAME,DATE_REQUESTED");
  // Only the header text is compared, without what follows it: 18 characters, a comma and 19 more
  // make 38. The other header is 18 + 1 + 14 = 33.
  EXPECT_EQ(file("remote-server-list.csv").substr(0, 38), "REMOTE_SERVER_NAME,DATE_ACCESS_GRANTED");
  for (TJvCsvDataSetExtended* table :
       {form->jvdsetPendingAuthorizationRequests, form->jvdsetRemoteServerList}) {
    SCOPED_TRACE(table->Name());
    EXPECT_TRUE(table->Active());
    // Both tables are keyed by the server name alone. The date column takes no part in deciding
    // what is a duplicate.
    EXPECT_EQ(table->CsvKeyDef, "REMOTE_SERVER_NAME");
    EXPECT_TRUE(table->CsvUniqueKeys);
    EXPECT_TRUE(table->EnquoteBackslash);
    EXPECT_TRUE(table->CaseInsensitive);
    EXPECT_EQ(table->AutoBackupCount, 3);
  }
  struct Case {
    TThreadSafeRequestStepComponent* component;
    const char* name;
    const char* description;
    int32_t timeOutSeconds;
  };
  // The timeout is part of the design: the check step has 5 seconds, both add steps have 0.
  const Case cases[] = {
      {form->thdsafeCheckForPendingAuthReqs, "thdsafeCheckForPendingAuthReqs",
       "Checks to see if there are any pending authorization requests", 5},
      {form->thdsafeAddPendingAuthReq, "thdsafeAddPendingAuthReq",
       "Adds a pending authorization request to the database", 0},
      {form->thdsafeAddRemoteServer, "thdsafeAddRemoteServer",
       "Adds a remote server name to the database", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.component->Name(), c.name);
    EXPECT_EQ(c.component->Owner(), form);
    EXPECT_EQ(c.component->vsi_Description, c.description);
    EXPECT_EQ(c.component->vsi_TimeOutSeconds, c.timeOutSeconds);
    EXPECT_FALSE(c.component->vsi_KeepAliveForExecuteRegular);
  }
}

// Covers both tables. The duplicate error quotes the name from the failing call, trimmed but in
// its own letter case, while the table goes on showing the first spelling.
TEST_F(RemlinkDatasets, OneNameIsOneServerWhateverItsLetterCase) {
  form->AddRemoteServer("Bob", false);
  EXPECT_EQ(raisedMessage<EDuplicateRecord>([&] { form->AddRemoteServer("bob", false); }),
            "(TfrmD_remlink.doAddRemoteServer) Duplicate entry found for the remote server named: "
            "bob");
  // Names are single-byte text, with \xC9 and \xE9 the upper and lower case of one letter, so
  // folding must reach beyond ASCII. The escape ends at the l because that is no hex digit; a name
  // going on with a to f would need its literal split.
  form->AddRemoteServer("\xC9lise", false);  // "Élise"
  EXPECT_EQ(raisedMessage<EDuplicateRecord>([&] { form->AddRemoteServer(" \xE9LISE", false); }),
            "(TfrmD_remlink.doAddRemoteServer) Duplicate entry found for the remote server named: "
            "\xE9LISE");
  // Each is kept as it was first given.
  EXPECT_EQ(form->getRemoteServerNames(), (std::vector<std::string>{"Bob", "\xC9lise"}));
  // The padded entry shows that a lookup trims its argument just as adding does.
  for (const char* name : {"Bob", "bob", "BOB", " bOb ", "\xC9LISE", "\xE9lise"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(form->isRemoteServer(name));
  }
  // A lookup matches the whole name, not its beginning.
  EXPECT_FALSE(form->isRemoteServer("bo"));

  form->addPendingAuthReq("Carol");
  EXPECT_EQ(raisedMessage<EDuplicateRecord>([&] { form->addPendingAuthReq("CAROL"); }),
            "(TfrmD_remlink.addPendingAuthReq) A pending authorization request already exists for "
            "the remote server named: CAROL");
  EXPECT_EQ(form->getPendingAuthReqServerNames(), std::vector<std::string>{"Carol"});
  EXPECT_TRUE(form->hasPendingAuthReq("carOL"));
  form->removePendingAuthReq("CaRoL");
  EXPECT_FALSE(form->hasPendingAuthReq("carol"));
  // Removing a name that is no longer there is not an error, so callers need not check first.
  EXPECT_EQ(raisedMessage([&] { form->removePendingAuthReq("carol"); }), "<no exception>");
}

// Adding trims the name before it is encrypted, so the padding is missing after the restart as
// well.
TEST_F(RemlinkDatasets, NamesAreStoredInTheFieldCipherAndReadBackAfterARestart) {
  form->AddRemoteServer("  Dave.Server  ", false);
  form->addPendingAuthReq(" Erin ");
  for (const char* name : {"remote-server-list.csv", "pending-authorization-requests.csv"}) {
    SCOPED_TRACE(name);
    const std::string text = file(name);
    EXPECT_EQ(text.find("dave"), std::string::npos);
    EXPECT_EQ(text.find("Dave"), std::string::npos);
    EXPECT_EQ(text.find("erin"), std::string::npos);
  }
  // The second form has nothing in memory from the first. The names it returns must have been read
  // from the files and deciphered.
  close();
  open();
  EXPECT_EQ(form->getRemoteServerNames(), std::vector<std::string>{"Dave.Server"});
  EXPECT_TRUE(form->isRemoteServer("Dave.Server"));
  EXPECT_EQ(form->getPendingAuthReqServerNames(), std::vector<std::string>{"Erin"});
  EXPECT_TRUE(form->hasPendingAuthReq("ERIN"));
}

TEST_F(RemlinkDatasets, AServerNameMayHaveUpTo75Characters) {
  struct Case {
    std::string name;
    bool stored;
  };
  // The limit applies after trimming: 2 + 75 + 2 = 79 characters are accepted. The third case is
  // 74 + 1 = 75, as the accented letter counts as one character.
  const Case cases[] = {
      {std::string(75, 'a'), true},
      {"  " + std::string(75, 'b') + "  ", true},
      {std::string(74, 'c') + "\xC9", true},
      {std::string(76, 'd'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raisedMessage([&] { form->AddRemoteServer(c.name, false); }),
              c.stored ? "<no exception>"
                       : "(TfrmD_remlink.doAddRemoteServer) The remote server name can not be "
                         "longer than 75 characters.");
    // A refused name must leave no row behind, so the lookup has to agree with the outcome of the
    // add.
    EXPECT_EQ(form->isRemoteServer(c.name), c.stored);
  }
  form->addPendingAuthReq(std::string(76, 'e'));
  EXPECT_TRUE(form->hasPendingAuthReq(std::string(76, 'e'))) << "pending requests have no limit";
}

TEST_F(RemlinkDatasets, BlankNamesAndEmptyArraysAreRefused) {
  struct Case {
    std::function<void()> call;
    const char* error;
  };
  // The cases share one form and run in order, so rows stored by one are still there for the next.
  // The explicit std::string and TDynamicStringArray arguments choose the overload, and each
  // overload has its own message. doAddPendingAuthReq is called directly to reach its own check,
  // which says "empty" where the public method says "blank".
  const Case cases[] = {
      {[&] { form->addPendingAuthReq(std::string("  ")); },
       "(TfrmD_remlink.addPendingAuthReq) The remote server name is blank."},
      {[&] { form->addPendingAuthReq(TDynamicStringArray{}); },
       "(TfrmD_remlink.addPendingAuthReq) The remote server name array is empty."},
      {[&] {
         // The array is worked through in order and stops at the blank second element: p1 is
         // already stored and p3 is never reached.
         form->addPendingAuthReq(TDynamicStringArray{"p1", " ", "p3"});
       },
       "(TfrmD_remlink.addPendingAuthReq) A remote server name in the name array is blank."},
      {[&] { form->doAddPendingAuthReq("\t"); },
       "(TfrmD_remlink.addPendingAuthReq) The remote server name is empty."},
      {[&] { form->AddRemoteServer(std::string(""), true); },
       "(TfrmD_remlink.AddRemoteServer) The remote server name is blank."},
      {[&] { form->AddRemoteServer(TDynamicStringArray{}, true); },
       "(TfrmD_remlink.addRemoteServer) The remote server name array is empty."},
      {[&] {
         // Same rule for granted servers: a is stored, c is not. There is no rollback.
         form->AddRemoteServer(TDynamicStringArray{"a", " ", "c"}, true);
       },
       "(TfrmD_remlink.AddRemoteServer) A remote server name in the name array is blank."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(raisedMessage(c.call), c.error);
  }
  EXPECT_EQ(form->getPendingAuthReqServerNames(), std::vector<std::string>{"p1"})
      << "the elements before the blank one stay added";
  EXPECT_EQ(form->getRemoteServerNames(), std::vector<std::string>{"a"});
  // All the granted-server cases ask for an alert, and a was even stored. The alert is raised
  // after the whole array has succeeded, so an error halfway suppresses it.
  EXPECT_TRUE(alerts.empty()) << "a failed array shows no alert";
}

// The alert flag affects the message alone; servers added without it are stored just the same.
TEST_F(RemlinkDatasets, GrantedServersAreAlertedOncePerCall) {
  form->AddRemoteServer(" Frank ", false);
  EXPECT_TRUE(alerts.empty());
  form->AddRemoteServer("Gina\xAE", true);
  // Two servers in one call give one alert of two lines, not two alerts.
  form->AddRemoteServer(TDynamicStringArray{"Hal", " Ivy "}, true);
  form->AddRemoteServer(TDynamicStringArray{"Jo"}, false);
  EXPECT_EQ(alerts, (std::vector<std::string>{kGranted + "Gina\xAE",
                                              kGranted + "Hal\r\n" + kGranted + "Ivy"}));
  EXPECT_EQ(form->getRemoteServerNames(),
            (std::vector<std::string>{"Frank", "Gina\xAE", "Hal", "Ivy", "Jo"}));
}

// Follows three requests of different ages through one check, then through a second check one
// second later.
TEST_F(RemlinkDatasets, ARequestExpiresWhenItIsMoreThanThreeDaysOld) {
  // Both calls must cope with an empty table.
  EXPECT_TRUE(form->checkForPendingAuthReqs().empty());
  EXPECT_FALSE(form->hasPendingAuthReq("anyone"));

  // Requests are made at 0, at 1 second, and at 2 days and 1 second. The check comes at 3 days and
  // 1 second, when their ages are 3 days 1 second, exactly 3 days, and 1 day. The limit itself
  // still counts as valid, so the first alone expires.
  form->addPendingAuthReq("Old.Server");
  clock_->advance(1000);
  form->addPendingAuthReq("Edge\xE9");
  clock_->advance(2 * kDayMs);
  form->addPendingAuthReq("Young");
  clock_->advance(kDayMs);
  // Now "Edge" is 3 days old to the second, "Old.Server" a second more.
  EXPECT_EQ(form->checkForPendingAuthReqs(), (std::vector<std::string>{"Edge\xE9", "Young"}));
  // The check deletes what has expired as well as leaving it out of its result, so the table now
  // holds the same two names.
  EXPECT_EQ(form->getPendingAuthReqServerNames(), (std::vector<std::string>{"Edge\xE9", "Young"}));
  // The entry is stamped with the virtual time of the check, 3 days and 1 second after the request
  // of 12/17/26, and names the request's own date in the text.
  const std::string log = logFile();
  EXPECT_NE(log.find(">>>>>> 12/20/26 10:00:01\r\n"
                     "The authorization request made to the server named(Old.Server) on "
                     "12/17/26did not succeed and has expired.  Please contact the server owner "
                     "for assistance.\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("edge"), std::string::npos);

  // One more second takes the second request over the limit, to 3 days and 1 second.
  clock_->advance(1000);
  EXPECT_EQ(form->checkForPendingAuthReqs(), std::vector<std::string>{"Young"});
  close();
  open();
  EXPECT_EQ(form->getPendingAuthReqServerNames(), std::vector<std::string>{"Young"})
      << "the expired rows are gone from the file";
}

// The wrapper hands the names from the worker to the add step and always asks for the alert here,
// as the single two-line message shows.
TEST_F(RemlinkDatasets, AWorkerAddsServersWithTheUserAlerted) {
  const TDynamicStringArray names = {"Kim", " Lee "};
  EXPECT_EQ(onWorker([&](TProceduralCallSimulator* self) {
              form->wrapsim_AddRemoteServerToList(self, names, 5);
            }),
            "");
  EXPECT_EQ(form->getRemoteServerNames(), (std::vector<std::string>{"Kim", "Lee"}));
  EXPECT_EQ(alerts, std::vector<std::string>{kGranted + "Kim\r\n" + kGranted + "Lee"});

  // A step's failure reaches the worker with the step's description after it.
  const std::string duplicate = onWorker([&](TProceduralCallSimulator* self) {
    form->wrapsim_AddRemoteServerToList(self, TDynamicStringArray{"KIM"}, 5);
  });
  // rfind with position 0 returns 0 just when the text starts with the given string. The step's
  // description after the line break is thereby left open.
  EXPECT_EQ(duplicate.rfind("(TfrmD_remlink.doAddRemoteServer) Duplicate entry found for the "
                            "remote server named: KIM\r\n",
                            0),
            0u)
      << duplicate;
  // The wrapper refuses an empty list itself: the message carries its name, not that of the step
  // handler.
  EXPECT_EQ(onWorker([&](TProceduralCallSimulator* self) {
              form->wrapsim_AddRemoteServerToList(self, TDynamicStringArray{}, 5);
            }),
            "(TfrmD_remlink.wrapsim_AddRemoteServerToList) The remote server name list is empty.");
  // Still the one alert from the first call; neither failure added another.
  EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(RemlinkDatasets, AWorkerGetsThePendingRequestsThatDidNotExpire) {
  EXPECT_EQ(onWorker([&](TProceduralCallSimulator* self) {
              // With no requests stored the wrapper returns an empty array and no error.
              EXPECT_TRUE(form->wrapsim_CheckForPendingAuthReqs(self, 30).empty());
            }),
            "");
  // Two requests on day 0 and one on day 1 are checked on day 4. The first two are then 4 days old
  // and expire, each with its own log entry; the third is exactly 3 days old and stays.
  form->addPendingAuthReq(TDynamicStringArray{"Mia", "Ned"});
  clock_->advance(kDayMs);
  form->addPendingAuthReq("Oz");
  clock_->advance(3 * kDayMs);
  // Filled by the worker and read after onWorker() has returned, so the two threads do not touch
  // it at the same time.
  TDynamicStringArray pending;
  EXPECT_EQ(onWorker([&](TProceduralCallSimulator* self) {
              pending = form->wrapsim_CheckForPendingAuthReqs(self, 30);
            }),
            "");
  EXPECT_EQ(pending, std::vector<std::string>{"Oz"});
  EXPECT_NE(logFile().find("server named(Mia)"), std::string::npos);
  EXPECT_NE(logFile().find("server named(Ned)"), std::string::npos);
}

// A handler takes its names either as a pointer to an array or as a single string value. Both
// forms end in the same table, and the single name is trimmed too.
TEST_F(RemlinkDatasets, TheStepHandlersReadOneNameOrAList) {
  const TDynamicStringArray list = {"Pat", "Quinn"};
  EXPECT_EQ(callStep(form->thdsafeAddPendingAuthReq,
                     [&](ISimulateAProceduralCallParms& p) {
                       // The input carries the address of the test's own array, so the array must
                       // outlive the call. The cast is needed because the setter takes a pointer
                       // to non-const.
                       p.setNVP2InputAsPointer(REMOTE_SERVER_NAME_LIST,
                                               const_cast<TDynamicStringArray*>(&list));
                     }),
            "");
  EXPECT_EQ(callStep(form->thdsafeAddPendingAuthReq,
                     [&](ISimulateAProceduralCallParms& p) {
                       p.setNVP2Input(REMOTE_SERVER_NAME, Variant(" Rae "));
                     }),
            "");
  EXPECT_EQ(form->getPendingAuthReqServerNames(),
            (std::vector<std::string>{"Pat", "Quinn", "Rae"}));
  EXPECT_EQ(callStep(form->thdsafeAddRemoteServer,
                     [&](ISimulateAProceduralCallParms& p) {
                       // The handler reads the flag from its inputs, so a caller can add a server
                       // silently.
                       p.setNVP2Input(ALERT_USER, Variant(false));
                       p.setNVP2Input(REMOTE_SERVER_NAME, Variant("Sam"));
                     }),
            "");
  EXPECT_EQ(form->getRemoteServerNames(), std::vector<std::string>{"Sam"});
  EXPECT_TRUE(alerts.empty());
}

TEST_F(RemlinkDatasets, TheStepHandlersRefuseMissingOrBlankNames) {
  const TDynamicStringArray none;
  struct Case {
    // Chooses the step under test: true for adding a remote server, false for adding a pending
    // request.
    bool remoteServer;
    std::function<void(ISimulateAProceduralCallParms&)> fill;
    const char* error;
  };
  // Each handler tells three failures apart: a blank name, no name input at all, and a list that
  // was given but has no elements.
  const Case cases[] = {
      {true,
       [](ISimulateAProceduralCallParms& p) { p.setNVP2Input(REMOTE_SERVER_NAME, Variant(" ")); },
       "(TfrmD_remlink.thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe) The remote server name "
       "can not be blank."},
      {true, [](ISimulateAProceduralCallParms&) {},
       "(TfrmD_remlink.thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe) You must provide one "
       "or more remote server names."},
      {true,
       [&](ISimulateAProceduralCallParms& p) {
         p.setNVP2InputAsPointer(REMOTE_SERVER_NAME_LIST, const_cast<TDynamicStringArray*>(&none));
       },
       "(TfrmD_remlink.thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe) The remote server name "
       "list is empty."},
      {false,
       [](ISimulateAProceduralCallParms& p) { p.setNVP2Input(REMOTE_SERVER_NAME, Variant("")); },
       "(TfrmD_remlink.thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe) The remote server "
       "name can not be blank."},
      {false, [](ISimulateAProceduralCallParms&) {},
       "(TfrmD_remlink.thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe) You must provide one "
       "or more remote server names."},
      {false,
       [&](ISimulateAProceduralCallParms& p) {
         p.setNVP2InputAsPointer(REMOTE_SERVER_NAME_LIST, const_cast<TDynamicStringArray*>(&none));
       },
       "(TfrmD_remlink.thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe) The remote server "
       "name list is empty."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string error =
        callStep(c.remoteServer ? form->thdsafeAddRemoteServer : form->thdsafeAddPendingAuthReq,
                 [&](ISimulateAProceduralCallParms& p) {
                   // The alert is requested in every case, so the empty alert list at the end
                   // shows that a refusal raises none even when asked.
                   p.setNVP2Input(ALERT_USER, Variant(true));
                   c.fill(p);
                 });
    // A substring search, because the worker's error text has the step's description after the
    // message.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_TRUE(form->getRemoteServerNames().empty());
  EXPECT_TRUE(form->getPendingAuthReqServerNames().empty());
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
}  // namespace pcstest
