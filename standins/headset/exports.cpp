// The library's entry points: each counts its call, answers an error armed for it when there is
// one, and otherwise asks the engine (engine.h).
#include <cstring>
#include <string>

#include "edk_abi.h"
#include "engine.h"

using headset_standin::EmoStateData;
using headset_standin::engine;
using headset_standin::Event;

namespace {

// Engine events and profile events are one kind of handle, freed by EE_EmoEngineEventFree.
struct EventHandle {
  // EE_EngineGetNextEvent fills this, and the type, user and state readers take their answers from
  // it.
  Event event;
  // EE_GetUserProfile fills this, and the size and bytes functions read it. On a new handle it is
  // empty, so the size is 0 until a snapshot has been taken.
  std::string profileBytes;
};
// Holds its own state, separate from any event. EE_EmoStateCreate and ES_Create both make this
// type, so a handle from either can go to the getters and to either free function.
struct StateHandle {
  EmoStateData state;
};
// Backs the optimization parameter and data handles. Nothing reads its content; it gives create
// and free a real object to allocate and delete.
struct OtherHandle {
  int unused = 0;
};

// Lets the getters accept a null handle by falling back to one default state. That state is static
// because the function returns a reference, which must stay valid after the return. The cast is
// unchecked, so a non-null handle must point to a StateHandle.
const EmoStateData& stateOf(void* es) {
  static const EmoStateData kEmpty{};
  return es ? static_cast<StateHandle*>(es)->state : kEmpty;
}

// Answered by EE_GetUserProfileBytes when the caller's buffer is shorter than the stored profile.
constexpr int kBufferTooSmall = 0x0300;
// Answered when a pointer the function has to read or write through is null.
constexpr int kInvalidParameter = 0x0302;

}  // namespace

// Counts the call and answers the code armed for this function, if any.
#define ENTRY(name)                                                    \
  engine().countCall(#name);                                           \
  if (int armed_ = 0; engine().armedError(#name, armed_)) {            \
    engine().log(std::string(#name) + " = " + std::to_string(armed_)); \
    return armed_;                                                     \
  }
// Used where the return value is a handle, a reading or nothing, not an error code. An error armed
// for such a function is not looked up here, because there would be no way to report it.
#define COUNT_ONLY(name) engine().countCall(#name);

// Functions nothing in the program calls: 0, or 1 for the comparisons.
#define HEADSET_STANDIN_UNUSED(X)                                                                  \
  X(EE_EngineRemoteConnect)                                                                        \
  X(EE_EnableDiagnostics)                                                                          \
  X(EE_EngineGetNumUser) X(EE_SetHardwarePlayerDisplay) X(EE_SetUserProfile) X(                    \
      EE_GetBaseProfile) X(EE_SaveUserProfile) X(EE_ExpressivSetTrainingAction)                    \
      X(EE_ExpressivSetTrainingControl) X(EE_ExpressivGetTrainingAction) X(                        \
          EE_ExpressivGetTrainingTime) X(EE_ExpressivGetTrainedSignatureActions)                   \
          X(EE_ExpressivGetTrainedSignatureAvailable) X(EE_ExpressivSetSignatureType) X(           \
              EE_ExpressivGetSignatureType) X(EE_CognitivGetTrainingTime)                          \
              X(EE_CognitivGetTrainingAction) X(EE_CognitivGetOverallSkillRating) X(               \
                  EE_CognitivGetActionSkillRating) X(EE_CognitivStartSamplingNeutral)              \
                  X(EE_CognitivStopSamplingNeutral) X(EE_CognitivSetSignatureCaching) X(           \
                      EE_CognitivGetSignatureCaching) X(EE_CognitivSetSignatureCacheSize)          \
                      X(EE_CognitivGetSignatureCacheSize) X(EE_HeadsetGetSensorDetails) X(         \
                          EE_HardwareGetVersion) X(EE_SoftwareGetVersion) X(EE_OptimizationEnable) \
                          X(EE_OptimizationIsEnabled) X(EE_OptimizationDisable) X(                 \
                              EE_OptimizationGetParam) X(EE_OptimizationGetVitalAlgorithm)         \
                              X(EE_OptimizationSetVitalAlgorithm) X(EE_DataUpdateHandle) X(        \
                                  EE_DataGet) X(EE_DataGetNumberOfSample)                          \
                                  X(EE_DataSetBufferSizeInSec) X(EE_DataGetBufferSizeInSec) X(     \
                                      EE_DataAcquisitionEnable) X(EE_DataAcquisitionIsEnabled)     \
                                      X(EE_DataSetSychronizationSignal) X(EE_DataSetMarker)        \
                                          X(EE_DataGetSamplingRate) X(ES_Init) X(ES_GetHeadsetOn)  \
                                              X(ES_GetNumContactQualityChannels) X(                \
                                                  ES_GetContactQuality) X(ES_ExpressivIsEyesOpen)  \
                                                  X(ES_ExpressivIsLookingUp)                       \
                                                      X(ES_ExpressivIsLookingDown)                 \
                                                          X(ES_ExpressivGetEyelidState)            \
                                                              X(ES_ExpressivGetEyeLocation) X(     \
                                                                  ES_ExpressivGetEyebrowExtent)    \
                                                                  X(ES_ExpressivGetSmileExtent) X( \
                                                                      ES_ExpressivGetClenchExtent) \
                                                                      X(ES_Copy)
// Defines a whole exported function. The name goes on through ENTRY, so these functions are
// counted too, and an armed error replaces their 0.
#define HEADSET_STANDIN_ZERO(name) \
  EDK_API int name(void) {         \
    ENTRY(name)                    \
    return 0;                      \
  }
// Expands the list into one definition for each name. To give one of these functions behaviour of
// its own, take its name out of the list first, or the name will be defined twice.
HEADSET_STANDIN_UNUSED(HEADSET_STANDIN_ZERO)
#define HEADSET_STANDIN_ONE(name) \
  EDK_API int name(void) {        \
    ENTRY(name)                   \
    return 1;                     \
  }
HEADSET_STANDIN_ONE(ES_AffectivEqual)
HEADSET_STANDIN_ONE(ES_ExpressivEqual)
HEADSET_STANDIN_ONE(ES_CognitivEqual)
HEADSET_STANDIN_ONE(ES_EmoEngineEqual)
HEADSET_STANDIN_ONE(ES_Equal)

#ifndef HEADSET_STANDIN_NO_RESET_DETECTION
HEADSET_STANDIN_ZERO(EE_ResetDetection)
#endif

// --- handles ---
EDK_API void* EE_EmoEngineEventCreate(void) {
  // The caller owns the new handle and must hand it back to EE_EmoEngineEventFree.
  COUNT_ONLY(EE_EmoEngineEventCreate)
  return new EventHandle;
}
// Makes the same type as EE_EmoEngineEventCreate, which is why one free function can serve both.
EDK_API void* EE_ProfileEventCreate(void) {
  COUNT_ONLY(EE_ProfileEventCreate)
  return new EventHandle;
}
EDK_API void* EE_EmoStateCreate(void) {
  COUNT_ONLY(EE_EmoStateCreate)
  return new StateHandle;
}
// The cast must name the type that was allocated, so only event and profile handles may come here;
// deleting a state handle this way would be undefined behaviour. Null is harmless, since delete
// ignores it.
EDK_API void EE_EmoEngineEventFree(void* h) {
  COUNT_ONLY(EE_EmoEngineEventFree)
  delete static_cast<EventHandle*>(h);
}
EDK_API void EE_EmoStateFree(void* h) {
  COUNT_ONLY(EE_EmoStateFree)
  delete static_cast<StateHandle*>(h);
}
// Equivalent to EE_EmoStateCreate apart from the name it is counted under.
EDK_API void* ES_Create(void) {
  COUNT_ONLY(ES_Create)
  return new StateHandle;
}
EDK_API void ES_Free(void* h) {
  COUNT_ONLY(ES_Free)
  delete static_cast<StateHandle*>(h);
}
EDK_API void* EE_OptimizationParamCreate(void) {
  COUNT_ONLY(EE_OptimizationParamCreate)
  return new OtherHandle;
}
EDK_API void EE_OptimizationParamFree(void* h) {
  COUNT_ONLY(EE_OptimizationParamFree)
  delete static_cast<OtherHandle*>(h);
}
EDK_API void* EE_DataCreate(void) {
  COUNT_ONLY(EE_DataCreate)
  return new OtherHandle;
}
EDK_API void EE_DataFree(void* h) {
  COUNT_ONLY(EE_DataFree)
  delete static_cast<OtherHandle*>(h);
}

// --- connection and events ---
EDK_API int EE_EngineConnect(const char*) {
  // Counts directly instead of through ENTRY, so this function does not look up an armed error
  // itself. The program gets exactly what connect() answers, and that code is journalled on
  // success and failure alike.
  engine().countCall("EE_EngineConnect");
  int code = engine().connect();
  engine().log("EE_EngineConnect() = " + std::to_string(code));
  return code;
}
EDK_API int EE_EngineDisconnect(void) {
  ENTRY(EE_EngineDisconnect)
  engine().log("EE_EngineDisconnect() = 0");
  return engine().disconnect();
}
EDK_API int EE_EngineGetNextEvent(void* ev) {
  // An armed error returns before the queue is touched, so that call neither takes an event nor
  // changes the handle.
  ENTRY(EE_EngineGetNextEvent)
  if (!ev) return kInvalidParameter;
  // The event is written into the caller's own handle, so a program can poll with one handle and
  // must read what it needs before the next call. The profile bytes in the same handle are left
  // alone.
  int code = engine().nextEvent(static_cast<EventHandle*>(ev)->event);
  // Only a delivered event is journalled. A program that polls in a loop would otherwise fill the
  // journal with calls that brought nothing.
  if (code == 0)
    engine().log("EE_EngineGetNextEvent() = 0 type " +
                 std::to_string(static_cast<EventHandle*>(ev)->event.type));
  return code;
}
// A null handle reads as type 0.
EDK_API int EE_EmoEngineEventGetType(void* ev) {
  COUNT_ONLY(EE_EmoEngineEventGetType)
  return ev ? static_cast<EventHandle*>(ev)->event.type : 0;
}
EDK_API int EE_CognitivEventGetType(void* ev) {
  COUNT_ONLY(EE_CognitivEventGetType)
  auto* h = static_cast<EventHandle*>(ev);
  // The sub-type counts only for an event of the matching type. An event with type 512 and
  // sub-type 3 gives 0 here and 3 from EE_ExpressivEventGetType.
  return h && h->event.type == 256 ? h->event.subType : 0;
}
EDK_API int EE_ExpressivEventGetType(void* ev) {
  COUNT_ONLY(EE_ExpressivEventGetType)
  auto* h = static_cast<EventHandle*>(ev);
  return h && h->event.type == 512 ? h->event.subType : 0;
}
EDK_API int EE_EmoEngineEventGetUserId(void* ev, unsigned int* user) {
  ENTRY(EE_EmoEngineEventGetUserId)
  if (!ev || !user) return kInvalidParameter;
  *user = static_cast<EventHandle*>(ev)->event.user;
  return 0;
}
EDK_API int EE_EmoEngineEventGetEmoState(void* ev, void* es) {
  ENTRY(EE_EmoEngineEventGetEmoState)
  if (!ev || !es) return kInvalidParameter;
  // Assigns the whole state over the caller's, so the state handle stays usable after the event
  // handle is refilled or freed.
  static_cast<StateHandle*>(es)->state = static_cast<EventHandle*>(ev)->event.state;
  return 0;
}
EDK_API int EE_EngineClearEventQueue(int types) {
  ENTRY(EE_EngineClearEventQueue)
  engine().log("EE_EngineClearEventQueue(" + std::to_string(types) + ") = 0");
  return engine().clearEventQueue(types);
}

// --- profiles ---
EDK_API int EE_GetUserProfile(unsigned int user, void* profile) {
  // First step of reading a profile: this call stores the snapshot in the handle,
  // EE_GetUserProfileSize tells how large a buffer is needed, and EE_GetUserProfileBytes copies it
  // out. An armed error returns before the snapshot, so the handle keeps its earlier bytes.
  ENTRY(EE_GetUserProfile)
  if (!profile) return kInvalidParameter;
  // A profile snapshot is how a program saves the profile: journalled, so a test sees the save.
  const int code = engine().getUserProfile(user, static_cast<EventHandle*>(profile)->profileBytes);
  engine().log("EE_GetUserProfile(" + std::to_string(user) + ") = " + std::to_string(code));
  return code;
}
// Reports the snapshot held in the handle, not the engine's current profile, so the size and the
// bytes agree as long as the handle is not refilled between the two calls.
EDK_API int EE_GetUserProfileSize(void* profile, unsigned int* size) {
  ENTRY(EE_GetUserProfileSize)
  if (!profile || !size) return kInvalidParameter;
  *size = unsigned(static_cast<EventHandle*>(profile)->profileBytes.size());
  return 0;
}
EDK_API int EE_GetUserProfileBytes(void* profile, unsigned char* bytes, unsigned int size) {
  ENTRY(EE_GetUserProfileBytes)
  if (!profile || !bytes) return kInvalidParameter;
  const std::string& b = static_cast<EventHandle*>(profile)->profileBytes;
  // Checked before copying, so a short buffer is left untouched. With a 120-byte profile, size 119
  // gives kBufferTooSmall, while size 200 succeeds and writes only the first 120 bytes.
  if (size < b.size()) return kBufferTooSmall;
  // Copies exactly the stored bytes and adds no terminating zero, so the caller must keep the
  // length from EE_GetUserProfileSize.
  std::memcpy(bytes, b.data(), b.size());
  return 0;
}
EDK_API int EE_LoadUserProfile(unsigned int user, const char* path) {
  // A null path becomes an empty one for both the engine and the journal line, since a std::string
  // must not be built from a null pointer.
  ENTRY(EE_LoadUserProfile)
  int code = engine().loadUserProfile(user, path ? path : "");
  engine().log(std::string("EE_LoadUserProfile(") + std::to_string(user) + ", " +
               (path ? path : "") + ") = " + std::to_string(code));
  return code;
}

// --- Expressiv ---
EDK_API int EE_ExpressivSetThreshold(unsigned int user, int algorithm, int, int value) {
  // The unnamed third argument is ignored, so there is one threshold for a user and algorithm
  // whatever the caller passes there. EE_ExpressivGetThreshold ignores it too, which keeps the
  // pair consistent.
  ENTRY(EE_ExpressivSetThreshold)
  const int code = engine().setThreshold(user, algorithm, value);
  engine().log("EE_ExpressivSetThreshold(" + std::to_string(user) + ", " +
               std::to_string(algorithm) + ", " + std::to_string(value) + ") = " +
               std::to_string(code));
  return code;
}
EDK_API int EE_ExpressivGetThreshold(unsigned int user, int algorithm, int, int* value) {
  ENTRY(EE_ExpressivGetThreshold)
  if (!value) return kInvalidParameter;
  return engine().getThreshold(user, algorithm, *value);
}

// --- Cognitiv ---
EDK_API int EE_CognitivSetActiveActions(unsigned int user, uint32_t actions) {
  ENTRY(EE_CognitivSetActiveActions)
  int code = engine().setActiveActions(user, actions);
  // The mask is journalled in decimal: actions 0x0002 and 0x0004 together appear as 6.
  engine().log("EE_CognitivSetActiveActions(" + std::to_string(user) + ", " +
               std::to_string(actions) + ") = " + std::to_string(code));
  return code;
}
EDK_API int EE_CognitivGetActiveActions(unsigned int user, uint32_t* actions) {
  ENTRY(EE_CognitivGetActiveActions)
  if (!actions) return kInvalidParameter;
  // The pointer is dereferenced to make the argument, so the null check has to come first.
  return engine().getActiveActions(user, *actions);
}
EDK_API int EE_CognitivGetTrainedSignatureActions(unsigned int user, uint32_t* actions) {
  ENTRY(EE_CognitivGetTrainedSignatureActions)
  if (!actions) return kInvalidParameter;
  return engine().getTrainedActions(user, *actions);
}
EDK_API int EE_CognitivSetTrainingAction(unsigned int user, int action) {
  // Passed on without a journal line, unlike EE_CognitivSetTrainingControl below.
  ENTRY(EE_CognitivSetTrainingAction)
  return engine().setTrainingAction(user, action);
}
EDK_API int EE_CognitivSetTrainingControl(unsigned int user, int control) {
  ENTRY(EE_CognitivSetTrainingControl)
  int code = engine().setTrainingControl(user, control);
  engine().log("EE_CognitivSetTrainingControl(" + std::to_string(user) + ", " +
               std::to_string(control) + ") = " + std::to_string(code));
  return code;
}
EDK_API int EE_CognitivSetActivationLevel(unsigned int user, int level) {
  ENTRY(EE_CognitivSetActivationLevel)
  return engine().setActivationLevel(user, level);
}
EDK_API int EE_CognitivGetActivationLevel(unsigned int user, int* level) {
  ENTRY(EE_CognitivGetActivationLevel)
  if (!level) return kInvalidParameter;
  return engine().getActivationLevel(user, *level);
}
EDK_API int EE_CognitivSetActionSensitivity(unsigned int user, int a1, int a2, int a3, int a4) {
  // The four values travel as one list in argument order. EE_CognitivGetActionSensitivity unpacks
  // them by the same positions, so the two must change together.
  ENTRY(EE_CognitivSetActionSensitivity)
  return engine().setSensitivities(user, {a1, a2, a3, a4});
}
EDK_API int EE_CognitivGetActionSensitivity(unsigned int user, int* a1, int* a2, int* a3, int* a4) {
  ENTRY(EE_CognitivGetActionSensitivity)
  if (!a1 || !a2 || !a3 || !a4) return kInvalidParameter;
  // Starts as zeros because the outputs are written whatever the code is. If the engine fails
  // without filling the array, the caller gets four zeros and not indeterminate values.
  std::array<int, 4> v{};
  int code = engine().getSensitivities(user, v);
  *a1 = v[0], *a2 = v[1], *a3 = v[2], *a4 = v[3];
  return code;
}

// --- headset ---
EDK_API int EE_HeadsetGetGyroDelta(unsigned int user, int* dx, int* dy) {
  ENTRY(EE_HeadsetGetGyroDelta)
  if (!dx || !dy) return kInvalidParameter;
  int code = engine().gyroDelta(user, *dx, *dy);
  // A successful reading with no movement is not journalled, which keeps frequent polling quiet. A
  // reading of dx 3 and dy 0 for user 0 is logged as "EE_HeadsetGetGyroDelta(0) = 0 3 0".
  if (code != 0 || *dx != 0 || *dy != 0)
    engine().log("EE_HeadsetGetGyroDelta(" + std::to_string(user) + ") = " + std::to_string(code) +
                 " " + std::to_string(*dx) + " " + std::to_string(*dy));
  return code;
}
EDK_API int EE_HeadsetGyroRezero(unsigned int user) {
  ENTRY(EE_HeadsetGyroRezero)
  return engine().gyroRezero(user);
}

// --- EmoState getters ---
#define STATE_GETTER(type, name, expr)   \
  EDK_API type name(void* es) {          \
    COUNT_ONLY(name)                     \
    const EmoStateData& s = stateOf(es); \
    return expr;                         \
  }
// The third argument is pasted into a body where s is the state behind the handle, so it has to be
// written in terms of s. With a null handle, s is the default state.
STATE_GETTER(float, ES_GetTimeFromStart, s.timeFromStart)
STATE_GETTER(int, ES_ExpressivIsBlink, s.blink)
STATE_GETTER(int, ES_ExpressivIsLeftWink, s.winkLeft)
STATE_GETTER(int, ES_ExpressivIsRightWink, s.winkRight)
STATE_GETTER(int, ES_ExpressivIsLookingLeft, s.lookLeft)
STATE_GETTER(int, ES_ExpressivIsLookingRight, s.lookRight)
STATE_GETTER(int, ES_ExpressivGetUpperFaceAction, s.upperAction)
STATE_GETTER(float, ES_ExpressivGetUpperFaceActionPower, s.upperPower)
STATE_GETTER(int, ES_ExpressivGetLowerFaceAction, s.lowerAction)
STATE_GETTER(float, ES_ExpressivGetLowerFaceActionPower, s.lowerPower)
STATE_GETTER(int, ES_CognitivGetCurrentAction, s.cognitivAction)
STATE_GETTER(float, ES_CognitivGetCurrentActionPower, s.cognitivPower)
STATE_GETTER(int, ES_CognitivIsActive, s.cognitivActive ? 1 : 0)
STATE_GETTER(int, ES_GetWirelessSignalStatus, s.signal)

#define AFFECTIV_SCORE(name, algorithm)                \
  EDK_API float name(void* es) {                       \
    COUNT_ONLY(name)                                   \
    const EmoStateData& s = stateOf(es);               \
    auto it = s.affectiv.find(algorithm);              \
    return it == s.affectiv.end() ? 0.0f : it->second; \
  }
// Algorithms: 1 excitement, 2 meditation, 4 frustration, 8 engagement/boredom. Short- and
// long-term excitement share the one score.
AFFECTIV_SCORE(ES_AffectivGetExcitementLongTermScore, 1)
AFFECTIV_SCORE(ES_AffectivGetExcitementShortTermScore, 1)
AFFECTIV_SCORE(ES_AffectivGetMeditationScore, 2)
AFFECTIV_SCORE(ES_AffectivGetFrustrationScore, 4)
AFFECTIV_SCORE(ES_AffectivGetEngagementBoredomScore, 8)

EDK_API int ES_ExpressivIsActive(void* es, int algorithm) {
  // Tests for shared bits, so a combined algorithm value gives 1 when at least one of its bits is
  // active. With active bits 0x0006, algorithm 0x0002 gives 1 and 0x0008 gives 0.
  COUNT_ONLY(ES_ExpressivIsActive)
  return (stateOf(es).expressivActive & uint32_t(algorithm)) != 0 ? 1 : 0;
}
EDK_API int ES_AffectivIsActive(void* es, int algorithm) {
  // Same bit test as ES_ExpressivIsActive, but on the affectiv mask, whose bits are the algorithm
  // numbers 1, 2, 4 and 8 listed above.
  COUNT_ONLY(ES_AffectivIsActive)
  return (stateOf(es).affectivActive & uint32_t(algorithm)) != 0 ? 1 : 0;
}
EDK_API void ES_GetBatteryChargeLevel(void* es, int* level, int* maxLevel) {
  COUNT_ONLY(ES_GetBatteryChargeLevel)
  const EmoStateData& s = stateOf(es);
  // Each output is optional, so a caller that wants only one of the two may pass null for the
  // other.
  if (level) *level = s.battery;
  if (maxLevel) *maxLevel = s.batteryMax;
}
EDK_API int ES_GetContactQualityFromAllChannels(void* es, int32_t* values, size_t n) {
  COUNT_ONLY(ES_GetContactQualityFromAllChannels)
  if (!values) return 0;
  const EmoStateData& s = stateOf(es);
  // The number of values written is the smallest of n, 17 and the engine's contact quality count.
  // With n 20 and a count of 14, 14 values are written; with n 5, only 5.
  size_t filled = n < 17 ? n : 17;
  const size_t limit = size_t(engine().contactQualityCount());
  // The engine's count can only lower the number, so the loop never reads past index 16 even if
  // the count were larger.
  if (filled > limit) filled = limit;
  for (size_t i = 0; i < filled; ++i) values[i] = s.contactQuality[i];
  // Tells the caller how many entries are valid. Entries past that number are not written and keep
  // what they held.
  return int(filled);
}

// --- for tests in the program's process ---
EDK_API int HeadsetStandin_Command(const char* line) { return line ? engine().command(line) : -1; }
// The name must be spelled as the exported function is, such as "EE_EngineConnect", because the
// macros count under that text. Calls answered with an armed error are included, since ENTRY
// counts first. A null name gives 0.
EDK_API int HeadsetStandin_CallCount(const char* name) {
  return name ? engine().callCount(name) : 0;
}
