#pragma once
// The engine library wrapper: the only code that touches the headset engine library. It copies
// the master library (the program folder's "edk.dll", "edk.so" here) into the settings folder
// as "edk-<engine ID>", loads that copy through plat, binds every engine function by name and
// offers one method per function the system calls; each runs under the floating-point control
// word 0x133F and turns the engine's return codes into exceptions.
// The process holds at most one loaded copy, shared by the wrapper that loaded it; it is
// released when that wrapper ends, and the next `initialize` loads a fresh copy.
// The headset worker thread owns the only instance and is the only caller: the wrapper has no
// lock of its own and must never be called from two threads.
#include <cstdint>
#include <string>
#include <vector>

#include "headset/emotiv_dll_functions.h"
#include "headset/emotiv_errors.h"
#include "headset/emotiv_vocabulary.h"
#include "plat/types.h"

// "(" + function + ") Emotiv DLL returned the following error: " + the code's text.
class EEmotivDllError : public EEmotivError {
 public:
  EEmotivDllError(const std::string& functionName, int32_t code);
  RTL_EXCEPTION_BODY(EEmotivDllError, EEmotivError)
  int32_t errorCode = 0;
};

// Connecting to the engine failed.
RTL_DECLARE_EXCEPTION(EEmotivDllValidationFailure, EEmotivError)

// Raises EEmotivDllError(functionName, code) when code is not 0.
void checkEmotivDllResult(const std::string& functionName, int32_t code);

inline constexpr WORD EMOTIV_FPU_CONTROL_WORD = 0x133F;  // every exception masked
inline constexpr const char* EMOTIV_MASTER_DLL_NAME = "edk.dll";

// Every bound function name in binding order (the raw EEG data family left out when asked).
std::vector<std::string> emotivDllBoundFunctionNames(bool withRawEegData = true);
// The loaded library copy of this process, 0 when none (tests look up their extra exports).
HMODULE emotivDllModule();

class TEmotivDLL {
 public:
  // The client binds every function but the raw EEG data family.
  explicit TEmotivDLL(bool bindRawEegData = true);
  // Disconnects when still connected and releases the library copy this wrapper loaded.
  ~TEmotivDLL();
  TEmotivDLL(const TEmotivDLL&) = delete;
  TEmotivDLL& operator=(const TEmotivDLL&) = delete;

  // Copies, loads, binds and connects. False with the reason in errorText when a function is
  // missing; false with an empty errorText when the copy does not load or this process already
  // holds a loaded copy; raises for file problems and a failed connection.
  bool initialize(int32_t engineID, std::string& errorText);
  // Binds one function by its exported name.
  bool assignProc(void** slot, const std::string& name, std::string& errorText);
  // EE_EngineDisconnect; a nonzero result raises. The copy stays loaded until the wrapper ends.
  void release();

  int32_t engineID() const { return engineID_; }
  const std::string& cloneFileName() const { return cloneFileName_; }

  // --- engine connection ---
  int EE_EngineConnect();
  int EE_EngineDisconnect();
  // --- events and EmoState handles ---
  void* EE_EmoEngineEventCreate();
  void* EE_ProfileEventCreate();
  void* EE_EmoStateCreate();
  void EE_EmoEngineEventFree(void* event);
  void EE_EmoStateFree(void* emoState);
  int EE_EmoEngineEventGetType(void* event);
  int EE_CognitivEventGetType(void* event);
  int EE_ExpressivEventGetType(void* event);
  int EE_EmoEngineEventGetUserId(void* event, uint32_t& userID);
  int EE_EmoEngineEventGetEmoState(void* event, void* emoState);
  // 0 with an event, EDK_NO_EVENT without; other codes raise.
  int EE_EngineGetNextEvent(void* event);
  int EE_EngineClearEventQueue(int eventTypes);
  // --- user profiles ---
  int EE_GetUserProfile(uint32_t userID, void* profile);
  int EE_GetUserProfileSize(void* profile, uint32_t& size);
  int EE_GetUserProfileBytes(void* profile, unsigned char* bytes, uint32_t size);
  int EE_LoadUserProfile(uint32_t userID, const std::string& fileName);
  // --- Expressiv ---
  int EE_ExpressivSetThreshold(uint32_t userID, int algorithm, int thresholdType, int value);
  int EE_ExpressivGetThreshold(uint32_t userID, int algorithm, int thresholdType, int& value);
  // --- Cognitiv ---
  int EE_CognitivSetActiveActions(uint32_t userID, uint32_t actions);
  int EE_CognitivGetActiveActions(uint32_t userID, uint32_t& actions);
  int EE_CognitivSetTrainingControl(uint32_t userID, int control);
  int EE_CognitivSetTrainingAction(uint32_t userID, int action);
  int EE_CognitivGetTrainedSignatureActions(uint32_t userID, uint32_t& actions);
  int EE_CognitivSetActivationLevel(uint32_t userID, int level);
  int EE_CognitivSetActionSensitivity(uint32_t userID, int action1, int action2, int action3,
                                      int action4);
  int EE_CognitivGetActivationLevel(uint32_t userID, int& level);
  int EE_CognitivGetActionSensitivity(uint32_t userID, int& action1, int& action2, int& action3,
                                      int& action4);
  // --- headset ---
  // 0 with the deltas, EDK_GYRO_NOT_CALIBRATED without; other codes raise.
  int EE_HeadsetGetGyroDelta(uint32_t userID, int& deltaX, int& deltaY);
  int EE_HeadsetGyroRezero(uint32_t userID);
  // --- EmoState getters ---
  double ES_GetTimeFromStart(void* emoState);
  int ES_ExpressivIsBlink(void* emoState);
  int ES_ExpressivIsLeftWink(void* emoState);
  int ES_ExpressivIsRightWink(void* emoState);
  int ES_ExpressivIsLookingLeft(void* emoState);
  int ES_ExpressivIsLookingRight(void* emoState);
  int ES_ExpressivGetUpperFaceAction(void* emoState);
  double ES_ExpressivGetUpperFaceActionPower(void* emoState);
  int ES_ExpressivGetLowerFaceAction(void* emoState);
  double ES_ExpressivGetLowerFaceActionPower(void* emoState);
  int ES_ExpressivIsActive(void* emoState, int algorithm);
  double ES_AffectivGetExcitementLongTermScore(void* emoState);
  double ES_AffectivGetExcitementShortTermScore(void* emoState);
  int ES_AffectivIsActive(void* emoState, int algorithm);
  double ES_AffectivGetMeditationScore(void* emoState);
  double ES_AffectivGetFrustrationScore(void* emoState);
  double ES_AffectivGetEngagementBoredomScore(void* emoState);
  int ES_CognitivGetCurrentAction(void* emoState);
  double ES_CognitivGetCurrentActionPower(void* emoState);
  int ES_CognitivIsActive(void* emoState);
  int ES_GetWirelessSignalStatus(void* emoState);
  void ES_GetBatteryChargeLevel(void* emoState, int& chargeLevel, int& maxChargeLevel);
  // Sized to channelCount and filled by the engine; a count below 1, or a different number
  // filled, raises.
  void ES_GetContactQualityFromAllChannels(void* emoState, TDynamicEEGContactQuality& qualities,
                                           int channelCount);

 private:
  bool bindRawEegData_;
  int32_t engineID_ = -1;
  std::string cloneFileName_;
  bool holdsLibrary_ = false;  // this wrapper loaded the process's copy
  bool connected_ = false;
};
