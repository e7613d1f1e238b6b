/*
 * Hands the GUI's headset calls to a worker thread that is started on demand and kept in one slot
 * per engine. Calls that need a worker go through getWorkerThread, which checks the engine number,
 * replaces a worker that has ended and refuses a second live one. Headset lines travel the other
 * way, from the worker through the subscriber registry to the subscribed windows. lock_ guards the
 * slots and is taken again by nested calls, so it must be reentrant. After shutDown no new worker
 * can start. The functions at the end manage the process-wide instance.
 */
#include "headset/emo_state_publisher.h"

#include <cmath>

#include "foundation/messaging/window_messages.h"
#include "headset/emotiv_profile_files.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "rtl/sysutils.h"

namespace {

// True from the end of a successful constructor until that publisher's destructor, which is how a
// second live instance is detected.
bool registryAssigned = false;
IPtr<IEmoStatePublisher> globalPublisher;

}  // namespace

TEmoStatePublisher::TEmoStatePublisher() : TPostMessageUserData("TEmoStatePublisher") {
  static_assert(EMOTIV_ENGINE_POOL_SIZE > 0, "(TEmoStatePublisher.Create) The pool size is 0.");
  for (int i = 0; i < EMOTIV_ENGINE_POOL_SIZE; ++i) holders_[i].engineID = i;
  // A throw here skips the destructor, so a refused second publisher leaves the flag of the first
  // one set.
  if (registryAssigned)
    throw Exception(
        "(TEmoStatePublisher.Create) The subscribers array is already assigned.  "
        "TEmoStatePublisher is a singleton class.");
  subscribers_ = std::make_unique<TSubscriberForms>("TEmoStatePublisher");
  registryAssigned = true;
}

// Workers are deleted in the body because they hold raw pointers to their holder and to the
// registry, and both members are destroyed only after the body ends.
TEmoStatePublisher::~TEmoStatePublisher() {
  for (auto& holder : holders_) {
    delete holder.worker;  // stops and waits for a worker still running
    holder.worker = nullptr;
  }
  registryAssigned = false;
}

// Call with lock_ held. The flags are cleared after the delete because an ending worker marks its
// holder finished; cleared earlier, they could be set again and the next worker in this slot would
// look finished from the start.
void TEmoStatePublisher::freeWorker(TEmoLineWorkerThreadHolder& holder) {
  delete holder.worker;
  holder.worker = nullptr;
  holder.finished.store(false);
  holder.criticalStop.store(false);
}

// Even a plain query that comes through here can start a thread. The holder keeps ownership of the
// result, so use it for the call at hand and don't store it: a later call frees the worker once it
// has finished.
TEmoLinkWorkerThread* TEmoStatePublisher::getWorkerThread(int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  if (engine < 0 || engine >= EMOTIV_ENGINE_POOL_SIZE)
    throw Exception("(TEmoStatePublisher.getWorkerThread) Invalid engine ID: " + IntToStr(engine) +
                    ".");
  TEmoLineWorkerThreadHolder& holder = holders_[engine];
  // Tested before anything is freed or created, so a late call during program exit cannot bring a
  // worker back to life.
  if (shutDownDone_)
    throw Exception("(TEmoStatePublisher.getWorkerThread) The worker thread for engine ID( " +
                    IntToStr(engine) + ") is already marked as terminated.");
  // A worker that stopped, for whatever reason, gives way to a new one.
  if (holder.worker && holder.finished.load()) freeWorker(holder);
  if (!holder.worker) {
    // Reached only when the requested slot is empty. While engine 0 runs, a request for engine 1
    // throws; if engine 0's worker has finished, its slot is emptied and engine 1 gets its worker.
    for (auto& other : holders_) {
      if (!other.worker) continue;
      if (other.finished.load()) {
        freeWorker(other);
        continue;
      }
      throw Exception(
          "(TEmoStatePublisher.getWorkerThread) There already is an active Emotiv thread.  "
          "Multiple Emotiv threads is not supported yet.");
    }
    // The worker keeps both raw pointers, so the slot must not move and the registry must not be
    // replaced while it lives.
    holder.worker = new TEmoLinkWorkerThread(&holder, subscribers_.get());
  }
  return holder.worker;
}

// Starts no worker, and reads false for a slot that never had one or was just freed. A negative
// engine turns into a huge index, which at() rejects with an exception.
bool TEmoStatePublisher::isWorkerFinished(int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  return holders_.at(size_t(engine)).finished.load();
}

// Works in two stages: ask the running workers to stop, then poll until no slot holds an
// unfinished one. Workers are freed only at that point, so a time-out leaves them in their slots.
void TEmoStatePublisher::terminateWorkerThreads() {
  {
    TCriticalSectionGuard guard(lock_);
    for (auto& holder : holders_)
      if (holder.worker && !holder.finished.load()) holder.worker->Terminate();
  }
  const plat::Ticks start = plat::clock().ticks();
  for (;;) {
    {
      // Taken afresh on each pass and released before the sleep, so other callers are not shut out
      // for the whole wait.
      TCriticalSectionGuard guard(lock_);
      bool allFinished = true;
      for (auto& holder : holders_) {
        // A worker terminated before its thread began never runs its loop, so it cannot mark
        // its holder: its ended thread does.
        if (holder.worker && holder.worker->Finished()) holder.finished.store(true);
        if (holder.worker && !holder.finished.load()) allFinished = false;
      }
      if (allFinished) {
        for (auto& holder : holders_)
          if (holder.worker) freeWorker(holder);
        return;
      }
    }
    const double seconds = double(plat::clock().ticks() - start) / 1000.0;
    // Rounding puts the limit half a second later than the constant: with a limit of 10, 10.4 s
    // rounds to 10 and waits on, while 10.5 s rounds to 11 and throws.
    if (std::lround(seconds) > EMO_SHUTDOWN_WAIT_SECONDS)
      throw Exception(
          "(TEmoStatePublisher.terminateWorkerThreads) Time-out occurred while waiting for all "
          "Emotiv worker threads to terminate.");
    Sleep(1);
  }
}

// The flag is set only once the workers are gone. If the wait times out, the exception leaves it
// false and a later call tries again; after a success, further calls do nothing.
void TEmoStatePublisher::shutDown() {
  if (shutDownDone_) return;
  terminateWorkerThreads();
  shutDownDone_ = true;
}

// --- subscribers ---

void TEmoStatePublisher::subscribe(HWND window, const std::string& subscriberName) {
  // Touches only the registry, so a window can subscribe before a worker exists, and its
  // subscription outlasts the replacement of a worker.
  subscribers_->subscribe(window, subscriberName, int32_t(WM_EMO_LINE));
}

void TEmoStatePublisher::unsubscribe(HWND window) { subscribers_->unsubscribeAll(window); }

// --- requests ---

void TEmoStatePublisher::calibrateGyro(int32_t engine) { getWorkerThread(engine)->calibrateGyro(); }

void TEmoStatePublisher::activateCognitivActions(const TDynamicCognitivActionArray& actions,
                                                 int32_t engine) {
  // Checked before getWorkerThread, so a refused list doesn't start a worker as a side effect.
  if (int(actions.size()) > EMO_MAX_ACTIVE_COGNITIV_ACTIONS)
    throw Exception(
        "(TEmoStatePublisher.activateCognitivActions) Too many Cognitiv actions requested.");
  getWorkerThread(engine)->doActivateCognitivActions(actions, actmodeExplicit);
}

// The list stays empty because the mode alone carries the request.
void TEmoStatePublisher::activateAllTrainedCognitivActions(int32_t engine) {
  getWorkerThread(engine)->doActivateCognitivActions({}, actmodeAllTrained);
}

void TEmoStatePublisher::activateCognitivActionsIfTrained(
    const TDynamicCognitivActionArray& actions, int32_t engine) {
  getWorkerThread(engine)->doActivateCognitivActions(actions, actmodeTrainedOnly);
}

void TEmoStatePublisher::activateTrainedCognitvActions(const TDynamicCognitivActionArray& actions,
                                                       int32_t engine, int32_t plusOneAction) {
  // COG_NEUTRAL is the worker's default for this argument and stands for no extra action, which
  // would make this mode meaningless.
  if (plusOneAction == COG_NEUTRAL)
    throw Exception(
        "(TEmoLinkWorkerThread.activateTrainedCognitvActions) The \"plus one\" Cognitiv Action "
        "ID is set to COG_NEUTRAL.");
  getWorkerThread(engine)->doActivateCognitivActions(actions, actmodeTrainedPlusOne, plusOneAction);
}

void TEmoStatePublisher::getCognitivActionDetails(int32_t engine) {
  TEmoLinkWorkerThread* worker = getWorkerThread(engine);
  // Training in progress is only logged; the request is queued all the same.
  if (worker->isTrainingInProgress())
    OutputDebugString(
        "----> TEmoStatePublishe.getCognitivActionDetails() request made while training was in "
        "progress.");
  worker->getCognitivActionDetails();
}

void TEmoStatePublisher::startCognitivTraining(int32_t action, int32_t engine) {
  getWorkerThread(engine)->startCognitivTraining(action);
}

void TEmoStatePublisher::eraseCognitivTraining(int32_t action, int32_t engine) {
  getWorkerThread(engine)->eraseCognitivTraining(action);
}

// Accepting and rejecting are the same worker request and differ only in the flag.
void TEmoStatePublisher::acceptTraining(int32_t engine) {
  getWorkerThread(engine)->completeTraining(true);
}

void TEmoStatePublisher::rejectTraining(int32_t engine) {
  getWorkerThread(engine)->completeTraining(false);
}

void TEmoStatePublisher::updateUserProfile(int32_t engine) {
  getWorkerThread(engine)->updateUserProfile();
}

void TEmoStatePublisher::loadBlankUserProfile(int32_t engine) {
  getWorkerThread(engine)->loadBlankUserProfile();
}

void TEmoStatePublisher::loadUserProfile(const std::string& name, int32_t engine) {
  getWorkerThread(engine)->loadUserProfile(name);
}

void TEmoStatePublisher::saveUserProfileAs(const std::string& name, int32_t engine) {
  getWorkerThread(engine)->saveUserProfileAs(name);
}

void TEmoStatePublisher::newUser(const std::string& name, int32_t engine) {
  getWorkerThread(engine)->newUser(name);
}

void TEmoStatePublisher::setExpressivThreshold(int32_t algorithm, int32_t threshold, int32_t engine,
                                               bool refresh) {
  getWorkerThread(engine)->setExpressivThreshold(algorithm, threshold, refresh);
}

void TEmoStatePublisher::setCognitivActionSensitivities(
    const TCognitivActionSensitivities& sensitivities, int32_t engine) {
  // A record equal to a default-built one counts as never filled in, so default values cannot be
  // sent on purpose through this call.
  if (sensitivities == TCognitivActionSensitivities{})
    throw Exception(
        "(TEmoStatePublisher.setCognitivActionSensitivities) The Cognitiv Action sensitivity "
        "record passed to us is unintiailized.");
  getWorkerThread(engine)->setCognitivActionSensitivities(sensitivities);
}

void TEmoStatePublisher::clearEventQueue(int32_t eventTypes, int32_t engine) {
  getWorkerThread(engine)->clearEventQueue(eventTypes);
}

// --- queries ---

std::string TEmoStatePublisher::getCurrentUserProfile(int32_t engine) {
  // If no worker exists, this starts one and may return an empty name, because the profile is
  // still unset at that moment. The other queries that use getWorkerThread can likewise return
  // initial values.
  return getWorkerThread(engine)->getCurrentUserProfile();
}

bool TEmoStatePublisher::isTrainingInProgress(int32_t engine) {
  return getWorkerThread(engine)->isTrainingInProgress();
}

int32_t TEmoStatePublisher::getExpressivThreshold(int32_t algorithm, int32_t engine) {
  return getWorkerThread(engine)->getExpressivThreshold(algorithm);
}

TCognitivActionBitField TEmoStatePublisher::getTrainedCognitivActions(int32_t engine) {
  return getWorkerThread(engine)->getTrainedCognitivActions();
}

TCognitivActionBitField TEmoStatePublisher::getActiveCognitivActions(int32_t engine) {
  return getWorkerThread(engine)->getActiveCognitivActions();
}

TExpressivThresholdsRec TEmoStatePublisher::getExpressivThresholds(int32_t engine) {
  return getWorkerThread(engine)->getExpressivThresholds();
}

std::string TEmoStatePublisher::getCognitivDetailsProfile(int32_t engine) {
  return getWorkerThread(engine)->getCognitivDetailsProfile();
}

bool TEmoStatePublisher::areCognitivDetailsCurrent(int32_t engine) {
  return getWorkerThread(engine)->areCognitivDetailsCurrent();
}

TDynamicCognitivActionArray TEmoStatePublisher::getActiveCognitivActionArray(int32_t engine) {
  // Held until the result is built, so no other caller can free the worker between fetching and
  // reading it. getWorkerThread takes the same lock again inside.
  TCriticalSectionGuard guard(lock_);
  return bitFieldToCognitivActionArray(getWorkerThread(engine)->getActiveCognitivActions(), true);
}

TDynamicCognitivActionArray TEmoStatePublisher::getTrainedCognitivActionArray(int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  return bitFieldToCognitivActionArray(getWorkerThread(engine)->getTrainedCognitivActions(), false);
}

// Looks straight into slot 0 instead of calling getWorkerThread, so it never starts a worker and
// still returns an empty text after shutdown.
std::string TEmoStatePublisher::getHeadshakeDebugTextX() {
  TCriticalSectionGuard guard(lock_);
  TEmoLinkWorkerThread* worker = holders_[0].worker;
  return worker ? worker->getHeadshakeDebugTextX() : std::string();
}

std::string TEmoStatePublisher::getHeadshakeDebugTextY() {
  TCriticalSectionGuard guard(lock_);
  TEmoLinkWorkerThread* worker = holders_[0].worker;
  return worker ? worker->getHeadshakeDebugTextY() : std::string();
}

int32_t TEmoStatePublisher::getHeadshakeWaggleThreshold() {
  throw Exception(
      "(TEmoLinkWorkerThread.getHeadshakeWaggleThreshold) This function is obsolete.  Please use "
      "the headshake half-wave minimum amplitude values.");
}

void TEmoStatePublisher::setHeadshakeWaggleThreshold(int32_t) {
  throw Exception(
      "(TEmoLinkWorkerThread.setHeadshakeWaggleThreshold) This function is obsolete.  Please use "
      "the headshake half-wave minimum amplitude values.");
}

bool TEmoStatePublisher::isEmotivDllLoaded(int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  return getWorkerThread(engine)->isEmotivDllLoaded();
}

int32_t TEmoStatePublisher::getHalfWaveAmplitudeMinVal_x(int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  return getWorkerThread(engine)->getHalfWaveAmplitudeMinVal_x();
}

// The engine comes first here, whereas setExpressivThreshold takes it after the values. Both
// arguments are int32_t, so swapping them compiles without complaint.
void TEmoStatePublisher::setHalfWaveAmplitudeMinVal_x(int32_t engine, int32_t value) {
  TCriticalSectionGuard guard(lock_);
  getWorkerThread(engine)->setHalfWaveAmplitudeMinVal_x(value);
}

int32_t TEmoStatePublisher::getHalfWaveAmplitudeMinVal_y(int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  return getWorkerThread(engine)->getHalfWaveAmplitudeMinVal_y();
}

void TEmoStatePublisher::setHalfWaveAmplitudeMinVal_y(int32_t engine, int32_t value) {
  TCriticalSectionGuard guard(lock_);
  getWorkerThread(engine)->setHalfWaveAmplitudeMinVal_y(value);
}

int32_t TEmoStatePublisher::getRawEEGSampleRate(int32_t) {
  throw Exception("(TEmoLinkWorkerThread.getRawEEGSampleRate:) Raw EEG access is not enabled.");
}

// COG_NEUTRAL gets no special treatment here, unlike in isCognitivActionActive.
bool TEmoStatePublisher::isCognitivActionTrained(int32_t action, int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  return getCogActionBitFieldByCogActionID(getWorkerThread(engine)->getTrainedCognitivActions(),
                                           action);
}

bool TEmoStatePublisher::isCognitivActionTrained(const TDynamicCognitivActionArray& actions,
                                                 int32_t engine) {
  // Without this check the loop would run zero times and report an empty list as trained.
  if (actions.empty())
    throw Exception("(isCognitivActionTrained) The array of Cognitiv action IDs is empty.");
  TCriticalSectionGuard guard(lock_);
  for (int32_t action : actions)
    if (!isCognitivActionTrained(action, engine)) return false;
  return true;
}

bool TEmoStatePublisher::isCognitivActionActive(int32_t action, int32_t engine) {
  TCriticalSectionGuard guard(lock_);
  // Answered before the worker is fetched, so the neutral action counts as active for any engine
  // number, with or without a worker.
  if (action == COG_NEUTRAL) return true;
  return getCogActionBitFieldByCogActionID(getWorkerThread(engine)->getActiveCognitivActions(),
                                           action);
}

bool TEmoStatePublisher::isCognitivActionActive(const TDynamicCognitivActionArray& actions,
                                                int32_t engine) {
  if (actions.empty())
    throw Exception("(isCognitivActionActive) The array of Cognitiv action IDs is empty.");
  TCriticalSectionGuard guard(lock_);
  // Stops at the first inactive action. Neutral entries pass, so a list of COG_NEUTRAL and one
  // other action depends on that other action alone.
  for (int32_t action : actions)
    if (!isCognitivActionActive(action, engine)) return false;
  return true;
}

// --- process-wide ---

IPtr<IEmoStatePublisher> getGlobalEmoStatePublisher() {
  // After finalizing, a new publisher can be made only once the old one is destroyed; a reference
  // still held elsewhere keeps registryAssigned set and the constructor throws.
  if (!globalPublisher) globalPublisher = IPtr<IEmoStatePublisher>(new TEmoStatePublisher());
  return globalPublisher;
}

void finalizeGlobalEmoStatePublisher() {
  if (!globalPublisher) return;
  // The global is emptied before the shutdown, so it stays empty even if shutDown throws on a
  // time-out. The local reference keeps the publisher alive until the call is over.
  IPtr<IEmoStatePublisher> publisher = std::move(globalPublisher);
  globalPublisher.reset();
  publisher->shutDown();
}

// Keeps the instance, unlike finalizeGlobalEmoStatePublisher: later callers get the same
// publisher, and its calls that need a worker throw.
void shutDownGlobalEmoStatePublisher() {
  if (globalPublisher) globalPublisher->shutDown();
}

// Covers engine 0 only. With no current profile it returns false without touching a file; an
// unassigned publisher throws instead.
bool backupUserProfile(const IPtr<IEmoStatePublisher>& publisher) {
  if (!publisher) throw Exception("(backupUserProfile) The publisher is unassigned.");
  const std::string profile = publisher->getCurrentUserProfile(0);
  if (profile.empty()) return false;
  return backupUserProfileFile(profile);
}
