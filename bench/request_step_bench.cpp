// One request step answered over loopback: the step's request goes out as an enciphered frame
// through the result manager's socket server to a job server that answers at once; the answer
// comes back through the manager to the step, which is then deleted. The baseline is a bare TCP
// echo of the same bytes between two sockets of the same layer, in the same run. Both report
// their p50 and p99 round trip in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench_run.h"
#include "common/job_server_peer.h"
#include "plat/async_socket.h"
#include "plat/messages.h"
#include "plat/socket_server.h"
#include "requests/request_result_manager.h"
#include "requests/request_table.h"
#include "requests/support/rrm_skype_fakes.h"
#include "requests/support/test_request_step.h"
#include "round_trips.h"
#include "transport/pipe_vocabulary.h"
#include "transport/simple_results.h"

namespace {

using benchround::Clock;
using benchround::pumpUntil;
using benchround::reportPercentiles;

// A frame of the size the step's request has, for the echo baseline.
std::string sampleFrame() {
  auto cipher = newPipeMessageCipher();
  IPtr<IPipeMessageHeaderHelper> h(new TPipeMessageHeaderHelper(true, 10, false));
  h->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  h->setPipeRequestType("BENCH");
  h->setPipeRequestID(createGUID());
  return encodePipeMessage(cipher.get(), h, "", false);
}

void BM_BareTcpEcho(benchmark::State& state) {
  TWSocketServer server;
  server.OnClientConnect = [](TWSocketServer*, TWSocketClient* client, WORD) {
    client->OnDataAvailable = [](TWSocket* s, WORD) { s->SendStr(s->ReceiveStr()); };
  };
  server.Addr = "127.0.0.1";
  server.Port = "0";
  server.Listen();
  TWSocket client;
  std::string got;
  bool connected = false;
  client.OnSessionConnected = [&](TWSocket*, WORD) { connected = true; };
  client.OnDataAvailable = [&](TWSocket* s, WORD) { got += s->ReceiveStr(); };
  client.Addr = "127.0.0.1";
  client.Port = IntToStr(server.GetXPort());
  client.Connect();
  if (!pumpUntil([&] { return connected; })) {
    state.SkipWithError("no connection");
    return;
  }
  const std::string frame = sampleFrame();
  std::vector<double> micros;
  for (auto _ : state) {
    got.clear();
    const auto start = Clock::now();
    client.SendStr(frame);
    if (!pumpUntil([&] { return got.size() >= frame.size(); })) {
      state.SkipWithError("echo lost");
      return;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  client.Close();
  reportPercentiles(state, micros);
}
BENCHMARK(BM_BareTcpEcho)->Unit(benchmark::kMicrosecond);

void BM_RequestStepOverLoopback(benchmark::State& state) {
  rrmtest::SkypeLinkFakes skype;
  auto* manager = new TframeRequestResultManager(nullptr, "frameBenchRRM");
  TRRMEvents events(nullptr);
  TExtendedResourceID peerID;
  bool ready = false;
  events.OnClientIsReady = [&](const TApplicationIdentityRec&,
                               const IPtr<INewPipeMessageFromDataLink>& m) {
    m->getExtendedResourceID(peerID);
    ready = true;
    return true;
  };
  manager->setRRMEvents(&events);
  const int port = manager->startSocketServer(0);

  // The job server answers every request with a simple result for its request ID.
  hubtest::JobServerPeer peer;
  TDynamicNameVariantPairArray pairs{{"x", Variant(1), {}}};
  IPtr<IAssociativeArray> answer(newSimpleResult(pairs));
  size_t answered = 0;
  // The peer's own connect pumps on the virtual clock; the benchmark runs on the real one.
  peer.startConnect(port);
  if (!pumpUntil([&] { return peer.connectDone(); }) || !peer.connectMade() ||
      !pumpUntil([&] { return ready; })) {
    state.SkipWithError("the job server did not connect");
    manager->Free();
    return;
  }
  auto cipher = newPipeMessageCipher();
  IPtr<IRequestTable> table = getGlobalRequestTable();
  std::vector<double> micros;
  for (auto _ : state) {
    rqstest::StepArgs args;
    args.resourceID = peerID;
    args.table = table;
    args.manager = IPtr<IManageRequestSteps>(manager);
    auto step = rqstest::newTestStep(args);
    bool done = false;
    step->onProcessResults = [&](rqstest::TTestRequestStep&, const IPtr<IPostMessageUserData>&) {
      done = true;
    };
    const auto start = Clock::now();
    IPtr<IPipeMessageHeaderHelper> h(new TPipeMessageHeaderHelper(true, 10, false));
    h->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
    h->setPipeRequestType("BENCH");
    h->setPipeRequestID(step->getRequestID());
    manager->getConnectionCollectionAdapter()->sendPipeMessageToRemoteClient(
        peerID, encodePipeMessage(cipher.get(), h, "", false));
    const bool ok = pumpUntil([&] {
      const auto& got = peer.received();
      while (answered < got.size()) {
        const auto& f = got[answered++];
        if (f.is(PIPE_MESSAGE_ID_DATA_LINK_REQUEST, "BENCH"))
          peer.sendSimpleResult(f.requestID(), answer);
      }
      if (answered == got.size()) {
        peer.clearReceived();
        answered = 0;
      }
      return done;
    });
    if (!ok) {
      state.SkipWithError("the answer did not reach the step");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  peer.socket().Close();
  pumpUntil([&] { return peer.closed(); });
  manager->setRRMEvents(nullptr);
  manager->Free();
  reportPercentiles(state, micros);
}
BENCHMARK(BM_RequestStepOverLoopback)->Unit(benchmark::kMicrosecond);

}  // namespace

HUB_BENCH_MAIN()
