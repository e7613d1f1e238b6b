/*
 * Passes the call form's requests on to the main form, and its sound calls to the form's streams
 * and sound processing. form_ is read and cleared only on the owner thread and so needs no lock;
 * streams_ and processing_ are shared with other threads and, once constructed, are used only
 * under streamsLock_. detach clears all three, and from then on each method takes its null branch.
 */
#include "server/call_to_robot_host_adapter.h"

#include "foundation/records/error_objects.h"
#include "server/main_hubrion_form.h"
#include "server/rovio_stream_operations.h"
#include "server/server_sound_processing.h"
#include "shellkit/recording_time_frame.h"

// The form must not be null and its streams must exist already: FStreams is copied here, so a
// later change of the form's pointer is not seen.
TMainFormCallToRobotHost::TMainFormCallToRobotHost(TfrmMainHubrion* form)
    : form_(form), streams_(form->FStreams), processing_(&form->soundProcessing()) {}

void TMainFormCallToRobotHost::detach() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  form_ = nullptr;
  // Waits for a sound call in progress on another thread; once detach returns, none is still using
  // the streams or the processing through this host.
  std::lock_guard<std::mutex> guard(streamsLock_);
  streams_ = nullptr;
  processing_ = nullptr;
}

void TMainFormCallToRobotHost::processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                                                 const IPtr<ITinySocketEasyInterface>& requester,
                                                 const IPtr<IPipeMessageHeaderHelper>& header) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!form_) {
    // The server is shutting down: the remote user hears so instead of waiting out a time-out.
    if (requester)
      requester->sendErrorToRemoteClient(
          IPtr<IErrorObject>(new TErrorObject("The robot server is shutting down.  Command "
                                              "ignored.")),
          false);
    return;
  }
  form_->processCCJPackage(package, requester, header);
}

bool TMainFormCallToRobotHost::hasMasterConnection() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return form_ && form_->FMasterConnection;
}

bool TMainFormCallToRobotHost::isRecording() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The recording clock runs: the session is being recorded (not while its movie is made).
  return form_ && form_->isRecording();
}

TDateTime TMainFormCallToRobotHost::recordingStartedAt() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The clock frame is read only while recording; otherwise the date is 0.
  return form_ && form_->isRecording() ? form_->frameRecordingTime1->startTime() : TDateTime(0);
}

bool TMainFormCallToRobotHost::isSoundOutToRobotActive() {
  std::lock_guard<std::mutex> guard(streamsLock_);
  return streams_ && streams_->isSoundOutToRobotActive();
}

void TMainFormCallToRobotHost::transmitAudioToRobot(const int16_t* samples, int byteCount) {
  std::lock_guard<std::mutex> guard(streamsLock_);
  if (processing_) processing_->transmitAudioToRobot(samples, byteCount);
}
