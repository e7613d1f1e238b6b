#pragma once
// TRovioVideoLiaison: the video frame's socket liaison with the robot's camera. Its machine
// (statemRovioLiaison_) connects (stepConnect), asks GetData.cgi for the multipart JPEG stream
// with the Basic authorization line and reads the reply's head up to its empty line with the
// status and boundary expressions (stepRequestVideoStream), then cuts the stream at its part
// headers ("--" + boundary + CR LF + "Content-Type: image/jpeg" + CR LF + CR LF) and writes the
// newest whole picture of each read into the shared-memory frame buffer, counting the older
// parts of the same read as dropped frames (stepProcessJpegFrames). About once a second it
// feeds three averages of ten samples (frames, dropped frames, the system's CPU use) and asks
// the frame-drop decision for a new rate; the step's timer shows them in the statistics
// framelet. Progress, the start and every error go to the requester; errors also to the memo and
// the component error log.
//
// As designed nothing in the server starts it or sets its stream's address, credentials and
// requester: setStream and setRequester are there for whoever runs it by hand.
//
// GUI thread only: the machine's socket delivers its events to the thread that made it, and a
// thread checker holds every entry to that thread. Never: it writes the frame buffer only under
// the buffer's mutex, and the password goes nowhere but into the authorization line it sends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/stats/exp_mov_avg.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "requests/vsi_state_machine_for_socket.h"
#include "requests/vsi_state_machine_step.h"
#include "robot/drop_frames_decision_module.h"
#include "robot/rovio_stream_head.h"
#include "robot/video_statistics_framelet.h"
#include "rtl/datetime.h"
#include "transport/message_accumulator.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/memo.h"

inline constexpr int32_t ROVIO_LIAISON_ACCUMULATOR_CAPACITY = 1000000;
inline constexpr DWORD ROVIO_LIAISON_ACCUMULATOR_LOCK_MS = 100;
inline constexpr DWORD ROVIO_LIAISON_FRAME_BUFFER_LOCK_MS = 5000;
inline constexpr int32_t ROVIO_LIAISON_AVERAGE_SAMPLES = 10;
inline constexpr int32_t ROVIO_LIAISON_MEMO_LINES = 100;
// Where a reply without a valid boundary is kept, in the log folder.
inline constexpr const char* ROVIO_LIAISON_ACCUMULATOR_FILE = "message-accumulator.txt";

// What the liaison uses of the frame that holds it; every pointer outlives the liaison.
struct TRovioVideoLiaisonParts {
  TComponent* owner = nullptr;  // owns the machine and its steps; its name is the errors' log name
  TWinControl* parent = nullptr;
  TCustomMemo* memoLog = nullptr;
  TFrameletVideoStatistics* statistics = nullptr;
  TDropDramesDecisionModule* decision = nullptr;
  // The system's CPU use in percent (unset: 0).
  std::function<double()> systemCpuUsage;
  // True once the frame is shutting down: a closed stream is then no loss.
  std::function<bool()> isStopping;
};

class TRovioVideoLiaison {
 public:
  explicit TRovioVideoLiaison(TRovioVideoLiaisonParts parts);
  TRovioVideoLiaison(const TRovioVideoLiaison&) = delete;
  TRovioVideoLiaison& operator=(const TRovioVideoLiaison&) = delete;

  TVSI_StateMachineForSocket* statemRovioLiaison_;
  TVSI_StateMachineStep* stepConnect;
  TVSI_StateMachineStep* stepRequestVideoStream;
  TVSI_StateMachineStep* stepProcessJpegFrames;

  // The stream's address, port and login (never set by the server).
  void setStream(const std::string& address, WORD port, const std::string& userName,
                 const std::string& password);
  // The requester told of the progress, the start and the errors (never set by the server).
  void setRequester(const IPtr<ITinySocketEasyInterface>& requester);
  // Drops the requester and the head reader's expressions (shut-down).
  void release();

  // What the stream has brought (read by tests).
  const std::string& contentType() const { return contentType_; }
  const std::string& boundary() const { return boundary_; }
  int64_t framesWritten() const { return framesWritten_; }
  int64_t framesDropped() const { return framesDropped_; }
  double voluntaryRate() const { return rate_; }

 private:
  void bindMachine();
  void bindSteps();
  void sendProgressMessage(const std::string& text);
  // A data event of the request step: the head up to its empty line, then its boundary.
  void readStreamHead();
  // A data event of the frames step: the newest whole picture into the frame buffer.
  void processJpegFrames();
  void writePicture(const char* picture, int32_t length);
  void statisticsPass();
  void showStatistics();
  void noteFailure(const IPtr<IErrorObject>& error);
  void onBgException(const Exception& E, bool& bRaiseException);

  plat::ThreadChecker thread_;
  TRovioVideoLiaisonParts parts_;
  TMessageAccumulator accumulator_;
  std::unique_ptr<TRovioStreamHeadReader> headReader_;
  std::string contentType_;
  std::string boundary_;
  std::string address_;
  WORD port_ = 0;
  std::string userName_;
  std::string password_;
  IPtr<ITinySocketEasyInterface> requester_;
  IPtr<IExpMovAvg> framesPerSecond_;
  IPtr<IExpMovAvg> droppedPerSecond_;
  IPtr<IExpMovAvg> cpuUsage_;
  double rate_ = 0;
  int64_t framesWritten_ = 0;
  int64_t framesDropped_ = 0;
  int64_t dataEvents_ = 0;
  // Since the last statistics pass.
  int64_t passFrames_ = 0;
  int64_t passDropped_ = 0;
  TDateTime lastStatisticsPass_ = 0;
  TDateTime lastStepTimer_ = 0;
};
