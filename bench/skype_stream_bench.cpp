// One request pipe message over an application-to-application stream between two programs, each
// with its comm manager attached to its own client stand-in account, the Skype link's services
// registered and a request result manager: the client's step sends the request through its
// result manager's connections, its stand-in relays it to the server's stand-in, the server's
// result manager reads it off the stream, joins it and hands it to its request handler, which
// answers with a simple result through the result manager's own answer road (its connection
// collection adapter, back on the stream the request came from); the answer comes back the same
// way and reaches the client's waiting step by its request ID. The server is this program
// started again with "--serve", a process of its own; the client is the bench itself.
//
// The baseline, in the same run: the same request bytes sent to a window of the server as one
// cross-process WM_COPYDATA send, whose handler sends the same answer bytes back to a window of
// the bench (also WM_COPYDATA) before it returns. Both report p50 and p99 in microseconds, wall
// time; the stream bench also reports its p50 against the baseline's (p50_ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/joined_desktop.h"
#include "common/skype_standin_process.h"
#include "common/standin_process.h"
#include "foundation/settings/command_line_args.h"
#include "plat/debug_output.h"
#include "plat/desktop.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/request_result_manager.h"
#include "requests/request_table.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/test_request_step.h"
#include "round_trips.h"
#include "serve_self.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_connection_collection.h"
#include "skype/skype_link_ports.h"
#include "skype/skype_vocabulary.h"
#include "transport/pipe_message_kinds.h"
#include "transport/simple_results.h"

namespace {

using benchround::pumpUntil;
using benchround::reportP50Ratio;
using benchround::timeRoundTrips;
using benchround::TDroppingDebugSink;
using benchround::TServerProcess;
using benchround::waitPumping;

constexpr const char* kClientAccount = "benchclient";
constexpr const char* kServerAccount = "benchserver";
constexpr const char* kRequestID = "{SKYPE-STREAM-BENCH-REQUEST}";
// The size of the request's and the answer's one text field: one stream write each.
constexpr size_t kTextSize = 400;
// The baseline window's WM_COPYDATA kinds.
constexpr uintptr_t kCopyRequest = 1;
constexpr uintptr_t kCopyQuit = 2;

TDynamicNameVariantPairArray textPairs(char first) {
  std::string text;
  for (size_t i = 0; text.size() < kTextSize; ++i) text += char(first + i % 26);
  return TDynamicNameVariantPairArray{{"text", Variant(text), {}}};
}

// The request frame and its answer frame: the same bytes on both roads.
std::string requestFrame(TJvVigenereCipher* cipher) {
  return encodePipeMessage_ccjPackage(kRequestID, cipher, newSimpleResult(textPairs('a')));
}
std::string answerFrame(TJvVigenereCipher* cipher, const std::string& requestID) {
  return encodePipeMessage_simpleResult(cipher, requestID, newSimpleResult(textPairs('A')));
}

std::string copiedText(const TMessage& m) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
  return std::string(static_cast<const char*>(data->lpData), data->cbData);
}

LRESULT sendCopy(HWND to, HWND from, uintptr_t kind, const std::string& bytes) {
  COPYDATASTRUCT data;
  data.dwData = kind;
  data.cbData = DWORD(bytes.size());
  data.lpData = bytes.data();
  return SendMessageTimeout(to, WM_COPYDATA, WPARAM(from), reinterpret_cast<LPARAM>(&data),
                            SMTO_NORMAL, 5000, nullptr);
}

// A program's worth of the Skype link: the comm manager attached to the account's stand-in, the
// link's services and one request result manager fed by the comm manager's events, with the
// application created. The process's GUI thread only.
struct TProgram {
  TSkypeCommManager* manager = nullptr;
  TframeRequestResultManager* rrm = nullptr;
  TSkypeStreamConnections* connections = nullptr;

  bool start(const std::string& account) {
    setCommandLineArgumentsOverride(std::vector<std::string>{"skypeInstance=" + account});
    initializeGlobalSkypeCommManager(IPtr<IManageRequestSteps>(steps_.get()));
    manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
    if (!manager || !pumpUntil([&] { return manager->getReceiveWindow() != 0; }, 10)) return false;
    setSkypeLinkServices(newSkypeLinkServices());
    rrm = new TframeRequestResultManager(nullptr, "frameRRM");
    manager->getSubscriberForms().subscribe(rrm->getWindowHandle(), "frameRRM", WM_SKYPE_EVENT);
    connections = dynamic_cast<TSkypeStreamConnections*>(rrm->getSkypeConnections());
    manager->initiateSkype("bench");
    if (!pumpUntil(
            [&] {
              return manager->getSkypeAPIWindow() != 0 && manager->getUserStatus() == "ONLINE";
            },
            10))
      return false;
    std::string sent;
    manager->createSkypeApplication(SKYPE_APPLICATION_NAME, "app", sent);
    return connections != nullptr;
  }

  // The result manager goes before the comm manager, the link's services with it.
  void stop() {
    if (rrm) {
      if (manager) manager->getSubscriberForms().unsubscribeAll(rrm->getWindowHandle());
      IPtr<IRequestTable> table = getGlobalRequestTable();
      table->delete_(kRequestID);
      rrm->Free();
      rrm = nullptr;
    }
    setSkypeLinkServices(nullptr);
    manager = nullptr;
    finalizeGlobalSkypeCommManager();
    plat::ProcessPendingMessages();
  }

 private:
  IPtr<rqstest::TFakeStepManager> steps_{new rqstest::TFakeStepManager()};
};

// ---------------- the server (this program with "--serve") ----------------

int serve() {
  plat::setDebugSink(std::make_shared<TDroppingDebugSink>());
  if (!plat::JoinDesktop()) return 2;
  TProgram program;
  if (!program.start(kServerAccount)) return 3;
  TRRMEvents* events = new TRRMEvents(nullptr);
  TframeRequestResultManager* rrm = program.rrm;
  events->OnRequestReceived = [rrm](const IPtr<INewPipeMessageFromDataLink>& message) {
    TExtendedResourceID sender;
    message->getExtendedResourceID(sender);
    const std::string answer =
        answerFrame(rrm->router().cipher(), message->getHeaderFields()->getPipeRequestID());
    rrm->getConnectionCollectionAdapter()->sendPipeMessageToRemoteClient(sender, answer);
    return true;
  };
  rrm->setRRMEvents(events);

  // The baseline's window: the answer, made once, goes back to the sender before the send ends.
  const std::string bareAnswer = answerFrame(rrm->router().cipher(), kRequestID);
  bool quit = false;
  HWND window = 0;
  window = AllocateHWnd([&](TMessage& m) {
    m.Result = 0;
    if (m.Msg != WM_COPYDATA) return;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
    if (data->dwData == kCopyQuit) quit = true;
    if (data->dwData == kCopyRequest && !copiedText(m).empty())
      m.Result = sendCopy(HWND(m.WParam), window, kCopyRequest, bareAnswer);
  });
  std::printf("ready window=%llx\n", static_cast<unsigned long long>(window));
  std::fflush(stdout);

  // The client's call is answered here, as the program answers it.
  bool answered = false;
  while (!quit) {
    plat::ProcessPendingMessages();
    if (!answered && program.manager->getCurrentCall().callID > 0) {
      program.manager->cmdAnswerCall(program.manager->getCurrentCall().callID, "");
      answered = true;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  DeallocateHWnd(window);
  program.stop();
  events->Free();
  plat::LeaveDesktop();
  return 0;
}

// ---------------- the client (the bench) ----------------

// Two stand-in accounts, the server process, the client's program, the call between the two
// accounts answered and one stream connected, for the whole run.
struct Road {
  std::optional<hubtest::JoinedDesktop> joined;
  std::unique_ptr<hubtest::SkypeStandinProcess> clientStandin;
  std::unique_ptr<hubtest::SkypeStandinProcess> serverStandin;
  std::unique_ptr<TServerProcess> server;
  TProgram program;
  TExtendedResourceID resource;
  IPtr<rqstest::TTestRequestStep> step;
  int answers = 0;
  std::string failure;

  Road() {
    // The result managers' logs go to a settings folder of the bench's own.
    const std::string appdata =
        (std::filesystem::temp_directory_path() / "skype-stream-bench").string();
    std::filesystem::create_directories(appdata);
    ::setenv("PLAT_APPDATA", appdata.c_str(), 1);
    plat::setDebugSink(std::make_shared<TDroppingDebugSink>());
    joined.emplace("skype-stream-bench");
    const std::string desktop = joined->folder();
    if (!joined->joined()) {
      failure = "the desktop could not be joined";
      return;
    }
    clientStandin = std::make_unique<hubtest::SkypeStandinProcess>(kClientAccount, desktop);
    serverStandin = std::make_unique<hubtest::SkypeStandinProcess>(
        kServerAccount, desktop, std::vector<std::string>{"--answer=program"});
    if (!clientStandin->start() || !serverStandin->start()) {
      failure = "the stand-ins did not start";
      return;
    }
    server = std::make_unique<TServerProcess>();
    if (!server->start(desktop) || !server->window()) {
      failure = "the server did not get ready";
      return;
    }
    if (!program.start(kClientAccount)) {
      failure = "the client did not attach";
      return;
    }
    TSkypeCommManager* manager = program.manager;
    manager->cmdCallSkypeUser(kServerAccount, "");
    if (!waitPumping([&] { return manager->isCallInProgress(); }, 20)) {
      failure = "the call was not answered";
      return;
    }
    std::string sent;
    manager->connectToRemoteApplication(SKYPE_APPLICATION_NAME, kServerAccount, "", sent);
    TDynamicSkypeAppStreamIDRecArray streams;
    if (!waitPumping(
            [&] {
              program.connections->getAppStreamIDsForPartnerHandle(kServerAccount, streams);
              return !streams.empty();
            },
            10)) {
      failure = "the stream did not connect";
      return;
    }
    skypeStreamIDToExtendedResourceID(streams.front(), resource);

    // One kept step waits for every answer by the request's ID.
    rqstest::StepArgs args;
    args.requestID = kRequestID;
    args.resourceID = resource;
    args.table = getGlobalRequestTable();
    args.manager = IPtr<IManageRequestSteps>(program.rrm);
    args.keepAlive = true;
    step = rqstest::newTestStep(args);
    step->onProcessResults = [this](rqstest::TTestRequestStep& s,
                                    const IPtr<IPostMessageUserData>&) {
      s.events.clear();
      ++answers;
    };
  }

  // After the runs: the server ends by its window, then the client's program, the stand-ins
  // and this process's place on the desktop, so that nothing outlives the bench.
  ~Road() {
    if (server && server->window()) {
      const HWND own = AllocateHWnd([](TMessage& m) { m.Result = 0; });
      sendCopy(server->window(), own, kCopyQuit, "quit");
      DeallocateHWnd(own);
      if (server->waitExit(10000, [] { plat::ProcessPendingMessages(); }) < 0) server->kill();
    }
    step = nullptr;
    program.stop();
    server.reset();
    clientStandin.reset();
    serverStandin.reset();
    if (joined) joined->leave(false);
  }
};

Road* instance = nullptr;
double bareP50 = 0;

Road& road() {
  if (!instance) instance = new Road();
  return *instance;
}

void BM_BareCrossProcessCopyData(benchmark::State& state) {
  Road& r = road();
  if (!r.failure.empty()) {
    state.SkipWithError(r.failure.c_str());
    return;
  }
  int received = 0;
  const HWND own = AllocateHWnd([&](TMessage& m) {
    m.Result = 0;
    if (m.Msg == WM_COPYDATA && !copiedText(m).empty()) {
      ++received;
      m.Result = 1;
    }
  });
  const std::string request = requestFrame(r.program.rrm->router().cipher());
  timeRoundTrips(
      state,
      [&] {
        const int before = received;
        return sendCopy(r.server->window(), own, kCopyRequest, request) &&
               received == before + 1;
      },
      "the send or its answer failed");
  DeallocateHWnd(own);
  if (state.counters.count("p50_us")) bareP50 = state.counters["p50_us"];
}
BENCHMARK(BM_BareCrossProcessCopyData)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_RequestOverAppStream(benchmark::State& state) {
  Road& r = road();
  if (!r.failure.empty()) {
    state.SkipWithError(r.failure.c_str());
    return;
  }
  const std::string request = requestFrame(r.program.rrm->router().cipher());
  TConnectionCollectionAdapter* adapter = r.program.rrm->getConnectionCollectionAdapter();
  timeRoundTrips(
      state,
      [&] {
        const int before = r.answers;
        return adapter->sendPipeMessageToRemoteClient(r.resource, request) &&
               waitPumping([&] { return r.answers > before; }, 5);
      },
      "the answer did not come");
  reportP50Ratio(state, bareP50);
}
BENCHMARK(BM_RequestOverAppStream)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) {
  return benchround::benchMain(argc, argv, [] { delete instance; }, serve);
}
