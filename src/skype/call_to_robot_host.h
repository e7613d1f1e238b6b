#pragma once
// ICallToRobotHost: what the call-to-robot form needs of the server's main form, which owns the
// robot connection: carrying out a remote custom-command package, the robot's speaker, the
// master connection and the recording state. The server implements it; the program's main hands
// the main form's host to the call-to-robot form (TfrmManageSkypeCallToRobot::
// setCallToRobotHost) when it builds the forms; tests hand a fake.
//
// Threads: processCCJPackage, hasMasterConnection, isRecording and recordingStartedAt are called
// on the GUI thread; isSoundOutToRobotActive and transmitAudioToRobot are called in the
// call-sound listen thread and must never wait for the GUI thread.
#include <cstdint>
#include <memory>

#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/tiny_socket_interfaces.h"

class ICallToRobotHost {
 public:
  virtual ~ICallToRobotHost() = default;

  // Carries out the package and answers the requester itself.
  virtual void processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                                 const IPtr<ITinySocketEasyInterface>& requester,
                                 const IPtr<IPipeMessageHeaderHelper>& header) = 0;
  // A remote client connected the robot.
  virtual bool hasMasterConnection() = 0;
  // A session is being recorded, and since when.
  virtual bool isRecording() = 0;
  virtual TDateTime recordingStartedAt() = 0;

  // The sending client of the robot's speaker sound is active (listen thread).
  virtual bool isSoundOutToRobotActive() = 0;
  // One block of 16-bit mono samples for the robot's speaker (listen thread).
  virtual void transmitAudioToRobot(const int16_t* samples, int byteCount) = 0;
};
