/*
 * Builds the recording controls and moves them between idle, recording and stopping as the server
 * answers. A click on RECORD, or a confirmed note details form, ends in a request handed to
 * startRecording, which takes the note size limit from it and sends the start command. recording_
 * turns true only in commandAnswered; while it is true, each tick of the time frame moves the size
 * meter. resetRecordingControls is the one way back to idle.
 */
#include "client/mini_nav_recording.h"

#include <cmath>

#include "foundation/text/enumeration_texts.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"
#include "vcl/named_child.h"

namespace {
constexpr const char* kStart = "START_RECORDING_REELWRIGHT";
constexpr const char* kStop = "STOP_RECORDING_REELWRIGHT";
}  // namespace

bool isRecordingCommand(const std::string& name) {
  const std::string upper = UpperCase(name);
  return upper == kStart || upper == kStop;
}

TMiniNavRecording::TMiniNavRecording(TComponent* owner, TWinControl* parent,
                                     TMiniNavRecordingFace& face, TMiniNavCommandPath& commands)
    : face_(face), commands_(commands) {
  cmdRecord = newNamedChild<TButton>(owner, parent, "cmdRecord");
  cmdRecord->SetCaption("RECORD");
  cmdRecord->OnClick = [this](TObject*) { cmdRecordClick(); };
  cmdStopRecording = newNamedChild<TButton>(owner, parent, "cmdStopRecording");
  cmdStopRecording->SetCaption(MINI_NAV_STOP_RECORDING_CAPTION);
  cmdStopRecording->SetVisible(false);
  cmdStopRecording->OnClick = [this](TObject*) { cmdStopRecordingClick(); };
  frameRecordingTime1 = newNamedChild<TframeRecordingTime>(owner, parent, "frameRecordingTime1");
  frameRecordingTime1->vsi_OnTimeUpdated = [this](TframeRecordingTime*) { updateNoteSizeMeter(); };
  peakEvernoteNoteLimit = newNamedChild<TPeakMeter>(owner, parent, "peakEvernoteNoteLimit");
  // The meter's scale is percent of the note size limit, so updateNoteSizeMeter can use Max() as
  // its ceiling.
  peakEvernoteNoteLimit->SetRange(0, 100);
  imgEvernoteTint = newNamedChild<TImage>(owner, parent, "imgEvernoteTint");
  // The tint beside the meter: a square of the note service's green.
  constexpr int kTint = 20;
  TBitmap tint(kTint, kTint);
  tint.Canvas()->Brush()->SetColor(RGB(0x2d, 0xbe, 0x60));
  tint.Canvas()->FillRect(TRect{0, 0, kTint, kTint});
  imgEvernoteTint->Picture()->SetBitmap(&tint);
}

void TMiniNavRecording::cmdRecordClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string userName = face_.currentSkypeUserName();
  // With a note details form the click only opens it, and the request follows later through
  // noteDetailsClosed. Without one, a request with no delivery is built below and started at once.
  if (vsi_GetEvernoteNoteDetails) {
    vsi_GetEvernoteNoteDetails(userName);
    return;
  }
  face_.addSessionLogLine(
      "The note details form is not in this build: the movie is kept on the robot's server.");
  IPtr<IStartRecordingReelwright> request(new TStartRecordingReelwright());
  request->setEmailDeliveryRequested(false);
  request->setFtpDeliveryRequested(false);
  request->setEvernoteDelivery(false);
  request->setDestEmailAddress("");
  request->setEvernoteNotebook("");
  request->setEvernoteTags({});
  request->setEvernoteOrphanTags({});
  request->setEvernoteComment("");
  request->setDestSkypeHandle("");
  // The level is needed even with no delivery: startRecording works out the size limit and both
  // hints from it.
  request->setUserStatus(eusFree);
  startRecording(request);
}

void TMiniNavRecording::noteDetailsClosed(bool confirmed) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Cancelling needs no clean-up, as opening the form changed none of the controls.
  if (!confirmed) return;
  if (!vsi_BuildStartRecordingReelwright)
    throw Exception(
        "(TfrmMiniNav.WMNoteDetailsClosed) The note details form's request is not available.");
  startRecording(vsi_BuildStartRecordingReelwright());
}

void TMiniNavRecording::startRecording(const IPtr<IStartRecordingReelwright>& request) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!request)
    throw Exception("(TfrmMiniNav.startRecording) The start-recording request is unassigned.");
  const int32_t status = request->getUserStatus();
  // Set before the command goes out, so the meter already divides by this request's limit when the
  // first tick comes.
  noteSizeLimitMB_ = evernoteUserStatusToPerNoteLimitMB(status);
  const std::string level = evernoteUserStatusToString(status);
  imgEvernoteTint->SetHint("User status: " + level);
  peakEvernoteNoteLimit->SetHint(
      Format("Maximum note size for %s users is: %d MB", {level, noteSizeLimitMB_}));
  commands_.sendCommand(kStart, IPtr<IAssociativeArray>(request));
  face_.addSessionLogLine(std::string("Started recording: ") + kStart);
}

void TMiniNavRecording::cmdStopRecordingClick() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  face_.addSessionLogLine(std::string("Stopping recording: ") + kStop);
  // The controls stay until the server answers (or the command fails or times out).
  showStopButton(MINI_NAV_STOPPING_CAPTION, false);
  commands_.sendCommand(kStop, std::vector<std::string>{});
}

void TMiniNavRecording::commandAnswered(const std::string& name, bool succeeded) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string upper = UpperCase(name);
  if (upper == kStart) {
    // A failed start leaves RECORD showing, and a second success during a recording is ignored, so
    // the time frame is not started twice.
    if (!succeeded || recording_) return;
    recording_ = true;
    frameRecordingTime1->start();
    cmdRecord->SetVisible(false);
    showStopButton(MINI_NAV_STOP_RECORDING_CAPTION, true);
  } else if (upper == kStop) {
    resetRecordingControls();
  }
}

void TMiniNavRecording::commandDropped(const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Takes back the stopping caption set by the click. The check of recording_ keeps the button
  // from turning up beside RECORD once the controls have been reset.
  if (UpperCase(name) == kStop && recording_)
    showStopButton(MINI_NAV_STOP_RECORDING_CAPTION, true);
}

void TMiniNavRecording::resetRecordingControls() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Cleared first, so that a late tick finds recording_ false and cannot move the meter after it
  // has been put back to zero.
  recording_ = false;
  frameRecordingTime1->stop();
  resetNoteSizeMeter();
  cmdRecord->SetVisible(true);
  cmdStopRecording->SetVisible(false);
  cmdStopRecording->SetCaption(MINI_NAV_STOP_RECORDING_CAPTION);
  cmdStopRecording->SetEnabled(true);
  face_.addSessionLogLine("Recording controls have been reset for the next session.");
}

void TMiniNavRecording::updateNoteSizeMeter() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The limit is the divisor below, so zero or less must not get through.
  if (!recording_ || noteSizeLimitMB_ <= 0) return;
  // Multiplied out before the division: 30 s at 0.5 MB/s of 25 MB is 60, not 60.000...1.
  const double percent =
      std::ceil(double(frameRecordingTime1->getElapsedSeconds()) *
                face_.compressionRatioMBperSec() * 100.0 / double(noteSizeLimitMB_));
  const int maximum = peakEvernoteNoteLimit->Max();
  // Capped before the cast to int. At 1 MB/s with a limit of 25 MB, 10 s give 40, while 26 s give
  // 104 and show as 100. Rounding up makes a started percent count as a whole one.
  peakEvernoteNoteLimit->SetPosition(percent >= maximum ? maximum : int(percent));
}

void TMiniNavRecording::showStopButton(const char* caption, bool enabled) {
  cmdStopRecording->SetCaption(caption);
  cmdStopRecording->SetEnabled(enabled);
  cmdStopRecording->SetVisible(true);
}
