#pragma once
// The server's main form started as the program starts it (on a desktop of the test's own, on
// the virtual clock), its device row pointing at the Rovio stand-in in its own process, and
// the robot's streams a fake that answers its requester as the stream clients do. Remote
// requesters are easy tiny-socket interfaces over a recording pipe-message carrier, so every
// answer is read back from the pipe message that would travel. Test thread only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/rovio_standin_process.h"
#include "foundation/records/error_objects.h"
#include "foundation/text/vigenere_cipher.h"
#include "rtl/variant.h"
#include "server/main_hubrion_form.h"
#include "server/rovio_stream_operations.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/support/standin_link_fixture.h"
#include "transport/ccj_records.h"
#include "transport/support/recording_carrier.h"
#include "transport/tiny_socket_interfaces.h"
#include "vcl/dialog_script.h"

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
// processCCJPackage as the call manager calls it for a remote user's package.
void sendAsRemoteUser(TfrmMainHubrion& main, PipeRequester& requester,
                      const IPtr<ICustomCommandPackage>& p);
// No connection machine runs and the command frame is idle.
bool connectionMachinesIdle(TfrmMainHubrion& main);
// The device table of the Rovio: one row pointing at the stand-in (its HTTP and RTSP ports).
void saveRovioDeviceRow(const hubtest::RovioStandinProcess& rovio);

class DispatchTest : public skypetest::StandinLinkTest {
 protected:
  // rovioOptions: the stand-in's further arguments ("--jpeg-dir=...").
  explicit DispatchTest(std::vector<std::string> rovioOptions = {})
      : rovio(std::move(rovioOptions)) {}
  void SetUp() override;
  void TearDown() override;

  // The package of a command with its parameters.
  static IPtr<ICustomCommandPackage> package(
      const std::string& command, const std::vector<std::pair<std::string, Variant>>& params = {});
  // processCCJPackage as the call manager calls it for a remote user's package.
  void send(PipeRequester& requester, const IPtr<ICustomCommandPackage>& p);
  void send(PipeRequester& requester, const std::string& command,
            const std::vector<std::pair<std::string, Variant>>& params = {}) {
    send(requester, package(command, params));
  }
  // Waits (real time, the virtual clock standing) until no connection machine runs, the
  // command frame is idle and the requester holds at least n answers.
  bool settled(PipeRequester& requester, size_t n);
  bool machinesIdle();
  // Runs CONNECT_ROVIO for the requester and waits for its answer.
  bool connect(PipeRequester& requester);

  // The command requests the stand-in received from journal line `since` on, as
  // "request line | body".
  std::vector<std::string> commands(uint64_t since = 1);
  // The stand-in's HTTP connections still open.
  int openHttpConnections();
  // The stand-in's connections of that kind ("http:", "rtsp:") still open.
  int openConnections(const std::string& kind);
  uint64_t journalEnd();

  hubtest::RovioStandinProcess rovio;
  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  TfrmMainHubrion* main_ = nullptr;
  TdatamGlobal* datam_ = nullptr;
  TfrmRequestResultManagerForSkype* rrm_ = nullptr;
  FakeStreams streams;
  // False: the main form keeps the real streams it made (set before SetUp).
  bool useFakeStreams_ = true;
};

}  // namespace servertest
