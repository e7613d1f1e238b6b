/*
 * Runs a source's fill and deliver functions in a loop on a thread of its own and reports once how
 * the loop ended. Run makes the thread and Stop joins it; the thread holds references to the
 * owner's three functions, so the owner must outlive it.
 */
#include "media/source_stream.h"

#include "plat/thread.h"
#include "rtl/exception.h"

class TSourceStreamThread : public TThread {
 public:
  TSourceStreamThread(TMemAllocator& allocator, const TSourceStream::FillProc& fill,
                      const TSourceStream::DeliverProc& deliver,
                      const TSourceStream::EndProc& onEnd)
      : TThread(true), allocator_(allocator), fill_(fill), deliver_(deliver), onEnd_(onEnd) {}

 protected:
  void Execute() override {
    NameThreadForDebugging("source stream");
    HRESULT hr = S_OK;
    // The flag is looked at between samples only, so a fill under way is finished and its sample
    // delivered before a stop takes effect.
    while (!Terminated()) {
      std::unique_ptr<TMediaSample> sample = allocator_.GetBuffer();
      hr = fill_(sample.get());
      if (hr != S_OK) break;
      hr = deliver_(*sample);
      if (hr != S_OK) break;
    }
    if (hr == S_OK) hr = S_FALSE;  // stopped from outside: the stream ended
    if (onEnd_) onEnd_(hr);
  }

 private:
  TMemAllocator& allocator_;
  const TSourceStream::FillProc& fill_;
  const TSourceStream::DeliverProc& deliver_;
  const TSourceStream::EndProc& onEnd_;
};

TSourceStream::TSourceStream(FillProc fill, DeliverProc deliver, EndProc onEnd)
    : fill_(std::move(fill)), deliver_(std::move(deliver)), onEnd_(std::move(onEnd)) {}

TSourceStream::~TSourceStream() {
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
  }
}

void TSourceStream::Run(TMemAllocator& allocator) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(graphThread_);
  // A thread that ended by itself still counts here, although isRunning is already false: Stop has
  // to come before the next Run.
  if (thread_) throw Exception("(TSourceStream.Run) The stream is already running.");
  thread_ = std::make_unique<TSourceStreamThread>(allocator, fill_, deliver_, onEnd_);
  thread_->Start();
}

void TSourceStream::Stop() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(graphThread_);
  if (!thread_) return;
  thread_->Terminate();
  thread_->WaitFor();
  thread_.reset();
}

bool TSourceStream::isRunning() const { return thread_ && !thread_->Finished(); }
