#pragma once
// TSourceStream: the streaming thread of a push-model source pin: it takes a sample of the size
// the pin decided, has the pin fill it and hands it downstream, again and again, until the pin
// answers S_FALSE (end of stream) or a failure, or the stream is stopped.
//
// Threads: Run and Stop on the thread that runs the graph (a checker holds them to it); the
// fill and the delivery run on the stream's own thread; the end handler runs there too, once.
// Never: Stop does not end a fill that waits for data by itself: the source's store is shut down
// first (prepareForShutdown), which releases the wait; Stop then joins the thread.
#include <functional>
#include <memory>

#include "media/media_sample.h"
#include "plat/thread_checker.h"
#include "rtl/interfaces.h"

class TSourceStreamThread;

class TSourceStream {
 public:
  using FillProc = std::function<HRESULT(TMediaSample*)>;
  using DeliverProc = std::function<HRESULT(TMediaSample&)>;
  // hr: S_FALSE for the end of the stream, the failure that ended it otherwise.
  using EndProc = std::function<void(HRESULT hr)>;

  TSourceStream(FillProc fill, DeliverProc deliver, EndProc onEnd);
  ~TSourceStream();
  TSourceStream(const TSourceStream&) = delete;
  TSourceStream& operator=(const TSourceStream&) = delete;

  // Starts the thread with samples from allocator (its properties decided).
  void Run(TMemAllocator& allocator);
  // Joins the thread (the fill must have been released, see above); stopping a stream that
  // does not run does nothing.
  void Stop();
  bool isRunning() const;

 private:
  plat::ThreadChecker graphThread_;
  FillProc fill_;
  DeliverProc deliver_;
  EndProc onEnd_;
  std::unique_ptr<TSourceStreamThread> thread_;
};
