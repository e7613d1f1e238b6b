/*
 * Runs the worker thread that owns the Emotiv engine DLL and turns what the engine reports into
 * posted lines. Public methods called on the owner thread talk to no engine: they leave their
 * arguments in members and set a bit in requests_, and the worker serves those bits between its
 * other duties. Each pass of doExecute loads the DLL if needed, serves requests, samples the gyro,
 * takes at most one engine event and reports a changed profile. Arguments, request bits and cached
 * results are shared under lock_, while the training state and the loaded flag are atomics.
 * Leaving the loop leads to finishWork, which saves the current profile where it can and releases
 * the engine.
 */
#include "headset/emo_link_worker_thread.h"

#include <cstdio>
#include <fstream>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/main_form_post.h"
#include "foundation/messaging/subscriber_forms.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "headset/emotiv_profile_files.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"

namespace {

// Indexed by request number, which is also the bit number in requests_. A new request needs its
// name at exactly that index, and the limits 15 and 16 in the two text functions below have to
// grow with the table.
constexpr const char* kRequestNames[] = {"New User",
                                         "Calibrate Gyro",
                                         "Activate Cognitiv Actions",
                                         "Get Cognitiv Details",
                                         "Start Cognitiv Training",
                                         "Erase Cognitiv Training",
                                         "Complete  Training",
                                         "Accept  Training",
                                         "Reload Emotiv Dll",
                                         "Update Profile",
                                         "Load Blank User Profile",
                                         "Load User Profile",
                                         "Save User Profile As",
                                         "Set Cognitiv Action Sensitivities",
                                         "Clear Event Queue",
                                         "Set Expressiv Threshold"};

// The order in which set requests are served in one pass.
constexpr int kServiceOrder[] = {wtrCalibrateGyro,
                                 wtrActivateCognitivActions,
                                 wtrGetCognitivDetails,
                                 wtrStartCognitivTraining,
                                 wtrEraseCognitivTraining,
                                 wtrCompleteTraining,
                                 wtrUpdateProfile,
                                 wtrLoadBlankUserProfile,
                                 wtrLoadUserProfile,
                                 wtrSaveUserProfileAs,
                                 wtrSetCognitivActionSensitivities,
                                 wtrClearEventQueue,
                                 wtrNewUser,
                                 wtrSetExpressivThreshold};

// Indexed by request number like kRequestNames, not by position in kServiceOrder. The two empty
// entries belong to the requests that kServiceOrder does not list, so serveRequests never traces
// them.
constexpr const char* kServiceTraceNames[] = {"doNewUser",
                                              "doCalibrateGyro",
                                              "doActivateCognitivActionsRequest",
                                              "doGetCognitivDetailsRequest",
                                              "doStartCognitivTraining",
                                              "doEraseCognitivTraining",
                                              "doCompleteTraining",
                                              "",
                                              "",
                                              "doUpdateProfileRequest",
                                              "doloadBlankUserProfile",
                                              "doLoadUserProfile",
                                              "doSaveUserProfileAs",
                                              "doSetCognitivActionSensitivities",
                                              "doClearEventQueue",
                                              "doSetExpressivThreshold"};

// Control codes for EE_CognitivSetTrainingControl. The call has no action argument, so for start
// and erase the action is chosen first with EE_CognitivSetTrainingAction.
constexpr int32_t kCognitivTrainingStart = 1;
constexpr int32_t kCognitivTrainingAccept = 2;
constexpr int32_t kCognitivTrainingReject = 3;
constexpr int32_t kCognitivTrainingErase = 4;

// Event types as EE_EmoEngineEventGetType returns them. handleEngineEvent switches on these two
// together with the Cognitiv and Expressiv training types 256 and 512.
constexpr int kEventUserAdded = 16;
constexpr int kEventEmoStateUpdated = 64;

// Only an error object that also supports IPostMessageUserData can travel in a window message; one
// without that interface is dropped here without a sign.
void postToMainWindow(const IPtr<IErrorObject>& error) {
  IPtr<IPostMessageUserData> obj;
  if (Supports<IPostMessageUserData>(error.get(), obj))
    postObjectToMainForm(WM_ERROR_TO_MAIN_FORM, obj);
}

// Wraps an exception for the main window with its message, its class name and an empty detail
// holder. The errorType text is what separates a critical stop from a general error.
IPtr<IErrorObject> exceptionErrorObject(const Exception& e, const char* errorType) {
  return IPtr<IErrorObject>(new TErrorObject(e.Message, errorType, false, true, e.ClassName(),
                                             IPtr<IErrorDetailObjectHolder>()));
}

// The missing profile as the main window receives it.
void postProfileNotFound(const EEmotivUserProfileNotFound& e) {
  postToMainWindow(IPtr<IErrorObject>(new TEmoErr_UserProfileNotFound(&e)));
}

}  // namespace

std::string workerThreadRequestToString(int request) {
  // The bounds match the 16 entries of kRequestNames; any other number raises instead of reading
  // past the table.
  if (request < 0 || request > 15)
    throw Exception("(workerThreadRequestToString) Invalid worker thread request type.");
  return kRequestNames[request];
}

// Lists the set bits in ascending bit order, which is not the order of service. For example 0x0005
// has bits 0 and 2 set and gives "New User, Activate Cognitiv Actions".
std::string workerThreadRequestsToString(uint16_t requests) {
  if (requests == 0) return "(empty)";
  std::string text;
  for (int n = 0; n < 16; ++n) {
    if (!(requests & (1u << n))) continue;
    if (!text.empty()) text += ", ";
    text += kRequestNames[n];
  }
  return text;
}

TEmoLinkWorkerThread::TEmoLinkWorkerThread(TEmoLineWorkerThreadHolder* holder,
                                           TSubscriberForms* subscribers)
    : TThread(false),
      holder_(holder),
      subscribers_(subscribers),
      engineID_(holder ? holder->engineID : 0) {
  // The initializer list reads engineID through a null test, so a null holder gets as far as this
  // check and raises an Exception instead of being dereferenced.
  if (!holder)
    throw Exception(
        "(TEmoLinkWorkerThread.Create) The thread holder record pointer is unassigned.");
  if (engineID_ < 0)
    throw Exception("(TEmoLinkWorkerThread.Create) Engine ID can not be less than 0.");
  // Valid engine numbers run from 0 to EMOTIV_ENGINE_POOL_SIZE - 1, so a number equal to the pool
  // size is already refused.
  if (engineID_ >= EMOTIV_ENGINE_POOL_SIZE)
    throw Exception("(TEmoLinkWorkerThread.Create) Engine ID is greater than the pool size.");
  // The thresholds and the detector are used by the passes of the worker, so both are set up
  // before AfterConstruction, which has to remain the last step.
  initExpressivThresholdsRec(thresholds_);
  detector_ = std::make_unique<TEmoGyroHeadshakeDetector>();
  AfterConstruction();
}

// Execute works on the members of this object, so the destructor has to wait for it before they
// are destroyed. A suspended thread would never reach its end, and waiting for it would hang.
TEmoLinkWorkerThread::~TEmoLinkWorkerThread() {
  Terminate();
  if (!Suspended()) WaitFor();
}

// --- the thread ---

void TEmoLinkWorkerThread::Execute() {
  // workFinished_ becomes true when a pass sees Terminated and runs finishWork itself.
  // criticalStop lives in the holder record, so it can also end the loop from outside this object.
  while (!workFinished_ && !holder_->criticalStop.load()) {
    try {
      doExecute();
    } catch (const EEmotivDllError& e) {
      // Only these two engine errors are survived: the worker pauses and starts a new pass. The
      // services clear their bit after their engine calls, so a request interrupted by such an
      // error is still set and is tried again.
      if (e.errorCode == EDK_CANNOT_ACQUIRE_DATA || e.errorCode == EDK_INVALID_USER_ID) {
        Sleep(EMO_RECOVERABLE_ERROR_PAUSE_MS);
        continue;
      }
      handleEndingException(e);
      break;
    } catch (const Exception& e) {
      handleEndingException(e);
      break;
    }
  }
  // Whatever ended the loop, the engine is let go so a new worker can load it again.
  try {
    // Does nothing if the last pass has already run it on Terminated, because finishWork returns
    // at once when workFinished_ is set.
    finishWork();
  } catch (const Exception& e) {
    postComponentErrorMessage("(Execute) " + e.Message, EMO_WORKER_COMPONENT_NAME);
  }
  // Set last, after the engine has been let go and even when finishWork raised an Exception.
  // Whoever watches the holder may take it as the sign that this worker no longer uses the DLL.
  holder_->finished.store(true);
}

// Logs the exception that ends the worker and decides who else hears of it. A validation failure
// is a critical stop; a missing profile and other DLL errors go to the main window; any remaining
// Exception reaches only the two component logs.
void TEmoLinkWorkerThread::handleEndingException(const Exception& e) {
  const std::string text = ">>> EXCEPTION <<< - (" + e.ClassName() + ") details: " + e.Message;
  postComponentDiagnosticMessage(text, EMO_WORKER_COMPONENT_NAME);
  postComponentErrorMessage(text, EMO_WORKER_COMPONENT_NAME);
  if (dynamic_cast<const EEmotivDllValidationFailure*>(&e)) {
    // Besides ending the loop, criticalStop makes finishWork skip saving the profile, so no
    // further profile call is made to a DLL that failed validation.
    holder_->criticalStop.store(true);
    postToMainWindow(exceptionErrorObject(e, "CRITICAL_ERROR"));
    return;
  }
  {
    TCriticalSectionGuard guard(lock_);
    // Drops everything still pending, since no further pass of this worker will serve it.
    requests_ = 0;
  }
  if (auto* notFound = dynamic_cast<const EEmotivUserProfileNotFound*>(&e))
    postProfileNotFound(*notFound);
  else if (dynamic_cast<const EEmotivDllError*>(&e))
    postToMainWindow(exceptionErrorObject(e, "GENERAL_ERROR"));
}

// One pass of the worker. The order matters: the DLL and its handles must exist before requests
// are served, and the profile is compared only after the requests and the event that may have
// changed it.
void TEmoLinkWorkerThread::doExecute() {
  if (firstPass_) {
    postComponentDiagnosticMessage("First invocation of the Emotiv DLL worker thread.",
                                   EMO_WORKER_COMPONENT_NAME);
    firstPass_ = false;
  }
  // Kept for the comparison at the end of the pass. Several changes within one pass become one
  // line: doNewUser goes from the old profile over the blank one to the new file, and subscribers
  // are told only of old to new.
  const std::string rememberedProfile = getCurrentUserProfile();
  if (!dll_) {
    loadEmotivDll();
    // Set only after loadEmotivDll has returned, so isEmotivDllLoaded does not report a DLL whose
    // initialization failed.
    dllLoaded_.store(true);
  }
  // The event and state handles are created once, reused by each later pass and freed in
  // finishWork.
  if (!event_) event_ = dll_->EE_EmoEngineEventCreate();
  if (!emoState_) emoState_ = dll_->EE_EmoStateCreate();

  {
    // The lock is held for the whole round, engine calls included, so an owner thread method that
    // needs it waits that long. The services call setRequest and clearRequest, which take lock_
    // again, so it has to be re-entrant.
    TCriticalSectionGuard guard(lock_);
    // During training the requests stay pending until the training ends or its completion is
    // requested. That request opens the round for all set bits, and those listed before it in
    // kServiceOrder are then served first.
    if ((userReady_ && !trainingInProgress()) || isRequestSet(wtrCompleteTraining)) serveRequests();
  }

  if (userReady_) {
    const plat::Ticks now = plat::clock().ticks();
    // The first pass with a user only starts the clock, so the first gyro line comes one full
    // interval later and not at once.
    if (!gyroStarted_) {
      lastGyroTicks_ = now;
      gyroStarted_ = true;
    }
    if (now - lastGyroTicks_ >= plat::Ticks(EMO_GYRO_LINE_INTERVAL_MS)) {
      postGyroLine();
      lastGyroTicks_ = now;
    }
  }

  handleEngineEvent();

  // currentUserProfile_ holds a full path, so the change line carries paths, unlike the profile
  // lines, which carry the bare file name.
  const std::string currentProfile = getCurrentUserProfile();
  if (currentProfile != rememberedProfile)
    post(IPtr<IEmoLine>(
        new TEmoProfileChangedLine(engineID_, userID_, rememberedProfile, currentProfile)));

  // Termination is looked at only here, after the work of the pass, so a request already being
  // served is completed first. finishWork sets workFinished_, which ends the loop in Execute.
  if (Terminated()) {
    finishWork();
    return;
  }
  // The pause keeps an idle worker from using up a processor core. As one event is taken per pass,
  // it also limits how fast the engine's queue is emptied.
  Sleep(1);
}

void TEmoLinkWorkerThread::finishWork() {
  if (workFinished_) return;
  // Set before the work and not after it, so a second call from Execute does nothing even if this
  // one leaves by an exception.
  workFinished_ = true;
  // The profile is saved only with a known user, a loaded profile and no critical stop. An
  // Exception from the save is logged and not passed on, because the handles and the DLL below
  // must still be released.
  if (dll_ && userReady_ && !holder_->criticalStop.load()) {
    TCriticalSectionGuard guard(lock_);
    if (!currentUserProfile_.empty()) {
      try {
        doUpdateProfileRequest();
      } catch (const Exception& e) {
        postComponentErrorMessage("(finishWork) " + e.Message, EMO_WORKER_COMPONENT_NAME);
      }
    }
  }
  if (dll_) {
    // Both handles are freed through the DLL, so this has to come before dll_->release().
    if (event_) dll_->EE_EmoEngineEventFree(event_);
    if (emoState_) dll_->EE_EmoStateFree(emoState_);
    event_ = emoState_ = nullptr;
    try {
      dll_->release();
    } catch (const Exception& e) {
      postComponentErrorMessage("(finishWork) " + e.Message, EMO_WORKER_COMPONENT_NAME);
    }
    dll_.reset();
  }
  dllLoaded_.store(false);
}

void TEmoLinkWorkerThread::loadEmotivDll() {
  // dll_ is assigned before initialize is called, so that finishWork finds the object and releases
  // it even when the initialization fails and the Exception below ends the worker.
  dll_ = std::make_unique<TEmotivDLL>();
  postComponentDiagnosticMessage("Attempting to load Emotiv DLL.", EMO_WORKER_COMPONENT_NAME);
  std::string errorText;
  if (!dll_->initialize(engineID_, errorText))
    throw Exception(
        "(TEmoLinkWorkerThread.loadEmotivDll) Unable to connect to the Emotiv engine DLL.\r\n"
        "Did you copy edk.dll and edk_utils.dll to the Ondrel install directory?\r\nDetails: " +
        errorText + "\r\n");
  postComponentDiagnosticMessage("DLL loaded.", EMO_WORKER_COMPONENT_NAME);
}

// --- requests ---

void TEmoLinkWorkerThread::setRequest(int request) {
  TCriticalSectionGuard guard(lock_);
  // A request made during training is only traced here, not refused. It is stored like any other
  // and waits until doExecute serves requests again.
  if (trainingInProgress() && request != wtrCompleteTraining)
    OutputDebugString("While in a training session, the following request was made: " +
                      workerThreadRequestToString(request));
  // The request must lie between 0 and 15, since the cast to 16 bits loses a higher bit. Setting a
  // bit twice changes nothing, so two equal requests made before the next round are served once.
  requests_ = uint16_t(requests_ | (1u << request));
}

void TEmoLinkWorkerThread::clearRequest(int request) {
  TCriticalSectionGuard guard(lock_);
  // Clears one bit and leaves the rest: clearing request 2 in 0x0005 leaves 0x0001.
  requests_ = uint16_t(requests_ & ~(1u << request));
}

bool TEmoLinkWorkerThread::isProfileCallPending() const {
  return isRequestSet(wtrUpdateProfile) || isRequestSet(wtrLoadBlankUserProfile) ||
         isRequestSet(wtrLoadUserProfile) || isRequestSet(wtrSaveUserProfileAs);
}

void TEmoLinkWorkerThread::refuseWhenProfileCallPending(const char* method) const {
  // The caller has to hold lock_ from this test until it has set its own bit; otherwise the answer
  // may be out of date by the time it is used.
  if (isProfileCallPending())
    throw Exception(std::string("(TEmoLinkWorkerThread.") + method +
                    ") A user profile management call is still pending.");
}

bool TEmoLinkWorkerThread::trainingInProgress() const {
  // Reads only the atomic state and takes no lock, so both threads may ask.
  return isTrainingInProgressState(trainingState_.load());
}

void TEmoLinkWorkerThread::serveRequests() {
  // Each bit is tested when its turn comes, so a service can queue another one for the same round
  // if that stands later in kServiceOrder. The reload queued by a profile update is done at once,
  // while the details request queued by a profile load stands earlier and waits for the next pass.
  for (int request : kServiceOrder) {
    if (!isRequestSet(request)) continue;
    if (request == wtrGetCognitivDetails && trainingInProgress())
      OutputDebugString(
          "----> TEmoLinkWorkerThread.doExecute, getCognitivActionDetails() request made while "
          "Cognitiv training was in progress.");
    const std::string trace = kServiceTraceNames[request];
    OutputDebugString("Executing " + trace + ".");
    // Only a missing profile is handled here. Any other exception leaves the round with the
    // remaining bits untouched and is judged in Execute.
    try {
      serveOne(request);
    } catch (const EEmotivUserProfileNotFound& e) {
      // Reported, and the worker goes on without the profile.
      clearRequest(request);
      // The failed service did not reach its own cleanup, so the stored name is emptied here
      // together with the request bit.
      if (request == wtrLoadUserProfile) profileToLoad_.clear();
      if (request == wtrNewUser) newUserName_.clear();
      postProfileNotFound(e);
    }
    OutputDebugString("EXITING " + trace + ".");
  }
}

// Every service clears its own bit, after its engine calls have gone through. A new service that
// forgets this would be run again in each round.
void TEmoLinkWorkerThread::serveOne(int request) {
  switch (request) {
    case wtrNewUser: doNewUser(); break;
    case wtrCalibrateGyro: doCalibrateGyro(); break;
    case wtrActivateCognitivActions: doActivateCognitivActionsRequest(); break;
    case wtrGetCognitivDetails: doGetCognitivDetailsRequest(); break;
    case wtrStartCognitivTraining: doStartCognitivTraining(); break;
    case wtrEraseCognitivTraining: doEraseCognitivTraining(); break;
    case wtrCompleteTraining: doCompleteTraining(); break;
    case wtrUpdateProfile: doUpdateProfileRequest(); break;
    case wtrLoadBlankUserProfile: doloadBlankUserProfile(); break;
    case wtrLoadUserProfile: doLoadUserProfileRequest(); break;
    case wtrSaveUserProfileAs: doSaveUserProfileAs(); break;
    case wtrSetCognitivActionSensitivities: doSetCognitivActionSensitivities(); break;
    case wtrClearEventQueue: doClearEventQueue(); break;
    case wtrSetExpressivThreshold: doSetExpressivThreshold(); break;
    default: break;
  }
}

void TEmoLinkWorkerThread::newUser(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A name that cannot be a profile file is refused here, on the caller's thread, not by the
  // worker when it serves the request (which would end it).
  userProfileFileName(name);
  storeRequest(wtrNewUser, newUserName_, name, "newUser");
}

void TEmoLinkWorkerThread::calibrateGyro() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  setRequest(wtrCalibrateGyro);
}

void TEmoLinkWorkerThread::doActivateCognitivActions(const TDynamicCognitivActionArray& actions,
                                                     int mode, int32_t plusOneAction) {
  // Counts the raw entries, duplicates included, before anything is stored. The worker counts
  // again on the final mask, because the activation mode can add actions.
  if (int(actions.size()) > EMO_MAX_ACTIVE_COGNITIV_ACTIONS)
    throw Exception(
        "(TEmoLinkWorkerThread.doActivateCognitivActions) Too many active Cognitiv Action IDs "
        "in the request array.");
  // The three arguments and the bit change under one lock, so the worker cannot combine new
  // actions with an old mode. setRequest takes the same lock again.
  TCriticalSectionGuard guard(lock_);
  requestedActions_ = actions;
  activationMode_ = mode;
  plusOneAction_ = plusOneAction;
  setRequest(wtrActivateCognitivActions);
}

void TEmoLinkWorkerThread::getCognitivActionDetails() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  setRequest(wtrGetCognitivDetails);
}

void TEmoLinkWorkerThread::startCognitivTraining(int32_t action) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  storeRequest(wtrStartCognitivTraining, trainingAction_, action);
}

void TEmoLinkWorkerThread::eraseCognitivTraining(int32_t action) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  storeRequest(wtrEraseCognitivTraining, actionToErase_, action);
}

void TEmoLinkWorkerThread::completeTraining(bool accept) {
  // This is the one request that doExecute serves while a training is in progress.
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  storeRequest(wtrCompleteTraining, acceptTraining_, accept);
}

void TEmoLinkWorkerThread::requestProfileCall(int request, const char* profileMethod) {
  // The test and the new bit are covered by one lock, so requests_ cannot change between them.
  TCriticalSectionGuard guard(lock_);
  refuseWhenProfileCallPending(profileMethod);
  setRequest(request);
}

void TEmoLinkWorkerThread::updateUserProfile() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requestProfileCall(wtrUpdateProfile, "updateUserProfile");
}

void TEmoLinkWorkerThread::loadBlankUserProfile() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  requestProfileCall(wtrLoadBlankUserProfile, "loadBlankUserProfile");
}

void TEmoLinkWorkerThread::loadUserProfile(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  storeRequest(wtrLoadUserProfile, profileToLoad_, name, "loadUserProfile");
}

void TEmoLinkWorkerThread::saveUserProfileAs(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Called only for its checks, the returned path is not used.
  userProfileFileName(name);  // refused on the caller's thread, as for newUser
  storeRequest(wtrSaveUserProfileAs, saveAsName_, name, "saveUserProfileAs");
}

void TEmoLinkWorkerThread::setCognitivActionSensitivities(
    const TCognitivActionSensitivities& sensitivities) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  storeRequest(wtrSetCognitivActionSensitivities, sensitivities_, sensitivities,
               "setCognitivActionSensitivities");
}

void TEmoLinkWorkerThread::clearEventQueue(int32_t eventTypes) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  storeRequest(wtrClearEventQueue, eventTypesToClear_, eventTypes);
}

void TEmoLinkWorkerThread::setExpressivThreshold(int32_t algorithm, int32_t threshold,
                                                 bool refresh) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The arguments are checked before the lock is taken, so a refused call leaves an earlier
  // pending threshold request as it was.
  if (algorithm == EXP_NOT_DETECTED)
    throw Exception(
        "(TEmoLinkWorkerThread.setExpressivThreshold) The algorithm ID can not be "
        "EXP_NOT_DETECTED.");
  checkExpressivThreshold(threshold);
  TCriticalSectionGuard guard(lock_);
  refuseWhenProfileCallPending("setExpressivThreshold");
  expressivAlgorithm_ = algorithm;
  expressivThreshold_ = threshold;
  // With refresh set, the service queues a details request afterwards, which reads the thresholds
  // back from the engine and updates the cache behind getExpressivThresholds.
  refreshAfterThreshold_ = refresh;
  setRequest(wtrSetExpressivThreshold);
}

// --- queries ---

std::string TEmoLinkWorkerThread::getCurrentUserProfile() {
  // Has no owner thread check because the worker calls it in every pass as well. The result is a
  // copy of the full path, empty while no profile is loaded.
  TCriticalSectionGuard guard(lock_);
  return currentUserProfile_;
}
bool TEmoLinkWorkerThread::isTrainingInProgress() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return trainingInProgress();
}
bool TEmoLinkWorkerThread::isEmotivDllLoaded() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return dllLoaded_.load();
}
// This and the next queries answer from what doGetCognitivDetailsRequest last cached, with no
// engine call on the owner thread. After a change they show the old values until that request has
// been served.
TCognitivActionBitField TEmoLinkWorkerThread::getTrainedCognitivActions() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return trainedActions_;
}
TCognitivActionBitField TEmoLinkWorkerThread::getActiveCognitivActions() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return activeActions_;
}
TExpressivThresholdsRec TEmoLinkWorkerThread::getExpressivThresholds() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return thresholds_;
}
int32_t TEmoLinkWorkerThread::getExpressivThreshold(int32_t algorithm) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (algorithm == EXP_NOT_DETECTED)
    throw Exception(
        "(TEmoLinkWorkerThread.getExpressivThreshold) The algorithm ID can not be "
        "EXP_NOT_DETECTED.");
  TCriticalSectionGuard guard(lock_);
  return getExpressivThresholdInRec(thresholds_, algorithm);
}
std::string TEmoLinkWorkerThread::getCognitivDetailsProfile() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return detailsProfile_;
}
// Compares the profile of the last details read with the current one. After a switch from one
// profile to another it is false until the queued details request has been served, and without a
// loaded profile it is false as well.
bool TEmoLinkWorkerThread::areCognitivDetailsCurrent() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return !currentUserProfile_.empty() && detailsProfile_ == currentUserProfile_;
}
uint16_t TEmoLinkWorkerThread::getRequests() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A snapshot: the worker may serve and clear these bits as soon as the lock is released.
  TCriticalSectionGuard guard(lock_);
  return requests_;
}
std::string TEmoLinkWorkerThread::getHeadshakeDebugTextX() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The worker feeds the detector under the same lock in postGyroLine, so its texts and limits are
  // read and changed only while holding it.
  TCriticalSectionGuard guard(lock_);
  return detector_ ? detector_->getDebugTextX() : std::string();
}
std::string TEmoLinkWorkerThread::getHeadshakeDebugTextY() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return detector_ ? detector_->getDebugTextY() : std::string();
}
int32_t TEmoLinkWorkerThread::getHalfWaveAmplitudeMinVal_x() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return detector_->getHalfWaveAmplitudeMinVal_x();
}
int32_t TEmoLinkWorkerThread::getHalfWaveAmplitudeMinVal_y() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  return detector_->getHalfWaveAmplitudeMinVal_y();
}
void TEmoLinkWorkerThread::setHalfWaveAmplitudeMinVal_x(int32_t value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  detector_->setHalfWaveAmplitudeMinVal_x(value);
}
void TEmoLinkWorkerThread::setHalfWaveAmplitudeMinVal_y(int32_t value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TCriticalSectionGuard guard(lock_);
  detector_->setHalfWaveAmplitudeMinVal_y(value);
}

// --- request services (under the worker lock) ---

void TEmoLinkWorkerThread::keepOnlyEmotionActionsActive() {
  // Reads the active set and writes it back cut down to kEmotionActionMask. It can only switch
  // actions off; none is added.
  uint32_t active = 0;
  dll_->EE_CognitivGetActiveActions(userID_, active);
  dll_->EE_CognitivSetActiveActions(userID_, active & uint32_t(kEmotionActionMask));
}

void TEmoLinkWorkerThread::doCalibrateGyro() {
  dll_->EE_HeadsetGyroRezero(userID_);
  OutputDebugString("Gyro calibrated.");
  clearRequest(wtrCalibrateGyro);
  // Posted after the rezero call, so subscribers hear of a recalibration only when the call has
  // not thrown.
  post(IPtr<IEmoCustomEventLine>(
      new TEmoCustomEventLine(engineID_, EMO_CUSTOM_EVENT_GYRO_RECALIBRATED, userID_)));
}

void TEmoLinkWorkerThread::doActivateCognitivActionsRequest() {
  uint32_t trained = 0;
  dll_->EE_CognitivGetTrainedSignatureActions(userID_, trained);
  const uint32_t requested = cognitivActionsToLongWord(requestedActions_);
  uint32_t mask = 0;
  // With 0x06 requested and 0x0C trained, explicit gives 0x06, trained only gives 0x04, trained
  // plus one with 0x10 gives 0x14, and all trained gives 0x0C, where the requested actions play no
  // part.
  switch (activationMode_) {
    case actmodeNone:
      throw Exception(
          "(TEmoLinkWorkerThread.doActivateCognitivActionsRequest) The activation of Cognitiv "
          "actions was requested with an activation mode of \"actmodeNone\".");
    case actmodeExplicit: mask = requested; break;
    case actmodeTrainedOnly: mask = requested & trained; break;
    case actmodeTrainedPlusOne:
      // The neutral action does not count as an extra one, so this mode needs a real action ID.
      if (plusOneAction_ == COG_NEUTRAL)
        throw Exception(
            "(TEmoLinkWorkerThread.doActivateCognitivActionsRequest) The \"plus one\" Cognitiv "
            "Action ID is set to COG_NEUTRAL.");
      mask = (requested & trained) | uint32_t(plusOneAction_);
      break;
    case actmodeAllTrained: mask = trained; break;
    default:
      throw Exception("(TEmoLinkWorkerThread.doActivateCognitivActionsRequest) Invalid mode.");
  }
  // Bits outside the valid actions are removed before counting, so they neither use up a place nor
  // reach the engine.
  mask &= EMO_VALID_COGNITIV_ACTION_MASK;
  const TDynamicCognitivActionArray activated = cognitivActionMaskToArray(mask);
  // Needed although the caller has checked the request: four trained actions plus one more make
  // five. The Exception leaves the active set in the engine unchanged and, being no DLL error,
  // ends the worker.
  if (int(activated.size()) > EMO_MAX_ACTIVE_COGNITIV_ACTIONS)
    throw Exception(
        "(TEmoLinkWorkerThread.doActivateCognitivActionsRequest) Cognitiv Action ID array has "
        "more than 4 active actions.");
  OutputDebugString("(doActivateCognitivActionsRequest) Cognitiv Actions just activated: " +
                    cognitivActionArrayToString(activated));
  dll_->EE_CognitivSetActiveActions(userID_, mask);
  clearRequest(wtrActivateCognitivActions);
  requestedActions_.clear();
  // The details request comes right after this one in kServiceOrder, so the new active set is read
  // back and posted in the same round.
  setRequest(wtrGetCognitivDetails);
}

// Reads actions, levels and thresholds from the engine, refreshes the cache used by the owner
// thread queries and posts the action part as a training line marked as details. The caller holds
// lock_, since the cached members are written here.
void TEmoLinkWorkerThread::doGetCognitivDetailsRequest() {
  TEmoTrainingFields record;
  record.profileFileName = currentUserProfile_;
  initExpressivThresholdsRec(thresholds_);
  uint32_t active = 0, trained = 0;
  dll_->EE_CognitivGetActiveActions(userID_, active);
  dll_->EE_CognitivGetTrainedSignatureActions(userID_, trained);
  int level = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  dll_->EE_CognitivGetActivationLevel(userID_, level);
  dll_->EE_CognitivGetActionSensitivity(userID_, s1, s2, s3, s4);
  record.eventType = EMO_TRAINING_EVENT_COGNITIV;
  record.subEvent = EMO_TRAINING_SUB_EVENT_DETAILS;
  record.activeActions = cognitivActionBitsToBitField(active);
  record.trainedActions = cognitivActionBitsToBitField(trained);
  record.sensitivities = {level, s1, s2, s3, s4};
  activeActions_ = record.activeActions;
  trainedActions_ = record.trainedActions;
  // Records which profile the cached values belong to; areCognitivDetailsCurrent depends on it.
  detailsProfile_ = currentUserProfile_;
  // Doubling the ID visits each algorithm once, which works only while the Expressiv IDs are
  // consecutive single bits with neutral as the lowest and the right smirk as the highest.
  for (int32_t algorithm = EXP_NEUTRAL; algorithm <= EXP_SMIRK_RIGHT; algorithm <<= 1) {
    int value = 0;
    dll_->EE_ExpressivGetThreshold(userID_, algorithm, 0, value);
    setExpressivThresholdInRec(thresholds_, algorithm, value);
  }
  post(IPtr<IEmoLine>(new TEmoTrainingLine(engineID_, record, userID_)));
  clearRequest(wtrGetCognitivDetails);
}

void TEmoLinkWorkerThread::doStartCognitivTraining() {
  trainingMode_.store(trnmodeCognitiv);
  uint32_t active = 0;
  dll_->EE_CognitivGetActiveActions(userID_, active);
  // The action to be trained is made active first. With 0x02 active and 0x08 to train, the engine
  // gets 0x0A; the neutral bit is always taken out, so training neutral adds nothing to the set.
  dll_->EE_CognitivSetActiveActions(userID_,
                                    (active | uint32_t(trainingAction_)) & ~uint32_t(COG_NEUTRAL));
  dll_->EE_CognitivSetTrainingAction(userID_, trainingAction_);
  dll_->EE_CognitivSetTrainingControl(userID_, kCognitivTrainingStart);
  // State 1 is set here without waiting for the engine. The later states, 2 to 6, come from its
  // events in handleCognitivOrExpressivEvent.
  trainingState_.store(1);
  clearRequest(wtrStartCognitivTraining);
  trainingAction_ = COG_NEUTRAL;
}

// Served like the others: the engine forgets the action's training and reports it with an event.
void TEmoLinkWorkerThread::doEraseCognitivTraining() {
  // The action has to be chosen before the erase control is sent, because the control applies to
  // the action set last.
  dll_->EE_CognitivSetTrainingAction(userID_, actionToErase_);
  dll_->EE_CognitivSetTrainingControl(userID_, kCognitivTrainingErase);
  clearRequest(wtrEraseCognitivTraining);
  actionToErase_ = COG_NEUTRAL;
}

void TEmoLinkWorkerThread::doCompleteTraining() {
  // doStartCognitivTraining sets this mode and the event handler resets it when the training is
  // over. A completion with no training running therefore raises, and the Exception ends the
  // worker.
  if (trainingMode_.load() != trnmodeCognitiv)
    throw Exception("(TEmoLinkWorkerThread.doCompleteTraining) The current training mode(" +
                    trainingModeToString(trainingMode_.load()) +
                    ") is not Cognitiv and all others are not implemented yet.");
  dll_->EE_CognitivSetTrainingControl(
      userID_, acceptTraining_ ? kCognitivTrainingAccept : kCognitivTrainingReject);
  clearRequest(wtrCompleteTraining);
  // Back to reject, so an old acceptance does not stay behind for a later training.
  acceptTraining_ = false;
}

void TEmoLinkWorkerThread::doUpdateProfileRequest() {
  if (currentUserProfile_.empty())
    throw Exception(
        "(TEmoLinkWorkerThread.doUpdateProfileRequest) A user profile has not been loaded yet.");
  // userProfileFileName builds the path from a bare name, so the folder is taken off the current
  // profile first.
  const std::string name = ExtractFileName(currentUserProfile_);
  dodoSaveUserProfile(name);
  clearRequest(wtrUpdateProfile);
  postProfileLine(emoprofUpdated);
  profileToLoad_ = name;
  // The saved file is loaded again. wtrLoadUserProfile stands later in kServiceOrder, so in a
  // normal round this happens in the same pass and a loaded line follows the updated line.
  setRequest(wtrLoadUserProfile);
}

void TEmoLinkWorkerThread::dodoSaveUserProfile(const std::string& name) {
  const std::string path = userProfileFileName(name);
  // This handle belongs to the method and is freed on both ways out, before the rethrow and after
  // a successful read.
  void* profile = dll_->EE_ProfileEventCreate();
  std::vector<unsigned char> bytes;
  try {
    dll_->EE_GetUserProfile(userID_, profile);
    uint32_t size = 0;
    // The size is asked first so that the buffer can be made to fit; the bytes call is skipped for
    // size 0 and the empty result is refused below.
    dll_->EE_GetUserProfileSize(profile, size);
    bytes.resize(size);
    if (size > 0) dll_->EE_GetUserProfileBytes(profile, bytes.data(), size);
  } catch (...) {
    dll_->EE_EmoEngineEventFree(profile);
    throw;
  }
  dll_->EE_EmoEngineEventFree(profile);
  // Checked before the file is opened, because opening it with trunc would already have emptied an
  // existing profile.
  if (bytes.empty())
    throw Exception(
        "(TEmoLinkWorkerThread.dodoSaveUserProfile) The user profile byte stream is empty.");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  // Tested after close, so a failed open, write or final flush all show up here.
  if (!out) throw Exception("(TEmoLinkWorkerThread.dodoSaveUserProfile) Unable to write: " + path);
  // The file becomes the current profile only after it has been written completely; a failed save
  // leaves the previous one current.
  currentUserProfile_ = path;
}

void TEmoLinkWorkerThread::doLoadUserProfile(const std::string& name) {
  const std::string path = name == BLANK_USER_PROFILE_FILE_NAME ? blankUserProfileFileName(name)
                                                                : userProfileFileName(name);
  if (!FileExists(path)) {
    // A missing file leaves the worker without a current profile. finishWork then has nothing to
    // save, and an update request raises until a profile is loaded or saved.
    currentUserProfile_.clear();
    throw EEmotivUserProfileNotFound("TEmoLinkWorkerThread.Create", path, name);
  }
  dll_->EE_LoadUserProfile(userID_, path);
  // Set after the engine call, so a load that throws does not change the current profile.
  currentUserProfile_ = path;
  // Cuts the active actions down after the load, since the loaded profile may have brought others
  // with it.
  keepOnlyEmotionActionsActive();
  setRequest(wtrGetCognitivDetails);
}

void TEmoLinkWorkerThread::doLoadUserProfileRequest() {
  doLoadUserProfile(profileToLoad_);
  // The bit and the name are cleared only after a successful load; for a missing file
  // serveRequests does it instead.
  clearRequest(wtrLoadUserProfile);
  profileToLoad_.clear();
  postProfileLine(emoprofLoaded);
}

void TEmoLinkWorkerThread::doloadBlankUserProfile() {
  doLoadUserProfile(BLANK_USER_PROFILE_FILE_NAME);
  clearRequest(wtrLoadBlankUserProfile);
  postProfileLine(emoprofBlankLoaded);
}

void TEmoLinkWorkerThread::doSaveUserProfileAs() {
  // A search that may match only at position 0 is a test for the beginning. Any name that starts
  // with the blank profile's name is refused, in upper or lower case, not just the name itself.
  if (UpperCase(saveAsName_).rfind(UpperCase(BLANK_USER_PROFILE_FILE_NAME), 0) == 0) {
    // The Exception skips the cleanup at the end of the method, so the request and its name are
    // cleared before it.
    clearRequest(wtrSaveUserProfileAs);
    saveAsName_.clear();
    throw Exception(
        "(TEmoLinkWorkerThread.doSaveUserProfileAs) A user profile can not be saved under the "
        "name of the blank profile.");
  }
  // Done before the save, so the engine is already cut down to these actions when its profile
  // bytes are read.
  keepOnlyEmotionActionsActive();
  dodoSaveUserProfile(saveAsName_);
  clearRequest(wtrSaveUserProfileAs);
  saveAsName_.clear();
  postProfileLine(emoprofSavedAs);
}

void TEmoLinkWorkerThread::doSetCognitivActionSensitivities() {
  dll_->EE_CognitivSetActivationLevel(userID_, sensitivities_.activationLevel);
  dll_->EE_CognitivSetActionSensitivity(
      userID_, sensitivities_.action1Sensitivity, sensitivities_.action2Sensitivity,
      sensitivities_.action3Sensitivity, sensitivities_.action4Sensitivity);
  clearRequest(wtrSetCognitivActionSensitivities);
  // Reads the values back from the engine, so the posted details show what it really holds. The
  // details request stands earlier in kServiceOrder and is served in the next pass.
  setRequest(wtrGetCognitivDetails);
}

void TEmoLinkWorkerThread::doClearEventQueue() {
  dll_->EE_EngineClearEventQueue(eventTypesToClear_);
  clearRequest(wtrClearEventQueue);
  eventTypesToClear_ = 0;
}

void TEmoLinkWorkerThread::doNewUser() {
  if (newUserName_.empty())
    throw Exception("(TEmoLinkWorkerThread.doNewUser) The new user name is empty.");
  // The blank profile is loaded first, so the bytes then saved under the new name are those of a
  // blank user and not of the previous one. The details queued by this load are read in the next
  // pass, when the new file is already the current profile.
  doLoadUserProfile(BLANK_USER_PROFILE_FILE_NAME);
  dodoSaveUserProfile(newUserName_);  // the current profile is the file written, with ".emu"
  keepOnlyEmotionActionsActive();
  clearRequest(wtrNewUser);
  newUserName_.clear();
}

void TEmoLinkWorkerThread::doSetExpressivThreshold() {
  dll_->EE_ExpressivSetThreshold(userID_, expressivAlgorithm_, 0, expressivThreshold_);
  clearRequest(wtrSetExpressivThreshold);
  if (refreshAfterThreshold_) setRequest(wtrGetCognitivDetails);
}

// --- lines ---

void TEmoLinkWorkerThread::post(const IPtr<IEmoLine>& line) {
  subscribers_->doNotifySubscribers(WM_EMO_LINE, line);
}

// A separate overload is needed because IEmoCustomEventLine derives straight from
// IPostMessageUserData and not from IEmoLine.
void TEmoLinkWorkerThread::post(const IPtr<IEmoCustomEventLine>& line) {
  subscribers_->doNotifySubscribers(WM_EMO_LINE, line);
}

void TEmoLinkWorkerThread::postProfileLine(uint8_t kind) {
  TEmoProfileFields fields;
  fields.userID = int32_t(userID_);
  // May run without lock_, as in handleUserAdded. That works because currentUserProfile_ is
  // written only on the worker thread, which is also the one reading it here.
  fields.profileFileName = ExtractFileName(currentUserProfile_);
  fields.eventTime = Now();
  fields.kind = kind;
  post(IPtr<IEmoLine>(new TEmoProfileLine(engineID_, fields, userID_)));
}

void TEmoLinkWorkerThread::postGyroLine() {
  TEmoGyroFields fields;
  fields.sampleTime = Now();
  int dx = 0, dy = 0;
  // Any result but EDK_OK still gives a line, with all deltas 0 and the flag set, so receivers
  // should look at the flag before they take 0 for a still head.
  if (dll_->EE_HeadsetGetGyroDelta(userID_, dx, dy) == EDK_OK) {
    fields.deltaX = fields.workingDeltaX = dx;
    fields.deltaY = fields.workingDeltaY = dy;
  } else {
    fields.gyroNotCalibrated = true;
  }
  // The class name has 20 characters, the colons 2 and a 32-bit number in hex at most 8, so 96
  // bytes are ample.
  char author[96];
  std::snprintf(author, sizeof author, "%s::%X", "TEmoLinkWorkerThread", unsigned(ThreadID()));
  IPtr<TEmoGyroLine> line(new TEmoGyroLine(engineID_, author, fields, userID_));
  {
    TCriticalSectionGuard guard(lock_);
    // The detector measures its half waves on the monotonic ticks, so a step of the wall
    // clock cannot make a head shake out of old samples or lose one.
    const TDateTime monotonic = double(plat::clock().ticks()) / MSecsPerDay;
    // The tick time is turned into days, the unit of TDateTime: 43,200,000 milliseconds give 0.5.
    // The detector also gets the zero deltas of an uncalibrated sample.
    detector_->submitGyroSample(monotonic, fields.deltaX, fields.deltaY);
    // The flags come from the detector after it has taken this sample and must be set before the
    // post, since a posted line may no longer change.
    line->setHeadshakeX(detector_->isHeadshakeNO());
    line->setHeadshakeY(detector_->isHeadshakeYES());
  }
  post(IPtr<IEmoLine>(line.get()));
}

void TEmoLinkWorkerThread::handleEngineEvent() {
  // Takes one event from the engine's queue into the reused handle; the calls below read that same
  // handle, so it must not be refilled before they are done.
  if (dll_->EE_EngineGetNextEvent(event_) == EDK_NO_EVENT) return;
  const int type = dll_->EE_EmoEngineEventGetType(event_);
  switch (type) {
    case int(EMO_TRAINING_EVENT_COGNITIV):
    case int(EMO_TRAINING_EVENT_EXPRESSIV):
      handleCognitivOrExpressivEvent(type);
      // Checked after the handler has moved the state. A finished training may have changed the
      // trained actions, so the details are read again.
      if (isTrainingEndState(trainingState_.load())) setRequest(wtrGetCognitivDetails);
      break;
    case kEventUserAdded: handleUserAdded(); break;
    case kEventEmoStateUpdated: {
      // Copies the event's state into emoState_, which getNextEmoStateLine reads without being
      // given it, so this call has to come first.
      dll_->EE_EmoEngineEventGetEmoState(event_, emoState_);
      const double t = dll_->ES_GetTimeFromStart(emoState_);
      post(IPtr<IEmoLine>(getNextEmoStateLine(t).get()));
      break;
    }
    default: break;
  }
}

void TEmoLinkWorkerThread::handleUserAdded() {
  uint32_t user = 0;
  dll_->EE_EmoEngineEventGetUserId(event_, user);
  if (!userReady_) {
    // The ID must be stored before the details are read, as each of those engine calls uses it.
    // userReady_ then lets the following passes serve requests and sample the gyro.
    userID_ = user;
    userReady_ = true;
    postComponentDiagnosticMessage("Posting READY notification.", EMO_WORKER_COMPONENT_NAME);
    {
      // doGetCognitivDetailsRequest expects the lock from its caller, and this call does not come
      // through serveRequests. The details line goes out before the engine ready line.
      TCriticalSectionGuard guard(lock_);
      doGetCognitivDetailsRequest();
    }
    postProfileLine(emoprofEngineReady);
    return;
  }
  // The same user reported again needs no action.
  if (user == userID_) return;
  // A second headset user is reported and ignored.
  const Exception e("(TEmoLinkWorkerThread.doExecute) The user ID(" + IntToStr(user) +
                    " for the current Emotiv even profile does not match the first one we "
                    "found: " +
                    IntToStr(userID_));
  // The exception is built only to carry the text and class name and is never thrown, so the
  // worker goes on with the first user.
  postComponentErrorMessage(e.Message, EMO_WORKER_COMPONENT_NAME);
  postToMainWindow(exceptionErrorObject(e, "GENERAL_ERROR"));
}

void TEmoLinkWorkerThread::handleCognitivOrExpressivEvent(int type) {
  TEmoTrainingFields record;
  record.eventTime = Now();
  record.eventType = uint32_t(type);
  if (type == int(EMO_TRAINING_EVENT_COGNITIV)) {
    const int sub = dll_->EE_CognitivEventGetType(event_);
    // The limit of 9 also keeps an engine event apart from a details line, whose mark in subEvent
    // is 10.
    if (sub < 0 || sub > 9) throw Exception("(cognitivSubEventToMerged) Invalid sub-event type.");
    record.cognitivEventType = uint32_t(sub);
    record.subEvent = uint8_t(sub);
  } else if (type == int(EMO_TRAINING_EVENT_EXPRESSIV)) {
    const int sub = dll_->EE_ExpressivEventGetType(event_);
    if (sub < 0 || sub > 7) throw Exception("(ExpressivSubEventToMerged) Invalid sub-event type.");
    record.expressivEventType = uint32_t(sub);
    record.subEvent = uint8_t(sub);
  } else {
    throw Exception("(handleCognitivOrExpressivEvent) Invalid event type.");
  }
  // Sub-events 1, 2, 3, 4 and 6 move the training to states 2, 3, 4, 5 and 6. Others, such as 0 or
  // 5, leave the state as it is and are only posted.
  switch (record.subEvent) {
    case 1: trainingState_.store(2); break;
    case 2: trainingState_.store(3); break;
    case 3: trainingState_.store(4); break;
    case 4: trainingState_.store(5); break;
    case 6: trainingState_.store(6); break;
    default: break;
  }
  // Has to follow the switch, since it depends on the new state. Clearing the mode is what makes a
  // late completion request raise.
  if (!trainingInProgress()) trainingMode_.store(trnmodeNone);
  post(IPtr<IEmoLine>(new TEmoTrainingLine(engineID_, record, userID_)));
}

IPtr<IEmoStateLine> TEmoLinkWorkerThread::getNextEmoStateLine(double timeFromStart) {
  // The time of the first event becomes the lower limit for all later ones. With a first event at
  // 12.5, one at 12.0 raises below and ends the worker.
  if (firstEmoState_) {
    engineReferenceTime_ = timeFromStart;
    firstEmoState_ = false;
  }
  const plat::Ticks now = plat::clock().ticks();
  if (!fullReadDone_ || now - lastFullReadTicks_ > plat::Ticks(EMO_MIN_FULL_READ_INTERVAL_MS)) {
    // readEmoStateFully writes many values only while their detection is active, so without this
    // reset an ended smile would keep its old strength.
    initEmoStateFields(lastFullRead_);
    readEmoStateFully(lastFullRead_);
    lastFullReadTicks_ = now;
    fullReadDone_ = true;
  }
  if (timeFromStart < engineReferenceTime_)
    throw Exception(
        "(TEmoLinkWorkerThread.getNextEmoStateLine) The current Emotiv event time from start is "
        "less than the Alpha time from start.");
  // Within the minimum interval the line carries the last full read's values.
  TEmoStateFields fields = lastFullRead_;
  // The time and user are set on the copy, so even a line with repeated values carries the time of
  // its own event and lastFullRead_ stays as it was read.
  fields.timeFromStart = timeFromStart;
  fields.userID = int32_t(userID_);
  return IPtr<IEmoStateLine>(new TEmoStateLine(engineID_, fields, Now(), userID_));
}

// Copies the engine state in emoState_ into the fields. Scores are read only for active detections
// and otherwise keep what the caller put there, so f has to be reset beforehand.
void TEmoLinkWorkerThread::readEmoStateFully(TEmoStateFields& f) {
  void* es = emoState_;
  f.isActiveCognitiv = dll_->ES_CognitivIsActive(es) == 1;
  if (f.isActiveCognitiv) {
    f.cognitivAction = dll_->ES_CognitivGetCurrentAction(es);
    f.cognitivPower = dll_->ES_CognitivGetCurrentActionPower(es);
  }
  f.wirelessSignalStatus = dll_->ES_GetWirelessSignalStatus(es);
  int level = 0, maxLevel = 0;
  dll_->ES_GetBatteryChargeLevel(es, level, maxLevel);
  f.batteryStrength = uint32_t(level);
  f.batteryStrengthMax = uint32_t(maxLevel);
  auto active = [&](int algorithm) { return dll_->ES_ExpressivIsActive(es, algorithm) == 1; };
  f.isNeutralActive = active(EXP_NEUTRAL);
  f.isBlinkActive = active(EXP_BLINK);
  f.isWinkLeftActive = active(EXP_WINK_LEFT);
  f.isWinkRightActive = active(EXP_WINK_RIGHT);
  f.isHoriEyeActive = active(EXP_HORIEYE);
  f.isEyebrowActive = active(EXP_EYEBROW);
  f.isFurrowActive = active(EXP_FURROW);
  f.isSmileActive = active(EXP_SMILE);
  f.isClenchActive = active(EXP_CLENCH);
  f.isLaughActive = active(EXP_LAUGH);
  f.isSmirkLeftActive = active(EXP_SMIRK_LEFT);
  f.isSmirkRightActive = active(EXP_SMIRK_RIGHT);
  if (f.isBlinkActive) f.blink = uint32_t(dll_->ES_ExpressivIsBlink(es));
  if (f.isWinkLeftActive) f.winkLeft = uint32_t(dll_->ES_ExpressivIsLeftWink(es));
  if (f.isWinkRightActive) f.winkRight = uint32_t(dll_->ES_ExpressivIsRightWink(es));
  if (f.isHoriEyeActive) {
    f.lookLeft = uint32_t(dll_->ES_ExpressivIsLookingLeft(es));
    f.lookRight = uint32_t(dll_->ES_ExpressivIsLookingRight(es));
  }
  // The engine names one action per face half together with its power, and the power goes to the
  // matching field. Furrow at 0.7 sets furrow to 0.7 and leaves eyebrow at 0.
  auto assign = [&f](int action, double power) {
    switch (action) {
      // No action is reported as 0, which is valid and sets nothing; an unknown ID raises.
      case 0: break;
      case EXP_NEUTRAL: f.neutral = power; break;
      case EXP_EYEBROW: f.eyebrow = power; break;
      case EXP_FURROW: f.furrow = power; break;
      case EXP_SMILE: f.smile = power; break;
      case EXP_CLENCH: f.clench = power; break;
      case EXP_LAUGH: f.laugh = power; break;
      case EXP_SMIRK_LEFT: f.smirkLeft = power; break;
      case EXP_SMIRK_RIGHT: f.smirkRight = power; break;
      default: throw Exception("(assignExpressivActionAndPower) Invalid Expressiv action ID.");
    }
  };
  // One active detection of the upper face is enough to ask for its action; the lower face below
  // works the same way with its five.
  if (f.isEyebrowActive || f.isFurrowActive)
    assign(dll_->ES_ExpressivGetUpperFaceAction(es), dll_->ES_ExpressivGetUpperFaceActionPower(es));
  if (f.isSmileActive || f.isClenchActive || f.isLaughActive || f.isSmirkLeftActive ||
      f.isSmirkRightActive)
    assign(dll_->ES_ExpressivGetLowerFaceAction(es), dll_->ES_ExpressivGetLowerFaceActionPower(es));
  // The Affectiv algorithms are named by single bits: 1 excitement, 2 meditation, 4 frustration, 8
  // engagement.
  f.isActiveAffExcitement = dll_->ES_AffectivIsActive(es, 1) == 1;
  f.isActiveAffEngageBored = dll_->ES_AffectivIsActive(es, 8) == 1;
  f.isActiveAffMeditation = dll_->ES_AffectivIsActive(es, 2) == 1;
  f.isActiveAffFrustration = dll_->ES_AffectivIsActive(es, 4) == 1;
  // One flag covers both excitement scores, short and long term.
  if (f.isActiveAffExcitement) {
    f.shortTermExcitement = dll_->ES_AffectivGetExcitementShortTermScore(es);
    f.longTermExcitement = dll_->ES_AffectivGetExcitementLongTermScore(es);
  }
  if (f.isActiveAffEngageBored)
    f.engagementBoredom = dll_->ES_AffectivGetEngagementBoredomScore(es);
  if (f.isActiveAffMeditation) f.meditation = dll_->ES_AffectivGetMeditationScore(es);
  if (f.isActiveAffFrustration) f.frustration = dll_->ES_AffectivGetFrustrationScore(es);
  // The reset has already given the array its 17 entries, so there is room for the channels filled
  // in here.
  dll_->ES_GetContactQualityFromAllChannels(es, f.aryContactQuality, kContactQualityChannels);
  f.eyesLocationX = 0;
  f.eyesLocationY = 0;
}
