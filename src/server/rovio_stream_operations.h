#pragma once
// IRovioStreamOperations: starting and stopping the robot's three streams (the camera, the
// microphone and the speaker) for a requester, as the main form's connection machines and its
// simple commands call them. Every operation answers the requester itself: a simple result
// when the stream has begun, ended or been restarted, an error object when it could not. The
// main form holds the streams and hands this face to its machines; tests hand in a fake.
//
// GUI thread only. An operation never waits for a stream's thread and never shows a dialog;
// an unassigned requester raises.
#include <cstdint>
#include <memory>

#include "media/movie_storage_layout.h"
#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "transport/tiny_socket_interfaces.h"

// A recording writer as the streams append to it: one record per picture or sound packet.
class IRovioRecordingWriter {
 public:
  virtual ~IRovioRecordingWriter() = default;
  virtual void addRecord(TDateTime timestamp, const void* data, int32_t length) = 0;
};

class IRovioStreamOperations {
 public:
  virtual ~IRovioStreamOperations() = default;

  virtual void startVideo(const IPtr<ITinySocketEasyInterface>& requester) = 0;
  virtual void stopVideo(const IPtr<ITinySocketEasyInterface>& requester) = 0;
  // With local chains: the PC's own sound chains start and stop with the stream (unless a
  // call's app-to-app stream carries the sound).
  virtual void startAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                            bool withLocalChains) = 0;
  virtual void stopAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                           bool withLocalChains) = 0;
  virtual void startAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                             bool withLocalChains) = 0;
  virtual void stopAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                            bool withLocalChains) = 0;
  // Closes the stream's connection, waits the delay and sets it up again.
  virtual void restartAudioIn(const IPtr<ITinySocketEasyInterface>& requester,
                              int32_t reconnectDelayMs) = 0;
  virtual void restartAudioOut(const IPtr<ITinySocketEasyInterface>& requester,
                               int32_t reconnectDelayMs) = 0;
  // The camera stream's adjustments, set in this order; each raises when the camera stream is
  // not running.
  virtual void setVideoAdjustments(bool isBrightnessAdjusted, int32_t brightnessBoost,
                                   int32_t contrastAsInt) = 0;
  // The speaker stream is up (any thread: read without waiting).
  virtual bool isSoundOutToRobotActive() = 0;
  // Queues 16-bit, 8000 Hz mono samples for the robot's speaker (any thread, never waits for
  // the GUI thread).
  virtual void transmitAudioToRobot(const int16_t* samples, int byteCount) = 0;

  // The recording writers of the camera, the robot's microphone and the robot's speaker (nil:
  // none). Each is handed over under a lock of its own: once a setter returns, no stream thread
  // writes to the writer it replaced.
  virtual void setVideoWriter(std::shared_ptr<IRovioRecordingWriter> writer) = 0;
  virtual void setAudioInWriter(std::shared_ptr<IRovioRecordingWriter> writer) = 0;
  virtual void setAudioOutWriter(std::shared_ptr<IRovioRecordingWriter> writer) = 0;
  // The camera stream's adjustments in force (adjustment flag, contrast, brightness boost).
  virtual TMovieStorageVideoAdjustments getVideoAdjustments() = 0;
};
