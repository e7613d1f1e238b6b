/*
 * Runs one URL transfer at a time on its own thread and brings its results to the main thread.
 * Start creates the thread, whose Execute calls the concrete Grab; the reports Grab makes pass
 * through Synchronize to the grabber's events, and endStep closes the run. Meanwhile a timer on
 * the main thread counts down and may abort the transfer. The status, Aborted and timedOut_ flags
 * tie the two sides together, so the order in which they are set matters.
 */
#include "transport/url_grabber.h"

#include <fstream>

#include "rtl/sysutils.h"

namespace {

// One tick a second, so the countdown is roughly in seconds.
constexpr UINT kMonitorIntervalMs = 1000;

const std::string kTimeOutText =
    "Time out occurred while attempting to retrieve URL contents for URL: ";

}  // namespace

TJvUrlParts ParseUrl(const std::string& url, const std::string& protocolMarker) {
  TJvUrlParts parts;
  std::string rest = url;
  // Only a leading marker is one: a marker further on belongs to the path or query.
  if (rest.size() >= protocolMarker.size() &&
      AnsiSameText(rest.substr(0, protocolMarker.size()), protocolMarker))
    rest.erase(0, protocolMarker.size());
  std::string host = rest;
  // The path is cut off first, so an '@' or ':' inside it is not taken for a login or a port.
  if (const size_t slash = rest.find('/'); slash != std::string::npos) {
    host = rest.substr(0, slash);
    parts.path = rest.substr(slash + 1);
  }
  // The login must go before the port is looked for, as its colon would otherwise be found first.
  if (const size_t at = host.find('@'); at != std::string::npos) {
    parts.userName = host.substr(0, at);
    host.erase(0, at + 1);
    if (const size_t colon = parts.userName.find(':'); colon != std::string::npos) {
      parts.password = parts.userName.substr(colon + 1);
      parts.userName.erase(colon);
    }
  }
  if (const size_t colon = host.find(':'); colon != std::string::npos) {
    int64_t port = 0;
    // A number outside the range of uint32_t also leaves the port at 0, which SetUrl reads as not
    // given.
    if (TryStrToInt64(host.substr(colon + 1), port) && port >= 0 && port <= 0xFFFFFFFFll)
      parts.port = uint32_t(port);
    host.erase(colon);
  }
  parts.host = host;
  return parts;
}

// ---- The transfer thread ----

TJvCustomUrlGrabberThread::TJvCustomUrlGrabberThread(TJvCustomUrlGrabber* grabber)
    : TThread(true), grabber_(grabber) {}

void TJvCustomUrlGrabberThread::Execute() {
  grabber_->status_ = gsStopped;
  std::string failure;
  bool failed = false;
  try {
    Grab();
  } catch (const Exception& e) {
    failed = true;
    failure = e.Message;
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  }
  std::exception_ptr raised;  // by OnError: kept as the thread's fatal exception
  // A failure caused by the monitor's abort stays silent, because the monitor reports the time-out
  // itself.
  if (failed && !Aborted) {
    ErrorText = failure;
    try {
      Error();
    } catch (...) {
      raised = std::current_exception();
    }
  }
  grabber_->status_ = gsStopped;
  // Runs even after a failed transfer or a raising OnError, which is why that exception is held
  // back until the next line.
  Synchronize([this] { grabber_->endStep(); });
  if (raised) std::rethrow_exception(raised);
}

void TJvCustomUrlGrabberThread::StatusChanged(TJvGrabberStatus status) {
  grabber_->status_ = status;
  Synchronize([this] {
    if (grabber_->OnStatusChange) grabber_->OnStatusChange(grabber_);
  });
}

bool TJvCustomUrlGrabberThread::Progress(int64_t position, int64_t totalSize) {
  Synchronize([&] {
    // The event needs a plain bool reference, which an atomic cannot give, so the value goes
    // through a local copy.
    bool go = Continue;
    if (grabber_->OnProgress)
      grabber_->OnProgress(grabber_, position, totalSize, grabber_->Url(), go);
    Continue = go;
  });
  return Continue;
}

void TJvCustomUrlGrabberThread::Done(const std::string& stream) {
  Synchronize([&] {
    TJvCustomUrlGrabber* g = grabber_;
    if (g->OutputMode == omStream) {
      if (g->OnDoneStream) g->OnDoneStream(g, stream, int64_t(stream.size()), g->Url());
      return;
    }
    std::ofstream out(g->FileName, std::ios::binary | std::ios::trunc);
    out.write(stream.data(), std::streamsize(stream.size()));
    out.close();
    // A failed open, write or close each leaves the stream in a failed state, so this one test
    // covers all three. It comes after close because the last bytes may be written only then.
    if (!out) throw Exception("Cannot create file \"" + g->FileName + "\".");
    if (g->OnDoneFile) g->OnDoneFile(g, g->FileName, int64_t(stream.size()), g->Url());
  });
}

void TJvCustomUrlGrabberThread::Error() {
  // Set before the event, so an OnError handler already sees a stopped grabber.
  grabber_->status_ = gsStopped;
  Synchronize([this] {
    // After a time-out the thread's own reports are dropped.
    if (!grabber_->timedOut_ && grabber_->OnError) grabber_->OnError(grabber_, ErrorText);
  });
}

// ---- The grabber ----

TJvCustomUrlGrabber::TJvCustomUrlGrabber(TComponent* AOwner)
    : TComponent(AOwner), timer_(new TTimer(this)) {
  timer_->SetEnabled(false);
  timer_->SetInterval(kMonitorIntervalMs);
  timer_->OnTimer = [this](TObject* Sender) { timeOutMonitor(Sender); };
}

TJvCustomUrlGrabber::~TJvCustomUrlGrabber() { Stop(); }

void TJvCustomUrlGrabber::SetUrl(const std::string& value) {
  if (Status() != gsStopped)
    throw EGrabberNotStopped("The grabber is not stopped, you cannot change its URL.");
  const TJvUrlParts parts = ParseUrl(value, ProtocolMarker());
  if (!parts.userName.empty()) UserName = parts.userName;
  if (!parts.password.empty()) Password = parts.password;
  if (parts.port != 0) Port = parts.port;
  url_ = ProtocolMarker() + parts.host;
  if (!parts.path.empty()) url_ += "/" + parts.path;
}

void TJvCustomUrlGrabber::Start() {
  Stop();
  thread_ = CreateGrabberThread();
  // Cleared only after Stop has waited for the old thread, so that thread's last reports still
  // meet the old flag. The countdown is not reset here.
  timedOut_ = false;
  thread_->Start();
  if (timeOutCountdown_ > 0) timer_->SetEnabled(true);
}

void TJvCustomUrlGrabber::Stop() {
  if (!thread_) return;
  // Termination is requested before the wake-up, so the woken thread finds the request; the object
  // is freed only once the thread has ended.
  thread_->Terminate();
  thread_->WakeUp();
  thread_->WaitFor();
  thread_.reset();
}

// Without a handler the timer is left on, and its next tick switches it off when it finds the
// thread finished.
void TJvCustomUrlGrabber::endStep() {
  if (OnConnectionClosed) {
    timer_->SetEnabled(false);
    OnConnectionClosed(this);
  }
}

void TJvCustomUrlGrabber::timeOutMonitor(TObject*) {
  if (!thread_ || thread_->Finished()) {
    timer_->SetEnabled(false);
    return;
  }
  // With a countdown of 3, three ticks lower it to 0 and the fourth cuts the transfer off.
  if (timeOutCountdown_ > 0) {
    --timeOutCountdown_;
    return;
  }
  timer_->SetEnabled(false);
  // Set before the abort: what the ending thread still reports is not reported after the
  // time-out's own text.
  if (OnError) timedOut_ = true;
  // Must precede closing the handle, since the blocked call may fail at once and Execute then
  // tests this flag.
  thread_->Aborted = true;
  thread_->CloseInternetHandle();
  Stop();
  if (!OnError) throw Exception("(TJvCustomUrlGrabber.timeOutMonitor) " + kTimeOutText + Url());
  OnError(this, kTimeOutText + Url());
}
