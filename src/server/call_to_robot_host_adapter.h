#pragma once
// TMainFormCallToRobotHost: the call-to-robot form's view of the server's main form. The main
// form makes one at start-up, once its streams are made, and installs it with
// setCallToRobotHost; at shut-down it removes it and detaches it, after which every question is
// answered as for a server with no robot connection (a listen thread may still hold the host
// for a moment).
//
// Threads: processCCJPackage, hasMasterConnection, isRecording, recordingStartedAt and detach on
// the GUI thread; isSoundOutToRobotActive and transmitAudioToRobot on any thread, which never
// wait for the GUI thread (they hold only the host's own lock while the streams queue the
// samples).
#include <mutex>

#include "plat/thread_checker.h"
#include "skype/call_to_robot_host.h"

class TfrmMainHubrion;
class IRovioStreamOperations;
class TServerSoundProcessing;

class TMainFormCallToRobotHost : public ICallToRobotHost {
 public:
  // The form's streams (FStreams) are read now and kept until detach.
  explicit TMainFormCallToRobotHost(TfrmMainHubrion* form);

  // GUI thread: the form and its streams are gone for this host.
  void detach();

  void processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                         const IPtr<ITinySocketEasyInterface>& requester,
                         const IPtr<IPipeMessageHeaderHelper>& header) override;
  bool hasMasterConnection() override;
  bool isRecording() override;
  TDateTime recordingStartedAt() override;
  bool isSoundOutToRobotActive() override;
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override;

 private:
  TfrmMainHubrion* form_;
  std::mutex streamsLock_;
  IRovioStreamOperations* streams_;
  // The sound to the robot goes through the form's sound processing.
  TServerSoundProcessing* processing_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
