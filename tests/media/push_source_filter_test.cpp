// The chains' push source: the pin's latency floor and buffer size, the samples it fills from its
// store in both waiting styles with their times, the format check, and the shut-down that ends
// a waiting stream. The store's waits run on the virtual clock; the error boxes of the streaming
// thread are queued to the GUI thread, which the test pumps.
#include "media/push_source_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "common/fn_thread.h"
#include "common/virtual_time.h"
#include "vcl/dialogs.h"

namespace {

// Notes every dialog and answers it at once.
class RecordingDialogs : public vcl::DialogService {
 public:
  vcl::DialogAnswer execute(const vcl::DialogRequest& request) override {
    // The guard lets a dialog be noted on one thread while the test reads the list on another.
    std::lock_guard<std::mutex> guard(lock);
    requests.push_back(request);
    return vcl::defaultAnswer(request);
  }
  // Hands back a copy made under the lock, so a test can index the result while further dialogs
  // may still arrive.
  std::vector<vcl::DialogRequest> seen() {
    std::lock_guard<std::mutex> guard(lock);
    return requests;
  }
  std::mutex lock;
  std::vector<vcl::DialogRequest> requests;
};

// The byte rate is 8000 frames of 2 bytes, 16000 a second, so 100 ms is 1600 bytes, the block size
// used in these tests.
constexpr WAVEFORMATEX kMono8k{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
constexpr WAVEFORMATEX kStereo8k{WAVE_FORMAT_PCM, 2, 8000, 32000, 4, 16, 0};

class PushSource : public ::testing::Test {
 protected:
  // Installs the recorder before a filter exists and keeps the service it replaced, which the
  // destructor puts back so that later tests do not report into this one.
  PushSource() : dialogs_(std::make_shared<RecordingDialogs>()) {
    previous_ = vcl::setDialogService(dialogs_);
  }
  ~PushSource() override { vcl::setDialogService(previous_); }

  std::unique_ptr<TPushSourceFilterBase_wavaudio> make(TBufStorBlockStyle style,
                                                       const WAVEFORMATEX& format = kMono8k,
                                                       uint32_t latency = 100) {
    // Starts as a failure, so the S_OK expected below must have been written by the constructor.
    HRESULT hr = E_FAIL;
    auto filter = std::make_unique<TPushSourceFilterBase_wavaudio>(
        style, "DXChain_robotSpeaker", PUSH_SOURCE_FILTER_NAME, format, hr, 0, latency);
    EXPECT_EQ(hr, S_OK);
    return filter;
  }

  // Declared first, so virtual time is in place before the other members are built and outlives
  // them at the end.
  hubtest::VirtualTime time_;
  std::shared_ptr<RecordingDialogs> dialogs_;
  std::shared_ptr<vcl::DialogService> previous_;
};

// A latency that is too short is reported through `hr` and a dialog, while a blank chain name or a
// 12-bit format raises an exception. The dialog is there at once, without pumping messages,
// because the constructor runs on the test's own thread.
TEST_F(PushSource, TheLatencyFloorIsFiftyMilliseconds) {
  HRESULT hr = S_OK;
  TPushSourceFilterBase_wavaudio refused(bsbsDataReady, "chain", PUSH_SOURCE_FILTER_NAME, kMono8k,
                                         hr, 0, 49);
  EXPECT_EQ(hr, E_FAIL);
  ASSERT_EQ(dialogs_->seen().size(), 1u);
  EXPECT_EQ(dialogs_->seen()[0].caption, std::string(PUSH_SOURCE_FILTER_NAME) + " - filter error");
  EXPECT_EQ(dialogs_->seen()[0].text,
            "(TPushSourcePinBase_wavaudio.Create) The buffer latency in milliseconds is less than "
            "50.");
  // `hr` still holds E_FAIL from the refused filter, so S_OK here is this constructor's own
  // result. With 49 refused and 50 accepted, the limit itself is allowed.
  TPushSourceFilterBase_wavaudio accepted(bsbsDataReady, "chain", PUSH_SOURCE_FILTER_NAME,
                                          kMono8k, hr, 0, 50);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(accepted.pin().name(), "Out");
  EXPECT_THROW(TPushSourceFilterBase_wavaudio(bsbsDataReady, " ", "f", kMono8k, hr, 0, 100),
               Exception);
  EXPECT_THROW(TPushSourceFilterBase_wavaudio(bsbsDataReady, "chain", "f",
                                              WAVEFORMATEX{1, 1, 8000, 16000, 2, 12, 0}, hr, 0, 100),
               Exception);
}

// The size is the byte rate times the latency, cut to a whole number of frames: 16000 * 0.1 =
// 1600, 32000 * 0.1 = 3200. For 11025 Hz stereo, 44100 * 0.05 = 2205 is not a multiple of the
// 4-byte frame, so 2204 is used; a split frame would shift the channels of what follows.
TEST_F(PushSource, ABufferIsOneLatencyOfWholeSampleFrames) {
  struct Case {
    WAVEFORMATEX format;
    uint32_t latency;
    int32_t bytes;
  };
  const Case cases[] = {
      {kMono8k, 100, 1600},
      {kStereo8k, 100, 3200},
      {WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 11025, 44100, 4, 16, 0}, 50, 2204},  // 2205 rounded down
  };
  for (const Case& c : cases) {
    auto filter = make(bsbsEnoughData, c.format, c.latency);
    TMemAllocator allocator;
    ALLOCATOR_PROPERTIES request;
    EXPECT_EQ(filter->pin().DecideBufferSize(&allocator, &request), S_OK);
    EXPECT_EQ(request.cBuffers, 2);
    EXPECT_EQ(request.cbBuffer, c.bytes);
    // The size must also reach the allocator, not just the request structure, since the allocator
    // is what the samples are made from.
    EXPECT_EQ(allocator.properties().cbBuffer, c.bytes);
  }
  auto filter = make(bsbsEnoughData);
  EXPECT_EQ(filter->pin().DecideBufferSize(nullptr, nullptr), E_POINTER);
}

TEST_F(PushSource, DataReadySamplesCarryTheMasterTimes) {
  auto filter = make(bsbsDataReady);
  std::vector<uint8_t> block(1600, 1);
  // The time given is that of the block's end, in seconds. In units of 100 ns, 2.0 s is 20000000,
  // and 1600 bytes at 16000 a second last 1000000, so the sample runs from 19000000 to 20000000.
  // The block has to be stored before FillBuffer, which would otherwise wait on this same thread.
  filter->collection().addDataAndSetSampleTime("capture", block.data(), 1600, 2.0);
  TMediaSample sample(1600);
  ASSERT_EQ(filter->pin().FillBuffer(&sample), S_OK);
  REFERENCE_TIME start = 0, stop = 0;
  ASSERT_TRUE(sample.GetTime(start, stop));
  EXPECT_EQ(start, 19000000);
  EXPECT_EQ(stop, 20000000);
  EXPECT_TRUE(sample.IsSyncPoint());
  EXPECT_EQ(sample.GetActualDataLength(), 1600);
  EXPECT_EQ(sample.GetPointer()[0], 1);
  EXPECT_EQ(filter->pin().FillBuffer(nullptr), E_POINTER);
}

TEST_F(PushSource, EnoughDataSamplesAtTimeZeroFollowTheByteCount) {
  auto filter = make(bsbsEnoughData);
  std::vector<uint8_t> block(3200, 0);
  // Only 1600 of the vector's 3200 bytes are stored. With a sample time of zero the times come
  // from the bytes already delivered: from byte 0 to byte 1600, or 0 to 1000000 units, after which
  // the index stands at 1600.
  filter->collection().addDataAndSetSampleTime("capture", block.data(), 1600, 0.0);
  TMediaSample sample(1600);
  ASSERT_EQ(filter->pin().FillBuffer(&sample), S_OK);
  // Starting at -1 makes a start of 0 distinguishable from a time that was never written.
  REFERENCE_TIME start = -1, stop = -1;
  sample.GetTime(start, stop);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, 1000000);
  EXPECT_EQ(filter->pin().waveByteIndex(), 1600);
}

TEST_F(PushSource, AnotherConnectionFormatRefusesTheSampleWithoutHoldingTheStream) {
  auto filter = make(bsbsEnoughData);
  std::vector<uint8_t> block(1600, 0);
  filter->collection().addData("capture", block.data(), false, 1600);
  // The store still holds mono data while the connection now says stereo. A full block is ready,
  // so the refusal comes from the format comparison and not from a wait for data.
  filter->pin().setConnectionFormat(kStereo8k);
  TMediaSample sample(1600);
  EXPECT_EQ(filter->pin().FillBuffer(&sample), E_FAIL);
  EXPECT_TRUE(dialogs_->seen().empty());  // queued, not shown on the streaming thread
  // Runs the messages queued for the GUI thread; the error box appears only now.
  time_->settle();
  ASSERT_EQ(dialogs_->seen().size(), 1u);
  EXPECT_EQ(dialogs_->seen()[0].caption, PUSH_SOURCE_FILTER_ERROR_CAPTION);
  // rfind with position 0 is a "starts with" test: just the fixed beginning is compared, leaving
  // the description of the two formats open.
  EXPECT_EQ(dialogs_->seen()[0].text.rfind(
                "(TPushSourcePinBase_wavaudio.doFillBufferIfEnoughData) The wave format of the "
                "incoming media sample does not match ours.\r\n > Incoming sample: ",
                0),
            0u);
}

TEST_F(PushSource, TheShutDownEndsAWaitingStreamAtOnce) {
  // Both styles wait differently for data, so the shut-down has to release each of them.
  for (TBufStorBlockStyle style : {bsbsDataReady, bsbsEnoughData}) {
    auto filter = make(style);
    HRESULT result = S_OK;
    // The lambda uses `filter` and `result` by reference; the thread is declared after both, and
    // `result` is read only after WaitFor.
    hubtest::TFnThread streaming([&] {
      TMediaSample sample(1600);
      result = filter->pin().FillBuffer(&sample);
    });
    streaming.Start();
    // A minute of virtual time passes with an empty store, and the stream must still be waiting:
    // lack of data alone does not end it.
    time_->advance(60000);
    EXPECT_FALSE(streaming.Finished()) << style;
    const plat::Ticks before = plat::clock().ticks();
    // Has to come before WaitFor, as nothing else here wakes the waiting FillBuffer. The unchanged
    // tick count then shows that the shut-down ended the wait, not a time-out.
    filter->collection().prepareForShutdown();
    streaming.WaitFor();
    EXPECT_EQ(result, S_FALSE) << style;
    EXPECT_EQ(plat::clock().ticks(), before);
  }
}

}  // namespace
