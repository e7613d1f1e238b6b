/*
 * Builds the preview's controls and runs the preview through one pair of methods, startPreview and
 * stopPreview, which the check box, the tab change, the start-up message and the shutdown all lead
 * to. A successful start also enables the timer, and each tick compares the window's running
 * counts with those kept from the last pass. The resulting drop rate goes to drops_, which the
 * window asks about its pictures. The liaison is built here too and shares the frame's decision
 * module.
 */
#include "robot/rovio_video_frame.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/controls_windows.h"
#include "foundation/text/numbers_dates.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kDeviceNotFound =
    "(TframeRovioVideo.selectVideoDevice) Unable to find the Kinetrove video stream device using "
    "the device name: ";

}  // namespace

TframeRovioVideo::TframeRovioVideo(TComponent* AOwner)
    : TFrame(AOwner),
      graph_(std::make_unique<TFilterGraph>()),
      grabber_(std::make_unique<TSampleGrabber>("Sample Grabber")) {
  SetWidth(360);
  SetHeight(330);
  pagMain_frame = newNamedChild<TPageControl>(this, this, "pagMain_frame");
  pagMain_frame->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain_frame, "tabComponents_video", "Components");
  tabDisplay = newTabSheet(this, pagMain_frame, "tabDisplay_video", "Display");
  tabInformation = newTabSheet(this, pagMain_frame, "tabInformation_video", "Information");
  tabRRM = newTabSheet(this, pagMain_frame, "tabRRM_video", "RRM");
  pagMain_frame->OnChange = [this](TObject* s) { pagMain_frameChange(s); };

  grpRovioVideoPreview = newNamedChild<TGroupBox>(this, tabDisplay, "grpRovioVideoPreview");
  grpRovioVideoPreview->SetCaption("Rovio Video Preview");
  grpRovioVideoPreview->SetBounds(4, 4, 336, 290);
  VideoWindow = newNamedChild<TVideoWindow>(this, grpRovioVideoPreview, "VideoWindow");
  VideoWindow->SetBounds(8, 18, 320, 240);
  VideoWindow->SetStretch(true);
  VideoWindow->SetProportional(true);
  VideoWindow->SetCenter(true);
  // Links the window to drops_, whose rate the statistics pass renews.
  VideoWindow->setAdmission([this] { return drops_.admit(); });
  chkPreview = newNamedChild<TCheckBox>(this, grpRovioVideoPreview, "chkPreview");
  chkPreview->SetBounds(8, 264, 97, 17);
  chkPreview->SetCaption("Preview");
  chkPreview->SetHint("Shows you a preview of the video stream from Rovio");
  chkPreview->SetShowHint(true);
  chkPreview->OnClick = [this](TObject* s) { chkPreviewClick(s); };
  // Its buffer event does nothing: the window shows the pictures.
  grabber_->OnBuffer = [](void*, double, void*, int32_t) {};

  FrameletVideoStatistics1 =
      newNamedChild<TFrameletVideoStatistics>(this, tabInformation, "FrameletVideoStatistics1");
  memoLog = newNamedChild<TMemo>(this, tabComponents, "memoLog");
  memoLog->SetAlign(alClient);
  timStatistics = new TTimer(this);
  timStatistics->SetName("timStatistics");
  // Stays off until selectVideoDevice has built the graph, so no pass runs without a preview.
  timStatistics->SetEnabled(false);
  timStatistics->SetInterval(ROVIO_VIDEO_STATISTICS_INTERVAL_MS);
  timStatistics->OnTimer = [this](TObject* s) { timStatisticsTimer(s); };
  TRovioVideoLiaisonParts parts;
  parts.owner = this;
  parts.parent = tabComponents;
  parts.memoLog = memoLog;
  parts.statistics = FrameletVideoStatistics1;
  // The liaison keeps a pointer to this member. decision_ is declared before liaison_ and so is
  // destroyed after it; keep that order.
  parts.decision = &decision_;
  // Looks up the frame's function at call time instead of copying it, because it is still unset
  // here and may be assigned later. Calling an empty std::function would throw, hence the 0.
  parts.systemCpuUsage = [this] { return systemCpuUsage ? systemCpuUsage() : 0.0; };
  parts.isStopping = [this] { return stopping_; };
  liaison_ = std::make_unique<TRovioVideoLiaison>(std::move(parts));
  // These pointers are second names for the liaison's objects; the frame does not own them through
  // these fields.
  statemRovioLiaison_ = liaison_->statemRovioLiaison_;
  stepConnect = liaison_->stepConnect;
  stepRequestVideoStream = liaison_->stepRequestVideoStream;
  stepProcessJpegFrames = liaison_->stepProcessJpegFrames;
  SetMessageHandler(WM_FRAMESTARTUP, &TframeRovioVideo::WMInitialize);
}

TframeRovioVideo::~TframeRovioVideo() = default;

// The graph's streaming thread ends, and the graph lets its filters go, before the video window
// goes.
void TframeRovioVideo::DestroyContents() {
  // Set first, so the liaison's isStopping test already answers true during the teardown.
  // stopPreview uses the timer, so it has to run before the base class takes the contents down.
  stopping_ = true;
  stopPreview();
  graph_->ClearGraph();
  TFrame::DestroyContents();
}

void TframeRovioVideo::WMInitialize(TMessage&) {
  // A repeated start-up message does nothing.
  if (initialized_) return;
  devices_ = std::make_unique<TVideoInputDevices>();
  pagMain_frame->SetActivePage(tabDisplay);
  // Must be set before the pending start is carried out, or startPreview would only mark it as
  // pending again. It is set after the page is chosen, so a change event from that choice could
  // not start the preview early.
  initialized_ = true;
  if (previewStartPending_) {
    previewStartPending_ = false;
    startPreview();
  }
}

void TframeRovioVideo::startPreview() {
  if (!initialized_) {
    previewStartPending_ = true;
    return;
  }
  pagMain_frame->SetActivePage(tabDisplay);
  // A second call while the preview runs changes nothing but the active tab. A call while the
  // frame is hidden is dropped, not kept as pending.
  if (!IsWinControlVisible(this) || isPreviewActive()) return;
  selectVideoDevice(ROVIO_VIDEO_DEVICE_NAME);
}

void TframeRovioVideo::stopPreview() {
  // The timer goes off first, so no statistics pass is started for a stopped graph.
  timStatistics->SetEnabled(false);
  stopRovioPreviewGraph(*graph_);
}

void TframeRovioVideo::notifyShutdown() {
  // The flag is raised before the liaison is released, and the device enumerator goes last, once
  // the graph has stopped.
  stopping_ = true;
  liaison_->release();
  stopPreview();
  devices_.reset();
}

void TframeRovioVideo::chkPreviewClick(TObject*) {
  if (chkPreview->Checked())
    startPreview();
  else
    stopPreview();
}

void TframeRovioVideo::pagMain_frameChange(TObject*) {
  // A tab change before the start-up is ignored and leaves no pending start. Coming back to the
  // tab while the preview runs is harmless, as startPreview then returns early.
  if (pagMain_frame->ActivePage() == tabDisplay && initialized_) startPreview();
}

void TframeRovioVideo::selectVideoDevice(const std::string& deviceName) {
  try {
    buildRovioPreviewGraph(*graph_, filter_, devices_, deviceName, DEVICE_MATCH_CONTAINS,
                           kDeviceNotFound, grabber_.get(), VideoWindow);
    // Restarts the clock, so the first pass measures from this start and not from an earlier run
    // or the zero date.
    lastPass_ = Now();
    timStatistics->SetEnabled(true);
  } catch (const std::exception& e) {
    // Whatever was built before the failure is stopped before the error box appears.
    stopPreview();
    showRovioPreviewError(e);
  }
}

void TframeRovioVideo::timStatisticsTimer(TObject*) {
  // Pictures the window received but never showed, apart from those dropped on purpose: those
  // a newer one replaced because the window fell behind.
  const int64_t received = VideoWindow->picturesReceived();
  const int64_t dropped = VideoWindow->picturesDropped();
  const int64_t shownOrBroken = VideoWindow->picturesShown() + VideoWindow->brokenPictures();
  // With 30 received, 8 dropped on purpose and 17 shown or broken since the last pass, 5 are left
  // over.
  const int64_t behind =
      (received - lastReceived_) - (dropped - lastDropped_) - (shownOrBroken - lastShownOrBroken_);
  const double cpu = systemCpuUsage ? systemCpuUsage() : 0.0;
  // One left-over picture is allowed for, as it may have arrived and not been painted yet: 5
  // counts as 4, and 1 or less counts as 0. The test also keeps out a negative number, which can
  // arise when the counts move between the reads above.
  doStatisticsPass(int(behind > 1 ? behind - 1 : 0), 0.0, cpu, lastPass_);
}

double TframeRovioVideo::doStatisticsPass(int framesDropped, double applicationCpu,
                                          double systemCpu, TDateTime lastTimerEvent) {
  const TDateTime now = Now();
  // At least one second is assumed, which prevents a division by zero and keeps a pass made too
  // soon from inflating the figures. 30 pictures in 1500 ms show as 20.00; in 200 ms they show as
  // 30.00.
  const double seconds = std::max(1.0, double(diffMilliseconds(lastTimerEvent, now)) / 1000.0);
  const double rate = decision_.calcFDPS(framesDropped, applicationCpu, systemCpu, lastTimerEvent);
  // The new rate takes effect here, before the figures are shown.
  drops_.startSecond(rate);
  const int64_t received = VideoWindow->picturesReceived();
  const int64_t dropped = VideoWindow->picturesDropped();
  FrameletVideoStatistics1->lblFramesPerSecond->SetCaption(
      "Avg. FPS: " + FormatFloat("0.00", double(received - lastReceived_) / seconds));
  FrameletVideoStatistics1->lblFramesSkippedPerSecond->SetCaption(
      "Avg. Dropped FPS: " + FormatFloat("0.00", double(dropped - lastDropped_) / seconds));
  FrameletVideoStatistics1->lblVoluntaryFDPSRate->SetCaption("Voluntary Dropped FPS rate: " +
                                                             FormatFloat("0.00", rate));
  // Rounds to a whole percent; under the default rounding mode a half goes to the even neighbour,
  // so 12.5 shows as 12.
  FrameletVideoStatistics1->lblCPUUsage->SetCaption("CPU Usage: " +
                                                    IntToStr(int64_t(std::nearbyint(systemCpu))));
  // Stores the values the captions used, not fresh reads, so pictures that arrived meanwhile count
  // in the next pass.
  lastReceived_ = received;
  lastDropped_ = dropped;
  lastShownOrBroken_ = VideoWindow->picturesShown() + VideoWindow->brokenPictures();
  // Uses the time taken at the top, so the time spent in this pass belongs to the next interval.
  lastPass_ = now;
  return rate;
}
