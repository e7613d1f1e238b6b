#pragma once
// TframeRovioVideo: the video frame of the server's main form. Its live job is the preview: the
// virtual camera "_ Kinetrove 5" (the frame buffer the server's camera stream writes) rendered
// through a sample grabber into the video window, in a filter graph. Once a second its
// statistics pass feeds the frame-drop decision (TDropDramesDecisionModule) with the pictures
// the window could not keep up with, the program's CPU use (0, as designed) and the system's,
// and the time of the last pass; the preview then drops that many pictures a second
// (TVoluntaryFrameDrops), and the statistics framelet shows the figures.
//
// startPreview before the frame's start-up (0x40B) only marks the start as pending; the start-up
// shows the "Display" tab and carries it out. Checking "Preview" starts the preview, clearing it
// stops it; making "Display" the active tab starts it. An error while starting stops the preview
// and shows the "Rovio Video Stream Error" box; no error leaves the frame.
//
// GUI thread only (the graph, the timer and the window are built, run and painted there); the
// drops are decided on the graph's streaming thread without waiting.
// Never: the preview never writes into the frame buffer.
//
// The frame also holds the socket-based video liaison with the robot's camera
// (TRovioVideoLiaison: statemRovioLiaison_ and its three steps, on the "Components" tab), which
// writes the camera's newest pictures into the frame buffer. As designed nothing in the server
// starts it or sets its stream and requester: liaison() gives them to whoever runs it by hand,
// under a request result manager of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/messaging/window_messages.h"
#include "media/stock_filters.h"
#include "robot/drop_frames_decision_module.h"
#include "robot/rovio_preview_graph.h"
#include "robot/rovio_video_liaison.h"
#include "robot/video_input_devices.h"
#include "robot/video_statistics_framelet.h"
#include "robot/voluntary_frame_drops.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"
#include "vcl/group_box.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

inline constexpr UINT ROVIO_VIDEO_STATISTICS_INTERVAL_MS = 1000;

class TframeRovioVideo : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeRovioVideo, TFrame)
  explicit TframeRovioVideo(TComponent* AOwner);
  ~TframeRovioVideo() override;

  // --- design-time components ---
  TPageControl* pagMain_frame;
  TTabSheet* tabComponents;
  TTabSheet* tabDisplay;
  TTabSheet* tabInformation;
  TTabSheet* tabRRM;
  TGroupBox* grpRovioVideoPreview;
  TCheckBox* chkPreview;
  TVideoWindow* VideoWindow;
  TSampleGrabber* SampleGrabber() const { return grabber_.get(); }
  TFilterGraph& FilterGraph() { return *graph_; }
  TVideoCaptureFilter* Filter() const { return filter_.get(); }
  TFrameletVideoStatistics* FrameletVideoStatistics1;
  TMemo* memoLog;
  TTimer* timStatistics;
  // The liaison's machine and steps (TRovioVideoLiaison's).
  TVSI_StateMachineForSocket* statemRovioLiaison_;
  TVSI_StateMachineStep* stepConnect;
  TVSI_StateMachineStep* stepRequestVideoStream;
  TVSI_StateMachineStep* stepProcessJpegFrames;

  // The system's CPU use in percent (the start-up's meter; unset: 0).
  std::function<double()> systemCpuUsage;

  // --- operations ---
  void startPreview();
  void stopPreview();
  bool isPreviewActive() const { return graph_->Active(); }
  void selectVideoDevice(const std::string& deviceName);
  // Drops the liaison's expressions and requester, stops the preview and frees the device
  // enumerator.
  void notifyShutdown() override;
  // The liaison, whose stream and requester nothing in the server sets.
  TRovioVideoLiaison& liaison() { return *liaison_; }
  // One statistics pass: the decision on these inputs (the elapsed time runs from lastTimerEvent
  // to now), its rate for the next second's drops, and the figures shown. Returns the rate.
  double doStatisticsPass(int framesDropped, double applicationCpu, double systemCpu,
                          TDateTime lastTimerEvent);
  TDropDramesDecisionModule& decisionModule() { return decision_; }
  TVoluntaryFrameDrops& voluntaryDrops() { return drops_; }

  bool isInitialized() const { return initialized_; }
  bool isPreviewStartPending() const { return previewStartPending_; }

 protected:
  void DestroyContents() override;
  void WMInitialize(TMessage& message);
  void chkPreviewClick(TObject* Sender);
  void pagMain_frameChange(TObject* Sender);
  void timStatisticsTimer(TObject* Sender);

 private:
  std::unique_ptr<TVideoInputDevices> devices_;
  std::unique_ptr<TFilterGraph> graph_;
  std::unique_ptr<TVideoCaptureFilter> filter_;
  std::unique_ptr<TSampleGrabber> grabber_;
  TDropDramesDecisionModule decision_;
  TVoluntaryFrameDrops drops_;
  std::unique_ptr<TRovioVideoLiaison> liaison_;
  bool stopping_ = false;
  bool initialized_ = false;
  bool previewStartPending_ = false;
  TDateTime lastPass_ = 0;
  // The window's counts at the last pass.
  int64_t lastReceived_ = 0;
  int64_t lastShownOrBroken_ = 0;
  int64_t lastDropped_ = 0;
};
