#pragma once
// TMainFormStreamsHost: the robot's streams' view of the server, made by the server core. The
// streams' own threads ask it for the microphone gains (the sound processing's atomics), the
// master connection and the call in progress, and hand it log lines and the robot's microphone
// sound for the local loudspeaker chain (through the main form's face); the other answers come
// from copies the GUI thread keeps current (refresh), so no stream thread reads a field of the
// server's state or waits for the GUI thread. Log lines are queued to the GUI thread and dropped
// once the host is gone. It is handed the core's ports: the Skype link's comm manager and the
// current device's row come from them (none before the ports are filled).
//
// Threads: made, refreshed and freed on the GUI thread; the members IRovioStreamsHost marks
// "any thread" on any thread. The host must outlive the streams it serves.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "plat/thread_checker.h"
#include "server/hubrion_server_face.h"
#include "server/hubrion_server_ports.h"
#include "server/hubrion_server_state.h"
#include "server/rovio_streams.h"
#include "server/server_sound_processing.h"
#include "skype/skype_comm_manager_interface.h"

class TfrmManageSkypeCallToRobot;

class TMainFormStreamsHost : public IRovioStreamsHost {
 public:
  // The face, the ports, the state and the processing outlive the host; componentLogName: the
  // log the streams write to.
  TMainFormStreamsHost(THubrionServerFace& face, const THubrionServerPorts& ports,
                       const THubrionServerState& state, TServerSoundProcessing& processing,
                       std::string componentLogName);
  ~TMainFormStreamsHost() override;
  TMainFormStreamsHost(const TMainFormStreamsHost&) = delete;
  TMainFormStreamsHost& operator=(const TMainFormStreamsHost&) = delete;

  // GUI thread: takes the state's master connection, the Skype link and
  // the call manager as they are now.
  void refresh();

  void getDeviceConfig(TDeviceConfiguration_remote& config) override;
  bool isAP2APStreamReady() override;
  void selectVideoStreamTab() override;
  std::string componentLogName() override;
  void addLogLine(const std::string& line) override;
  IPtr<ITinySocketEasyInterface> getMasterConnection() override;
  // The microphone's gain state is the sound processing's (atomics).
  bool isAutoMuteActive() override { return processing_.isAutoMuteActive(); }
  long double autoMuteVolumeMultiplier() override {
    return processing_.gains().autoMuteVolumeMultiplier;
  }
  long double micVolumeMultiplier() override { return processing_.gains().micVolumeMultiplier; }
  bool isRemlinkSessionInProgress() override;
  void sendAudioToSkype_direct(const void* buffer, int byteCount, int inputSampleRate) override;
  // The main form's local chains.
  void startLocalChains() override;
  void stopLocalChains() override;
  bool playRovioAudioInLocally(const std::string& senderName, const int16_t* samples,
                               int byteCount) override;

 private:
  THubrionServerFace& face_;
  const THubrionServerPorts& ports_;
  const THubrionServerState& state_;
  TServerSoundProcessing& processing_;
  const std::string componentLogName_;
  // Cleared when the host goes, so a queued log line finds no face.
  std::shared_ptr<std::atomic<bool>> alive_;
  std::mutex lock_;
  IPtr<ITinySocketEasyInterface> masterConnection_;
  IPtr<ISkypeCommManager> skypeLink_;
  TfrmManageSkypeCallToRobot* callManager_ = nullptr;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
