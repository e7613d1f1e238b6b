/*
 * Drives one socket state machine through connecting, asking for the camera stream and cutting it
 * into pictures. The constructor builds the machine and binds lambdas to it and its steps, so
 * control comes in through socket events, the step timer and the failure handlers. Received bytes
 * go from the machine's receive buffer into one accumulator, whose delimiter is first the end of
 * the HTTP head and later the multipart part header. Stream and requester must be set before the
 * machine starts, as the first step throws without a requester.
 */
#include "robot/rovio_video_liaison.h"

#include <cmath>

#include "foundation/csv/shared_records.h"
#include "foundation/logs/component_log.h"
#include "foundation/logs/log_files.h"
#include "foundation/settings/data_folders.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/vocabulary.h"
#include "requests/machine_building.h"
#include "robot/rovio_socket_steps.h"
#include "robot/rovio_stream_requests.h"
#include "rtl/sysutils.h"
#include "transport/http_rtsp_response.h"
#include "transport/shared_memory_with_mutex.h"
#include "transport/simple_results.h"
#include "transport/socket_event_result.h"

namespace {

// These prefixes open the exception texts, so a line in the memo or the error log shows which
// stage raised it.
constexpr const char* kLiaisonFramesAt = "(TframeRovioVideo.stepProcessJpegFrames_ProcessResults) ";
constexpr const char* kLiaisonHeadAt = "(TSubFrameSkypeVideoProxyLink.doSocketEventReceived) ";
constexpr const char* kLiaisonRequestAt =
    "(TSubFrameSkypeVideoProxyLink.sendHTTPImageStreamRequest) ";

// Holds the accumulator's lock for a scope.
class TLiaisonAccumulatorLock {
 public:
  TLiaisonAccumulatorLock(TMessageAccumulator& accumulator, DWORD waitMs)
      : accumulator_(accumulator), held_(accumulator.lock(waitMs)) {}
  // A wait that ran out leaves held_ false, and then a lock this scope never got is not released.
  // Callers must ask held() before they touch the accumulator.
  ~TLiaisonAccumulatorLock() {
    if (held_) accumulator_.unlock();
  }
  TLiaisonAccumulatorLock(const TLiaisonAccumulatorLock&) = delete;
  TLiaisonAccumulatorLock& operator=(const TLiaisonAccumulatorLock&) = delete;
  bool held() const { return held_; }

 private:
  TMessageAccumulator& accumulator_;
  bool held_;
};

}  // namespace

TRovioVideoLiaison::TRovioVideoLiaison(TRovioVideoLiaisonParts parts)
    : parts_(std::move(parts)),
      accumulator_(HTTP_HEADER_END, ROVIO_LIAISON_ACCUMULATOR_CAPACITY),
      headReader_(std::make_unique<TRovioStreamHeadReader>()),
      framesPerSecond_(createExpMovAvg(ROVIO_LIAISON_AVERAGE_SAMPLES)),
      droppedPerSecond_(createExpMovAvg(ROVIO_LIAISON_AVERAGE_SAMPLES)),
      cpuUsage_(createExpMovAvg(ROVIO_LIAISON_AVERAGE_SAMPLES)) {
  // The body reads parts_, not parts, because the argument has already been moved from.
  auto* machine = new TVSI_StateMachineForSocket(parts_.owner);
  machine->BeginLoading();
  machine->SetName("statemRovioLiaison_");
  machine->SetParent(parts_.parent);
  machine->vsi_Description =
      "State machine that connects to Rovio, initiates and manages the video stream";
  machine->vsi_TimeOutSeconds = 0;
  machine->maxMemoLogLines = ROVIO_LIAISON_MEMO_LINES;
  newSteps(parts_.owner, machine,
           {{&stepConnect, "stepConnect", 0, "Establish a connection with Rovio"},
            {&stepRequestVideoStream, "stepRequestVideoStream", 0, "Request the RTSP video stream"},
            {&stepProcessJpegFrames, "stepProcessJpegFrames", 0,
             "Process the incoming JPEG frames from the image server"}});
  machine->setMemoLog(parts_.memoLog);
  // Set before the two bind calls, since both reach the machine through this member.
  statemRovioLiaison_ = machine;
  bindMachine();
  bindSteps();
}

// Only stores the values. stepConnect reads address and port, and stepRequestVideoStream reads the
// login, so a change during a running stream has no effect until the machine passes those steps
// again.
void TRovioVideoLiaison::setStream(const std::string& address, WORD port,
                                   const std::string& userName, const std::string& password) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  address_ = address;
  port_ = port;
  userName_ = userName;
  password_ = password;
}

void TRovioVideoLiaison::setRequester(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  requester_ = requester;
}

// Afterwards a new run fails in stepConnect, because sendProgressMessage throws without a
// requester, and readStreamHead ignores any head it still completes. The error paths test the
// requester first and so keep working.
void TRovioVideoLiaison::release() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  requester_.reset();
  headReader_.reset();
}

void TRovioVideoLiaison::sendProgressMessage(const std::string& text) {
  if (!requester_)
    throw Exception(
        "(TFrameRovioVideo.sendProgressMessage) The tiny socket memo interface is unassigned.");
  requester_->sendMessageToRemoteClient(text);
}

// --- the machine's own handlers ---

void TRovioVideoLiaison::bindMachine() {
  statemRovioLiaison_->vsi_OnPreProcessResults =
      [this](TObject*, const IPtr<IPostMessageUserData>& intf) -> IPtr<IStateMachineStepResult> {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    // An unset isStopping counts as not stopping, so a closed session is then reported as a loss.
    const bool stopping = parts_.isStopping && parts_.isStopping();
    if (isRovioSocketEvent(intf, SOCKET_EVENT_SESSION_CLOSED) && !stopping)
      throw Exception("The video stream connection to Rovio has been lost.");
    return nullptr;
  };
  statemRovioLiaison_->vsi_OnPreProcessFailure = [this](TObject*, const IPtr<IErrorObject>& error,
                                                        bool&) { noteFailure(error); };
  statemRovioLiaison_->vsi_OnBgException = [this](TObject*, const Exception& E,
                                                  bool& bRaiseException) {
    onBgException(E, bRaiseException);
  };
  // A step that failed (its error object "EProcessResults") ends the run without an exception:
  // the memo and the requester hear of it here.
  statemRovioLiaison_->vsi_OnCompleted =
      [this](TObject*, bool bErrorOccurred, TStateMachineStepStatus,
             const IPtr<IPostMessageUserData>&, const IPtr<IErrorObject>& error) {
        if (!bErrorOccurred || !error) return;
        noteFailure(error);
        if (requester_) requester_->sendErrorToRemoteClient(error, false);
      };
}

// Builds the memo line from the error object. An exception of class EFoo with type T gives "A EFoo
// error occurred, type(T).  Details: ...", any other error "An error occurred, type(T).  Details:
// ...".
void TRovioVideoLiaison::noteFailure(const IPtr<IErrorObject>& error) {
  if (!error) return;
  std::string type, text, className;
  error->getErrorType(type);
  error->getErrorMessage(text);
  error->getExceptionClassName(className);
  const std::string line = "error occurred, type(" + type + ").  Details: " + text;
  statemRovioLiaison_->addMemoLogLine(error->isException() ? "A " + className + " " + line
                                                           : "An " + line);
}

void TRovioVideoLiaison::onBgException(const Exception& E, bool& bRaiseException) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  // The exception is dealt with here and goes no further: it is turned into an error object for
  // the requester, and its text goes to the memo and the component error log.
  bRaiseException = false;
  IPtr<IErrorObject> error;
  exceptionToErrorObject(E, GENERAL_ERROR, error);
  statemRovioLiaison_->triggerSuccess(nullptr);
  statemRovioLiaison_->addMemoLogLine(DateTimeToStr(Now()) + " - ERROR: " + E.Message);
  postComponentErrorMessage(E.Message, parts_.owner->Name());
  // The requester comes last and may be unset, so the memo and the log have the error in either
  // case.
  if (requester_) requester_->sendErrorToRemoteClient(error, false);
}

// --- the steps ---

void TRovioVideoLiaison::bindSteps() {
  TVSI_StateMachineForSocket* m = statemRovioLiaison_;
  onExecute(stepConnect, [this, m] {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    // Comes first because it throws without a requester, which ends the step before the buffers or
    // the socket are touched.
    sendProgressMessage("Requesting video stream from Rovio");
    accumulator_.clear();
    // An earlier run leaves its part header as the delimiter. Without this reset the next reply's
    // head would be searched for the old boundary and its end would not be found.
    accumulator_.setDelimiter(HTTP_HEADER_END);
    contentType_.clear();
    boundary_.clear();
    // Bytes left from an earlier connection would otherwise be read as the beginning of the new
    // reply.
    m->getReceiveBuffer()->clear();
    TWSocketExtendedControl* socket = m->getSocket();
    socket->Addr = address_;
    socket->Port = IntToStr(int64_t(port_));
    socket->Connect();
  });
  stepConnect->OnProcessResults = rovioStepResults([m](const IPtr<IPostMessageUserData>& intf) {
    // Other socket events are ignored here, so the step keeps waiting until the session is
    // connected.
    if (isRovioSocketEvent(intf, SOCKET_EVENT_SESSION_CONNECTED)) m->nextStep();
  });

  onExecute(stepRequestVideoStream, [this, m] {
    // Both checks come before anything is sent, so an incomplete login raises its own message and
    // no request goes out.
    if (userName_.empty())
      throw Exception(std::string(kLiaisonRequestAt) +
                      "The image stream server user name variable is empty.");
    if (password_.empty())
      throw Exception(std::string(kLiaisonRequestAt) +
                      "The image stream server password variable is empty.");
    TDeviceConfiguration_remote stream;
    // Address and port come from the socket, not from address_ and port_, so the request names the
    // host this connection was opened to even if setStream was called in between.
    stream.ipAddress = m->getSocket()->Addr;
    stream.port = StrToInt(m->getSocket()->Port);
    stream.userName = userName_;
    stream.password = password_;
    m->getSocket()->sendText(buildRovioCameraRequest(stream));
  });
  // What the head step raises ends the run through the exception handler.
  stepRequestVideoStream->OnProcessResults =
      [this](TObject*, const IPtr<IPostMessageUserData>& intf, TStateMachineStepStatus&,
             IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        if (isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE)) readStreamHead();
      };

  onExecute(stepProcessJpegFrames, [this] {
    // Starting the clock here puts the first statistics pass at least a second after the stream's
    // start. Only the counts of the pass go back to zero; framesWritten_, framesDropped_ and the
    // averages carry on across runs.
    lastStatisticsPass_ = Now();
    lastStepTimer_ = lastStatisticsPass_;
    passFrames_ = 0;
    passDropped_ = 0;
    if (requester_)
      requester_->sendSimpleResult(newSimpleResult_basic("Rovio video stream has started."));
  });
  stepProcessJpegFrames->OnProcessResults = rovioStepResults(
      [this](const IPtr<IPostMessageUserData>& intf) {
        if (isRovioSocketEvent(intf, SOCKET_EVENT_DATA_AVAILABLE)) processJpegFrames();
      },
      "EProcessResults");
  stepProcessJpegFrames->OnTimer = [this](TObject*) -> IPtr<IStateMachineStepResult> {
    HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
    // The time of this tick is also an input of the drop-rate decision in statisticsPass, so the
    // timer does more than refresh the display.
    lastStepTimer_ = Now();
    showStatistics();
    return nullptr;
  };
}

void TRovioVideoLiaison::readStreamHead() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  const IPtr<IReceiveBufferForClientSocket>& buffer = statemRovioLiaison_->getReceiveBuffer();
  std::string head;
  {
    // Not had: the bytes stay in the receive buffer for the next event.
    TLiaisonAccumulatorLock lock(accumulator_, ROVIO_LIAISON_ACCUMULATOR_LOCK_MS);
    if (!lock.held()) return;
    // A head split over two reads gathers in the accumulator: the first event returns below as
    // incomplete, the second completes it. The receive buffer is emptied either way, so no byte is
    // added twice.
    const bool complete = accumulator_.isMessage(buffer.get(), false);
    buffer->clear();
    if (!complete) return;
    // Copied before the remainder moves to the front, because that move reuses the memory the head
    // lies in. The copy also lets the parsing and the log file run after the lock is released.
    head.assign(accumulator_.getBuffer(), size_t(accumulator_.getDataLength()));
    accumulator_.moveRemainderToFront();
  }
  if (!headReader_) return;
  std::string contentType, boundary;
  switch (headReader_->read(head, contentType, boundary)) {
    // This head is already out of the accumulator, so the step stays and the next data event looks
    // for the following one.
    case TRovioStreamHead::notAReply: return;
    case TRovioStreamHead::noBoundary:
      writeLogFile(getFullLogFilePath(), ROVIO_LIAISON_ACCUMULATOR_FILE, head);
      throw Exception(std::string(kLiaisonHeadAt) +
                      "The reply to the image stream data request did not contain a valid "
                      "boundary string.");
    case TRovioStreamHead::emptyBoundary:
      throw Exception(std::string(kLiaisonHeadAt) +
                      "The MIME multi-part message boundary string is empty.");
    case TRovioStreamHead::found: break;
  }
  contentType_ = contentType;
  boundary_ = boundary;
  buffer->clear();
  // What followed the head in the same reads is dropped here, and cutting begins with the bytes of
  // the next data event.
  accumulator_.clear();
  // From now on a message ends where the next part header begins, so a picture counts as whole
  // only once the header of its successor has arrived.
  accumulator_.setDelimiter(buildMultipartJpegPartHeader(boundary_));
  statemRovioLiaison_->nextStep();
}

void TRovioVideoLiaison::processJpegFrames() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  const IPtr<IReceiveBufferForClientSocket>& buffer = statemRovioLiaison_->getReceiveBuffer();
  ++dataEvents_;
  {
    TLiaisonAccumulatorLock lock(accumulator_, ROVIO_LIAISON_ACCUMULATOR_LOCK_MS);
    // Unlike in readStreamHead, a lock not had is an error here and fails the step.
    if (!lock.held())
      throw Exception(std::string(kLiaisonFramesAt) +
                      "Lock timed-out attempting to lock the incoming data accumulator.");
    int32_t skipped = 0;
    const bool complete = accumulator_.isLastMessage(buffer.get(), true, skipped);
    buffer->clear();
    if (complete) {
      // With three whole pictures in one read, the newest is written and skipped is 2, so both
      // drop counters rise by 2 and passFrames_ by 1.
      passDropped_ += skipped;
      framesDropped_ += skipped;
      // The pointer leads straight into the accumulator, so the picture must be written while the
      // lock is held and before the remainder is moved over it.
      writePicture(accumulator_.getBuffer(), accumulator_.getDataLength());
      accumulator_.moveRemainderToFront();
    }
  }
  // Passes are driven by data events: while no data arrives, no average gets a new value.
  if (diffMilliseconds(lastStatisticsPass_, Now()) >= 1000) statisticsPass();
}

void TRovioVideoLiaison::writePicture(const char* picture, int32_t length) {
  const IPtr<ISharedMemoryWithMutex> frames = getGlobalSharedMemoryWithMutex();
  // This wait blocks the calling thread for up to five seconds, with the accumulator still locked
  // by processJpegFrames.
  if (!frames->lock(ROVIO_LIAISON_FRAME_BUFFER_LOCK_MS))
    throw Exception(std::string(kLiaisonFramesAt) +
                    "Unable to lock the shared memory area for JPEG frames." + CRLF +
                    "Waited for " + IntToStr(int64_t(ROVIO_LIAISON_FRAME_BUFFER_LOCK_MS)) +
                    " milliseconds.");
  try {
    // The liaison adjusts nothing: the picture goes as the stream gave it.
    frames->saveBuffer_jpeg(picture, length, false, 0, 0);
  } catch (...) {
    // The mutex must be released on the error path too, or other users of the frame buffer would
    // stay locked out.
    frames->unlock();
    throw;
  }
  frames->unlock();
  // Reached only after a successful save, so a failed write counts as neither written nor dropped.
  ++framesWritten_;
  ++passFrames_;
}

void TRovioVideoLiaison::statisticsPass() {
  const TDateTime now = Now();
  // Whole seconds, rounded down and at least 1, so the divisions below cannot hit zero. 30 frames
  // in 2700 ms give 2700 / 1000 = 2 seconds and 15 frames per second.
  const int64_t seconds = std::max<int64_t>(1, diffMilliseconds(lastStatisticsPass_, now) / 1000);
  const double cpu = parts_.systemCpuUsage ? parts_.systemCpuUsage() : 0.0;
  framesPerSecond_->addValue(double(passFrames_) / double(seconds));
  droppedPerSecond_->addValue(double(passDropped_) / double(seconds));
  cpuUsage_->addValue(cpu);
  if (parts_.decision)
    rate_ = parts_.decision->calcFDPS(int(passDropped_), 0.0, cpu, lastStepTimer_);
  passFrames_ = 0;
  passDropped_ = 0;
  lastStatisticsPass_ = now;
}

void TRovioVideoLiaison::showStatistics() {
  TFrameletVideoStatistics* view = parts_.statistics;
  if (!view) return;
  view->lblFramesPerSecond->SetCaption("Avg. FPS: " +
                                       FormatFloat("0.00", framesPerSecond_->getMovingAverage()));
  view->lblFramesSkippedPerSecond->SetCaption(
      "Avg. Dropped FPS: " + FormatFloat("0.00", droppedPerSecond_->getMovingAverage()));
  view->lblVoluntaryFDPSRate->SetCaption("Voluntary Dropped FPS rate: " +
                                         FormatFloat("0.00", rate_));
  // nearbyint rounds halves to the even number in the default rounding mode, so 12.5 shows as 12
  // and 13.5 as 14.
  view->lblCPUUsage->SetCaption("CPU Usage: " +
                                IntToStr(int64_t(std::nearbyint(cpuUsage_->getMovingAverage()))));
  view->setMessageBufferCount(accumulator_.getDataLength());
  view->setMessageBufferRemainderCount(accumulator_.getRemainderLength());
}
