#pragma once
// The headset worker thread: the only code that calls the engine library. One per engine, made
// by the EmoState publisher and kept in that engine's holder. Each pass serves the requests the
// GUI thread queued (in a fixed order), reads the gyro every 16 ms, takes one engine event,
// turns what it learns into headset lines and posts each with message 1225 through the
// publisher's subscriber registry; then it sleeps 1 ms. All pacing reads plat's monotonic tick
// count, so a step of the wall clock changes nothing and tests drive it on the virtual clock.
// Errors that end it go to the main window with message 1038.
// Threads: the request setters and queries are called by the GUI thread (through the publisher)
// and take the worker lock; everything else runs on the worker's own thread. The worker never
// takes the publisher lock and never blocks on the GUI thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "headset/emo_gyro_headshake_detector.h"
#include "headset/emo_lines.h"
#include "headset/emotiv_dll.h"
#include "headset/emotiv_vocabulary.h"
#include "plat/critical_section.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"
#include "plat/ticks.h"

class TSubscriberForms;
class TEmoLinkWorkerThread;

// One engine's place in the publisher. The worker marks it finished when it ends, for whatever
// reason; a critical stop is marked as well.
struct TEmoLineWorkerThreadHolder {
  int32_t engineID = 0;
  TEmoLinkWorkerThread* worker = nullptr;
  std::atomic<bool> finished{false};
  std::atomic<bool> criticalStop{false};
};

// Requests (bits of the request set).
enum TWorkerThreadRequest : int {
  wtrNewUser = 0,
  wtrCalibrateGyro = 1,
  wtrActivateCognitivActions = 2,
  wtrGetCognitivDetails = 3,
  wtrStartCognitivTraining = 4,
  wtrEraseCognitivTraining = 5,
  wtrCompleteTraining = 6,
  wtrAcceptTraining = 7,
  wtrReloadEmotivDll = 8,
  wtrUpdateProfile = 9,
  wtrLoadBlankUserProfile = 10,
  wtrLoadUserProfile = 11,
  wtrSaveUserProfileAs = 12,
  wtrSetCognitivActionSensitivities = 13,
  wtrClearEventQueue = 14,
  wtrSetExpressivThreshold = 15
};
std::string workerThreadRequestToString(int request);
std::string workerThreadRequestsToString(uint16_t requests);

enum TCognitivActivationMode : int {
  actmodeNone = 0,
  actmodeExplicit = 1,
  actmodeTrainedOnly = 2,
  actmodeTrainedPlusOne = 3,
  actmodeAllTrained = 4
};

inline constexpr const char* EMO_WORKER_COMPONENT_NAME = "TEmoLinkWorkerThread";
inline constexpr int EMO_RECOVERABLE_ERROR_PAUSE_MS = 1000;
inline constexpr uint32_t EMO_VALID_COGNITIV_ACTION_MASK = 0x3FFE;
inline constexpr int EMO_MAX_ACTIVE_COGNITIV_ACTIONS = 4;

class TEmoLinkWorkerThread : public TThread {
 public:
  RTL_CLASS_NAME(TEmoLinkWorkerThread, TThread)
  // Starts at once. The holder and the registry outlive the worker.
  TEmoLinkWorkerThread(TEmoLineWorkerThreadHolder* holder, TSubscriberForms* subscribers);
  ~TEmoLinkWorkerThread() override;

  int32_t engineID() const { return engineID_; }

  // --- requests (GUI thread; each stores its arguments and sets its bit) ---
  void newUser(const std::string& name);
  void calibrateGyro();
  // More than 4 actions raise.
  void doActivateCognitivActions(const TDynamicCognitivActionArray& actions, int mode,
                                 int32_t plusOneAction = COG_NEUTRAL);
  void getCognitivActionDetails();
  void startCognitivTraining(int32_t action);
  void eraseCognitivTraining(int32_t action);
  void completeTraining(bool accept);
  void updateUserProfile();
  void loadBlankUserProfile();
  void loadUserProfile(const std::string& name);
  void saveUserProfileAs(const std::string& name);
  void setCognitivActionSensitivities(const TCognitivActionSensitivities& sensitivities);
  void clearEventQueue(int32_t eventTypes);
  void setExpressivThreshold(int32_t algorithm, int32_t threshold, bool refresh);

  // --- queries (GUI thread) ---
  std::string getCurrentUserProfile();
  bool isTrainingInProgress();
  bool isEmotivDllLoaded();
  TCognitivActionBitField getTrainedCognitivActions();
  TCognitivActionBitField getActiveCognitivActions();
  TExpressivThresholdsRec getExpressivThresholds();
  int32_t getExpressivThreshold(int32_t algorithm);
  std::string getCognitivDetailsProfile();
  bool areCognitivDetailsCurrent();
  uint16_t getRequests();
  std::string getHeadshakeDebugTextX();
  std::string getHeadshakeDebugTextY();
  int32_t getHalfWaveAmplitudeMinVal_x();
  int32_t getHalfWaveAmplitudeMinVal_y();
  void setHalfWaveAmplitudeMinVal_x(int32_t value);
  void setHalfWaveAmplitudeMinVal_y(int32_t value);

 protected:
  void Execute() override;

 private:
  void doExecute();
  void finishWork();
  void handleEndingException(const Exception& e);
  void setRequest(int request);
  void clearRequest(int request);
  bool isRequestSet(int request) const { return (requests_ & (1u << request)) != 0; }
  bool isProfileCallPending() const;
  void refuseWhenProfileCallPending(const char* method) const;
  // Under the lock: refuses a profile call (profileMethod named) while another is pending,
  // stores the request's argument and sets its bit.
  template <class T>
  void storeRequest(int request, T& slot, const T& value, const char* profileMethod = nullptr) {
    TCriticalSectionGuard guard(lock_);
    if (profileMethod) refuseWhenProfileCallPending(profileMethod);
    slot = value;
    setRequest(request);
  }
  void requestProfileCall(int request, const char* profileMethod);
  bool trainingInProgress() const;
  void serveRequests();
  void serveOne(int request);

  void loadEmotivDll();
  void doNewUser();
  void doCalibrateGyro();
  void doActivateCognitivActionsRequest();
  void doGetCognitivDetailsRequest();
  void doStartCognitivTraining();
  void doEraseCognitivTraining();
  void doCompleteTraining();
  void doUpdateProfileRequest();
  void doLoadUserProfileRequest();
  void doloadBlankUserProfile();
  void doSaveUserProfileAs();
  void doSetCognitivActionSensitivities();
  void doClearEventQueue();
  void doSetExpressivThreshold();
  void dodoSaveUserProfile(const std::string& name);
  void doLoadUserProfile(const std::string& name);
  void keepOnlyEmotionActionsActive();

  void handleEngineEvent();
  void handleCognitivOrExpressivEvent(int type);
  void handleUserAdded();
  void postGyroLine();
  IPtr<IEmoStateLine> getNextEmoStateLine(double timeFromStart);
  void readEmoStateFully(TEmoStateFields& fields);
  void postProfileLine(uint8_t kind);
  void post(const IPtr<IEmoLine>& line);
  void post(const IPtr<IEmoCustomEventLine>& line);

  TEmoLineWorkerThreadHolder* holder_;
  TSubscriberForms* subscribers_;
  int32_t engineID_;
  mutable TCriticalSection lock_;

  // Guarded by lock_.
  uint16_t requests_ = 0;
  std::string newUserName_, profileToLoad_, saveAsName_;
  int32_t trainingAction_ = COG_NEUTRAL, actionToErase_ = COG_NEUTRAL;
  bool acceptTraining_ = false;
  int activationMode_ = actmodeNone;
  TDynamicCognitivActionArray requestedActions_;
  int32_t plusOneAction_ = COG_NEUTRAL;
  TCognitivActionSensitivities sensitivities_;
  int32_t expressivAlgorithm_ = EXP_NOT_DETECTED, expressivThreshold_ = 0;
  bool refreshAfterThreshold_ = false;
  int32_t eventTypesToClear_ = 0;
  std::string currentUserProfile_, detailsProfile_;
  TCognitivActionBitField trainedActions_{}, activeActions_{};
  TExpressivThresholdsRec thresholds_;
  std::atomic<uint8_t> trainingMode_{trnmodeNone};
  std::atomic<uint8_t> trainingState_{0};
  std::unique_ptr<TEmoGyroHeadshakeDetector> detector_;

  // The worker's own.
  std::unique_ptr<TEmotivDLL> dll_;
  std::atomic<bool> dllLoaded_{false};
  void* event_ = nullptr;
  void* emoState_ = nullptr;
  uint32_t userID_ = 0;
  bool userReady_ = false;
  plat::Ticks lastGyroTicks_ = 0;
  bool gyroStarted_ = false;
  plat::Ticks lastFullReadTicks_ = 0;
  bool fullReadDone_ = false;
  TEmoStateFields lastFullRead_;
  double engineReferenceTime_ = 0;
  bool firstEmoState_ = true;
  bool firstPass_ = true;
  bool workFinished_ = false;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
