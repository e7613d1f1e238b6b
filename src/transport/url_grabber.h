#pragma once
// The URL grabber base: a component that fetches the contents of one URL on a transfer thread
// into a file or a memory stream and reports status, progress, completion and errors through
// events on the main thread; and its time-out monitor, a one-second timer that cuts a transfer
// off after a set number of ticks and reports the time-out once. A concrete grabber supplies the
// thread that does the transfer (http_url_grabber.h).
// The grabber and its events belong to the main thread; the transfer thread reaches them only
// through Synchronize. Never change a grabber's URL while it runs, and never let a transfer
// thread report an error of its own after the monitor aborted it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plat/thread.h"
#include "rtl/exception.h"
#include "vcl/component.h"
#include "vcl/timer.h"

RTL_DECLARE_EXCEPTION(EGrabberNotStopped, Exception)

enum TJvOutputMode { omFile, omStream };
enum TJvGrabberStatus { gsStopped = 0, gsConnecting, gsGrabbing };

class TJvCustomUrlGrabber;

using TJvGrabberDoneFileEvent =
    std::function<void(TJvCustomUrlGrabber* Sender, const std::string& FileName, int64_t FileSize,
                       const std::string& Url)>;
using TJvGrabberDoneStreamEvent =
    std::function<void(TJvCustomUrlGrabber* Sender, const std::string& Stream, int64_t StreamSize,
                       const std::string& Url)>;
using TJvGrabberErrorEvent =
    std::function<void(TJvCustomUrlGrabber* Sender, const std::string& ErrorMsg)>;
// Clearing Continue ends the transfer without completion.
using TJvGrabberProgressEvent =
    std::function<void(TJvCustomUrlGrabber* Sender, int64_t Position, int64_t TotalSize,
                       const std::string& Url, bool& Continue)>;
using TJvGrabberNotifyEvent = std::function<void(TJvCustomUrlGrabber* Sender)>;

// The parts of a URL after the class's protocol marker: [user[:password]@]host[:port][/path].
// A URL that begins with the marker (letter case ignored) loses it first; a port that is not a
// number is 0.
struct TJvUrlParts {
  std::string host;
  std::string path;
  std::string userName;
  std::string password;
  uint32_t port = 0;
};
TJvUrlParts ParseUrl(const std::string& url, const std::string& protocolMarker);

// One transfer of a grabber, created suspended. The concrete thread runs the transfer in Grab()
// and reports through the protected steps, which run on the main thread.
class TJvCustomUrlGrabberThread : public TThread {
 public:
  explicit TJvCustomUrlGrabberThread(TJvCustomUrlGrabber* grabber);
  RTL_CLASS_NAME(TJvCustomUrlGrabberThread, TThread)

  std::atomic<bool> Continue{true};
  // Set by the monitor before it closes the internet handle: the failure that follows is its
  // doing and is not reported.
  std::atomic<bool> Aborted{false};
  std::string ErrorText;  // the transfer thread's

  // Main thread: closes the transfer's open internet handle, which makes the thread's blocked
  // network call return; false when it has none open or closing it failed.
  virtual bool CloseInternetHandle() = 0;
  // Main thread: wakes a thread that was asked to terminate from its blocked network call.
  virtual void WakeUp() {}

 protected:
  void Execute() override;
  // The transfer. Raising ends it; the message is reported as an error.
  virtual void Grab() = 0;

  // The reports of a transfer, each run on the main thread.
  void StatusChanged(TJvGrabberStatus status);
  // False when OnProgress cleared Continue.
  bool Progress(int64_t position, int64_t totalSize);
  // With omFile: the bytes saved to FileName, then OnDoneFile; with omStream: OnDoneStream.
  void Done(const std::string& stream);
  // Status := stopped, then OnError with ErrorText, unless the grabber reported a time-out.
  void Error();

  TJvCustomUrlGrabber* Grabber() const { return grabber_; }

 private:
  TJvCustomUrlGrabber* grabber_;
};

class TJvCustomUrlGrabber : public TComponent {
 public:
  explicit TJvCustomUrlGrabber(TComponent* AOwner);
  ~TJvCustomUrlGrabber() override;  // stops a running transfer
  RTL_CLASS_NAME(TJvCustomUrlGrabber, TComponent)

  // Set to a URL; kept as the protocol marker + host [+ "/" + path]. User name, password and
  // port found in it replace the properties. Raises EGrabberNotStopped while a transfer runs.
  const std::string& Url() const { return url_; }
  void SetUrl(const std::string& value);
  std::string UserName;
  std::string Password;
  uint32_t Port = 0;
  std::string Agent = "JEDI-VCL";
  std::string FileName = "output.txt";
  TJvOutputMode OutputMode = omFile;

  TJvGrabberDoneFileEvent OnDoneFile;
  TJvGrabberDoneStreamEvent OnDoneStream;
  TJvGrabberErrorEvent OnError;
  TJvGrabberProgressEvent OnProgress;
  TJvGrabberNotifyEvent OnStatusChange;
  TJvGrabberNotifyEvent OnConnectionClosed;

  // Stops a running transfer, then starts a new one; the monitor runs when the countdown is
  // above 0.
  void Start();
  // Asks the running transfer to end and waits for it.
  void Stop();

  TJvGrabberStatus Status() const { return status_.load(); }
  // The monitor's ticks left before the time-out (0: no monitor). Set before Start; a time-out
  // uses it up.
  int32_t TimeOutCountdown() const { return timeOutCountdown_; }
  void SetTimeOutCountdown(int32_t ticks) { timeOutCountdown_ = ticks; }
  bool TimedOut() const { return timedOut_; }
  TTimer* MonitorTimer() const { return timer_; }

  // The class's protocol marker, such as "http://".
  virtual std::string ProtocolMarker() const = 0;

 protected:
  // A new transfer thread of the class for this grabber, created suspended.
  virtual std::unique_ptr<TJvCustomUrlGrabberThread> CreateGrabberThread() = 0;

 private:
  friend class TJvCustomUrlGrabberThread;
  void timeOutMonitor(TObject* Sender);
  void endStep();  // main thread, when the transfer thread ends

  std::string url_;
  std::atomic<TJvGrabberStatus> status_{gsStopped};
  std::unique_ptr<TJvCustomUrlGrabberThread> thread_;
  TTimer* timer_;  // owned
  int32_t timeOutCountdown_ = 0;
  bool timedOut_ = false;
};
