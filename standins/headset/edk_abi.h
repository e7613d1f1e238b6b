/*
 * Declares the flat C surface of a simulated headset, where objects live behind opaque handles and
 * results come back as status codes, out pointers or plain values. The EE_ group covers the
 * connection, events, profiles and settings, while the ES_ group deals with state objects. C
 * symbols carry no parameter types, so a caller that looks one up by name gets no complaint when
 * its own signature differs. A changed parameter list therefore has to be matched by hand in the
 * pointer types.
 */
#pragma once
// The entry points of the headset engine stand-in (edk.so) with C linkage, as the engine
// library exports them: handles are void*, users unsigned int, return codes int. Functions the
// system never calls take no arguments and answer 0; creators answer a fresh handle.
// The program's own pointer types live in src/headset; a unit test holds the two equal.
#include <cstddef>
#include <cstdint>

// Prefix for one declaration at a time: extern "C" keeps the symbol name unmangled, and default
// visibility keeps it exported even when the library is built with hidden visibility.
#define EDK_API extern "C" __attribute__((visibility("default")))

// Engine connection
EDK_API int EE_EngineConnect(const char*);
EDK_API int EE_EngineRemoteConnect(void);
EDK_API int EE_EngineDisconnect(void);
EDK_API int EE_EnableDiagnostics(void);
// Events and EmoState handles
EDK_API void* EE_EmoEngineEventCreate(void);
EDK_API void* EE_ProfileEventCreate(void);
// The handle is a plain void*, so the compiler accepts a state handle here too; pairing creator
// and free function is up to the caller.
EDK_API void EE_EmoEngineEventFree(void*);
EDK_API void* EE_EmoStateCreate(void);
EDK_API void EE_EmoStateFree(void*);
EDK_API int EE_EmoEngineEventGetType(void*);
EDK_API int EE_CognitivEventGetType(void*);
EDK_API int EE_ExpressivEventGetType(void*);
// The return value is taken by the status code, so the user number leaves through the pointer.
EDK_API int EE_EmoEngineEventGetUserId(void*, unsigned int*);
// Both handles have the same type, so swapping them at a call still compiles.
EDK_API int EE_EmoEngineEventGetEmoState(void*, void*);
EDK_API int EE_EngineGetNextEvent(void*);
// Engine::clearEventQueue reads its int as a mask of event types: 80 is 16 + 64 and drops
// user-added and EmoState events together.
EDK_API int EE_EngineClearEventQueue(int);
EDK_API int EE_EngineGetNumUser(void);
// User profiles
EDK_API int EE_SetHardwarePlayerDisplay(void);
EDK_API int EE_SetUserProfile(void);
EDK_API int EE_GetUserProfile(unsigned int, void*);
EDK_API int EE_GetBaseProfile(void);
EDK_API int EE_GetUserProfileSize(void*, unsigned int*);
// The caller brings the buffer and its length, since the engine produces a profile as a string of
// no fixed size.
EDK_API int EE_GetUserProfileBytes(void*, unsigned char*, unsigned int);
EDK_API int EE_LoadUserProfile(unsigned int, const char*);
EDK_API int EE_SaveUserProfile(void);
// Expressiv
EDK_API int EE_ExpressivSetThreshold(unsigned int, int, int, int);
EDK_API int EE_ExpressivGetThreshold(unsigned int, int, int, int*);
EDK_API int EE_ExpressivSetTrainingAction(void);
EDK_API int EE_ExpressivSetTrainingControl(void);
EDK_API int EE_ExpressivGetTrainingAction(void);
EDK_API int EE_ExpressivGetTrainingTime(void);
EDK_API int EE_ExpressivGetTrainedSignatureActions(void);
EDK_API int EE_ExpressivGetTrainedSignatureAvailable(void);
EDK_API int EE_ExpressivSetSignatureType(void);
EDK_API int EE_ExpressivGetSignatureType(void);
// Cognitiv
EDK_API int EE_CognitivSetActiveActions(unsigned int, uint32_t);
EDK_API int EE_CognitivGetActiveActions(unsigned int, uint32_t*);
EDK_API int EE_CognitivGetTrainingTime(void);
// Engine::setTrainingControl knows four controls: 1 starts, 2 accepts, 3 rejects and 4 erases.
EDK_API int EE_CognitivSetTrainingControl(unsigned int, int);
EDK_API int EE_CognitivSetTrainingAction(unsigned int, int);
EDK_API int EE_CognitivGetTrainingAction(void);
EDK_API int EE_CognitivGetTrainedSignatureActions(unsigned int, uint32_t*);
EDK_API int EE_CognitivGetOverallSkillRating(void);
EDK_API int EE_CognitivGetActionSkillRating(void);
EDK_API int EE_CognitivSetActivationLevel(unsigned int, int);
// The four ints after the user share one type, so only their order tells them apart; the engine
// keeps them as an array of four.
EDK_API int EE_CognitivSetActionSensitivity(unsigned int, int, int, int, int);
EDK_API int EE_CognitivGetActivationLevel(unsigned int, int*);
EDK_API int EE_CognitivGetActionSensitivity(unsigned int, int*, int*, int*, int*);
EDK_API int EE_CognitivStartSamplingNeutral(void);
EDK_API int EE_CognitivStopSamplingNeutral(void);
EDK_API int EE_CognitivSetSignatureCaching(void);
EDK_API int EE_CognitivGetSignatureCaching(void);
EDK_API int EE_CognitivSetSignatureCacheSize(void);
EDK_API int EE_CognitivGetSignatureCacheSize(void);
// Headset
EDK_API int EE_HeadsetGetSensorDetails(void);
EDK_API int EE_HardwareGetVersion(void);
EDK_API int EE_SoftwareGetVersion(void);
// Reading consumes: Engine::gyroDelta removes the pair it hands out, so a second call gives the
// next movement, not the same one.
EDK_API int EE_HeadsetGetGyroDelta(unsigned int, int*, int*);
EDK_API int EE_HeadsetGyroRezero(unsigned int);
// Optimization and detection
EDK_API void* EE_OptimizationParamCreate(void);
EDK_API void EE_OptimizationParamFree(void*);
EDK_API int EE_OptimizationEnable(void);
EDK_API int EE_OptimizationIsEnabled(void);
EDK_API int EE_OptimizationDisable(void);
EDK_API int EE_OptimizationGetParam(void);
EDK_API int EE_OptimizationGetVitalAlgorithm(void);
EDK_API int EE_OptimizationSetVitalAlgorithm(void);
EDK_API int EE_ResetDetection(void);
// Raw EEG data
EDK_API void* EE_DataCreate(void);
EDK_API void EE_DataFree(void*);
EDK_API int EE_DataUpdateHandle(void);
EDK_API int EE_DataGet(void);
EDK_API int EE_DataGetNumberOfSample(void);
EDK_API int EE_DataSetBufferSizeInSec(void);
EDK_API int EE_DataGetBufferSizeInSec(void);
EDK_API int EE_DataAcquisitionEnable(void);
EDK_API int EE_DataAcquisitionIsEnabled(void);
EDK_API int EE_DataSetSychronizationSignal(void);
EDK_API int EE_DataSetMarker(void);
EDK_API int EE_DataGetSamplingRate(void);
// EmoState objects
EDK_API void* ES_Create(void);
EDK_API void ES_Free(void*);
EDK_API int ES_Init(void);
// EmoState getters
EDK_API float ES_GetTimeFromStart(void*);
EDK_API int ES_GetHeadsetOn(void);
EDK_API int ES_GetNumContactQualityChannels(void);
EDK_API int ES_GetContactQuality(void);
EDK_API int ES_GetContactQualityFromAllChannels(void*, int32_t*, size_t);
EDK_API int ES_ExpressivIsBlink(void*);
EDK_API int ES_ExpressivIsLeftWink(void*);
EDK_API int ES_ExpressivIsRightWink(void*);
EDK_API int ES_ExpressivIsEyesOpen(void);
EDK_API int ES_ExpressivIsLookingUp(void);
EDK_API int ES_ExpressivIsLookingDown(void);
EDK_API int ES_ExpressivIsLookingLeft(void*);
EDK_API int ES_ExpressivIsLookingRight(void*);
EDK_API int ES_ExpressivGetEyelidState(void);
EDK_API int ES_ExpressivGetEyeLocation(void);
EDK_API int ES_ExpressivGetEyebrowExtent(void);
EDK_API int ES_ExpressivGetSmileExtent(void);
EDK_API int ES_ExpressivGetClenchExtent(void);
EDK_API int ES_ExpressivGetUpperFaceAction(void*);
// The result is a float, which common 64-bit ABIs return in a floating-point register; a pointer
// type declared with an int result would read an unrelated value.
EDK_API float ES_ExpressivGetUpperFaceActionPower(void*);
EDK_API int ES_ExpressivGetLowerFaceAction(void*);
EDK_API float ES_ExpressivGetLowerFaceActionPower(void*);
EDK_API int ES_ExpressivIsActive(void*, int);
EDK_API float ES_AffectivGetExcitementLongTermScore(void*);
EDK_API float ES_AffectivGetExcitementShortTermScore(void*);
EDK_API int ES_AffectivIsActive(void*, int);
EDK_API float ES_AffectivGetMeditationScore(void*);
EDK_API float ES_AffectivGetFrustrationScore(void*);
EDK_API float ES_AffectivGetEngagementBoredomScore(void*);
EDK_API int ES_CognitivGetCurrentAction(void*);
EDK_API float ES_CognitivGetCurrentActionPower(void*);
// Takes no selector, unlike the Expressiv and Affectiv versions: EmoStateData holds one bool for
// Cognitiv but a bit mask for each of the other two.
EDK_API int ES_CognitivIsActive(void*);
EDK_API int ES_GetWirelessSignalStatus(void*);
// EmoState comparison and battery
EDK_API int ES_Copy(void);
EDK_API int ES_AffectivEqual(void);
EDK_API int ES_ExpressivEqual(void);
EDK_API int ES_CognitivEqual(void);
EDK_API int ES_EmoEngineEqual(void);
EDK_API int ES_Equal(void);
// With no return value, both numbers leave through the pointers; EmoStateData keeps them as a
// pair, 4 of 5 until a script changes them.
EDK_API void ES_GetBatteryChargeLevel(void*, int*, int*);

// Two exports for tests that load the library into their own process.
// Runs one script line now: 0, or -1 for a line that does not read.
EDK_API int HeadsetStandin_Command(const char* line);
// How often the named export was called since the library was loaded.
EDK_API int HeadsetStandin_CallCount(const char* name);
