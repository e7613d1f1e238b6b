#pragma once
// The EmoState publisher: the GUI's only door to the headset. It keeps one holder per engine ID
// for the headset worker thread (made on first use, and made anew after a worker stopped), the
// registry of windows subscribed to the headset lines (message 1225), and every headset
// operation the GUI needs: an operation that changes the engine records a request for the
// worker, a query reads the worker's cached results. It never calls the engine itself.
// Threads: the GUI thread only (the global accessor is not thread-safe); the workers post
// through the registry from their own threads. Lock order: the publisher lock before the worker
// lock; the publisher never waits on the GUI thread's messages while holding its lock.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/subscriber_forms.h"
#include "headset/emo_link_worker_thread.h"
#include "plat/critical_section.h"

inline constexpr int EMO_SHUTDOWN_WAIT_SECONDS = 5;

class IEmoStatePublisher : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IEmoStatePublisher, "{9CAB9205-CFEF-4924-ACA8-263294CF97A2}")
  virtual std::string getCurrentUserProfile(int32_t engine = 0) = 0;
  virtual bool isTrainingInProgress(int32_t engine = 0) = 0;
  virtual void subscribe(HWND window, const std::string& subscriberName) = 0;
  virtual void unsubscribe(HWND window) = 0;
  virtual void calibrateGyro(int32_t engine = 0) = 0;
  virtual void activateCognitivActions(const TDynamicCognitivActionArray& actions,
                                       int32_t engine = 0) = 0;
  virtual void activateAllTrainedCognitivActions(int32_t engine = 0) = 0;
  virtual void activateCognitivActionsIfTrained(const TDynamicCognitivActionArray& actions,
                                                int32_t engine = 0) = 0;
  virtual void activateTrainedCognitvActions(const TDynamicCognitivActionArray& actions,
                                             int32_t engine, int32_t plusOneAction) = 0;
  virtual void getCognitivActionDetails(int32_t engine = 0) = 0;
  virtual void startCognitivTraining(int32_t action, int32_t engine = 0) = 0;
  virtual void eraseCognitivTraining(int32_t action, int32_t engine = 0) = 0;
  virtual void acceptTraining(int32_t engine = 0) = 0;
  virtual void rejectTraining(int32_t engine = 0) = 0;
  virtual void updateUserProfile(int32_t engine = 0) = 0;
  virtual void loadBlankUserProfile(int32_t engine = 0) = 0;
  virtual void loadUserProfile(const std::string& name, int32_t engine = 0) = 0;
  virtual void saveUserProfileAs(const std::string& name, int32_t engine = 0) = 0;
  virtual void newUser(const std::string& name, int32_t engine = 0) = 0;
  virtual void terminateWorkerThreads() = 0;
  virtual void setExpressivThreshold(int32_t algorithm, int32_t threshold, int32_t engine,
                                     bool refresh) = 0;
  virtual int32_t getExpressivThreshold(int32_t algorithm, int32_t engine = 0) = 0;
  virtual void setCognitivActionSensitivities(const TCognitivActionSensitivities& sensitivities,
                                              int32_t engine = 0) = 0;
  virtual TCognitivActionBitField getTrainedCognitivActions(int32_t engine = 0) = 0;
  virtual TCognitivActionBitField getActiveCognitivActions(int32_t engine = 0) = 0;
  virtual TExpressivThresholdsRec getExpressivThresholds(int32_t engine = 0) = 0;
  virtual std::string getCognitivDetailsProfile(int32_t engine = 0) = 0;
  virtual bool areCognitivDetailsCurrent(int32_t engine = 0) = 0;
  virtual TDynamicCognitivActionArray getActiveCognitivActionArray(int32_t engine = 0) = 0;
  virtual TDynamicCognitivActionArray getTrainedCognitivActionArray(int32_t engine = 0) = 0;
  virtual std::string getHeadshakeDebugTextX() = 0;
  virtual std::string getHeadshakeDebugTextY() = 0;
  virtual int32_t getHeadshakeWaggleThreshold() = 0;
  virtual void setHeadshakeWaggleThreshold(int32_t value) = 0;
  virtual bool isEmotivDllLoaded(int32_t engine = 0) = 0;
  virtual int32_t getHalfWaveAmplitudeMinVal_x(int32_t engine = 0) = 0;
  virtual void setHalfWaveAmplitudeMinVal_x(int32_t engine, int32_t value) = 0;
  virtual int32_t getHalfWaveAmplitudeMinVal_y(int32_t engine = 0) = 0;
  virtual void setHalfWaveAmplitudeMinVal_y(int32_t engine, int32_t value) = 0;
  virtual TEmoLinkWorkerThread* getWorkerThread(int32_t engine = 0) = 0;
  virtual int32_t getRawEEGSampleRate(int32_t engine = 0) = 0;
  virtual bool isCognitivActionTrained(int32_t action, int32_t engine = 0) = 0;
  virtual bool isCognitivActionTrained(const TDynamicCognitivActionArray& actions,
                                       int32_t engine = 0) = 0;
  virtual bool isCognitivActionActive(int32_t action, int32_t engine = 0) = 0;
  virtual bool isCognitivActionActive(const TDynamicCognitivActionArray& actions,
                                      int32_t engine = 0) = 0;
  virtual void clearEventQueue(int32_t eventTypes, int32_t engine = 0) = 0;
  virtual void shutDown() = 0;
};

class TEmoStatePublisher : public TPostMessageUserData, public virtual IEmoStatePublisher {
 public:
  RTL_CLASS_NAME(TEmoStatePublisher, TPostMessageUserData)
  // One publisher at a time: a second while one lives raises.
  TEmoStatePublisher();

  std::string getCurrentUserProfile(int32_t engine = 0) override;
  bool isTrainingInProgress(int32_t engine = 0) override;
  void subscribe(HWND window, const std::string& subscriberName) override;
  void unsubscribe(HWND window) override;
  void calibrateGyro(int32_t engine = 0) override;
  void activateCognitivActions(const TDynamicCognitivActionArray& actions,
                               int32_t engine = 0) override;
  void activateAllTrainedCognitivActions(int32_t engine = 0) override;
  void activateCognitivActionsIfTrained(const TDynamicCognitivActionArray& actions,
                                        int32_t engine = 0) override;
  void activateTrainedCognitvActions(const TDynamicCognitivActionArray& actions, int32_t engine,
                                     int32_t plusOneAction) override;
  void getCognitivActionDetails(int32_t engine = 0) override;
  void startCognitivTraining(int32_t action, int32_t engine = 0) override;
  void eraseCognitivTraining(int32_t action, int32_t engine = 0) override;
  void acceptTraining(int32_t engine = 0) override;
  void rejectTraining(int32_t engine = 0) override;
  void updateUserProfile(int32_t engine = 0) override;
  void loadBlankUserProfile(int32_t engine = 0) override;
  void loadUserProfile(const std::string& name, int32_t engine = 0) override;
  void saveUserProfileAs(const std::string& name, int32_t engine = 0) override;
  void newUser(const std::string& name, int32_t engine = 0) override;
  // Stops every worker and waits up to 5 s (on plat's clock); the holders are free again after.
  void terminateWorkerThreads() override;
  void setExpressivThreshold(int32_t algorithm, int32_t threshold, int32_t engine,
                             bool refresh) override;
  int32_t getExpressivThreshold(int32_t algorithm, int32_t engine = 0) override;
  void setCognitivActionSensitivities(const TCognitivActionSensitivities& sensitivities,
                                      int32_t engine = 0) override;
  TCognitivActionBitField getTrainedCognitivActions(int32_t engine = 0) override;
  TCognitivActionBitField getActiveCognitivActions(int32_t engine = 0) override;
  TExpressivThresholdsRec getExpressivThresholds(int32_t engine = 0) override;
  std::string getCognitivDetailsProfile(int32_t engine = 0) override;
  bool areCognitivDetailsCurrent(int32_t engine = 0) override;
  TDynamicCognitivActionArray getActiveCognitivActionArray(int32_t engine = 0) override;
  TDynamicCognitivActionArray getTrainedCognitivActionArray(int32_t engine = 0) override;
  std::string getHeadshakeDebugTextX() override;
  std::string getHeadshakeDebugTextY() override;
  int32_t getHeadshakeWaggleThreshold() override;
  void setHeadshakeWaggleThreshold(int32_t value) override;
  bool isEmotivDllLoaded(int32_t engine = 0) override;
  int32_t getHalfWaveAmplitudeMinVal_x(int32_t engine = 0) override;
  void setHalfWaveAmplitudeMinVal_x(int32_t engine, int32_t value) override;
  int32_t getHalfWaveAmplitudeMinVal_y(int32_t engine = 0) override;
  void setHalfWaveAmplitudeMinVal_y(int32_t engine, int32_t value) override;
  // The engine's worker, made when the holder has none (or its last one stopped).
  TEmoLinkWorkerThread* getWorkerThread(int32_t engine = 0) override;
  int32_t getRawEEGSampleRate(int32_t engine = 0) override;
  bool isCognitivActionTrained(int32_t action, int32_t engine = 0) override;
  bool isCognitivActionTrained(const TDynamicCognitivActionArray& actions,
                               int32_t engine = 0) override;
  bool isCognitivActionActive(int32_t action, int32_t engine = 0) override;
  bool isCognitivActionActive(const TDynamicCognitivActionArray& actions,
                              int32_t engine = 0) override;
  void clearEventQueue(int32_t eventTypes, int32_t engine = 0) override;
  // Runs terminateWorkerThreads once; later calls do nothing (a time-out lets a later call try
  // again). Afterwards no worker is made any more.
  void shutDown() override;

  TSubscriberForms& subscribers() { return *subscribers_; }
  // Whether the engine's holder is marked finished (its worker stopped).
  bool isWorkerFinished(int32_t engine);

 protected:
  // Frees the registry; workers still running are stopped without the wait.
  ~TEmoStatePublisher() override;

 private:
  // Frees the stopped worker of a holder: under the publisher lock.
  void freeWorker(TEmoLineWorkerThreadHolder& holder);

  std::array<TEmoLineWorkerThreadHolder, EMOTIV_ENGINE_POOL_SIZE> holders_;
  TCriticalSection lock_;
  std::unique_ptr<TSubscriberForms> subscribers_;
  bool shutDownDone_ = false;
};

// The process-wide publisher, made on first use. GUI thread.
IPtr<IEmoStatePublisher> getGlobalEmoStatePublisher();
// Shuts the process-wide publisher down and lets it go (the end of a program or a test).
void finalizeGlobalEmoStatePublisher();
// Stops the process-wide publisher's worker threads when there is a publisher (a program's
// shut-down: no worker may still run in the engine library when the program ends); makes none.
// GUI thread.
void shutDownGlobalEmoStatePublisher();

// Backs up the current user profile of engine 0 (backupUserProfileFile); false without one.
bool backupUserProfile(const IPtr<IEmoStatePublisher>& publisher);
