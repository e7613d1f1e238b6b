// The client's CURQS form: it becomes the global CURQS form, carries the mutex repository
// component, and forgets a simulator's mutex on request.
#include "client/curqs_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/support/global_curqs_form.h"
#include "common/fn_thread.h"
#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/thread.h"
#include "skype/skype_link_ports.h"
#include "vcl/application.h"

namespace {

using hubtest::TFnThread;

// Runs a real CURQS form on the test's main thread, from its creation as the global form to its
// release. Errors raised in the form's event handlers are collected in errors, so a test checks
// that list instead of catching them. Repository calls that belong to a worker go through
// onWorker, and virtual time moves only when a test advances it. Each test frees its form itself,
// while TearDown resets the global reference.
class CURQSFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(errors);
    // Closing a form saves its position in the settings.
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  }
  void TearDown() override {
    // The test of the second form leaves the reference pointing at a local component that is gone
    // by now, so it must not reach the next test.
    setGlobalCURQSForm(nullptr);
    hubtest::stopCollectingLoopErrors();
  }
  // Runs fn on a worker to its end while this thread serves what it sends.
  std::string onWorker(std::function<void()> fn) {
    TFnThread thread(std::move(fn));
    thread.Start();
    // Returns only after fn has ended, so callers may capture their locals by reference.
    thread.WaitFor();
    return thread.raised();
  }
  TExtendedResourceID resource(const std::string& id) {
    TExtendedResourceID extended;
    // The local ID is filled in first and then only its resourceID replaced; in the other order
    // the given ID could be overwritten.
    getLocalExtendedResourceID(extended);
    extended.resourceID = id;
    return extended;
  }

  hubtest::VirtualTime clock_;
  std::vector<std::string> errors;
};

TEST_F(CURQSFormTest, CreatedFormIsTheGlobalCURQSFormAndOffersTheMutexRepository) {
  auto* form = clienttest::makeGlobalCURQSForm();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(getGlobalCURQSForm(), form);
  EXPECT_TRUE(Supports<ICURQSForm>(static_cast<IInterface*>(getGlobalCURQSForm())));
  ASSERT_NE(form->MutexRepositoryComponent1, nullptr);
  EXPECT_EQ(getGlobalMutexRepositoryComponent(), form->MutexRepositoryComponent1);
  // The form was never shown or closed here, so freeing alone has to clear both global references.
  form->Free();
  EXPECT_EQ(getGlobalCURQSForm(), nullptr);
  EXPECT_EQ(getGlobalMutexRepositoryComponent(), nullptr);
}

TEST_F(CURQSFormTest, ASecondCURQSFormIsRefused) {
  TComponent other(nullptr);
  // Takes the place before the form exists, so FormCreate finds the reference already set.
  setGlobalCURQSForm(&other);
  auto* form = Construct<TfrmCURQS>(nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{
                        "(TfrmCURQS.FormCreate) The global CURQS form has already been assigned."});
  EXPECT_EQ(getGlobalCURQSForm(), &other);
  // Construct still hands back a form although its FormCreate raised, so it has to be freed.
  form->Free();
  EXPECT_EQ(getGlobalCURQSForm(), &other) << "the refused form leaves the reference alone";
}

TEST_F(CURQSFormTest, CleanUpOfASimulatorForgetsItsMutex) {
  auto* form = clienttest::makeGlobalCURQSForm();
  IPtr<IMutexRepositoryForMainThread> repository =
      form->MutexRepositoryComponent1->intfMutexRepositoryForMainThread();
  // Locking makes the repository know "res-sim". The unlock that follows releases the mutex but
  // keeps it listed, which the first lookup confirms.
  EXPECT_EQ(onWorker([&] { repository->lockMyRepositoryMutex("res-sim", "pcsWorker"); }),
            "<no exception>");
  repository->unlockMyRepositoryMutex("res-sim");

  // Each refused call has one wrong argument and one good one, so its message can come from that
  // argument alone.
  EXPECT_EQ(raisedMessage([&] { form->cleanUpProceduralCallSimulator("  ", resource("res-sim")); }),
            "(TfrmCURQS.cleanUpProceduralCallSimulator) The component name is blank.");
  EXPECT_EQ(raisedMessage(
                [&] { form->cleanUpProceduralCallSimulator("pcsWorker", TExtendedResourceID()); }),
            "(TfrmCURQS.cleanUpProceduralCallSimulator) The extended resource iD is empty.");
  // Before each lookup known holds the value its check rejects, false here and true the second
  // time, so a lookup that raises on the worker fails the test although its text is ignored.
  bool known = false;
  onWorker([&] {
    // The holder lives only inside the lambda, so the test keeps no reference to the mutex when
    // the clean-up runs.
    IPtr<IMutexHolderForRepository> holder;
    repository->getMutexHolder("res-sim", holder);
    known = bool(holder);
  });
  EXPECT_TRUE(known) << "refused clean-ups change nothing";

  form->cleanUpProceduralCallSimulator("pcsWorker", resource("res-sim"));
  onWorker([&] {
    IPtr<IMutexHolderForRepository> holder;
    repository->getMutexHolder("res-sim", holder);
    known = bool(holder);
  });
  EXPECT_FALSE(known);
  form->Free();
}

TEST_F(CURQSFormTest, CleanUpDoesNothingWhileTheApplicationTerminates) {
  auto* form = clienttest::makeGlobalCURQSForm();
  Application->Terminate();
  // Both arguments would be refused at any other time, so silence shows that termination is
  // checked before them.
  EXPECT_EQ(raisedMessage([&] { form->cleanUpProceduralCallSimulator("", TExtendedResourceID()); }),
            "<no exception>");
  form->Free();
}

// The form's start-up and shut-down: the first show restores the window position from the
// section named after the form and clears the test logs; closing saves the position and lets
// go of the global CURQS form reference, once.
TEST_F(CURQSFormTest, StartUpRestoresThePositionAndShutDownSavesIt) {
  // The form's result manager needs the link's services, as in the program.
  setSkypeLinkServices(newSkypeLinkServices());
  // Four different numbers, so that mixed-up fields would show.
  quickSaveIniVar_integer("frmCURQS", "Left", 40);
  quickSaveIniVar_integer("frmCURQS", "Top", 30);
  quickSaveIniVar_integer("frmCURQS", "Width", 500);
  quickSaveIniVar_integer("frmCURQS", "Height", 300);
  auto* form = clienttest::makeGlobalCURQSForm();
  // Without these lines the later counts of 0 would not prove that the start-up clears the logs.
  form->memoSkypeTestLog->Lines()->Add("left over");
  form->memoProcSimLog->Lines()->Add("left over");
  form->memoPEMLog->Lines()->Add("left over");
  EXPECT_EQ(form->frameRequestResultManager1, nullptr);
  form->Show();
  // Moves virtual time by nothing, which gives work queued by Show its turn before started() is
  // read.
  clock_->advance(0);
  ASSERT_TRUE(form->started());
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 30);
  EXPECT_EQ(form->Width(), 500);
  EXPECT_EQ(form->Height(), 300);
  EXPECT_EQ(form->memoSkypeTestLog->Lines()->GetCount(), 0);
  EXPECT_EQ(form->memoProcSimLog->Lines()->GetCount(), 0);
  EXPECT_EQ(form->memoPEMLog->Lines()->GetCount(), 0);
  EXPECT_NE(form->frameRequestResultManager1, nullptr);
  std::vector<std::string> tabs;
  for (int i = 0; i < form->pagMain->PageCount(); ++i)
    tabs.push_back(form->pagMain->Pages(i)->Caption());
  EXPECT_EQ(tabs,
            (std::vector<std::string>{"Test ProcSim", "test PEM", "Test State Machine", "Skype"}));

  // 77 is neither the restored 40 nor the default 0 used when reading back, so finding it proves
  // that Close saved the position.
  form->SetLeft(77);
  form->Close();
  EXPECT_FALSE(form->started());
  EXPECT_EQ(quickLoadIniVar_integer("frmCURQS", "Left", 0), 77);
  // Close has already let go of the reference, so the Free that follows must cope with finding it
  // cleared.
  EXPECT_EQ(getGlobalCURQSForm(), nullptr);
  form->Free();
  // The services go only after the form, whose result manager needs them.
  setSkypeLinkServices(nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
