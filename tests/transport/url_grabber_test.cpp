#include "transport/url_grabber.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/pumps.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/support/messaging.h"
#include "plat/sync.h"
#include "transport/http_url_grabber.h"
#include "transport/support/loopback_http_server.h"
#include "transport/url_grabber_defaults.h"
#include "vcl/application.h"

namespace {

using httptest::LoopbackHttpServer;
using hubtest::pumpMessagesUntil;

const std::string kTimeOut =
    "Time out occurred while attempting to retrieve URL contents for URL: ";

// Every event of a grabber, in order, as text.
struct EventLog {
  std::vector<std::string> lines;
  bool closed = false;
  void attach(TJvCustomUrlGrabber& g) {
    g.OnStatusChange = [this](TJvCustomUrlGrabber* s) {
      lines.push_back("status " + std::to_string(int(s->Status())));
    };
    g.OnProgress = [this](TJvCustomUrlGrabber*, int64_t pos, int64_t total, const std::string&,
                          bool&) {
      lines.push_back("progress " + std::to_string(pos) + "/" + std::to_string(total));
    };
    g.OnDoneStream = [this](TJvCustomUrlGrabber*, const std::string& stream, int64_t size,
                            const std::string& url) {
      lines.push_back("stream " + std::to_string(size) + " " + stream + " " + url);
    };
    g.OnDoneFile = [this](TJvCustomUrlGrabber*, const std::string& file, int64_t size,
                          const std::string& url) {
      lines.push_back("file " + file + " " + std::to_string(size) + " " + url);
    };
    g.OnError = [this](TJvCustomUrlGrabber*, const std::string& text) {
      lines.push_back("error " + text);
    };
    g.OnConnectionClosed = [this](TJvCustomUrlGrabber*) {
      lines.push_back("closed");
      closed = true;
    };
  }
};

class UrlGrabberTest : public ::testing::Test {
 protected:
  void TearDown() override {
    grabber_->Free();
    vcl::resetApplication();
  }
  // Runs one transfer to its end step, serving the server meanwhile (time stands still).
  void grab() {
    grabber_->Start();
    ASSERT_TRUE(pumpMessagesUntil([&] { return log_.closed; }, 20000));
  }

  hubtest::VirtualTime vt_;
  LoopbackHttpServer server_;
  TJvHttpUrlGrabber* grabber_ = new TJvHttpUrlGrabber(nullptr);
  EventLog log_;
};

TEST_F(UrlGrabberTest, AGrabIntoAStreamReportsStatusProgressAndTheBytes) {
  const std::string body = "caf\xE9 \x80 bytes\r\n";  // 8-bit bytes arrive as they are
  server_.reply(200, "OK", body);
  grabber_->SetUrl("HTTP://rob:s3cret@127.0.0.1:" + std::to_string(server_.port()) + "/cgi/x.txt");
  EXPECT_EQ(grabber_->Url(), "http://127.0.0.1/cgi/x.txt");
  EXPECT_EQ(grabber_->UserName, "rob");
  EXPECT_EQ(grabber_->Password, "s3cret");
  EXPECT_EQ(grabber_->Port, server_.port());
  grabber_->OutputMode = omStream;
  log_.attach(*grabber_);
  grab();
  const std::string n = std::to_string(body.size());
  EXPECT_EQ(log_.lines, (std::vector<std::string>{
                            "status 1", "status 2", "progress " + n + "/" + n,
                            "stream " + n + " " + body + " http://127.0.0.1/cgi/x.txt", "closed"}));
  EXPECT_EQ(grabber_->Status(), gsStopped);
  ASSERT_EQ(server_.requests().size(), 1u);
  const std::string& request = server_.requests()[0];
  EXPECT_EQ(request.rfind("GET /cgi/x.txt HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: JEDI-VCL\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nAuthorization: Basic cm9iOnMzY3JldA==\r\n"), std::string::npos);
}

TEST_F(UrlGrabberTest, AGrabIntoAFileSavesItBeforeOnDoneFile) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("grabber-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "page.bin").string();
  server_.reply(200, "OK", std::string("a\0b", 3));
  grabber_->SetUrl(server_.url("/page"));
  grabber_->FileName = file;
  grabber_->Agent = "Probe/1.0";
  log_.attach(*grabber_);
  grabber_->OnProgress = nullptr;
  grabber_->OnStatusChange = nullptr;
  std::string atDone;
  grabber_->OnDoneFile = [&](TJvCustomUrlGrabber*, const std::string& f, int64_t size,
                             const std::string&) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    atDone = s.str();
    log_.lines.push_back("file " + std::to_string(size));
  };
  grab();
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"file 3", "closed"}));
  EXPECT_EQ(atDone, std::string("a\0b", 3));
  EXPECT_NE(server_.requests().at(0).find("\r\nUser-Agent: Probe/1.0\r\n"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST_F(UrlGrabberTest, AServerErrorReachesOnErrorAndNothingIsDone) {
  server_.reply(500, "Internal Server Error", "broken");
  grabber_->SetUrl(server_.url("/fails"));
  grabber_->OutputMode = omStream;
  log_.attach(*grabber_);
  grab();
  ASSERT_EQ(log_.lines.size(), 3u);
  EXPECT_EQ(log_.lines[0], "status 1");
  EXPECT_EQ(log_.lines[1].rfind("error ", 0), 0u);
  EXPECT_NE(log_.lines[1].find("500"), std::string::npos) << log_.lines[1];
  EXPECT_EQ(log_.lines[2], "closed");
  EXPECT_EQ(grabber_->Status(), gsStopped);
}

TEST_F(UrlGrabberTest, ProgressMayEndTheTransferWithoutCompletion) {
  server_.reply(200, "OK", "enough");
  grabber_->SetUrl(server_.url("/big"));
  grabber_->OutputMode = omStream;
  log_.attach(*grabber_);
  grabber_->OnProgress = [&](TJvCustomUrlGrabber*, int64_t, int64_t, const std::string&, bool& go) {
    log_.lines.push_back("progress");
    go = false;
  };
  grab();
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"status 1", "status 2", "progress", "closed"}));
}

TEST_F(UrlGrabberTest, TheMonitorCutsASilentTransferOffAtTheFourthTickAndReportsItOnce) {
  server_.staySilent();
  grabber_->SetUrl(server_.url("/slow"));
  grabber_->OutputMode = omStream;
  grabber_->SetTimeOutCountdown(3);
  log_.attach(*grabber_);
  grabber_->Start();
  EXPECT_TRUE(grabber_->MonitorTimer()->Enabled());
  ASSERT_TRUE(pumpMessagesUntil([&] { return server_.requests().size() == 1; }, 20000));

  // The transfer thread waits for its answer on plat's clock: time moves past it.
  vt_->advance(3999);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"status 1"}));
  EXPECT_EQ(grabber_->TimeOutCountdown(), 0);
  vt_->advance(1);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{"status 1", "closed",
                                                  "error " + kTimeOut + "http://127.0.0.1/slow"}))
      << "the end step runs as the monitor stops the thread";
  EXPECT_TRUE(grabber_->TimedOut());
  EXPECT_FALSE(grabber_->MonitorTimer()->Enabled());
  EXPECT_EQ(grabber_->Status(), gsStopped);
  vt_->advance(5000);
  EXPECT_EQ(log_.lines.size(), 3u);
}

TEST_F(UrlGrabberTest, WithoutOnErrorTheTimeOutGoesToTheApplication) {
  server_.staySilent();
  grabber_->SetUrl(server_.url("/slow"));
  grabber_->SetTimeOutCountdown(1);
  std::vector<std::string> raised;
  Application->OnException = [&](TObject*, const Exception& e) { raised.push_back(e.Message); };
  grabber_->Start();
  ASSERT_TRUE(pumpMessagesUntil([&] { return server_.requests().size() == 1; }, 20000));
  vt_->advance(2000);
  EXPECT_EQ(raised, (std::vector<std::string>{"(TJvCustomUrlGrabber.timeOutMonitor) " + kTimeOut +
                                              "http://127.0.0.1/slow"}));
  EXPECT_FALSE(grabber_->TimedOut());
}

TEST_F(UrlGrabberTest, WithoutACountdownTheMonitorStaysOff) {
  server_.reply(200, "OK", "x");
  grabber_->SetUrl(server_.url("/x"));
  grabber_->OutputMode = omStream;
  log_.attach(*grabber_);
  grabber_->Start();
  EXPECT_FALSE(grabber_->MonitorTimer()->Enabled());
  ASSERT_TRUE(pumpMessagesUntil([&] { return log_.closed; }, 20000));
}

TEST_F(UrlGrabberTest, TheUrlCannotChangeWhileATransferRuns) {
  server_.staySilent();
  grabber_->SetUrl(server_.url("/first"));
  grabber_->Start();
  ASSERT_TRUE(pumpMessagesUntil([&] { return grabber_->Status() == gsConnecting; }, 20000));
  EXPECT_EQ(raisedMessage<EGrabberNotStopped>([&] { grabber_->SetUrl("http://other/"); }),
            "The grabber is not stopped, you cannot change its URL.");
  EXPECT_EQ(grabber_->Url(), "http://127.0.0.1/first");
  grabber_->Stop();  // wakes the waiting thread and waits for it
  EXPECT_EQ(grabber_->Status(), gsStopped);
  grabber_->SetUrl("http://other/");
  EXPECT_EQ(grabber_->Url(), "http://other");  // no path, no "/"
}

TEST(UrlGrabberUrls, PartsComeOffTheUrl) {
  struct Case {
    std::string url, host, path, user, password;
    uint32_t port;
  };
  const std::vector<Case> cases{
      {"http://u:p@host:8080/a/b?c=d", "host", "a/b?c=d", "u", "p", 8080},
      {"HtTp://host", "host", "", "", "", 0},
      {"host/", "host", "", "", "", 0},
      {"user@host:port/x", "host", "x", "user", "", 0},  // a port that is no number
      {"host:99999999999/x", "host", "x", "", "", 0},    // nor one beyond 32 bits
      {"host:4294967295", "host", "", "", "", 4294967295u},
      {"a:b:c@h", "h", "", "a", "b:c", 0},
      // A marker further on is part of the path, never cut from the front.
      {"site/go?to=http://x", "site", "go?to=http://x", "", "", 0},
  };
  for (const auto& c : cases) {
    const TJvUrlParts p = ParseUrl(c.url, "http://");
    EXPECT_EQ(p.host, c.host) << c.url;
    EXPECT_EQ(p.path, c.path) << c.url;
    EXPECT_EQ(p.userName, c.user) << c.url;
    EXPECT_EQ(p.password, c.password) << c.url;
    EXPECT_EQ(p.port, c.port) << c.url;
  }

  TJvHttpUrlGrabber* g = new TJvHttpUrlGrabber(nullptr);
  EXPECT_EQ(g->Agent, "JEDI-VCL");
  EXPECT_EQ(g->FileName, "output.txt");
  EXPECT_EQ(g->OutputMode, omFile);
  g->UserName = "kept";
  g->Port = 81;
  g->SetUrl("http://host/p");  // empty parts leave the properties as they are
  EXPECT_EQ(g->UserName, "kept");
  EXPECT_EQ(g->Port, 81u);
  EXPECT_EQ(g->Url(), "http://host/p");
  g->Free();
}

TEST(UrlGrabberDefaults, AssigningCopiesEveryPropertyAndClassesAreListedOnce) {
  TJvCustomUrlGrabberDefaultProperties a, b;
  EXPECT_EQ(a.Agent, "JEDI-VCL");
  EXPECT_EQ(a.FileName, "output.txt");
  EXPECT_EQ(a.OutputMode, omFile);
  EXPECT_TRUE(a.UserName.empty() && a.Password.empty());
  b.Agent = "A";
  b.Port = 8;
  b.Password = "p";
  b.UserName = "u";
  b.FileName = "f";
  b.OutputMode = omStream;
  a.Assign(b);
  EXPECT_EQ(std::vector<std::string>({a.Agent, a.Password, a.UserName, a.FileName}),
            std::vector<std::string>({"A", "p", "u", "f"}));
  EXPECT_EQ(a.Port, 8u);
  EXPECT_EQ(a.OutputMode, omStream);

  RegisterHttpUrlGrabber();
  RegisterHttpUrlGrabber();
  ASSERT_EQ(JvUrlGrabberClassList().Count(), 1);
  const TJvUrlGrabberClass c = JvUrlGrabberClassList().Item(0);
  EXPECT_EQ(c.className, "TJvHttpUrlGrabber");
  EXPECT_EQ(c.protocolMarker, "http://");
  TJvCustomUrlGrabber* g = c.create(nullptr);
  EXPECT_EQ(g->ClassName(), "TJvHttpUrlGrabber");
  g->Free();
  EXPECT_EQ(raisedMessage([] { JvUrlGrabberClassList().Item(1); }),
            "(TJvUrlGrabberClassList.Item) Invalid index.");
}

// A transfer thread that waits on an event until the monitor "closes its handle", then reports
// an error of its own regardless: the report after the time-out is dropped.
class TLateThread : public TJvCustomUrlGrabberThread {
 public:
  explicit TLateThread(TJvCustomUrlGrabber* g) : TJvCustomUrlGrabberThread(g) {}
  ~TLateThread() override { CloseHandle(closed_); }
  bool CloseInternetHandle() override { return SetEvent(closed_); }
  void WakeUp() override { SetEvent(closed_); }

 protected:
  void Grab() override {
    StatusChanged(gsConnecting);
    WaitForSingleObject(closed_, INFINITE);
    ErrorText = "late failure";
    Error();
  }

 private:
  HANDLE closed_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
};

class TLateGrabber : public TJvCustomUrlGrabber {
 public:
  using TJvCustomUrlGrabber::TJvCustomUrlGrabber;
  std::string ProtocolMarker() const override { return "late://"; }

 protected:
  std::unique_ptr<TJvCustomUrlGrabberThread> CreateGrabberThread() override {
    return std::make_unique<TLateThread>(this);
  }
};

TEST(UrlGrabberMonitor, ThreadErrorsAfterATimeOutDoNotReachOnError) {
  hubtest::VirtualTime vt;
  TLateGrabber* g = new TLateGrabber(nullptr);
  EventLog log;
  log.attach(*g);
  g->SetUrl("late://somewhere");
  g->SetTimeOutCountdown(2);
  g->Start();
  vt->advance(3000);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"status 1", "closed",
                                                 "error " + kTimeOut + "late://somewhere"}));
  // A transfer that ends by itself keeps its own error.
  g->SetTimeOutCountdown(0);
  log.closed = false;
  log.lines.clear();
  g->Start();
  EXPECT_FALSE(g->TimedOut());
  ASSERT_TRUE(pumpMessagesUntil([&] { return !log.lines.empty(); }));  // it waits in its transfer
  g->Stop();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"status 1", "error late failure", "closed"}));
  g->Free();
}

}  // namespace
