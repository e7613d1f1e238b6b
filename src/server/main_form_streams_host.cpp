#include "server/main_form_streams_host.h"

#include "foundation/csv/global_dataset_manager.h"
#include "plat/messages.h"
#include "server/call_to_robot_host_adapter.h"
#include "server/main_hubrion_form.h"
#include "server/server_local_chains.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "vcl/tab_controls.h"

TMainFormStreamsHost::TMainFormStreamsHost(TfrmMainHubrion* form)
    : form_(form),
      processing_(form->soundProcessing()),
      componentLogName_(form->Name()),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
  refresh();
}

TMainFormStreamsHost::~TMainFormStreamsHost() { alive_->store(false); }

void TMainFormStreamsHost::refresh() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::lock_guard<std::mutex> guard(lock_);
  masterConnection_ = form_->FMasterConnection;
  skypeLink_ = isGlobalSkypeCommManagerAssigned() ? getGlobalSkypeCommManager() : nullptr;
  callManager_ = findProgramForm<TfrmManageSkypeCallToRobot>();
}

void TMainFormStreamsHost::getDeviceConfig(TDeviceConfiguration_remote& config) {
  frmD->getDeviceConfig(currentDeviceAlias, config);
}

bool TMainFormStreamsHost::isAP2APStreamReady() { return form_->FAP2APStreamReady; }

void TMainFormStreamsHost::selectVideoStreamTab() {
  form_->pagMain->SetActivePage(form_->tabRovioVideoStream);
}

std::string TMainFormStreamsHost::componentLogName() { return componentLogName_; }

void TMainFormStreamsHost::addLogLine(const std::string& line) {
  plat::QueueOnMainThread([alive = alive_, form = form_, line] {
    if (alive->load()) form->logMessage(line);
  });
}

IPtr<ITinySocketEasyInterface> TMainFormStreamsHost::getMasterConnection() {
  std::lock_guard<std::mutex> guard(lock_);
  return masterConnection_;
}

bool TMainFormStreamsHost::isRemlinkSessionInProgress() {
  std::lock_guard<std::mutex> guard(lock_);
  return skypeLink_ && skypeLink_->isCallInProgress();
}

void TMainFormStreamsHost::sendAudioToSkype_direct(const void* buffer, int byteCount,
                                                   int inputSampleRate) {
  TfrmManageSkypeCallToRobot* calls = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    calls = callManager_;
  }
  if (calls) calls->sendAudioToSkype_direct(buffer, byteCount, inputSampleRate);
}

void TMainFormStreamsHost::startLocalChains() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  form_->localChains().startDirectShowChains();
}

void TMainFormStreamsHost::stopLocalChains() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  form_->localChains().stopDirectShowChains();
}

bool TMainFormStreamsHost::playRovioAudioInLocally(const std::string& senderName,
                                                   const int16_t* samples, int byteCount) {
  return form_->localChains().addRovioAudioIn(senderName, samples, byteCount);
}

// --- the main form's side ---

void TfrmMainHubrion::makeStreams() {
  streamsHost_ = std::make_unique<TMainFormStreamsHost>(this);
  rovioStreams_ = std::make_unique<TRovioStreams>(streamsHost_.get());
  setStreamOperations(rovioStreams_.get());
  callToRobotHost_ = std::make_shared<TMainFormCallToRobotHost>(this);
}

std::shared_ptr<ICallToRobotHost> TfrmMainHubrion::getCallToRobotHost() const {
  return callToRobotHost_;
}

void TfrmMainHubrion::freeStreams() {
  if (callToRobotHost_) {
    // The call-to-robot form stops asking before the host goes.
    if (TfrmManageSkypeCallToRobot* calls = callManagerForm()) calls->setCallToRobotHost(nullptr);
    callToRobotHost_->detach();
    callToRobotHost_.reset();
  }
  if (FStreams == rovioStreams_.get()) setStreamOperations(nullptr);
  // Ends the three streams' threads before their host goes.
  rovioStreams_.reset();
  streamsHost_.reset();
}

void TfrmMainHubrion::setStreamOperations(IRovioStreamOperations* streams) {
  FStreams = streams;
  soundProcessing().setStreams(streams);
}

void TfrmMainHubrion::syncStreamsHost() {
  TServerSoundGains gains;
  gains.micVolumeMultiplier = FMicVolumeMultiplier;
  gains.autoMuteVolumeMultiplier = FAutoMuteVolumeMultiplier;
  gains.speakerVolumeMultiplier = FSpeakerVolumeMultiplier;
  gains.talkDetectionThreshold = FTalkDetectionThreshold;
  soundProcessing().setGains(gains);
  if (streamsHost_) streamsHost_->refresh();
}
