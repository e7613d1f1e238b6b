#pragma once
// The HTTP URL grabber: a URL grabber whose transfer thread fetches an http:// URL with the
// transfer library. The thread waits for its connection through plat (plat/io_wait.h), so it
// counts as waiting for the clock while nothing arrives, and the time-out monitor's abort
// wakes it from that wait; an aborted or terminated transfer ends without reports.
// Main thread, as every grabber; the transfer library is used on the transfer thread only,
// apart from the wake-up, which may come from any thread.
#include <memory>
#include <mutex>
#include <string>

#include "transport/url_grabber.h"

class TJvHttpUrlGrabber : public TJvCustomUrlGrabber {
 public:
  explicit TJvHttpUrlGrabber(TComponent* AOwner);
  RTL_CLASS_NAME(TJvHttpUrlGrabber, TJvCustomUrlGrabber)

  std::string ProtocolMarker() const override { return "http://"; }

 protected:
  std::unique_ptr<TJvCustomUrlGrabberThread> CreateGrabberThread() override;
};

// Adds the HTTP grabber to the process's grabber classes (once, however often called).
void RegisterHttpUrlGrabber();

class TJvHttpUrlGrabberThread : public TJvCustomUrlGrabberThread {
 public:
  explicit TJvHttpUrlGrabberThread(TJvHttpUrlGrabber* grabber);
  ~TJvHttpUrlGrabberThread() override;
  RTL_CLASS_NAME(TJvHttpUrlGrabberThread, TJvCustomUrlGrabberThread)

  bool CloseInternetHandle() override;
  void WakeUp() override;

 protected:
  void Grab() override;

 private:
  struct Transfer;
  // What the transfer needs of the grabber, taken when the thread is made.
  std::string url_, userName_, password_, agent_;
  uint32_t port_;
  std::mutex handleMutex_;
  void* internetHandle_ = nullptr;  // the open transfer's multi handle, under handleMutex_
};
