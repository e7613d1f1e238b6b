// The video frame's socket liaison, run by hand against the robot stand-in in its own process:
// the GetData request's lines, the stream's pictures reaching the shared-memory frame buffer (read
// back with the frame buffer reader), the progress and start texts at the requester, the parts
// of one read beyond the newest counted as drops and raising the FDPS rate, the step timer's
// figures; the designed failures (no boundary, an empty one, a lost stream, a missing login or
// requester, a frame buffer that stays locked) with their texts at the requester and in the memo.
// Time-outs run on the virtual clock; the stand-in answers in real time.
#include "robot/rovio_video_liaison.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/fn_thread.h"
#include "common/pumps.h"
#include "common/rovio_standin_process.h"
#include "common/virtual_time.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "requests/request_result_manager.h"
#include "requests/support/rrm_skype_fakes.h"
#include "robot/rovio_video_frame.h"
#include "robot/support/form_host.h"
#include "rtl/sysutils.h"
#include "transport/frame_buffer_reader.h"
#include "transport/shared_memory_with_mutex.h"
#include "transport/simple_results.h"
#include "vcl/label.h"

namespace {

// The requester: every message, simple result and error it is sent, in order, as
// "<kind>: <text>" (an error's type follows its kind: "error EProcessResults: ...").
class TLiaisonRequester : public TPostMessageUserData, public virtual ITinySocketEasyInterface {
 public:
  RTL_CLASS_NAME(TLiaisonRequester, TPostMessageUserData)
  TLiaisonRequester() : TPostMessageUserData("liaison requester") {}

  std::string getRequestStepID() override { return ""; }
  void sendErrorToRemoteClient(const IPtr<IErrorObject>& errorObject, bool) override {
    std::string message, type;
    errorObject->getErrorMessage(message);
    errorObject->getErrorType(type);
    said.push_back("error " + type + ": " + message);
  }
  void sendMessageToRemoteClient(const std::string& message) override {
    said.push_back("message: " + message);
  }
  void sendSimpleResult(const IPtr<IAssociativeArray>& result) override {
    Variant v;
    result->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
    said.push_back("simple: " + VarToStr(v));
  }
  void sendBroadcastResult(const IPtr<IAssociativeArray>&) override { said.push_back("broadcast"); }
  void sendCCJResult(const IPtr<IInterface>&) override { said.push_back("ccj"); }

  // The first thing said that starts with prefix ("" when none).
  std::string find(const std::string& prefix) const {
    for (const std::string& s : said)
      if (s.rfind(prefix, 0) == 0) return s;
    return "";
  }

  std::vector<std::string> said;
};

class LiaisonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frames = getGlobalSharedMemoryWithMutex();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    // Nothing in the programs runs the liaison: the test's own manager carries its run. Made
    // first, it goes after the frame, whose machine holds it to the end.
    rrm = new TframeRequestResultManager(host.form(), "frameRequestResultManager1");
    rrm->SetParent(host.form());
    frame = host.add<TframeRovioVideo>("frameRovioVideo1");
    host.form()->Show();
    requester = IPtr<TLiaisonRequester>(new TLiaisonRequester());
  }
  void TearDown() override {
    if (frame->statemRovioLiaison_->isBusy()) frame->statemRovioLiaison_->triggerSuccess(nullptr);
    serve([&] { return !frame->statemRovioLiaison_->isBusy(); });
    rrm->notifyShutdown();
    hubtest::pumpUntilIdle();
    // The frame buffer is the process's: the next test makes its own on its own desktop.
    reader.reset();
    frames.reset();
    releaseGlobalSharedMemoryWithMutex();
  }

  // Starts the stand-in (with its options) and gives the liaison its stream and requester.
  void startRobot(std::vector<std::string> options = {}, const std::string& user = "admin",
                  const std::string& password = "admin") {
    rovio = std::make_unique<hubtest::RovioStandinProcess>(std::move(options));
    ASSERT_TRUE(rovio->start()) << ::testing::PrintToString(rovio->output());
    frame->liaison().setStream("127.0.0.1", rovio->httpPort(), user, password);
    frame->liaison().setRequester(IPtr<ITinySocketEasyInterface>(requester));
  }
  void run() {
    TExtendedResourceID resourceID;
    getLocalExtendedResourceID(resourceID);
    frame->statemRovioLiaison_->executeRegular(IPtr<IManageRequestSteps>(rrm), resourceID, true);
  }
  // Serves the test thread's queue without moving the virtual clock until cond holds (false
  // after 20 s of real time): the stand-in streams in real time.
  static bool serve(const std::function<bool()>& cond) {
    return hubtest::pumpMessagesUntil(cond, 20000);
  }
  bool streaming() {
    return frame->statemRovioLiaison_->isBusy() &&
           frame->statemRovioLiaison_->activeStep() == frame->stepProcessJpegFrames;
  }
  std::string memo() const {
    std::string all;
    TStrings* lines = frame->memoLog->Lines();
    for (int i = 0; i < lines->Count(); ++i) all += lines->Strings(i) + "\n";
    return all;
  }
  // The newest picture in the frame buffer ("" when none is new to the reader).
  std::string readPicture() {
    if (!reader) reader = std::make_unique<TFrameBufferReader>(frames->getMutexName());
    std::string picture;
    TSharedMemoryHeaderRec header{};
    if (!reader->open()) return "";
    return reader->readNewest(100, picture, header) == TFrameBufferReadOutcome::picture ? picture
                                                                                        : "";
  }
  // The picture's number, from the stand-in's "frame=<n>" mark (-1 without one).
  static int pictureNumber(const std::string& picture) {
    const size_t at = picture.find("frame=");
    if (at == std::string::npos) return -1;
    return int(StrToIntDef(
        picture.substr(at + 6, picture.find_first_not_of("0123456789", at + 6) - (at + 6)), -1));
  }
  // The pictures the stand-in has sent on its camera connections.
  int picturesSent() {
    int n = 0;
    for (const std::string& line : rovio->journal()) {
      const hubtest::RovioJournalLine j = hubtest::parseRovioJournalLine(line);
      if (j.direction == "out" && j.text.rfind("picture n=", 0) == 0) ++n;
    }
    return n;
  }
  std::vector<hubtest::RovioRequest> getDataRequests() {
    std::vector<hubtest::RovioRequest> out;
    for (const hubtest::RovioRequest& r : rovio->requests())
      if (r.requestLine.rfind("GET /GetData.cgi", 0) == 0) out.push_back(r);
    return out;
  }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 20, 9, 0, 0, 0)};
  IPtr<ISharedMemoryWithMutex> frames;
  std::unique_ptr<TFrameBufferReader> reader;
  IPtr<TLiaisonRequester> requester;
  std::unique_ptr<hubtest::RovioStandinProcess> rovio;
  TframeRovioVideo* frame = nullptr;
  TframeRequestResultManager* rrm = nullptr;
  rrmtest::SkypeLinkFakes skype;
  // Last: the form goes before everything the frame may still look at.
  robottest::FormHost host;
};

// Check of the stream: the request's lines as designed, the progress and start texts, the
// boundary found, and the stand-in's pictures reaching the frame buffer one after another.
TEST_F(LiaisonTest, PicturesOfTheStreamReachTheFrameBuffer) {
  startRobot();
  run();
  ASSERT_TRUE(serve([&] { return frame->liaison().framesWritten() >= 3; })) << memo();
  EXPECT_EQ(requester->said.at(0), "message: Requesting video stream from Rovio");
  EXPECT_EQ(requester->said.at(1), "simple: Rovio video stream has started.");
  EXPECT_EQ(frame->liaison().boundary(), "hubframe");
  EXPECT_EQ(frame->liaison().contentType(), "multipart/x-mixed-replace");

  const std::vector<hubtest::RovioRequest> asked = getDataRequests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].requestLine, "GET /GetData.cgi HTTP/1.1");
  EXPECT_EQ(asked[0].headers,
            (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(rovio->httpPort()),
                                      "Accept: text/html, */*", "Accept-Encoding: *, identity",
                                      "Authorization: Basic <hidden> ok"}));

  // Each picture read back is a whole JPEG of the stream, newer than the one before.
  const std::string first = readPicture();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.substr(0, 2), "\xFF\xD8");
  EXPECT_NE(first.find("\xFF\xD9"), std::string::npos);
  const int firstNumber = pictureNumber(first);
  EXPECT_GE(firstNumber, 0);
  const int64_t written = frame->liaison().framesWritten();
  ASSERT_TRUE(serve([&] { return frame->liaison().framesWritten() > written; }));
  const std::string second = readPicture();
  EXPECT_GT(pictureNumber(second), firstNumber);
  EXPECT_TRUE(streaming());
}

// Check of the drops: the parts that pile up while the GUI thread is busy come in one read; only
// the newest reaches the frame buffer, the rest count as dropped, and the next statistics pass
// raises the FDPS rate; the step's timer shows the figures.
TEST_F(LiaisonTest, PartsOfOneReadBeyondTheNewestCountAsDrops) {
  startRobot();
  run();
  ASSERT_TRUE(serve([&] { return frame->liaison().framesWritten() >= 1; })) << memo();
  // Nothing is read while the thread does not pump: five pictures wait on the connection.
  const int sentBefore = picturesSent();
  const int64_t writtenBefore = frame->liaison().framesWritten();
  const int64_t droppedBefore = frame->liaison().framesDropped();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (picturesSent() < sentBefore + 5 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(picturesSent(), sentBefore + 5);
  ASSERT_TRUE(serve([&] { return frame->liaison().framesWritten() > writtenBefore; }));
  // The read that took the waiting parts wrote one picture (a part that came just after it may
  // have made a second read before the queue fell quiet).
  EXPECT_LE(frame->liaison().framesWritten(), writtenBefore + 2);
  EXPECT_GE(frame->liaison().framesDropped() - droppedBefore, 3);
  const int newest = pictureNumber(readPicture());
  EXPECT_GE(newest, sentBefore + 3) << "the newest part of the read was written";

  // A second later the next data event runs the statistics pass: dropped frames raise the rate.
  clock_->advance(1000);
  ASSERT_TRUE(serve([&] { return frame->liaison().voluntaryRate() > 0; })) << memo();
  EXPECT_DOUBLE_EQ(frame->liaison().voluntaryRate(), 1.0);
  clock_->advance(1000);
  TFrameletVideoStatistics* figures = frame->FrameletVideoStatistics1;
  EXPECT_EQ(figures->lblVoluntaryFDPSRate->Caption(), "Voluntary Dropped FPS rate: 1.00");
  EXPECT_EQ(figures->lblFramesPerSecond->Caption().rfind("Avg. FPS: ", 0), 0u);
  EXPECT_NE(figures->lblFramesPerSecond->Caption(), "Avg. FPS: 0.00");
  EXPECT_EQ(figures->lblFramesSkippedPerSecond->Caption().rfind("Avg. Dropped FPS: ", 0), 0u);
  EXPECT_NE(figures->lblFramesSkippedPerSecond->Caption(), "Avg. Dropped FPS: 0.00");
  EXPECT_EQ(figures->lblCPUUsage->Caption(), "CPU Usage: 0");
  EXPECT_EQ(figures->lblMessageBufferCount->Caption().rfind("Message Buffer Count: ", 0), 0u);
  EXPECT_EQ(figures->lblMessageBufferRemainderCount->Caption().rfind(
                "Message Buffer Remainder Count: ", 0),
            0u);
}

// Check of the failures of a run: each ends the run with its designed text at the requester and
// "<date and time> - ERROR: " + text in the memo; a reply without a boundary is kept in
// "message-accumulator.txt" in the log folder.
TEST_F(LiaisonTest, FailuresEndTheRunWithTheirTexts) {
  struct Case {
    const char* name;
    std::vector<std::string> faults;  // armed before the run
    std::string user, password;
    bool withRequester;
    std::string text;
    bool fileKept;
    bool asked;  // GetData was sent
  };
  const std::string head = "(TSubFrameSkypeVideoProxyLink.doSocketEventReceived) ";
  const std::string request = "(TSubFrameSkypeVideoProxyLink.sendHTTPImageStreamRequest) ";
  const std::vector<Case> cases = {
      {"no boundary",
       {"camera-no-boundary"},
       "admin",
       "admin",
       true,
       head + "The reply to the image stream data request did not contain a valid boundary string.",
       true,
       true},
      {"empty boundary",
       {"camera-empty-boundary"},
       "admin",
       "admin",
       true,
       head + "The MIME multi-part message boundary string is empty.",
       false,
       true},
      {"wrong login",
       {},
       "admin",
       "wrong",
       true,
       head + "The reply to the image stream data request did not contain a valid boundary string.",
       true,
       true},
      {"stream lost",
       {"camera-stall after=1 bytes=100 then=close"},
       "admin",
       "admin",
       true,
       "The video stream connection to Rovio has been lost.",
       false,
       true},
      {"no user name",
       {},
       "",
       "admin",
       true,
       request + "The image stream server user name variable is empty.",
       false,
       false},
      {"no password",
       {},
       "admin",
       "",
       true,
       request + "The image stream server password variable is empty.",
       false,
       false},
      {"no requester",
       {},
       "admin",
       "admin",
       false,
       "(TFrameRovioVideo.sendProgressMessage) The tiny socket memo interface is unassigned.",
       false,
       false},
  };
  const std::string kept = getFullLogFilePath() + ROVIO_LIAISON_ACCUMULATOR_FILE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFile(kept);
    requester->said.clear();
    frame->memoLog->Lines()->Clear();
    startRobot({}, c.user, c.password);
    if (!c.withRequester) frame->liaison().setRequester(nullptr);
    for (const std::string& fault : c.faults) rovio->fault(fault);
    run();
    ASSERT_TRUE(serve([&] { return !frame->statemRovioLiaison_->isBusy(); })) << memo();
    EXPECT_NE(memo().find(" - ERROR: " + c.text), std::string::npos) << memo();
    if (c.withRequester) {
      const std::string error = requester->find("error GENERAL_ERROR: ");
      EXPECT_NE(error.find(c.text), std::string::npos) << ::testing::PrintToString(requester->said);
    }
    EXPECT_EQ(FileExists(kept), c.fileKept);
    if (c.fileKept) {
      EXPECT_NE(loadStringFromFile(kept).find(c.user == "admin" && c.password == "admin"
                                                  ? "Content-Type: multipart/x-mixed-replace"
                                                  : "401 Unauthorized"),
                std::string::npos);
    }
    EXPECT_EQ(getDataRequests().size(), c.asked ? 1u : 0u);
    rovio.reset();
  }
}

// Check of the processing failure: a frame buffer another thread keeps locked fails the frames
// step after 5000 ms of the virtual clock with an "EProcessResults" error, which the memo and the
// requester get.
TEST_F(LiaisonTest, AFrameBufferThatStaysLockedFailsTheFramesStep) {
  std::atomic<bool> held{false};
  TEvent letGo(nullptr, true, false, "");
  hubtest::TFnThread holder([&] {
    IPtr<ISharedMemoryWithMutex> other = getGlobalSharedMemoryWithMutex();
    if (!other->lock(1000)) return;
    held = true;
    letGo.WaitFor(INFINITE);
    other->unlock();
  });
  struct LetGo {
    TEvent& event;
    hubtest::TFnThread& thread;
    ~LetGo() {
      event.SetEvent();
      thread.WaitFor();
    }
  } letGoAtEnd{letGo, holder};
  holder.Start();
  ASSERT_TRUE(serve([&] { return held.load(); }));
  startRobot();
  run();
  // The first whole picture waits for the lock: the wait itself moves the virtual clock 5 s.
  ASSERT_TRUE(serve([&] { return !frame->statemRovioLiaison_->isBusy(); })) << memo();
  const std::string text =
      "(TframeRovioVideo.stepProcessJpegFrames_ProcessResults) Unable to lock the shared memory "
      "area for JPEG frames.\r\nWaited for 5000 milliseconds.";
  EXPECT_FALSE(requester->find("error EProcessResults: " + text).empty())
      << ::testing::PrintToString(requester->said);
  // The memo shows each line of the text on a line of its own.
  EXPECT_NE(memo().find("A Exception error occurred, type(EProcessResults).  Details: " +
                        StringReplace(text, "\r\n", "\n", rfReplaceAll)),
            std::string::npos)
      << memo();
  EXPECT_EQ(frame->liaison().framesWritten(), 0);
}

}  // namespace
