/*
 * Loads a private copy of the engine library, binds its functions from one macro table and
 * forwards each wrapper method to the bound pointer. The module handle and pointers are
 * process-wide, while each wrapper remembers whether it loaded the copy and whether it is
 * connected. Initialize must succeed before the engine methods are used; until then a call finds a
 * null pointer and raises. Methods whose result is a status code turn failures into exceptions,
 * while those whose result is a handle or a reading pass it on as it is.
 */
#include "headset/emotiv_dll.h"

#include <mutex>

#include "foundation/settings/app_settings.h"
#include "headset/emotiv_profile_files.h"
#include "plat/dynamic_library.h"
#include "plat/files.h"
#include "rtl/sysutils.h"

namespace {

// The process's one loaded copy and the functions bound from it.
struct EngineFunctions {
// Each table entry becomes a typed null pointer: EE_DataCreate gives "TEE_DataCreate EE_DataCreate
// = nullptr;". The raw flag is ignored here, so raw functions have a slot even when they are left
// unbound, and calling one then raises.
#define EMOTIV_DLL_SLOT(name, raw) T##name name = nullptr;
  EMOTIV_DLL_FUNCTIONS(EMOTIV_DLL_SLOT)
#undef EMOTIV_DLL_SLOT
};

// The mutex guards the module handle and the clearing of the pointers. Engine calls read fns
// without taking it, so they must stay on the thread that initializes and ends the wrapper.
struct LoadedLibrary {
  std::mutex m;
  HMODULE module = 0;
  EngineFunctions fns;
};

LoadedLibrary& library() {
  static LoadedLibrary* l = new LoadedLibrary;  // outlives wrappers ended at process exit
  return *l;
}

EngineFunctions& fns() { return library().fns; }

// Calls one bound function under the engine's control word; an unbound one raises.
template <class F, class... Args>
auto callEngine(F f, const char* name, Args... args) {
  if (!f)
    throw EEmotivError(std::string("(TEmotivDLL.") + name + ") The Emotiv DLL is not loaded.");
  // Held until the call has returned, so the engine's floating-point work runs under its own
  // control word and not the caller's.
  plat::FpuControlWordGuard fpu(EMOTIV_FPU_CONTROL_WORD);
  return f(args...);
}

// The name serves twice, as the slot to call and as the text for the error message. __VA_OPT__
// drops the comma when the function takes no arguments.
#define ENGINE(name, ...) callEngine(fns().name, #name __VA_OPT__(, ) __VA_ARGS__)
// A call whose nonzero answer raises EEmotivDllError naming "TEmotivDLL." + the function.
#define CHECKED(name, ...)                               \
  do {                                                   \
    int code_ = ENGINE(name __VA_OPT__(, ) __VA_ARGS__); \
    checkEmotivDllResult("TEmotivDLL." #name, code_);    \
    return code_;                                        \
  } while (0)

}  // namespace

EEmotivDllError::EEmotivDllError(const std::string& functionName, int32_t code)
    : EEmotivError("(" + functionName +
                   ") Emotiv DLL returned the following error: " + emotivErrorCodeToString(code)),
      errorCode(code) {}

void checkEmotivDllResult(const std::string& functionName, int32_t code) {
  if (code != 0) throw EEmotivDllError(functionName, code);
}

// Walks the same table with the same raw filter as initialize, so the list matches what gets
// bound. Passing false leaves out the 12 EE_Data entries.
std::vector<std::string> emotivDllBoundFunctionNames(bool withRawEegData) {
  std::vector<std::string> names;
#define EMOTIV_DLL_NAME(name, raw) \
  if (withRawEegData || !(raw)) names.push_back(#name);
  EMOTIV_DLL_FUNCTIONS(EMOTIV_DLL_NAME)
#undef EMOTIV_DLL_NAME
  return names;
}

HMODULE emotivDllModule() {
  std::lock_guard lk(library().m);
  return library().module;
}

TEmotivDLL::TEmotivDLL(bool bindRawEegData) : bindRawEegData_(bindRawEegData) {}

TEmotivDLL::~TEmotivDLL() {
  if (connected_) {
    // An exception leaving a destructor would end the process, so a failed disconnect is swallowed
    // and the unloading below still happens.
    try {
      release();
    } catch (const Exception&) {
      // Ending anyway: the library goes with the wrapper.
    }
  }
  // A wrapper that initialize refused because another one had loaded the library must not unload
  // that other one's copy.
  if (!holdsLibrary_) return;
  LoadedLibrary& l = library();
  std::lock_guard lk(l.m);
  // The pointers are cleared before the code behind them goes away, so a later call raises "not
  // loaded" and does not jump into unmapped memory.
  l.fns = EngineFunctions{};
  FreeLibrary(l.module);
  l.module = 0;
}

// The order is check, copy, load, bind, connect. A failure after the load leaves the copy loaded
// and holdsLibrary_ set, so the destructor frees it; until then another initialize returns false.
bool TEmotivDLL::initialize(int32_t engineID, std::string& errorText) {
  errorText.clear();
  LoadedLibrary& l = library();
  {
    std::lock_guard lk(l.m);
    // Checked before any file work, so the clone of a running engine is not deleted or replaced.
    // It also comes before the ID check: with a copy loaded, even a negative ID gives false and no
    // exception.
    if (l.module) return false;
  }
  if (engineID < 0) throw EEmotivError("(TEmotivDLL.Create) The Engine ID less than 0.");
  engineID_ = engineID;
  // Engine ID 3 turns "edk.dll" into "edk-3.dll", so different IDs use different clone files.
  const std::string cloneName =
      StringReplace(EMOTIV_MASTER_DLL_NAME, ".dll", "-" + IntToStr(engineID) + ".dll",
                    rfReplaceAll | rfIgnoreCase);
  cloneFileName_ = plat::libraryFileName(emotivDllCloneFileName(cloneName));
  // A clone left by an earlier run has to go first, because the copy below is told to fail if the
  // target exists.
  if (FileExists(cloneFileName_) && !DeleteFile(cloneFileName_))
    throw EEmotivError("(TEmotivDLL.Create) Unable to delete the clone DLL file.");
  const std::string master = plat::libraryFileName(getExeFolder() + EMOTIV_MASTER_DLL_NAME);
  if (!FileExists(master))
    throw EEmotivError("(TEmotivDLL.Create) Unable to find the master Emotiv DLL: " + master);
  if (!CopyFile(master, cloneFileName_, true))
    throw EEmotivError("(TEmotivDLL.Create) Clone copy operation failed.");
  {
    std::lock_guard lk(l.m);
    // Checked again because the lock was not held during the copying, and another wrapper may have
    // loaded its library meanwhile.
    if (l.module) return false;
    l.module = LoadLibrary(cloneFileName_);
    if (!l.module) return false;
    // From here on this wrapper owes the FreeLibrary, whatever happens in binding or connecting.
    holdsLibrary_ = true;
  }
  // Bound in the table's order; the first missing name ends the binding.
#define EMOTIV_DLL_BIND(name, raw)                                                          \
  if (bindRawEegData_ || !(raw)) {                                                          \
    if (!assignProc(reinterpret_cast<void**>(&l.fns.name), #name, errorText)) return false; \
  }
  // A missing name returns false with the earlier slots already filled; they stay filled until the
  // destructor clears them. On success errorText is left as "(none)", so the return value, not the
  // text, tells the outcome.
  EMOTIV_DLL_FUNCTIONS(EMOTIV_DLL_BIND)
#undef EMOTIV_DLL_BIND
  EE_EngineConnect();
  return true;
}

// The slot is written only when the name is found; on failure it keeps its old value and errorText
// names the function.
bool TEmotivDLL::assignProc(void** slot, const std::string& name, std::string& errorText) {
  errorText = "(none)";
  void* p = GetProcAddress(library().module, name);
  if (!p) {
    errorText = "(TEmotivDLL.assignProc) DLL Library does not contain a function named: " + name;
    return false;
  }
  *slot = p;
  return true;
}

void TEmotivDLL::release() {
  // Cleared first, so if the disconnect raises, the destructor does not try it a second time.
  connected_ = false;
  EE_EngineDisconnect();
}

int TEmotivDLL::EE_EngineConnect() {
  // The engine's own connection text is not needed: the library is found by its file.
  int code = ENGINE(EE_EngineConnect, "");
  // Raises its own exception type, so a caller can tell a failed connection from other engine
  // errors. connected_ stays false, and the destructor then skips the disconnect.
  if (code != 0)
    throw EEmotivDllValidationFailure(
        "(TEmotivDLL.EE_EngineConnect::res) Received the following error code while attempting "
        "to connect to the Emotiv engine DLL: " +
        emotivErrorCodeToString(code));
  connected_ = true;
  return code;
}

// CHECKED contains the return statement, so it forms the whole body. This call does not touch
// connected_; release is the one that clears it.
int TEmotivDLL::EE_EngineDisconnect() { CHECKED(EE_EngineDisconnect); }

// Handles come back unchecked, as there is no status code to test. The caller owns them and gives
// them back through the matching free call while the library is still loaded.
void* TEmotivDLL::EE_EmoEngineEventCreate() { return ENGINE(EE_EmoEngineEventCreate); }
void* TEmotivDLL::EE_ProfileEventCreate() { return ENGINE(EE_ProfileEventCreate); }
void* TEmotivDLL::EE_EmoStateCreate() { return ENGINE(EE_EmoStateCreate); }
void TEmotivDLL::EE_EmoEngineEventFree(void* event) { ENGINE(EE_EmoEngineEventFree, event); }
void TEmotivDLL::EE_EmoStateFree(void* emoState) { ENGINE(EE_EmoStateFree, emoState); }
// The answer is an event type, not a status, so a nonzero value is normal and must not go through
// checkEmotivDllResult. The two getters below work the same way.
int TEmotivDLL::EE_EmoEngineEventGetType(void* event) {
  return ENGINE(EE_EmoEngineEventGetType, event);
}
int TEmotivDLL::EE_CognitivEventGetType(void* event) {
  return ENGINE(EE_CognitivEventGetType, event);
}
int TEmotivDLL::EE_ExpressivEventGetType(void* event) {
  return ENGINE(EE_ExpressivEventGetType, event);
}
int TEmotivDLL::EE_EmoEngineEventGetUserId(void* event, uint32_t& userID) {
  // A local of the engine's own pointer type receives the ID. It is copied out before the check,
  // so userID is overwritten even when the call raises.
  unsigned int id = 0;
  int code = ENGINE(EE_EmoEngineEventGetUserId, event, &id);
  userID = id;
  checkEmotivDllResult("TEmotivDLL.EE_EmoEngineEventGetUserId", code);
  return code;
}
int TEmotivDLL::EE_EmoEngineEventGetEmoState(void* event, void* emoState) {
  CHECKED(EE_EmoEngineEventGetEmoState, event, emoState);
}
int TEmotivDLL::EE_EngineGetNextEvent(void* event) {
  int code = ENGINE(EE_EngineGetNextEvent, event);
  // An empty queue is the normal end of polling, so that code is returned for the caller to test
  // and the other nonzero codes raise.
  if (code != EDK_NO_EVENT) checkEmotivDllResult("TEmotivDLL.EE_EngineGetNextEvent", code);
  return code;
}
int TEmotivDLL::EE_EngineClearEventQueue(int eventTypes) {
  CHECKED(EE_EngineClearEventQueue, eventTypes);
}

int TEmotivDLL::EE_GetUserProfile(uint32_t userID, void* profile) {
  CHECKED(EE_GetUserProfile, userID, profile);
}
int TEmotivDLL::EE_GetUserProfileSize(void* profile, uint32_t& size) {
  unsigned int n = 0;
  int code = ENGINE(EE_GetUserProfileSize, profile, &n);
  // Written before the check, as with the user ID: after an exception the size is whatever the
  // engine left, or 0.
  size = n;
  checkEmotivDllResult("TEmotivDLL.EE_GetUserProfileSize", code);
  return code;
}
// The caller provides the buffer, with room for at least size bytes; EE_GetUserProfileSize gives
// the size for the same profile handle.
int TEmotivDLL::EE_GetUserProfileBytes(void* profile, unsigned char* bytes, uint32_t size) {
  CHECKED(EE_GetUserProfileBytes, profile, bytes, size);
}
int TEmotivDLL::EE_LoadUserProfile(uint32_t userID, const std::string& fileName) {
  CHECKED(EE_LoadUserProfile, userID, fileName.c_str());
}

int TEmotivDLL::EE_ExpressivSetThreshold(uint32_t userID, int algorithm, int thresholdType,
                                         int value) {
  CHECKED(EE_ExpressivSetThreshold, userID, algorithm, thresholdType, value);
}
int TEmotivDLL::EE_ExpressivGetThreshold(uint32_t userID, int algorithm, int thresholdType,
                                         int& value) {
  // The engine writes straight into the caller's variable, which is not preset here, so use it
  // only after a normal return. The Cognitiv getters below follow the same rule.
  CHECKED(EE_ExpressivGetThreshold, userID, algorithm, thresholdType, &value);
}

int TEmotivDLL::EE_CognitivSetActiveActions(uint32_t userID, uint32_t actions) {
  CHECKED(EE_CognitivSetActiveActions, userID, actions);
}
int TEmotivDLL::EE_CognitivGetActiveActions(uint32_t userID, uint32_t& actions) {
  CHECKED(EE_CognitivGetActiveActions, userID, &actions);
}
int TEmotivDLL::EE_CognitivSetTrainingControl(uint32_t userID, int control) {
  CHECKED(EE_CognitivSetTrainingControl, userID, control);
}
int TEmotivDLL::EE_CognitivSetTrainingAction(uint32_t userID, int action) {
  CHECKED(EE_CognitivSetTrainingAction, userID, action);
}
int TEmotivDLL::EE_CognitivGetTrainedSignatureActions(uint32_t userID, uint32_t& actions) {
  CHECKED(EE_CognitivGetTrainedSignatureActions, userID, &actions);
}
int TEmotivDLL::EE_CognitivSetActivationLevel(uint32_t userID, int level) {
  CHECKED(EE_CognitivSetActivationLevel, userID, level);
}
int TEmotivDLL::EE_CognitivSetActionSensitivity(uint32_t userID, int action1, int action2,
                                                int action3, int action4) {
  CHECKED(EE_CognitivSetActionSensitivity, userID, action1, action2, action3, action4);
}
int TEmotivDLL::EE_CognitivGetActivationLevel(uint32_t userID, int& level) {
  CHECKED(EE_CognitivGetActivationLevel, userID, &level);
}
int TEmotivDLL::EE_CognitivGetActionSensitivity(uint32_t userID, int& action1, int& action2,
                                                int& action3, int& action4) {
  CHECKED(EE_CognitivGetActionSensitivity, userID, &action1, &action2, &action3, &action4);
}

int TEmotivDLL::EE_HeadsetGetGyroDelta(uint32_t userID, int& deltaX, int& deltaY) {
  int code = ENGINE(EE_HeadsetGetGyroDelta, userID, &deltaX, &deltaY);
  // An uncalibrated gyro is an expected state and is returned, not raised. Callers must compare
  // the code with EDK_GYRO_NOT_CALIBRATED before they use the deltas.
  if (code != EDK_GYRO_NOT_CALIBRATED)
    checkEmotivDllResult("TEmotivDLL.EE_HeadsetGetGyroDelta", code);
  return code;
}
int TEmotivDLL::EE_HeadsetGyroRezero(uint32_t userID) { CHECKED(EE_HeadsetGyroRezero, userID); }

// This and the getters below take an EmoState handle, normally filled by
// EE_EmoEngineEventGetEmoState. Their result is the reading itself, so no value raises; float
// readings are widened to double.
double TEmotivDLL::ES_GetTimeFromStart(void* s) { return ENGINE(ES_GetTimeFromStart, s); }
int TEmotivDLL::ES_ExpressivIsBlink(void* s) { return ENGINE(ES_ExpressivIsBlink, s); }
int TEmotivDLL::ES_ExpressivIsLeftWink(void* s) { return ENGINE(ES_ExpressivIsLeftWink, s); }
int TEmotivDLL::ES_ExpressivIsRightWink(void* s) { return ENGINE(ES_ExpressivIsRightWink, s); }
int TEmotivDLL::ES_ExpressivIsLookingLeft(void* s) { return ENGINE(ES_ExpressivIsLookingLeft, s); }
int TEmotivDLL::ES_ExpressivIsLookingRight(void* s) {
  return ENGINE(ES_ExpressivIsLookingRight, s);
}
int TEmotivDLL::ES_ExpressivGetUpperFaceAction(void* s) {
  return ENGINE(ES_ExpressivGetUpperFaceAction, s);
}
double TEmotivDLL::ES_ExpressivGetUpperFaceActionPower(void* s) {
  return ENGINE(ES_ExpressivGetUpperFaceActionPower, s);
}
int TEmotivDLL::ES_ExpressivGetLowerFaceAction(void* s) {
  return ENGINE(ES_ExpressivGetLowerFaceAction, s);
}
double TEmotivDLL::ES_ExpressivGetLowerFaceActionPower(void* s) {
  return ENGINE(ES_ExpressivGetLowerFaceActionPower, s);
}
int TEmotivDLL::ES_ExpressivIsActive(void* s, int algorithm) {
  return ENGINE(ES_ExpressivIsActive, s, algorithm);
}
double TEmotivDLL::ES_AffectivGetExcitementLongTermScore(void* s) {
  return ENGINE(ES_AffectivGetExcitementLongTermScore, s);
}
double TEmotivDLL::ES_AffectivGetExcitementShortTermScore(void* s) {
  return ENGINE(ES_AffectivGetExcitementShortTermScore, s);
}
int TEmotivDLL::ES_AffectivIsActive(void* s, int algorithm) {
  return ENGINE(ES_AffectivIsActive, s, algorithm);
}
double TEmotivDLL::ES_AffectivGetMeditationScore(void* s) {
  return ENGINE(ES_AffectivGetMeditationScore, s);
}
double TEmotivDLL::ES_AffectivGetFrustrationScore(void* s) {
  return ENGINE(ES_AffectivGetFrustrationScore, s);
}
double TEmotivDLL::ES_AffectivGetEngagementBoredomScore(void* s) {
  return ENGINE(ES_AffectivGetEngagementBoredomScore, s);
}
int TEmotivDLL::ES_CognitivGetCurrentAction(void* s) {
  return ENGINE(ES_CognitivGetCurrentAction, s);
}
double TEmotivDLL::ES_CognitivGetCurrentActionPower(void* s) {
  return ENGINE(ES_CognitivGetCurrentActionPower, s);
}
int TEmotivDLL::ES_CognitivIsActive(void* s) { return ENGINE(ES_CognitivIsActive, s); }
int TEmotivDLL::ES_GetWirelessSignalStatus(void* s) {
  return ENGINE(ES_GetWirelessSignalStatus, s);
}
// The engine function returns nothing, so there is no status to check; both levels arrive only
// through the references.
void TEmotivDLL::ES_GetBatteryChargeLevel(void* s, int& chargeLevel, int& maxChargeLevel) {
  ENGINE(ES_GetBatteryChargeLevel, s, &chargeLevel, &maxChargeLevel);
}

void TEmotivDLL::ES_GetContactQualityFromAllChannels(void* s, TDynamicEEGContactQuality& qualities,
                                                     int channelCount) {
  if (channelCount < 1)
    throw EEmotivError(
        "(TEmotivDLL.ES_GetContactQualityFromAllChannels) The number of channels is less than "
        "1.");
  std::vector<int32_t> values(size_t(channelCount), 0);
  int filled = ENGINE(ES_GetContactQualityFromAllChannels, s, values.data(), values.size());
  // The engine answers with the number of entries it filled, not an error code. With channelCount
  // 18, an answer of 14 raises, and so does 0.
  if (filled != channelCount)
    throw EEmotivError(
        "(TEmotivDLL.ES_GetContactQualityFromAllChannels) The number of contact quality results "
        "returned does not equal the number expected.");
  // The caller's array is resized only after both checks, so an exception leaves its former
  // contents alone.
  qualities.assign(size_t(channelCount), EEG_CQ_NO_SIGNAL);
  for (size_t i = 0; i < values.size(); ++i) qualities[i] = EE_EEG_ContactQuality_enum(values[i]);
}
