#pragma once
// The engine library's functions as the wrapper binds them: one pointer type per exported name
// (T + the name) and the list of every name in binding order. Only the wrapper (emotiv_dll.h)
// calls through them, on the one headset worker thread. Functions nothing in the system calls
// are bound as int (*)(); the engine's handles are opaque pointers, user IDs unsigned 32-bit.
#include <cstddef>
#include <cstdint>

// Engine connection
using TEE_EngineConnect = int (*)(const char*);
using TEE_EngineRemoteConnect = int (*)();
using TEE_EngineDisconnect = int (*)();
using TEE_EnableDiagnostics = int (*)();
// Events and EmoState handles
using TEE_EmoEngineEventCreate = void* (*)();
using TEE_ProfileEventCreate = void* (*)();
using TEE_EmoEngineEventFree = void (*)(void*);
using TEE_EmoStateCreate = void* (*)();
using TEE_EmoStateFree = void (*)(void*);
using TEE_EmoEngineEventGetType = int (*)(void*);
using TEE_CognitivEventGetType = int (*)(void*);
using TEE_ExpressivEventGetType = int (*)(void*);
using TEE_EmoEngineEventGetUserId = int (*)(void*, unsigned int*);
using TEE_EmoEngineEventGetEmoState = int (*)(void*, void*);
using TEE_EngineGetNextEvent = int (*)(void*);
using TEE_EngineClearEventQueue = int (*)(int);
using TEE_EngineGetNumUser = int (*)();
// User profiles
using TEE_SetHardwarePlayerDisplay = int (*)();
using TEE_SetUserProfile = int (*)();
using TEE_GetUserProfile = int (*)(unsigned int, void*);
using TEE_GetBaseProfile = int (*)();
using TEE_GetUserProfileSize = int (*)(void*, unsigned int*);
using TEE_GetUserProfileBytes = int (*)(void*, unsigned char*, unsigned int);
using TEE_LoadUserProfile = int (*)(unsigned int, const char*);
using TEE_SaveUserProfile = int (*)();
// Expressiv
using TEE_ExpressivSetThreshold = int (*)(unsigned int, int, int, int);
using TEE_ExpressivGetThreshold = int (*)(unsigned int, int, int, int*);
using TEE_ExpressivSetTrainingAction = int (*)();
using TEE_ExpressivSetTrainingControl = int (*)();
using TEE_ExpressivGetTrainingAction = int (*)();
using TEE_ExpressivGetTrainingTime = int (*)();
using TEE_ExpressivGetTrainedSignatureActions = int (*)();
using TEE_ExpressivGetTrainedSignatureAvailable = int (*)();
using TEE_ExpressivSetSignatureType = int (*)();
using TEE_ExpressivGetSignatureType = int (*)();
// Cognitiv
using TEE_CognitivSetActiveActions = int (*)(unsigned int, uint32_t);
using TEE_CognitivGetActiveActions = int (*)(unsigned int, uint32_t*);
using TEE_CognitivGetTrainingTime = int (*)();
using TEE_CognitivSetTrainingControl = int (*)(unsigned int, int);
using TEE_CognitivSetTrainingAction = int (*)(unsigned int, int);
using TEE_CognitivGetTrainingAction = int (*)();
using TEE_CognitivGetTrainedSignatureActions = int (*)(unsigned int, uint32_t*);
using TEE_CognitivGetOverallSkillRating = int (*)();
using TEE_CognitivGetActionSkillRating = int (*)();
using TEE_CognitivSetActivationLevel = int (*)(unsigned int, int);
using TEE_CognitivSetActionSensitivity = int (*)(unsigned int, int, int, int, int);
using TEE_CognitivGetActivationLevel = int (*)(unsigned int, int*);
using TEE_CognitivGetActionSensitivity = int (*)(unsigned int, int*, int*, int*, int*);
using TEE_CognitivStartSamplingNeutral = int (*)();
using TEE_CognitivStopSamplingNeutral = int (*)();
using TEE_CognitivSetSignatureCaching = int (*)();
using TEE_CognitivGetSignatureCaching = int (*)();
using TEE_CognitivSetSignatureCacheSize = int (*)();
using TEE_CognitivGetSignatureCacheSize = int (*)();
// Headset
using TEE_HeadsetGetSensorDetails = int (*)();
using TEE_HardwareGetVersion = int (*)();
using TEE_SoftwareGetVersion = int (*)();
using TEE_HeadsetGetGyroDelta = int (*)(unsigned int, int*, int*);
using TEE_HeadsetGyroRezero = int (*)(unsigned int);
// Optimization and detection
using TEE_OptimizationParamCreate = void* (*)();
using TEE_OptimizationParamFree = void (*)(void*);
using TEE_OptimizationEnable = int (*)();
using TEE_OptimizationIsEnabled = int (*)();
using TEE_OptimizationDisable = int (*)();
using TEE_OptimizationGetParam = int (*)();
using TEE_OptimizationGetVitalAlgorithm = int (*)();
using TEE_OptimizationSetVitalAlgorithm = int (*)();
using TEE_ResetDetection = int (*)();
// Raw EEG data
using TEE_DataCreate = void* (*)();
using TEE_DataFree = void (*)(void*);
using TEE_DataUpdateHandle = int (*)();
using TEE_DataGet = int (*)();
using TEE_DataGetNumberOfSample = int (*)();
using TEE_DataSetBufferSizeInSec = int (*)();
using TEE_DataGetBufferSizeInSec = int (*)();
using TEE_DataAcquisitionEnable = int (*)();
using TEE_DataAcquisitionIsEnabled = int (*)();
using TEE_DataSetSychronizationSignal = int (*)();
using TEE_DataSetMarker = int (*)();
using TEE_DataGetSamplingRate = int (*)();
// EmoState objects
using TES_Create = void* (*)();
using TES_Free = void (*)(void*);
using TES_Init = int (*)();
// EmoState getters
using TES_GetTimeFromStart = float (*)(void*);
using TES_GetHeadsetOn = int (*)();
using TES_GetNumContactQualityChannels = int (*)();
using TES_GetContactQuality = int (*)();
using TES_GetContactQualityFromAllChannels = int (*)(void*, int32_t*, size_t);
using TES_ExpressivIsBlink = int (*)(void*);
using TES_ExpressivIsLeftWink = int (*)(void*);
using TES_ExpressivIsRightWink = int (*)(void*);
using TES_ExpressivIsEyesOpen = int (*)();
using TES_ExpressivIsLookingUp = int (*)();
using TES_ExpressivIsLookingDown = int (*)();
using TES_ExpressivIsLookingLeft = int (*)(void*);
using TES_ExpressivIsLookingRight = int (*)(void*);
using TES_ExpressivGetEyelidState = int (*)();
using TES_ExpressivGetEyeLocation = int (*)();
using TES_ExpressivGetEyebrowExtent = int (*)();
using TES_ExpressivGetSmileExtent = int (*)();
using TES_ExpressivGetClenchExtent = int (*)();
using TES_ExpressivGetUpperFaceAction = int (*)(void*);
using TES_ExpressivGetUpperFaceActionPower = float (*)(void*);
using TES_ExpressivGetLowerFaceAction = int (*)(void*);
using TES_ExpressivGetLowerFaceActionPower = float (*)(void*);
using TES_ExpressivIsActive = int (*)(void*, int);
using TES_AffectivGetExcitementLongTermScore = float (*)(void*);
using TES_AffectivGetExcitementShortTermScore = float (*)(void*);
using TES_AffectivIsActive = int (*)(void*, int);
using TES_AffectivGetMeditationScore = float (*)(void*);
using TES_AffectivGetFrustrationScore = float (*)(void*);
using TES_AffectivGetEngagementBoredomScore = float (*)(void*);
using TES_CognitivGetCurrentAction = int (*)(void*);
using TES_CognitivGetCurrentActionPower = float (*)(void*);
using TES_CognitivIsActive = int (*)(void*);
using TES_GetWirelessSignalStatus = int (*)(void*);
// EmoState comparison and battery
using TES_Copy = int (*)();
using TES_AffectivEqual = int (*)();
using TES_ExpressivEqual = int (*)();
using TES_CognitivEqual = int (*)();
using TES_EmoEngineEqual = int (*)();
using TES_Equal = int (*)();
using TES_GetBatteryChargeLevel = void (*)(void*, int*, int*);

// Every bound function in binding order: X(name, in the raw EEG data family).
#define EMOTIV_DLL_FUNCTIONS(X)                      \
  X(EE_EngineConnect, false)                         \
  X(EE_EngineRemoteConnect, false)                   \
  X(EE_EngineDisconnect, false)                      \
  X(EE_EnableDiagnostics, false)                     \
  X(EE_EmoEngineEventCreate, false)                  \
  X(EE_ProfileEventCreate, false)                    \
  X(EE_EmoEngineEventFree, false)                    \
  X(EE_EmoStateCreate, false)                        \
  X(EE_EmoStateFree, false)                          \
  X(EE_EmoEngineEventGetType, false)                 \
  X(EE_CognitivEventGetType, false)                  \
  X(EE_ExpressivEventGetType, false)                 \
  X(EE_EmoEngineEventGetUserId, false)               \
  X(EE_EmoEngineEventGetEmoState, false)             \
  X(EE_EngineGetNextEvent, false)                    \
  X(EE_EngineClearEventQueue, false)                 \
  X(EE_EngineGetNumUser, false)                      \
  X(EE_SetHardwarePlayerDisplay, false)              \
  X(EE_SetUserProfile, false)                        \
  X(EE_GetUserProfile, false)                        \
  X(EE_GetBaseProfile, false)                        \
  X(EE_GetUserProfileSize, false)                    \
  X(EE_GetUserProfileBytes, false)                   \
  X(EE_LoadUserProfile, false)                       \
  X(EE_SaveUserProfile, false)                       \
  X(EE_ExpressivSetThreshold, false)                 \
  X(EE_ExpressivGetThreshold, false)                 \
  X(EE_ExpressivSetTrainingAction, false)            \
  X(EE_ExpressivSetTrainingControl, false)           \
  X(EE_ExpressivGetTrainingAction, false)            \
  X(EE_ExpressivGetTrainingTime, false)              \
  X(EE_ExpressivGetTrainedSignatureActions, false)   \
  X(EE_ExpressivGetTrainedSignatureAvailable, false) \
  X(EE_ExpressivSetSignatureType, false)             \
  X(EE_ExpressivGetSignatureType, false)             \
  X(EE_CognitivSetActiveActions, false)              \
  X(EE_CognitivGetActiveActions, false)              \
  X(EE_CognitivGetTrainingTime, false)               \
  X(EE_CognitivSetTrainingControl, false)            \
  X(EE_CognitivSetTrainingAction, false)             \
  X(EE_CognitivGetTrainingAction, false)             \
  X(EE_CognitivGetTrainedSignatureActions, false)    \
  X(EE_CognitivGetOverallSkillRating, false)         \
  X(EE_CognitivGetActionSkillRating, false)          \
  X(EE_CognitivSetActivationLevel, false)            \
  X(EE_CognitivSetActionSensitivity, false)          \
  X(EE_CognitivGetActivationLevel, false)            \
  X(EE_CognitivGetActionSensitivity, false)          \
  X(EE_CognitivStartSamplingNeutral, false)          \
  X(EE_CognitivStopSamplingNeutral, false)           \
  X(EE_CognitivSetSignatureCaching, false)           \
  X(EE_CognitivGetSignatureCaching, false)           \
  X(EE_CognitivSetSignatureCacheSize, false)         \
  X(EE_CognitivGetSignatureCacheSize, false)         \
  X(EE_HeadsetGetSensorDetails, false)               \
  X(EE_HardwareGetVersion, false)                    \
  X(EE_SoftwareGetVersion, false)                    \
  X(EE_HeadsetGetGyroDelta, false)                   \
  X(EE_HeadsetGyroRezero, false)                     \
  X(EE_OptimizationParamCreate, false)               \
  X(EE_OptimizationParamFree, false)                 \
  X(EE_OptimizationEnable, false)                    \
  X(EE_OptimizationIsEnabled, false)                 \
  X(EE_OptimizationDisable, false)                   \
  X(EE_OptimizationGetParam, false)                  \
  X(EE_OptimizationGetVitalAlgorithm, false)         \
  X(EE_OptimizationSetVitalAlgorithm, false)         \
  X(EE_ResetDetection, false)                        \
  X(EE_DataCreate, true)                             \
  X(EE_DataFree, true)                               \
  X(EE_DataUpdateHandle, true)                       \
  X(EE_DataGet, true)                                \
  X(EE_DataGetNumberOfSample, true)                  \
  X(EE_DataSetBufferSizeInSec, true)                 \
  X(EE_DataGetBufferSizeInSec, true)                 \
  X(EE_DataAcquisitionEnable, true)                  \
  X(EE_DataAcquisitionIsEnabled, true)               \
  X(EE_DataSetSychronizationSignal, true)            \
  X(EE_DataSetMarker, true)                          \
  X(EE_DataGetSamplingRate, true)                    \
  X(ES_Create, false)                                \
  X(ES_Free, false)                                  \
  X(ES_Init, false)                                  \
  X(ES_GetTimeFromStart, false)                      \
  X(ES_GetHeadsetOn, false)                          \
  X(ES_GetNumContactQualityChannels, false)          \
  X(ES_GetContactQuality, false)                     \
  X(ES_GetContactQualityFromAllChannels, false)      \
  X(ES_ExpressivIsBlink, false)                      \
  X(ES_ExpressivIsLeftWink, false)                   \
  X(ES_ExpressivIsRightWink, false)                  \
  X(ES_ExpressivIsEyesOpen, false)                   \
  X(ES_ExpressivIsLookingUp, false)                  \
  X(ES_ExpressivIsLookingDown, false)                \
  X(ES_ExpressivIsLookingLeft, false)                \
  X(ES_ExpressivIsLookingRight, false)               \
  X(ES_ExpressivGetEyelidState, false)               \
  X(ES_ExpressivGetEyeLocation, false)               \
  X(ES_ExpressivGetEyebrowExtent, false)             \
  X(ES_ExpressivGetSmileExtent, false)               \
  X(ES_ExpressivGetClenchExtent, false)              \
  X(ES_ExpressivGetUpperFaceAction, false)           \
  X(ES_ExpressivGetUpperFaceActionPower, false)      \
  X(ES_ExpressivGetLowerFaceAction, false)           \
  X(ES_ExpressivGetLowerFaceActionPower, false)      \
  X(ES_ExpressivIsActive, false)                     \
  X(ES_AffectivGetExcitementLongTermScore, false)    \
  X(ES_AffectivGetExcitementShortTermScore, false)   \
  X(ES_AffectivIsActive, false)                      \
  X(ES_AffectivGetMeditationScore, false)            \
  X(ES_AffectivGetFrustrationScore, false)           \
  X(ES_AffectivGetEngagementBoredomScore, false)     \
  X(ES_CognitivGetCurrentAction, false)              \
  X(ES_CognitivGetCurrentActionPower, false)         \
  X(ES_CognitivIsActive, false)                      \
  X(ES_GetWirelessSignalStatus, false)               \
  X(ES_Copy, false)                                  \
  X(ES_AffectivEqual, false)                         \
  X(ES_ExpressivEqual, false)                        \
  X(ES_CognitivEqual, false)                         \
  X(ES_EmoEngineEqual, false)                        \
  X(ES_Equal, false)                                 \
  X(ES_GetBatteryChargeLevel, false)
