#pragma once
// The robot's streams as the sound processing reaches them: only the speaker's side counts, every
// other operation does nothing. SpeakerOnlyStreams leaves each block to the one who uses it (a
// bench writes it to a socket); SpeakerStreams keeps each block handed on (on whatever thread
// hands it), and whether the speaker streams.
#include <atomic>
#include <mutex>
#include <vector>

#include "server/rovio_stream_operations.h"

namespace servertest {

class SpeakerOnlyStreams : public IRovioStreamOperations {
 public:
  void startVideo(const IPtr<ITinySocketEasyInterface>&) override {}
  void stopVideo(const IPtr<ITinySocketEasyInterface>&) override {}
  void startAudioIn(const IPtr<ITinySocketEasyInterface>&, bool) override {}
  void stopAudioIn(const IPtr<ITinySocketEasyInterface>&, bool) override {}
  void startAudioOut(const IPtr<ITinySocketEasyInterface>&, bool) override {}
  void stopAudioOut(const IPtr<ITinySocketEasyInterface>&, bool) override {}
  void restartAudioIn(const IPtr<ITinySocketEasyInterface>&, int32_t) override {}
  void restartAudioOut(const IPtr<ITinySocketEasyInterface>&, int32_t) override {}
  void setVideoAdjustments(bool, int32_t, int32_t) override {}
  bool isSoundOutToRobotActive() override { return streaming.load(); }
  void setVideoWriter(std::shared_ptr<IRovioRecordingWriter>) override {}
  void setAudioInWriter(std::shared_ptr<IRovioRecordingWriter>) override {}
  void setAudioOutWriter(std::shared_ptr<IRovioRecordingWriter>) override {}
  TMovieStorageVideoAdjustments getVideoAdjustments() override { return {}; }

  std::atomic<bool> streaming{true};
};

class SpeakerStreams : public SpeakerOnlyStreams {
 public:
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override {
    std::lock_guard<std::mutex> g(lock_);
    blocks_.emplace_back(samples, samples + byteCount / 2);
  }

  std::vector<std::vector<int16_t>> blocks() {
    std::lock_guard<std::mutex> g(lock_);
    return blocks_;
  }
  // Every block's samples, in order.
  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<int16_t> all;
    for (const auto& b : blocks_) all.insert(all.end(), b.begin(), b.end());
    return all;
  }

 private:
  std::mutex lock_;
  std::vector<std::vector<int16_t>> blocks_;
};

}  // namespace servertest
