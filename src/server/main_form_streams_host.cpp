/*
 * Answers the streams from copies taken on the GUI thread, and holds the part of the server core
 * that makes, links and ends those streams. refresh writes the copies under lock_, and the methods
 * that read them take the same lock. makeStreams builds the host before the streams that point to
 * it, and freeStreams ends them in the opposite order. After a change of the state's gains or
 * master connection, syncStreamsHost has to run, or the old values stay in use.
 */
#include "server/main_form_streams_host.h"

#include "plat/messages.h"
#include "server/hubrion_server_core.h"
#include "skype/manage_skype_call_to_robot_form.h"

TMainFormStreamsHost::TMainFormStreamsHost(THubrionServerFace& face,
                                           const THubrionServerPorts& ports,
                                           const THubrionServerState& state,
                                           TServerSoundProcessing& processing,
                                           std::string componentLogName)
    : face_(face),
      ports_(ports),
      state_(state),
      processing_(processing),
      componentLogName_(std::move(componentLogName)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
  // Takes the first copies during construction, so they are there before makeStreams gives the
  // host to the streams.
  refresh();
}

// The flag is shared with the queued log lines and so outlives the host. Both this store and the
// queued test run on the GUI thread, so the host cannot go between a line's test and its use of
// the face.
TMainFormStreamsHost::~TMainFormStreamsHost() { alive_->store(false); }

void TMainFormStreamsHost::refresh() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::lock_guard<std::mutex> guard(lock_);
  masterConnection_ = state_.FMasterConnection;
  // The form makes its streams as it is made, before main fills the ports: no link until then
  // (start-up refreshes the host).
  const THubrionServerSkypePort& link = ports_.skypeCommManager;
  // The first test asks whether the port has been given a function, the second calls it; get is
  // called only when the answer is true.
  skypeLink_ = link.isAssigned && link.isAssigned() ? link.get() : nullptr;
  callManager_ = findProgramForm<TfrmManageSkypeCallToRobot>();
}

void TMainFormStreamsHost::getDeviceConfig(TDeviceConfiguration_remote& config) {
  ports_.getDeviceConfig(config);
}

bool TMainFormStreamsHost::isAP2APStreamReady() { return state_.FAP2APStreamReady; }

void TMainFormStreamsHost::selectVideoStreamTab() { face_.selectVideoStreamTab(); }

std::string TMainFormStreamsHost::componentLogName() { return componentLogName_; }

void TMainFormStreamsHost::addLogLine(const std::string& line) {
  // The lambda holds the flag and its own copy of the line, but not this, because the host may be
  // gone by the time it runs.
  plat::QueueOnMainThread([alive = alive_, face = &face_, line] {
    if (alive->load()) face->logMessage(line);
  });
}

IPtr<ITinySocketEasyInterface> TMainFormStreamsHost::getMasterConnection() {
  std::lock_guard<std::mutex> guard(lock_);
  return masterConnection_;
}

bool TMainFormStreamsHost::isRemlinkSessionInProgress() {
  // The lock is held through the call as well as the read, so refresh cannot replace the link
  // until the answer is in.
  std::lock_guard<std::mutex> guard(lock_);
  return skypeLink_ && skypeLink_->isCallInProgress();
}

void TMainFormStreamsHost::sendAudioToSkype_direct(const void* buffer, int byteCount,
                                                   int inputSampleRate) {
  TfrmManageSkypeCallToRobot* calls = nullptr;
  {
    // Only the pointer is read under the lock. The sending is done outside it, so a long send does
    // not hold up refresh or the other readers; with no call manager the sound is dropped.
    std::lock_guard<std::mutex> guard(lock_);
    calls = callManager_;
  }
  if (calls) calls->sendAudioToSkype_direct(buffer, byteCount, inputSampleRate);
}

void TMainFormStreamsHost::startLocalChains() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  face_.startLocalChains();
}

void TMainFormStreamsHost::stopLocalChains() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  face_.stopLocalChains();
}

bool TMainFormStreamsHost::playRovioAudioInLocally(const std::string& senderName,
                                                   const int16_t* samples, int byteCount) {
  return face_.playRovioAudioInLocally(senderName, samples, byteCount);
}

// --- the server core's side ---

void THubrionServerCore::makeStreams(const std::string& componentLogName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  streamsHost_ =
      std::make_unique<TMainFormStreamsHost>(face_, ports_, state_, soundProcessing_,
                                             componentLogName);
  rovioStreams_ = std::make_unique<TRovioStreams>(streamsHost_.get());
  setStreamOperations(rovioStreams_.get());
}

void THubrionServerCore::freeStreams() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Unlinks the state and the sound processing first, so neither keeps a pointer to freed streams.
  // Other stream operations set in the meantime are left in place.
  if (state_.FStreams == rovioStreams_.get()) setStreamOperations(nullptr);
  // Ends the three streams' threads before their host goes.
  rovioStreams_.reset();
  streamsHost_.reset();
}

void THubrionServerCore::setStreamOperations(IRovioStreamOperations* streams) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  state_.FStreams = streams;
  soundProcessing_.setStreams(streams);
}

void THubrionServerCore::syncStreamsHost() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  TServerSoundGains gains;
  gains.micVolumeMultiplier = state_.FMicVolumeMultiplier;
  gains.autoMuteVolumeMultiplier = state_.FAutoMuteVolumeMultiplier;
  gains.speakerVolumeMultiplier = state_.FSpeakerVolumeMultiplier;
  gains.talkDetectionThreshold = state_.FTalkDetectionThreshold;
  // The state's gains overwrite those of the processing, so a gain changed in the processing alone
  // lasts only until the next sync.
  soundProcessing_.setGains(gains);
  // There is no host before makeStreams or after freeStreams; the gains are still set then.
  if (streamsHost_) streamsHost_->refresh();
}
