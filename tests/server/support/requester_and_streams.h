#pragma once
// The remote side and the robot's side of the server's tests: a remote client's requester whose
// answers are read back from the pipe messages that would travel (PipeRequester), and the
// robot's streams as a fake that answers its requester as the stream clients do (FakeStreams),
// and a remote client's package and header fields as the call manager hands them on.
// The pipe key is the tests' own (kTestKey), stored by the test before a requester is made.
// Test thread only.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/error_objects.h"
#include "foundation/text/vigenere_cipher.h"
#include "rtl/variant.h"
#include "server/rovio_stream_operations.h"
#include "transport/ccj_records.h"
#include "transport/pipe_message_header.h"
#include "transport/support/recording_carrier.h"
#include "transport/tiny_socket_interfaces.h"

namespace servertest {

// One answer a requester received, as decoded from its pipe message.
struct Reply {
  std::string kind;       // "simple", "message", "error", "ccj", "broadcast"
  std::string text;       // the user message, the error message, the broadcast's clear text
  std::string errorType;  // errors only
  bool isTimeOut = false;
};

// The answers, a line each ("[kind errorType] text"), for a failure's message.
std::string describe(const std::vector<Reply>& replies);

// A remote client's requester: the easy interface of one request step over a carrier that
// records the pipe messages instead of sending them.
class PipeRequester {
 public:
  explicit PipeRequester(const std::string& stepID = "{REMOTE-STEP}");
  const IPtr<ITinySocketEasyInterface>& easy() const { return easy_; }
  // Every answer so far, decoded.
  std::vector<Reply> replies();

 private:
  RecordingCarrier* carrier_ = nullptr;
  IPtr<ITinySocketInterface> carrierRef_;
  IPtr<ITinySocketEasyInterface> easy_;
  TJvVigenereCipher cipher_;
};

// The robot's streams: each operation is recorded and answered at once, with an error when the
// test made it fail, or not at all when the test made it hang.
class FakeStreams : public IRovioStreamOperations {
 public:
  void startVideo(const IPtr<ITinySocketEasyInterface>& r) override { answer("startVideo", r); }
  void stopVideo(const IPtr<ITinySocketEasyInterface>& r) override { answer("stopVideo", r); }
  void startAudioIn(const IPtr<ITinySocketEasyInterface>& r, bool local) override {
    answer(local ? "startAudioIn local" : "startAudioIn", r);
  }
  void stopAudioIn(const IPtr<ITinySocketEasyInterface>& r, bool local) override {
    answer(local ? "stopAudioIn local" : "stopAudioIn", r);
  }
  void startAudioOut(const IPtr<ITinySocketEasyInterface>& r, bool local) override {
    answer(local ? "startAudioOut local" : "startAudioOut", r);
  }
  void stopAudioOut(const IPtr<ITinySocketEasyInterface>& r, bool local) override {
    answer(local ? "stopAudioOut local" : "stopAudioOut", r);
  }
  void restartAudioIn(const IPtr<ITinySocketEasyInterface>& r, int32_t delayMs) override {
    answer("restartAudioIn " + std::to_string(delayMs), r);
  }
  void restartAudioOut(const IPtr<ITinySocketEasyInterface>& r, int32_t delayMs) override {
    answer("restartAudioOut " + std::to_string(delayMs), r);
  }
  void setVideoAdjustments(bool adjusted, int32_t boost, int32_t contrast) override {
    calls.push_back("setVideoAdjustments " + std::to_string(adjusted) + " " +
                    std::to_string(boost) + " " + std::to_string(contrast));
  }
  bool isSoundOutToRobotActive() override { return false; }
  void transmitAudioToRobot(const int16_t* samples, int byteCount) override {
    if (audioOutWriter) audioOutWriter->addRecord(0, samples, byteCount);
  }
  void setVideoWriter(std::shared_ptr<IRovioRecordingWriter> w) override {
    calls.push_back(w ? "setVideoWriter" : "setVideoWriter nil");
    videoWriter = std::move(w);
  }
  void setAudioInWriter(std::shared_ptr<IRovioRecordingWriter> w) override {
    calls.push_back(w ? "setAudioInWriter" : "setAudioInWriter nil");
    audioInWriter = std::move(w);
  }
  void setAudioOutWriter(std::shared_ptr<IRovioRecordingWriter> w) override {
    calls.push_back(w ? "setAudioOutWriter" : "setAudioOutWriter nil");
    audioOutWriter = std::move(w);
  }
  TMovieStorageVideoAdjustments getVideoAdjustments() override { return adjustments; }

  // The writers the main form handed over (nil when taken back) and the camera's adjustments.
  std::shared_ptr<IRovioRecordingWriter> videoWriter, audioInWriter, audioOutWriter;
  TMovieStorageVideoAdjustments adjustments;

  std::vector<std::string> calls;
  std::set<std::string> failing;  // operation names ("startVideo") that answer an error
  std::set<std::string> hanging;  // operation names that never answer
  // Operation names that first report a dropped connection of their stream, then succeed.
  std::set<std::string> droppingFirst;

 private:
  void answer(const std::string& call, const IPtr<ITinySocketEasyInterface>& requester);
};

// The package of a command with its parameters, as a remote client sends it.
IPtr<ICustomCommandPackage> remotePackage(
    const std::string& command, const std::vector<std::pair<std::string, Variant>>& params = {});
// The header fields of the requester's remote request, as the call manager hands them on.
IPtr<IPipeMessageHeaderHelper> remoteHeader(PipeRequester& requester);

}  // namespace servertest
