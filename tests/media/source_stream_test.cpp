// The push source's streaming thread: samples filled from the store reach the downstream
// receiver in order with their times, a failure ends the stream with its result, and chains
// started and stopped every 200 ms while a capture thread posts into them end cleanly each time
// (the run the thread sanitizer reads). Time runs on the virtual clock.
#include "media/source_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "common/fn_thread.h"
#include "common/virtual_time.h"
#include "media/push_source_filter.h"
#include "plat/clock.h"

namespace {

constexpr WAVEFORMATEX kSourceMono8k{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};

// What reached the end of the chain.
struct Received {
  std::mutex lock;
  std::vector<REFERENCE_TIME> starts, stops;
  int64_t bytes = 0;
  std::atomic<int> ends{0};
  HRESULT endResult = S_OK;

  HRESULT take(TMediaSample& sample) {
    std::lock_guard<std::mutex> guard(lock);
    REFERENCE_TIME start, stop;
    sample.GetTime(start, stop);
    starts.push_back(start);
    stops.push_back(stop);
    bytes += sample.GetActualDataLength();
    return S_OK;
  }
  void end(HRESULT hr) {
    std::lock_guard<std::mutex> guard(lock);
    endResult = hr;
    ++ends;
  }
};

// One chain's source: the filter, its allocator and its stream into `received`.
struct Chain {
  explicit Chain(Received& received) {
    HRESULT hr = E_FAIL;
    filter = std::make_unique<TPushSourceFilterBase_wavaudio>(
        bsbsDataReady, "chain", PUSH_SOURCE_FILTER_NAME, kSourceMono8k, hr, 0, 100);
    ALLOCATOR_PROPERTIES request;
    filter->pin().DecideBufferSize(&allocator, &request);
    stream = std::make_unique<TSourceStream>(
        [this](TMediaSample* sample) { return filter->pin().FillBuffer(sample); },
        [&received](TMediaSample& sample) { return received.take(sample); },
        [&received](HRESULT result) { received.end(result); });
    stream->Run(allocator);
  }
  void stop() {
    filter->collection().prepareForShutdown();
    stream->Stop();
  }
  std::unique_ptr<TPushSourceFilterBase_wavaudio> filter;
  TMemAllocator allocator;
  std::unique_ptr<TSourceStream> stream;
};

// Posts a 100 ms block with its capture time every 100 ms until told to stop or refused.
class StreamCapture {
 public:
  explicit StreamCapture(TBufferStorageCollection& store)
      : store_(store), thread_([this] { run(); }) {
    thread_.Start();
  }
  ~StreamCapture() {
    stop_ = true;
    thread_.WaitFor();
  }
  int posted() const { return posted_; }

 private:
  void run() {
    std::vector<uint8_t> block(1600, 0);
    double time = 1.0;
    while (!stop_) {
      try {
        store_.postDataAndSetSampleTime("capture", block.data(), 1600, time);
      } catch (const Exception&) {
        return;  // the store's posting thread has ended
      }
      ++posted_;
      time += 0.1;
      Sleep(100);
    }
  }
  TBufferStorageCollection& store_;
  std::atomic<bool> stop_{false};
  std::atomic<int> posted_{0};
  hubtest::TFnThread thread_;
};

class SourceStream : public ::testing::Test {
 protected:
  hubtest::VirtualTime time_;
};

TEST_F(SourceStream, SamplesFollowTheCaptureTimesAndTheShutDownEndsTheStream) {
  Received received;
  {
    Chain chain(received);
    StreamCapture capture(chain.filter->collection());
    time_->advance(1000);
    chain.stop();
  }
  ASSERT_GE(received.starts.size(), 9u);
  EXPECT_EQ(received.starts[0], 9000000);  // the first block covers the 100 ms before it
  EXPECT_EQ(received.stops[0], 10000000);
  for (size_t i = 1; i < received.starts.size(); ++i)
    EXPECT_EQ(received.starts[i], received.stops[i - 1]) << i;
  EXPECT_EQ(received.bytes, int64_t(received.starts.size()) * 1600);
  EXPECT_EQ(received.ends, 1);
  EXPECT_EQ(received.endResult, S_FALSE);
}

TEST_F(SourceStream, ARefusedDeliveryEndsTheStreamWithItsResult) {
  TMemAllocator allocator;
  ALLOCATOR_PROPERTIES request{2, 16, 0, 0}, actual;
  allocator.SetProperties(request, actual);
  int fills = 0;
  HRESULT ended = S_OK;
  {
    TSourceStream stream([&](TMediaSample*) { return ++fills, S_OK; },
                         [&](TMediaSample&) { return fills == 3 ? E_FAIL : S_OK; },
                         [&](HRESULT hr) { ended = hr; });
    stream.Run(allocator);
    time_->advance(10);
    stream.Stop();
  }
  EXPECT_EQ(fills, 3);
  EXPECT_EQ(ended, E_FAIL);
}

TEST_F(SourceStream, FiftyStartsAndStopsEveryTwoHundredMilliseconds) {
  for (int cycle = 0; cycle < 50; ++cycle) {
    Received received;
    Chain chain(received);
    {
      StreamCapture capture(chain.filter->collection());
      time_->advance(200);
      chain.stop();
    }
    EXPECT_EQ(received.ends, 1) << cycle;
    EXPECT_EQ(received.endResult, S_FALSE) << cycle;
  }
}

}  // namespace
