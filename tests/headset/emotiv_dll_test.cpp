#include "headset/emotiv_dll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <type_traits>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "edk_abi.h"
#include "headset/emotiv_profile_files.h"
#include "headset_test_folder.h"
#include "plat/dynamic_library.h"

namespace {

using hubtest::HeadsetTestFolder;

// The program's pointer types and the stand-in's entry points are the same functions.
#define HEADSET_SAME_ABI(name, raw) \
  static_assert(std::is_same_v<T##name, decltype(&::name)>, #name);
EMOTIV_DLL_FUNCTIONS(HEADSET_SAME_ABI)
#undef HEADSET_SAME_ABI

// The stand-in's test exports, looked up on the wrapper's loaded copy.
int callCount(const char* name) {
  // The lookup yields an untyped address, so this cast must match the export's real signature;
  // nothing checks it.
  auto f = reinterpret_cast<int (*)(const char*)>(
      GetProcAddress(emotivDllModule(), "HeadsetStandin_CallCount"));
  // -1 keeps a missing export apart from a function that was called zero times.
  return f ? f(name) : -1;
}
// Runs one script line in the loaded engine at once. Callers expect 0 for success; -2 means that
// the export was not found.
int engineCommand(const char* line) {
  auto f = reinterpret_cast<int (*)(const char*)>(
      GetProcAddress(emotivDllModule(), "HeadsetStandin_Command"));
  return f ? f(line) : -2;
}

// Binary mode keeps the bytes unchanged, which the comparison of library copies needs. A file that
// cannot be opened reads as an empty string.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EngineLibraryStandIn, ExportsEveryBoundNameAndTheCutCopyLacksOnlyResetDetection) {
  HMODULE full = LoadLibrary(hubtest::builtLibrary("edk.so"));
  HMODULE cut = LoadLibrary(hubtest::builtLibrary("edk-no-reset.so"));
  ASSERT_NE(full, HMODULE(0));
  ASSERT_NE(cut, HMODULE(0));
  const auto names = emotivDllBoundFunctionNames();
  EXPECT_EQ(names.size(), 123u);
  // Passing false leaves 12 names out, so 111 remain.
  EXPECT_EQ(emotivDllBoundFunctionNames(false).size(), 123u - 12u);
  for (const std::string& name : names) {
    EXPECT_NE(GetProcAddress(full, name), nullptr) << name;
    // Compares two truth values: the name must be found in the cut copy exactly when it is not
    // EE_ResetDetection. An extra missing function fails here just as a present EE_ResetDetection
    // would.
    EXPECT_EQ(GetProcAddress(cut, name) != nullptr, name != "EE_ResetDetection") << name;
  }
  FreeLibrary(cut);
  FreeLibrary(full);
}

TEST(EngineLibrary, InitializeCopiesTheMasterForItsEngineAndConnects) {
  HeadsetTestFolder folder;
  // The engine ID becomes part of the copy's name: ID 3 gives edk-3.so.
  const std::string clone = folder.settingsFolder() + "data/emotiv/emodll/edk-3.so";
  std::filesystem::create_directories(std::filesystem::path(clone).parent_path());
  // The old content differs from the master, so the later comparison proves that an existing copy
  // is overwritten and not reused.
  std::ofstream(clone) << "an older copy";
  TEmotivDLL dll;
  // Filled beforehand so that "(none)" afterwards can only have been written by the successful
  // call.
  std::string errorText = "x";
  ASSERT_TRUE(dll.initialize(3, errorText));
  EXPECT_EQ(errorText, "(none)");
  EXPECT_EQ(dll.engineID(), 3);
  EXPECT_EQ(dll.cloneFileName(), clone);
  EXPECT_EQ(fileText(clone), fileText(folder.root() + "/prog/edk.so"));
  EXPECT_EQ(callCount("EE_EngineConnect"), 1);
}

// An incomplete library is reported by a false result and an error text, not by an exception. The
// connect count of 0 shows that binding is finished before the engine is contacted.
TEST(EngineLibrary, ALibraryWithoutOneFunctionIsRefusedBeforeConnecting) {
  HeadsetTestFolder folder("edk-no-reset.so");
  TEmotivDLL dll;
  std::string errorText;
  EXPECT_FALSE(dll.initialize(0, errorText));
  EXPECT_EQ(errorText,
            "(TEmotivDLL.assignProc) DLL Library does not contain a function named: "
            "EE_ResetDetection");
  EXPECT_NE(emotivDllModule(), HMODULE(0));  // stays loaded while its wrapper lives
  EXPECT_EQ(callCount("EE_EngineConnect"), 0);
}

TEST(EngineLibrary, OneCopyPerProcessReleasedWithItsWrapperAndLoadedAgain) {
  HeadsetTestFolder folder;
  std::string errorText;
  {
    TEmotivDLL first;
    ASSERT_TRUE(first.initialize(0, errorText));
    EXPECT_EQ(engineCommand("user-added user=0"), 0);
    TEmotivDLL second;
    // Filled again so that the empty text below proves the refused call cleared it. A second
    // wrapper is turned away without an explanation while the first holds the library.
    errorText = "x";
    EXPECT_FALSE(second.initialize(0, errorText));
    EXPECT_EQ(errorText, "");
    first.release();
    // The count lives inside the loaded copy, so it has to be read before the block ends. That it
    // can be read at all shows that release disconnects but leaves the library loaded.
    EXPECT_EQ(callCount("EE_EngineDisconnect"), 1);
  }
  // Both wrappers are destroyed by now, and with them the loaded copy is gone.
  EXPECT_EQ(emotivDllModule(), HMODULE(0));
  TEmotivDLL again;
  ASSERT_TRUE(again.initialize(0, errorText));
  // A fresh copy: its counts and its engine start over.
  EXPECT_EQ(callCount("EE_EngineConnect"), 1);
  EXPECT_EQ(callCount("EE_EngineDisconnect"), 0);
  uint32_t actions = 0;
  // User 0 was added to the earlier copy only. The new engine does not know it, so the call
  // raises.
  EXPECT_EQ(raisedMessage<EEmotivDllError>([&] { again.EE_CognitivGetActiveActions(0, actions); }),
            "(TEmotivDLL.EE_CognitivGetActiveActions) Emotiv DLL returned the following error: "
            "The user ID supplied to the function is invalid");
}

TEST(EngineLibrary, FileProblemsAndAFailedConnectionRaise) {
  HeadsetTestFolder folder;
  std::string errorText;
  {
    TEmotivDLL dll;
    EXPECT_EQ(raisedMessage([&] { dll.initialize(-1, errorText); }),
              "(TEmotivDLL.Create) The Engine ID less than 0.");
  }
  // Written before the wrapper loads its engine, so the connection attempt itself meets the error.
  folder.script("error function=EE_EngineConnect code=1282");
  {
    TEmotivDLL dll;
    // A failed connection has its own exception type and message form, unlike the EEmotivDllError
    // that other engine calls raise.
    EXPECT_EQ(raisedMessage<EEmotivDllValidationFailure>([&] { dll.initialize(0, errorText); }),
              "(TEmotivDLL.EE_EngineConnect::res) Received the following error code while "
              "attempting to connect to the Emotiv engine DLL: The API was unable to establish a "
              "connection with a remote instance of the EmoEngine.");
  }
  // Removes the master that initialize copies from; the error must name the full path it looked
  // for.
  std::filesystem::remove(folder.root() + "/prog/edk.so");
  TEmotivDLL dll;
  EXPECT_EQ(raisedMessage([&] { dll.initialize(0, errorText); }),
            "(TEmotivDLL.Create) Unable to find the master Emotiv DLL: " + folder.root() +
                "/prog/edk.so");
}

// Gives each test a connected engine with user 0 already announced, plus one event handle and one
// state handle that are reused for every poll. Members are destroyed in reverse order, so the
// wrapper goes before the folder and the clock that its engine works with.
class ConnectedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string errorText;
    ASSERT_TRUE(dll.initialize(0, errorText)) << errorText;
    // Queues an event of type 16 ahead of anything a test scripts, so tests that poll for later
    // events take this one off first.
    ASSERT_EQ(engineCommand("user-added user=0"), 0);
    event = dll.EE_EmoEngineEventCreate();
    state = dll.EE_EmoStateCreate();
  }
  // Runs before the members are destroyed, so the handles are freed while the library is still
  // loaded.
  void TearDown() override {
    dll.EE_EmoEngineEventFree(event);
    dll.EE_EmoStateFree(state);
  }
  // Folds two results into one number: a positive value is the type of the fetched event, a
  // negative one the engine's return code. An empty queue therefore gives -EDK_NO_EVENT.
  int nextEventType() {
    int code = dll.EE_EngineGetNextEvent(event);
    return code == 0 ? dll.EE_EmoEngineEventGetType(event) : -code;
  }

  hubtest::VirtualTime time;
  HeadsetTestFolder folder;
  TEmotivDLL dll;
  void* event = nullptr;
  void* state = nullptr;
};

TEST_F(ConnectedEngine, NonzeroCodesRaiseNamingTheFunctionExceptTheTwoNormalAnswers) {
  ASSERT_EQ(nextEventType(), 16);
  EXPECT_EQ(dll.EE_EngineGetNextEvent(event), EDK_NO_EVENT);  // no event raises nothing
  ASSERT_EQ(engineCommand("gyro uncalibrated"), 0);
  // Starting at 9 makes the 0 read back below proof that the call wrote its output even while it
  // reported the gyro as uncalibrated.
  int dx = 9, dy = 9;
  EXPECT_EQ(dll.EE_HeadsetGetGyroDelta(0, dx, dy), EDK_GYRO_NOT_CALIBRATED);
  EXPECT_EQ(dx, 0);
  dll.EE_HeadsetGyroRezero(0);
  EXPECT_EQ(dll.EE_HeadsetGetGyroDelta(0, dx, dy), 0);

  struct Row {
    const char* function;
    std::function<void()> call;
  };
  // The lambdas in the table capture these locals by reference, so they must stay alive until the
  // loop below is done.
  uint32_t mask = 0;
  int value = 0;
  const std::string blank = userProfileFileName("blank");
  // The file must exist because each row is called a second time without an armed error, and
  // loading the blank profile then has to succeed.
  std::ofstream(blank).flush();
  const Row rows[] = {
      {"EE_EngineGetNextEvent", [&] { dll.EE_EngineGetNextEvent(event); }},
      {"EE_HeadsetGetGyroDelta", [&] { dll.EE_HeadsetGetGyroDelta(0, dx, dy); }},
      {"EE_EngineClearEventQueue", [&] { dll.EE_EngineClearEventQueue(64); }},
      {"EE_CognitivSetActiveActions", [&] { dll.EE_CognitivSetActiveActions(0, 2); }},
      {"EE_CognitivGetTrainedSignatureActions",
       [&] { dll.EE_CognitivGetTrainedSignatureActions(0, mask); }},
      {"EE_ExpressivGetThreshold", [&] { dll.EE_ExpressivGetThreshold(0, EXP_SMILE, 0, value); }},
      {"EE_LoadUserProfile", [&] { dll.EE_LoadUserProfile(0, blank); }},
      {"EE_HeadsetGyroRezero", [&] { dll.EE_HeadsetGyroRezero(0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.function);
    const std::string arm = std::string("error function=") + row.function + " code=1281";
    ASSERT_EQ(engineCommand(arm.c_str()), 0);
    // A try block is used because both the numeric code and the message are checked. The message
    // must name the very function that was called.
    try {
      row.call();
      ADD_FAILURE() << "no exception";
    } catch (const EEmotivDllError& e) {
      EXPECT_EQ(e.errorCode, 1281);
      EXPECT_EQ(e.Message,
                std::string("(TEmotivDLL.") + row.function +
                    ") Emotiv DLL returned the following error: " + emotivErrorCodeToString(1281));
    }
    EXPECT_NO_THROW(row.call());  // armed for one call only
  }
}

// `at` counts from the connect and `after` from the line before it, so the two events fall due at
// 1000 ms and 1500 ms.
TEST_F(ConnectedEngine, ScriptedEventsComeOnTheProgramsClock) {
  folder.script(
      "at 1000 state cognitiv=COG_PUSH:0.5 expressiv-active=EXP_SMILE,EXP_BLINK blink=1"
      " lower=EXP_SMILE:0.75 affectiv=2:0.25 battery=3/5 signal=1\n"
      "after 500 cognitiv-event type=2");
  ASSERT_EQ(nextEventType(), 16);
  uint32_t user = 7;
  dll.EE_EmoEngineEventGetUserId(event, user);
  EXPECT_EQ(user, 0u);
  EXPECT_EQ(nextEventType(), -EDK_NO_EVENT);
  // One millisecond short of the due time nothing comes; at exactly 1000 ms the event is there.
  time->advance(999);
  EXPECT_EQ(nextEventType(), -EDK_NO_EVENT);
  time->advance(1);
  ASSERT_EQ(nextEventType(), 64);
  // Copies the state out of the event into the state handle, which the ES_ getters below read.
  // Without this step they would not see the scripted values.
  dll.EE_EmoEngineEventGetEmoState(event, state);
  EXPECT_DOUBLE_EQ(dll.ES_GetTimeFromStart(state), 1.0);
  EXPECT_EQ(dll.ES_CognitivIsActive(state), 1);
  EXPECT_EQ(dll.ES_CognitivGetCurrentAction(state), COG_PUSH);
  EXPECT_DOUBLE_EQ(dll.ES_CognitivGetCurrentActionPower(state), 0.5);
  EXPECT_EQ(dll.ES_ExpressivIsActive(state, EXP_SMILE), 1);
  EXPECT_EQ(dll.ES_ExpressivIsActive(state, EXP_CLENCH), 0);
  EXPECT_EQ(dll.ES_ExpressivIsBlink(state), 1);
  EXPECT_EQ(dll.ES_ExpressivGetLowerFaceAction(state), EXP_SMILE);
  EXPECT_DOUBLE_EQ(dll.ES_ExpressivGetLowerFaceActionPower(state), 0.75);
  EXPECT_EQ(dll.ES_AffectivIsActive(state, 2), 1);
  EXPECT_DOUBLE_EQ(dll.ES_AffectivGetMeditationScore(state), 0.25);
  EXPECT_EQ(dll.ES_GetWirelessSignalStatus(state), 1);
  int level = 0, maxLevel = 0;
  dll.ES_GetBatteryChargeLevel(state, level, maxLevel);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(maxLevel, 5);
  time->advance(500);
  ASSERT_EQ(nextEventType(), 256);
  EXPECT_EQ(dll.EE_CognitivEventGetType(event), 2);
}

TEST_F(ConnectedEngine, AWaitCallHoldsTheLinesAfterItUntilTheProgramMakesThatCall) {
  // The wearer waits for the program's call: the lines after the wait count their time from
  // it; a call made before the wait is due does not end it.
  folder.script(
      "at 1000 wait-call function=EE_CognitivSetActivationLevel\n"
      "after 500 state blink=1\n"
      "at 200 state blink=0\n");
  ASSERT_EQ(nextEventType(), 16);
  dll.EE_CognitivSetActivationLevel(0, 3);  // before the wait is due: nothing
  time->advance(5000);
  EXPECT_EQ(nextEventType(), -EDK_NO_EVENT);
  dll.EE_CognitivSetActionSensitivity(0, 5, 5, 5, 5);  // another function: still waiting
  time->advance(5000);
  EXPECT_EQ(nextEventType(), -EDK_NO_EVENT);
  // The clock stands at 10000 ms here and the wait has been due since 1000 ms, so this call ends
  // it. The next line counts its 500 ms from now and falls due at 10500 ms.
  dll.EE_CognitivSetActivationLevel(0, 3);
  time->advance(499);
  EXPECT_EQ(nextEventType(), -EDK_NO_EVENT);
  time->advance(1);
  ASSERT_EQ(nextEventType(), 64);
  dll.EE_EmoEngineEventGetEmoState(event, state);
  EXPECT_EQ(dll.ES_ExpressivIsBlink(state), 1);
  // An `at` after the wait stays counted from the connect: due at once.
  ASSERT_EQ(nextEventType(), 64);
  dll.EE_EmoEngineEventGetEmoState(event, state);
  EXPECT_EQ(dll.ES_ExpressivIsBlink(state), 0);
}

// Follows one training through its events: control 1 starts it and brings type 1, type 2 arrives
// once 2000 ms have passed, and control 2 then accepts it and brings type 4. An accept made too
// early raises but does not stop the training, since type 2 still comes.
TEST_F(ConnectedEngine, TrainingIsAcceptedIntoTheTrainedActions) {
  ASSERT_EQ(nextEventType(), 16);
  dll.EE_CognitivSetTrainingAction(0, COG_LIFT);
  dll.EE_CognitivSetTrainingControl(0, 1);
  ASSERT_EQ(nextEventType(), 256);
  EXPECT_EQ(dll.EE_CognitivEventGetType(event), 1);
  EXPECT_THROW(dll.EE_CognitivSetTrainingControl(0, 2), EEmotivDllError);  // not yet succeeded
  time->advance(2000);
  ASSERT_EQ(nextEventType(), 256);
  EXPECT_EQ(dll.EE_CognitivEventGetType(event), 2);
  dll.EE_CognitivSetTrainingControl(0, 2);
  ASSERT_EQ(nextEventType(), 256);
  EXPECT_EQ(dll.EE_CognitivEventGetType(event), 4);
  uint32_t trained = 0;
  dll.EE_CognitivGetTrainedSignatureActions(0, trained);
  EXPECT_EQ(trained, uint32_t(COG_LIFT));
}

TEST_F(ConnectedEngine, AProfileSavedFromItsBytesLoadsBackEveryValue) {
  ASSERT_EQ(engineCommand("trained actions=COG_PUSH,COG_LIFT"), 0);
  dll.EE_CognitivSetActiveActions(0, COG_PUSH | COG_LIFT);
  dll.EE_CognitivSetActivationLevel(0, 6);
  dll.EE_CognitivSetActionSensitivity(0, 1, 2, 3, 4);
  dll.EE_ExpressivSetThreshold(0, EXP_SMILE, 0, 300);
  void* h = dll.EE_ProfileEventCreate();
  dll.EE_GetUserProfile(0, h);
  uint32_t size = 0;
  // The size comes from the same handle that received the profile, and the buffer has to hold all
  // of it: one byte less is refused.
  dll.EE_GetUserProfileSize(h, size);
  std::string bytes(size, '\0');
  EXPECT_EQ(raisedMessage<EEmotivDllError>([&] {
              dll.EE_GetUserProfileBytes(h, reinterpret_cast<unsigned char*>(bytes.data()),
                                         size - 1);
            }),
            "(TEmotivDLL.EE_GetUserProfileBytes) Emotiv DLL returned the following error: The "
            "buffer supplied to the function isn't large enough");
  dll.EE_GetUserProfileBytes(h, reinterpret_cast<unsigned char*>(bytes.data()), size);
  const std::string path = userProfileFileName("anna");
  std::ofstream(path, std::ios::binary) << bytes;
  std::ofstream(userProfileFileName("blank")).flush();
  // Loading the blank profile clears the active actions. Without it, the values checked after the
  // reload could simply be left over from the setters above.
  dll.EE_LoadUserProfile(0, userProfileFileName("blank"));
  uint32_t mask = 0;
  dll.EE_CognitivGetActiveActions(0, mask);
  EXPECT_EQ(mask, 0u);
  dll.EE_LoadUserProfile(0, path);
  dll.EE_CognitivGetActiveActions(0, mask);
  EXPECT_EQ(mask, uint32_t(COG_PUSH | COG_LIFT));
  int level = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, threshold = 0;
  dll.EE_CognitivGetActivationLevel(0, level);
  dll.EE_CognitivGetActionSensitivity(0, s1, s2, s3, s4);
  dll.EE_ExpressivGetThreshold(0, EXP_SMILE, 0, threshold);
  EXPECT_EQ(level, 6);
  EXPECT_EQ(s4, 4);
  EXPECT_EQ(threshold, 300);
  std::ofstream(path, std::ios::binary) << "not a profile";
  EXPECT_THROW(dll.EE_LoadUserProfile(0, path), EEmotivDllError);
  // Over four actions and bits outside the actions are refused.
  EXPECT_THROW(dll.EE_CognitivSetActiveActions(0, 0x3E), EEmotivDllError);
  // 0x3E in the check above has five bits set, one more than the limit. 0x4000 has a single bit,
  // so it is refused for its position and not for the number of actions.
  EXPECT_THROW(dll.EE_CognitivSetActiveActions(0, 0x4000), EEmotivDllError);
  // The profile handle is released with the same call as an ordinary event handle.
  dll.EE_EmoEngineEventFree(h);
}

TEST_F(ConnectedEngine, ContactQualityOfAllChannels) {
  // One value per channel, 17 in all, with the position as the index: channel 1 gets 1 and channel
  // 16 gets 2, the two entries checked below.
  ASSERT_EQ(engineCommand("state cq=0,1,2,3,4,4,4,4,4,4,4,4,4,4,4,4,2"), 0);
  ASSERT_EQ(nextEventType(), 16);
  ASSERT_EQ(nextEventType(), 64);
  dll.EE_EmoEngineEventGetEmoState(event, state);
  TDynamicEEGContactQuality cq;
  dll.ES_GetContactQualityFromAllChannels(state, cq, 17);
  ASSERT_EQ(cq.size(), 17u);
  EXPECT_EQ(cq[1], EEG_CQ_VERY_BAD);
  EXPECT_EQ(cq[16], EEG_CQ_POOR);
  EXPECT_EQ(raisedMessage([&] { dll.ES_GetContactQualityFromAllChannels(state, cq, 0); }),
            "(TEmotivDLL.ES_GetContactQualityFromAllChannels) The number of channels is less "
            "than 1.");
  // Makes the engine answer with 5 results while 17 are asked for, which the wrapper must refuse
  // instead of returning a partly filled array.
  ASSERT_EQ(engineCommand("cq-count n=5"), 0);
  EXPECT_EQ(raisedMessage([&] { dll.ES_GetContactQualityFromAllChannels(state, cq, 17); }),
            "(TEmotivDLL.ES_GetContactQualityFromAllChannels) The number of contact quality "
            "results returned does not equal the number expected.");
}

// The floating-point control word must survive an engine call both when it returns normally and
// when it raises; asking for 0 channels provides the raising case.
TEST_F(ConnectedEngine, EngineCallsPutTheControlWordBack) {
  Set8087CW(0x037F);
  dll.EE_EngineGetNextEvent(event);
  TDynamicEEGContactQuality cq;
  EXPECT_THROW(dll.ES_GetContactQualityFromAllChannels(state, cq, 0), EEmotivError);
  EXPECT_EQ(Get8087CW(), 0x037F);
}

TEST(ProfileFiles, NamesAndBackups) {
  HeadsetTestFolder folder;
  const std::string profiles = folder.settingsFolder() + "data/emotiv/profiles/";
  EXPECT_EQ(userProfileFileName("anna"), profiles + "anna.emu");
  // The extension is added only when absent, so both spellings give the same path. A different
  // extension raises.
  EXPECT_EQ(userProfileFileName("anna.emu"), profiles + "anna.emu");
  EXPECT_EQ(blankUserProfileFileName("blank.emu"), profiles + "blank.emu");
  EXPECT_THROW(userProfileFileName("anna.txt"), Exception);
  EXPECT_EQ(emotivDllCloneFileName("edk-0.dll"),
            folder.settingsFolder() + "data/emotiv/emodll/edk-0.dll");
  EXPECT_EQ(raisedMessage([] { backupUserProfileFile(""); }),
            "(backupUserProfile) The current user profile is empty.");
  const std::string profile = userProfileFileName("anna");
  // The name has been built but no file exists yet, so there is nothing to back up. That is
  // reported as false, while an empty name raises.
  EXPECT_FALSE(backupUserProfileFile(profile));
  std::ofstream(profile) << "one";
  EXPECT_TRUE(backupUserProfileFile(profile));
  std::ofstream(profile) << "two";
  // The second backup first moves the earlier one aside: "one" ends up in anna.emu.bak and "two"
  // in anna.emu. The profile itself keeps its content.
  EXPECT_TRUE(backupUserProfileFile(profile));
  EXPECT_EQ(fileText(profile), "two");
  EXPECT_EQ(fileText(profiles + "backup/anna.emu"), "two");
  EXPECT_EQ(fileText(profiles + "backup/anna.emu.bak"), "one");
}

}  // namespace
