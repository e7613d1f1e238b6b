/*
 * Runs the publisher and its worker thread against a scripted headset engine on a virtual clock.
 * folder.script says what the engine reports, startWorker makes the worker of engine 0, and
 * advancing the clock lets the worker make its passes while its lines are posted to the subscriber
 * window. Errors take another route, to the main form, whose window procedure collects them.
 * Requests such as loadUserProfile are recorded at the call and served on a later pass, so tests
 * advance the clock before checking their effect.
 */
#include "headset/emo_state_publisher.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "headset/emotiv_errors.h"
#include "headset/emotiv_profile_files.h"
#include "headset_test_folder.h"
#include "plat/dynamic_library.h"
#include "plat/files.h"
#include "plat/windows.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

using hubtest::HeadsetTestFolder;

// A window that keeps every headset line it receives, in order.
class LineWindow {
 public:
  // The callback captures this, so a LineWindow has to stay where it was built: the window of a
  // moved or copied one would still write to the first object.
  LineWindow() {
    window = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_EMO_LINE) lines.push_back(takePostedObject(m, WM_EMO_LINE, "no line"));
    });
  }
  ~LineWindow() { DeallocateHWnd(window); }
  template <class T>
  std::vector<IPtr<T>> linesOf() const {
    // Picks out the lines that support interface T and keeps their order of arrival. The result
    // holds its own references, so it stays valid when lines is cleared.
    std::vector<IPtr<T>> out;
    for (const auto& line : lines) {
      IPtr<T> typed;
      if (Supports<T>(line.get(), typed)) out.push_back(typed);
    }
    return out;
  }
  // Copies the fields out of the training lines, so tests can index and compare plain values.
  // Details lines are among them, which is why tests remember a starting count.
  std::vector<TEmoTrainingFields> trainingLines() const {
    std::vector<TEmoTrainingFields> out;
    for (const auto& line : linesOf<IEmoTrainingLine>()) {
      TEmoTrainingFields f;
      line->getTrainingFields(f);
      out.push_back(f);
    }
    return out;
  }
  std::vector<uint8_t> profileKinds() const {
    std::vector<uint8_t> out;
    for (const auto& line : linesOf<IEmoProfileLine>()) {
      TEmoProfileFields f;
      line->getProfileFields(f);
      out.push_back(f.kind);
    }
    return out;
  }

  HWND window = 0;
  std::vector<IPtr<IPostMessageUserData>> lines;
};

// Steps the wall clock (Now) without touching the monotonic ticks, over a virtual clock.
class SteppedWallClock final : public plat::Clock {
 public:
  // Both waits and the ticks go to the inner clock, the one the tests advance; a step therefore
  // changes what Now reports and leaves timeouts alone.
  explicit SteppedWallClock(std::shared_ptr<hubtest::VirtualClock> inner)
      : inner_(std::move(inner)) {}
  TDateTime now() override { return inner_->now() - offsetDays_; }
  plat::Ticks ticks() override { return inner_->ticks(); }
  bool waitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable_any& cv,
                 plat::Ticks deadline, const std::function<bool()>& pred) override {
    return inner_->waitUntil(lk, cv, deadline, pred);
  }
  DWORD waitOutside(DWORD ms, const std::function<DWORD(DWORD)>& waitFor) override {
    return inner_->waitOutside(ms, waitFor);
  }
  void stepBack(double days) { offsetDays_ += days; }

 private:
  std::shared_ptr<hubtest::VirtualClock> inner_;
  // Atomic because the test thread steps it while the worker thread may be reading the time.
  std::atomic<double> offsetDays_{0};
};

class HeadsetPublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->CreateForm(mainForm);
    // Installed before the publisher exists, so an error posted by the first worker is already
    // caught. Other messages go on to DefWindowProc.
    SetWindowProc(mainForm->Handle(), [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (msg != WM_ERROR_TO_MAIN_FORM) return DefWindowProc(h, msg, wp, lp);
      IPtr<IPostMessageUserData> obj;
      doPostedMessageToUserDataIntf(lp, obj);
      IPtr<IErrorObject> error;
      // Keeps a message only when its wParam marks an interface and the object really is an error
      // object; anything else is dropped, and errors.size() counts errors alone.
      if (wp == POSTED_WPARAM_INTERFACE && Supports<IErrorObject>(obj.get(), error))
        errors.push_back(error);
      return 0;
    });
    // Puts an empty blank profile on disk; the temporary stream closes the file at the end of the
    // statement, before the publisher is made.
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    publisher = IPtr<TEmoStatePublisher>(new TEmoStatePublisher());
    // Subscribed before a worker exists, so the window also gets the details and ready lines sent
    // at the start.
    publisher->subscribe(subscriber.window, "first");
  }
  void TearDown() override {
    // The worker has to end before the application and its main form go, since it posts errors
    // there. Tests that already shut the publisher down may do so again here.
    if (publisher) publisher->shutDown();
    publisher.reset();
    vcl::resetApplication();
  }

  // Starts the worker of engine 0 and lets the engine see its user.
  void startWorker(plat::Ticks ms = 50) {
    // Asking for the worker creates it; it then needs clock time to connect and see the user.
    publisher->getWorkerThread(0);
    clock_->advance(ms);
  }
  std::string errorText(size_t i) {
    std::string text;
    // at() throws when fewer errors arrived than expected, instead of reading past the end.
    errors.at(i)->getErrorMessage(text);
    return text;
  }

  // Members are destroyed in reverse order: the publisher goes first, then the subscriber window
  // it posts to, and the virtual clock last.
  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  std::vector<IPtr<IErrorObject>> errors;
  LineWindow subscriber;
  IPtr<TEmoStatePublisher> publisher;
};

TEST_F(HeadsetPublisherTest, GyroLinesEvery16msOneEventPerPassAndTheEngineReadyFirst) {
  // Three state events fall due together at 500 ms and a fourth at 800 ms, so both the
  // one-per-pass rule and the age of the full read come into play.
  folder.script(
      "user-added user=0\n"
      "gyro dx=12 dy=-3 count=1000\n"
      "at 500\nstate signal=1 battery=3/5 blink=1 expressiv-active=EXP_BLINK\n"
      "state signal=0\nstate signal=0\n"
      "at 800\nstate signal=0");
  startWorker(1000);

  ASSERT_FALSE(subscriber.lines.empty());
  // The engine's first user: the details line, then the ready line, before any gyro line.
  ASSERT_GE(subscriber.trainingLines().size(), 1u);
  EXPECT_EQ(subscriber.trainingLines()[0].subEvent, EMO_TRAINING_SUB_EVENT_DETAILS);
  EXPECT_EQ(subscriber.profileKinds(), std::vector<uint8_t>{emoprofEngineReady});
  IPtr<IEmoGyroLine> firstGyro;
  EXPECT_FALSE(Supports<IEmoGyroLine>(subscriber.lines[0].get(), firstGyro));

  const auto gyro = subscriber.linesOf<IEmoGyroLine>();
  // 1000 ms at one line per 16 ms is about 62 lines; 50 leaves room for the start-up.
  ASSERT_GE(gyro.size(), 50u);
  for (size_t i = 1; i < gyro.size(); ++i) {
    TEmoGyroFields a, b;
    gyro[i - 1]->getGyroFields(a);
    gyro[i]->getGyroFields(b);
    EXPECT_EQ(MilliSecondsBetween(a.sampleTime, b.sampleTime), 16) << i;
    // Numbers without a gap show that no gyro line was lost on the way to the window.
    EXPECT_EQ(gyro[i]->getSequenceNumber(), gyro[i - 1]->getSequenceNumber() + 1);
    EXPECT_EQ(b.deltaX, 12);
    EXPECT_EQ(b.workingDeltaY, -3);
    EXPECT_NE(gyro[i]->getAuthor().find("TEmoLinkWorkerThread::"), std::string::npos);
  }

  // Three events due at once come one per pass, a ms apart; those within 10 ms of the full
  // read carry its values, the later one a read of its own.
  const auto states = subscriber.linesOf<IEmoStateLine>();
  ASSERT_EQ(states.size(), 4u);
  std::vector<TEmoStateFields> f(4);
  for (size_t i = 0; i < 4; ++i) states[i]->getEmoStateFields(f[i]);
  EXPECT_EQ(MilliSecondsBetween(states[0]->getTimeStamp(), states[1]->getTimeStamp()), 1);
  EXPECT_EQ(MilliSecondsBetween(states[1]->getTimeStamp(), states[2]->getTimeStamp()), 1);
  // Events 1 and 2 are scripted with signal 0 but report 1: they follow the first within 2 ms and
  // reuse its read.
  for (int i : {0, 1, 2}) {
    EXPECT_EQ(f[i].wirelessSignalStatus, 1) << i;
    EXPECT_EQ(f[i].batteryStrength, 3u) << i;
    EXPECT_EQ(f[i].batteryStrengthMax, 5u) << i;
    EXPECT_TRUE(f[i].isBlinkActive) << i;
    EXPECT_EQ(f[i].blink, 1u) << i;
  }
  // 300 ms later a new read sees signal 0. The script line does not mention the battery, so it
  // stays at 3.
  EXPECT_EQ(f[3].wirelessSignalStatus, 0);
  EXPECT_EQ(f[3].batteryStrength, 3u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(HeadsetPublisherTest, AHundredVirtualSecondsKeepTheGyroPace) {
  folder.script("user-added user=0");
  startWorker();
  // Counting from here keeps the start-up out of the measurement.
  const size_t before = subscriber.linesOf<IEmoGyroLine>().size();
  clock_->advance(100000);
  const size_t gyroLines = subscriber.linesOf<IEmoGyroLine>().size() - before;
  // The expected count is 6250, give or take one. A pass that slipped by a single millisecond each
  // time would give about 5882 and fail.
  EXPECT_GE(gyroLines, 100000u / 16 - 1);
  EXPECT_LE(gyroLines, 100000u / 16 + 1);
  EXPECT_FALSE(publisher->isWorkerFinished(0));
}

TEST_F(HeadsetPublisherTest, ALoadedProfileIsReportedAndChangesTheProfile) {
  // The script ties the trained and active actions to the profile's file name, so they appear once
  // that file is loaded.
  folder.script("user-added user=0\nprofile-file path=" + userProfileFileName("anna") +
                " trained=COG_PUSH active=COG_PUSH");
  startWorker();
  publisher->loadUserProfile("anna");
  // A second load while the first waits is refused.
  EXPECT_EQ(raisedMessage([&] { publisher->loadUserProfile("anna"); }),
            "(TEmoLinkWorkerThread.loadUserProfile) A user profile management call is still "
            "pending.");
  // Until this advance the first load is only recorded, which is what made the second one fail.
  clock_->advance(20);
  EXPECT_EQ(publisher->getCurrentUserProfile(), userProfileFileName("anna"));
  EXPECT_EQ(subscriber.profileKinds(), (std::vector<uint8_t>{emoprofEngineReady, emoprofLoaded}));
  const auto changed = subscriber.linesOf<IEmoProfileChangedLine>();
  ASSERT_EQ(changed.size(), 1u);
  // No profile was loaded before, so the old name is empty.
  EXPECT_EQ(changed[0]->getOldProfile(), "");
  EXPECT_EQ(changed[0]->getNewProfile(), userProfileFileName("anna"));
  // Loading keeps only the emotion actions active and reads the details again.
  EXPECT_TRUE(publisher->isCognitivActionTrained(COG_PUSH));
  EXPECT_FALSE(publisher->isCognitivActionActive(COG_PUSH));
  EXPECT_TRUE(publisher->areCognitivDetailsCurrent());
}

TEST_F(HeadsetPublisherTest, SavesUpdateAndNewUserWriteTheFilesTheyName) {
  folder.script("user-added user=0");
  startWorker();
  // A name without an extension gets .emu, and the new file becomes the current profile.
  publisher->newUser("bob");
  clock_->advance(20);
  EXPECT_EQ(publisher->getCurrentUserProfile(), userProfileFileName("bob"));
  EXPECT_NE(publisher->getCurrentUserProfile().find("bob.emu"), std::string::npos);
  EXPECT_TRUE(FileExists(userProfileFileName("bob")));
  publisher->updateUserProfile();
  clock_->advance(20);
  EXPECT_EQ(subscriber.profileKinds(),
            (std::vector<uint8_t>{emoprofEngineReady, emoprofUpdated, emoprofLoaded}));
  publisher->saveUserProfileAs("carol");
  clock_->advance(20);
  EXPECT_TRUE(FileExists(userProfileFileName("carol")));
  EXPECT_EQ(publisher->getCurrentUserProfile(), userProfileFileName("carol"));
  // The backup takes its file name from the current profile, which the save above has just changed
  // to carol.
  EXPECT_TRUE(backupUserProfile(IPtr<IEmoStatePublisher>(publisher.get())));
  EXPECT_TRUE(FileExists(userProfileBackupFolder() + "carol.emu"));
  // Each save asked the engine for a profile handle and gave it back.
  auto count = reinterpret_cast<int (*)(const char*)>(
      GetProcAddress(emotivDllModule(), "HeadsetStandin_CallCount"));
  ASSERT_NE(count, nullptr);
  // One handle each for newUser, updateUserProfile and saveUserProfileAs. Equal counts below show
  // that none was kept; a save path that skips the free would break the match.
  EXPECT_EQ(count("EE_ProfileEventCreate"), 3);
  EXPECT_EQ(count("EE_EmoEngineEventFree"), 3);
  EXPECT_TRUE(errors.empty());
}

TEST_F(HeadsetPublisherTest, ATrainingCycleThroughThePublisher) {
  folder.script("user-added user=0\ntraining next=succeeded ms=500");
  startWorker();
  // Skips the details line of the start-up, so the lists below begin with this training.
  const size_t before = subscriber.trainingLines().size();
  auto subEventsSince = [&](size_t from) {
    std::vector<int> out;
    const auto all = subscriber.trainingLines();
    for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].subEvent);
    return out;
  };

  publisher->startCognitivTraining(COG_PUSH);
  clock_->advance(100);
  EXPECT_TRUE(publisher->isTrainingInProgress());
  EXPECT_EQ(subEventsSince(before), std::vector<int>{1});  // started
  // 700 ms have now passed since the request, beyond the scripted 500.
  clock_->advance(600);
  EXPECT_EQ(subEventsSince(before), (std::vector<int>{1, 2}));  // succeeded
  // Success alone does not end a training: it stays in progress until it is accepted or rejected.
  EXPECT_TRUE(publisher->isTrainingInProgress());
  publisher->acceptTraining();
  clock_->advance(50);
  // Completed: training ends and the details come again, with the action trained.
  EXPECT_EQ(subEventsSince(before), (std::vector<int>{1, 2, 4, 10}));
  EXPECT_FALSE(publisher->isTrainingInProgress());
  EXPECT_TRUE(publisher->isCognitivActionTrained(COG_PUSH));

  const size_t second = subscriber.trainingLines().size();
  // Scripted while the worker runs; the 400 ms below outlast these 300, so the rejection comes
  // after the success.
  folder.script("training next=succeeded ms=300");
  publisher->startCognitivTraining(COG_LIFT);
  clock_->advance(400);
  publisher->rejectTraining();
  clock_->advance(50);
  EXPECT_EQ(subEventsSince(second), (std::vector<int>{1, 2, 6, 10}));  // rejected
  // A rejected training also ends with fresh details, but leaves the action untrained.
  EXPECT_FALSE(publisher->isCognitivActionTrained(COG_LIFT));

  const size_t third = subscriber.trainingLines().size();
  publisher->eraseCognitivTraining(COG_PUSH);
  clock_->advance(50);
  ASSERT_FALSE(subEventsSince(third).empty());
  EXPECT_EQ(subEventsSince(third)[0], 5);  // erased
  // The details are asked for explicitly, and the worker given 20 ms, before the trained state is
  // checked again.
  publisher->getCognitivActionDetails();
  clock_->advance(20);
  EXPECT_FALSE(publisher->isCognitivActionTrained(COG_PUSH));
  EXPECT_TRUE(errors.empty());
}

TEST_F(HeadsetPublisherTest, AMissingProfileIsReportedTheWorkerGoesOnAndAStoppedOneStartsAgain) {
  folder.script("user-added user=0");
  startWorker();
  // The name holds a byte outside ASCII, which must come back unchanged in the error's profile
  // name and file name.
  publisher->loadUserProfile("anna\xE9");
  clock_->advance(20);
  ASSERT_EQ(errors.size(), 1u);
  IPtr<IEmoErr_UserProfileNotFound> notFound;
  ASSERT_TRUE(Supports<IEmoErr_UserProfileNotFound>(errors[0].get(), notFound));
  EXPECT_EQ(notFound->profileName(), "anna\xE9");
  EXPECT_EQ(notFound->profileFileName(), userProfileFileName("anna\xE9"));
  EXPECT_EQ(publisher->getCurrentUserProfile(), "");
  const size_t gyroBefore = subscriber.linesOf<IEmoGyroLine>().size();
  clock_->advance(200);
  // 200 ms hold 12 full gyro intervals, so the failed load cost the worker no lines.
  EXPECT_GE(subscriber.linesOf<IEmoGyroLine>().size(), gyroBefore + 12);
  EXPECT_FALSE(publisher->isWorkerFinished(0));
  // The request is gone: another load goes through.
  EXPECT_NO_THROW(publisher->loadUserProfile("blank.emu"));

  publisher->terminateWorkerThreads();
  // Delivers lines that were posted before the worker ended; otherwise they could land in the list
  // after it is cleared and look like new ones.
  hubtest::pumpUntilIdle();
  subscriber.lines.clear();
  clock_->advance(200);
  EXPECT_TRUE(subscriber.lines.empty());

  // A new worker in the same process: the engine is loaded again and lines flow.
  startWorker(200);
  // The list was emptied, so this single ready line comes from the new worker.
  EXPECT_EQ(subscriber.profileKinds(), std::vector<uint8_t>{emoprofEngineReady});
  EXPECT_GE(subscriber.linesOf<IEmoGyroLine>().size(), 10u);
  EXPECT_TRUE(publisher->isEmotivDllLoaded());
}

TEST_F(HeadsetPublisherTest, ASecondHeadsetUserIsReportedAndIgnored) {
  folder.script("user-added user=0\nat 100\nuser-added user=1");
  startWorker(300);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errorText(0),
            "(TEmoLinkWorkerThread.doExecute) The user ID(1 for the current Emotiv even profile "
            "does not match the first one we found: 0");
  EXPECT_FALSE(publisher->isWorkerFinished(0));
  const auto gyro = subscriber.linesOf<IEmoGyroLine>();
  ASSERT_FALSE(gyro.empty());
  // The last line still carries user 0: the second user was reported but did not replace the
  // first.
  EXPECT_EQ(gyro.back()->getUserID(), 0u);
  // About 6 lines fit before the second user arrives at 100 ms, so 15 can be reached only if the
  // worker carried on afterwards.
  EXPECT_GE(gyro.size(), 15u);
}

TEST_F(HeadsetPublisherTest, TheWallClockSteppedBackChangesNothing) {
  // Set before the worker starts, so the worker runs on the steppable clock from its first pass.
  auto wall = std::make_shared<SteppedWallClock>(clock_.shared());
  plat::setClock(wall);
  // A head shake that the step cuts in two is still seen.
  std::string shake = "gyro-seq dx=";
  // Builds six swings of ten samples with alternating sign, each rising from 10 to 60 and back. At
  // 16 ms a sample they last about 960 ms, from 420 to roughly 1380, so the step at 1000 falls
  // inside the shake.
  for (int half = 0; half < 6; ++half)
    for (int i = 0; i < 10; ++i)
      shake += std::string(half % 2 ? "-" : "") + (i == 0 || i == 9 ? "10," : "60,");
  folder.script("user-added user=0\nat 420\n" + shake + "0,0,0 dy=0\nat 500\nstate signal=1" +
                "\nat 1500\nstate signal=2");
  startWorker(1000);
  const size_t gyroFirstSecond = subscriber.linesOf<IEmoGyroLine>().size();
  // One hour back. A worker that paced itself by Now would send nothing for that hour.
  wall->stepBack(1.0 / 24);
  clock_->advance(1000);
  const auto gyro = subscriber.linesOf<IEmoGyroLine>();
  const size_t gyroSecondSecond = gyro.size() - gyroFirstSecond;
  // 1000 / 16 is 62.5, so 62 or 63 lines fit, depending on where the second begins.
  EXPECT_GE(gyroSecondSecond, 62u);
  EXPECT_LE(gyroSecondSecond, 63u);
  bool shakeSeen = false;
  // One flagged line among them is enough.
  for (const auto& line : gyro) shakeSeen |= line->getHeadshakeX();
  EXPECT_TRUE(shakeSeen);
  // One event was due before the step and one after it; both must arrive.
  ASSERT_EQ(subscriber.linesOf<IEmoStateLine>().size(), 2u);
  TEmoStateFields late;
  subscriber.linesOf<IEmoStateLine>()[1]->getEmoStateFields(late);
  EXPECT_EQ(late.wirelessSignalStatus, 2);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(publisher->isWorkerFinished(0));
  // The worker has to be gone before the clock it waits on is exchanged; TearDown would be too
  // late for that.
  publisher->shutDown();
  plat::setClock(clock_.shared());
}

TEST_F(HeadsetPublisherTest, LinesReachEverySubscriberInOrderUntilItUnsubscribes) {
  LineWindow second;
  // Subscribed before the worker starts, like the first window, so the two lists can be compared
  // from index 0.
  publisher->subscribe(second.window, "second");
  folder.script("user-added user=0");
  startWorker(200);
  ASSERT_GE(subscriber.lines.size(), 10u);
  ASSERT_EQ(second.lines.size(), subscriber.lines.size());
  for (size_t i = 0; i < second.lines.size(); ++i)
    EXPECT_EQ(second.lines[i].get(), subscriber.lines[i].get()) << i;  // the same line, in order

  publisher->unsubscribe(second.window);
  // Taken right after unsubscribing: a single further line in the second window would make the
  // check below fail.
  const size_t secondHad = second.lines.size();
  const size_t firstHad = subscriber.lines.size();
  clock_->advance(200);
  EXPECT_EQ(second.lines.size(), secondHad);
  EXPECT_GE(subscriber.lines.size(), firstHad + 12);

  const plat::Ticks start = plat::clock().ticks();
  publisher->shutDown();
  // The limit is in virtual ticks, so it bounds how long the shut-down waits and not how fast the
  // machine is.
  EXPECT_LE(plat::clock().ticks() - start, 5000u);
  publisher->shutDown();  // once only
  // After shutDown a request raises instead of making a new worker, unlike after
  // terminateWorkerThreads, where the next getWorkerThread starts one.
  EXPECT_EQ(raisedMessage([&] { publisher->calibrateGyro(); }),
            "(TEmoStatePublisher.getWorkerThread) The worker thread for engine ID( 0) is already "
            "marked as terminated.");
}

TEST_F(HeadsetPublisherTest, ACriticalStopIsReportedAndShutDownDoesNotWaitForIt) {
  // Connecting fails on each try, so the worker ends by itself without having seen a user.
  folder.script("error function=EE_EngineConnect code=1280 count=always");
  startWorker(100);
  ASSERT_EQ(errors.size(), 1u);
  std::string type;
  errors[0]->getErrorType(type);
  EXPECT_EQ(type, "CRITICAL_ERROR");
  EXPECT_TRUE(errors[0]->isException());
  EXPECT_TRUE(publisher->isWorkerFinished(0));
  const plat::Ticks start = plat::clock().ticks();
  publisher->shutDown();
  // A finished worker leaves nothing to wait for, hence the much tighter limit than for a running
  // one.
  EXPECT_LT(plat::clock().ticks() - start, 100u);
}

TEST_F(HeadsetPublisherTest, AWorkerStoppedRightAfterItWasMadeDoesNotHoldUpTheShutDown) {
  folder.script("user-added user=0");
  // No time passes: the worker may be asked to end before its thread ever ran.
  for (int round = 0; round < 5; ++round) {
    // Each round makes a new worker, since the one before was terminated, and gives the race
    // between creation and stop another chance to show.
    publisher->getWorkerThread(0);
    const plat::Ticks start = plat::clock().ticks();
    EXPECT_NO_THROW(publisher->terminateWorkerThreads()) << round;
    EXPECT_LT(plat::clock().ticks() - start, 1000u) << round;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(HeadsetPublisherTest, ArgumentChecksRaiseAndRecordNothing) {
  folder.script("user-added user=0");
  startWorker();
  // The calls are stored and run later by raisedMessage. The prefix in each text tells which layer
  // refuses: the publisher, the worker or a free function.
  struct Case {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[&] { publisher->getWorkerThread(10); },
       "(TEmoStatePublisher.getWorkerThread) Invalid engine ID: 10."},
      {[&] { publisher->getWorkerThread(1); },
       "(TEmoStatePublisher.getWorkerThread) There already is an active Emotiv thread.  "
       "Multiple Emotiv threads is not supported yet."},
      {[&] {
         // Five actions are one too many; the same list without COG_LEFT is accepted further down.
         publisher->activateCognitivActions({COG_PUSH, COG_PULL, COG_LIFT, COG_DROP, COG_LEFT});
       },
       "(TEmoStatePublisher.activateCognitivActions) Too many Cognitiv actions requested."},
      {[&] { publisher->setCognitivActionSensitivities(TCognitivActionSensitivities{}); },
       "(TEmoStatePublisher.setCognitivActionSensitivities) The Cognitiv Action sensitivity "
       "record passed to us is unintiailized."},
      {[&] { publisher->activateTrainedCognitvActions({COG_PUSH}, 0, COG_NEUTRAL); },
       "(TEmoLinkWorkerThread.activateTrainedCognitvActions) The \"plus one\" Cognitiv Action "
       "ID is set to COG_NEUTRAL."},
      {[&] { publisher->setExpressivThreshold(EXP_NOT_DETECTED, 5, 0, false); },
       "(TEmoLinkWorkerThread.setExpressivThreshold) The algorithm ID can not be "
       "EXP_NOT_DETECTED."},
      {[&] { publisher->getRawEEGSampleRate(); },
       "(TEmoLinkWorkerThread.getRawEEGSampleRate:) Raw EEG access is not enabled."},
      {[&] { publisher->isCognitivActionActive(TDynamicCognitivActionArray{}); },
       "(isCognitivActionActive) The array of Cognitiv action IDs is empty."},
  };
  for (const Case& c : cases) EXPECT_EQ(raisedMessage(c.call), c.error);
  // A refused call must leave no request bit behind, or the worker would serve it on its next
  // pass.
  EXPECT_EQ(publisher->getWorkerThread()->getRequests(), 0);
  // Neutral counts as active although no action has been activated yet.
  EXPECT_TRUE(publisher->isCognitivActionActive(COG_NEUTRAL));

  publisher->activateCognitivActions({COG_PUSH, COG_PULL, COG_LIFT, COG_DROP});
  TCognitivActionSensitivities s;
  s.activationLevel = 4;
  publisher->setCognitivActionSensitivities(s);
  // Requests form a bit mask, one bit per kind, so two calls of different kinds can wait side by
  // side.
  EXPECT_EQ(publisher->getWorkerThread()->getRequests(),
            (1 << wtrActivateCognitivActions) | (1 << wtrSetCognitivActionSensitivities));
  clock_->advance(20);
  // Serving a request clears its bit.
  EXPECT_EQ(publisher->getWorkerThread()->getRequests(), 0);
  EXPECT_EQ(publisher->getActiveCognitivActionArray(),
            (TDynamicCognitivActionArray{COG_PUSH, COG_PULL, COG_LIFT, COG_DROP}));
}

TEST_F(HeadsetPublisherTest, RequestsWaitingTogetherAreServedInTheFixedOrder) {
  folder.script("user-added user=0");
  startWorker();
  // The file has to exist, or the load would be reported as a missing profile.
  std::ofstream(userProfileFileName("dora")).flush();
  // Recorded in the reverse of the order they are served in, while the worker waits for its
  // next pass: the clock does not move until all are there. One profile call at a time may wait.
  publisher->setExpressivThreshold(EXP_SMILE, 5, 0, false);
  TCognitivActionSensitivities sensitivities;
  sensitivities.activationLevel = 4;
  publisher->setCognitivActionSensitivities(sensitivities);
  publisher->loadUserProfile("dora");
  publisher->eraseCognitivTraining(COG_PULL);
  publisher->startCognitivTraining(COG_PUSH);
  publisher->getCognitivActionDetails();
  publisher->activateCognitivActions({COG_PUSH});
  publisher->calibrateGyro();
  // Started after the requests are recorded and before the clock moves, so it captures the pass
  // that serves them.
  hubtest::DebugCapture debug;
  clock_->advance(5);
  // Keeps the debug lines that begin with "Executing "; other output between them does not disturb
  // the comparison.
  std::vector<std::string> served;
  for (const std::string& line : debug.lines())
    if (line.rfind("Executing ", 0) == 0) served.push_back(line);
  // The exact reverse of the calls above: a worker that served requests as they came in would
  // produce the opposite list.
  EXPECT_EQ(served, (std::vector<std::string>{
                        "Executing doCalibrateGyro.", "Executing doActivateCognitivActionsRequest.",
                        "Executing doGetCognitivDetailsRequest.",
                        "Executing doStartCognitivTraining.", "Executing doEraseCognitivTraining.",
                        "Executing doLoadUserProfile.",
                        "Executing doSetCognitivActionSensitivities.",
                        "Executing doSetExpressivThreshold."}));
}

TEST_F(HeadsetPublisherTest, AProfileNameThatIsNoProfileFileIsRefusedAndTheWorkerGoesOn) {
  folder.script("user-added user=0");
  startWorker();
  const std::string refused =
      "(forceFileExtension) The filename already has a file extension and it is not: emu";
  // The last extension decides: "bob.v2" counts as having v2 and is refused, while "bob.v2.emu"
  // below passes.
  EXPECT_EQ(raisedMessage([&] { publisher->newUser("bob.v2"); }), refused);
  EXPECT_EQ(raisedMessage([&] { publisher->saveUserProfileAs("carol.old"); }), refused);
  // The name is checked in the call itself, before anything is recorded for the worker.
  EXPECT_EQ(publisher->getWorkerThread()->getRequests(), 0);
  // The worker still serves: a name with the extension is taken.
  publisher->newUser("bob.v2.emu");
  clock_->advance(20);
  EXPECT_TRUE(FileExists(userProfileFileName("bob.v2.emu")));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
