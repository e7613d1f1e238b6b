// A heartbeat's round trip over the job-server port while another process opens and resets
// connections to the same port as fast as it can, against the same round trip without a storm.
// The job server is a peer of this process, identified; the heartbeat is answered through the
// frame's carrier, as the result manager answers it. Both report p50 and p99 in microseconds, the
// storm's connections during the run and the load average of the machine at the time.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_run.h"
#include "common/job_server_peer.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "round_trips.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/received_frame.h"
#include "transport/socket_server_extended.h"

namespace {

using benchround::Clock;
using benchround::reportPercentiles;

double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

bool pumpUntil(const std::function<bool()>& cond) { return benchround::pumpUntil(cond, 10); }

// Another process that connects to 127.0.0.1:port and resets each connection at once, until its
// pipe closes (paced and bounded); it writes how many connections it made before it ends.
class Storm {
 public:
  static constexpr long kRate = 2000, kMost = 20000;
  explicit Storm(WORD port) {
    if (::pipe(stop_) != 0 || ::pipe(count_) != 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    pid_ = ::fork();
    if (pid_ != 0) {
      ::close(stop_[0]);
      ::close(count_[1]);
      return;
    }
    ::close(stop_[1]);
    ::close(count_[0]);
    ::fcntl(stop_[0], F_SETFL, O_NONBLOCK);
    long made = 0;
    char b;
    // At most kRate connections a second (what the server takes under load), kMost in all.
    const timespec pause{0, 1000000000L / kRate};
    while (::read(stop_[0], &b, 1) < 0 && made < kMost) {
      ::nanosleep(&pause, nullptr);
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) ++made;
      linger l{1, 0};  // a reset: no TIME_WAIT left on either side
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      ::close(fd);
    }
    [[maybe_unused]] ssize_t w = ::write(count_[1], &made, sizeof made);
    ::_exit(0);
  }
  // Stops it and returns the connections it made. The server goes on being served meanwhile:
  // the storm's last connect may wait for it.
  long stop() {
    if (pid_ <= 0) return 0;
    ::close(stop_[1]);
    ::fcntl(count_[0], F_SETFL, O_NONBLOCK);
    long made = 0;
    if (!pumpUntil([&] { return ::read(count_[0], &made, sizeof made) == sizeof made; })) made = 0;
    ::waitpid(pid_, nullptr, 0);
    ::close(count_[0]);
    pid_ = 0;
    return made;
  }
  ~Storm() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0; }

 private:
  int stop_[2] = {-1, -1};
  int count_[2] = {-1, -1};
  pid_t pid_ = -1;
};

void heartbeats(benchmark::State& state, bool storm) {
  HWND window = AllocateHWnd([](TMessage& m) {
    if (m.Msg != WM_NEW_PIPE_MESSAGE) return;
    IPtr<IPostMessageUserData> obj;
    parsePostedMessageData(m, WM_NEW_PIPE_MESSAGE, obj);
    IPtr<INewPipeMessageFromDataLink> frame;
    if (!Supports(obj, frame)) return;
    auto header = frame->getHeaderFields();
    if (!header->hasPipeRequestType() ||
        header->getPipeRequestType() != PIPE_REQUEST_TYPE_HEARTBEAT_CHECK)
      return;
    auto cipher = newPipeMessageCipher();
    frame->getTinySocketMemoInterface()->sendPipeMessage(
        encodeHeartbeatCheckResult(cipher.get(), header->getPipeRequestID()));
  });
  auto server = std::make_unique<TSocketServerExtended>();
  server->OnClientCreate = [window](TWSocketServer*, TWSocketClient* client) {
    static_cast<TSocketClientExtended*>(client)->windowHandle = window;
  };
  const WORD port = WORD(server->startListening(0));
  hubtest::JobServerPeer peer;
  peer.socket().Addr = "127.0.0.1";
  peer.socket().Port = IntToStr(port);
  peer.socket().Connect();
  if (!pumpUntil([&] {
        return !peer.receivedOf(PIPE_MESSAGE_ID_SERVER_IS_READY).empty() ||
               (server->ClientCount() >= 1 &&
                static_cast<TSocketClientExtended*>(server->Client(0))->isIdentified());
      })) {
    state.SkipWithError("the job server did not identify itself");
    server.reset();
    DeallocateHWnd(window);
    return;
  }
  std::unique_ptr<Storm> running;
  if (storm) {
    running = std::make_unique<Storm>(port);
    if (!running->running()) state.SkipWithError("no storm");
    // Let the storm reach its pace.
    const auto warm = Clock::now() + std::chrono::milliseconds(200);
    pumpUntil([&] { return Clock::now() > warm; });
  }
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    const std::string id = "{HB-" + IntToStr(n++) + "}";
    const size_t before =
        peer.receivedOf(PIPE_MESSAGE_ID_DATA_LINK_RESULT, PIPE_REQUEST_TYPE_HEARTBEAT_CHECK).size();
    const auto start = Clock::now();
    peer.sendHeartbeat(id);
    if (!pumpUntil([&] {
          return peer.receivedOf(PIPE_MESSAGE_ID_DATA_LINK_RESULT,
                                 PIPE_REQUEST_TYPE_HEARTBEAT_CHECK)
                     .size() > before;
        })) {
      state.SkipWithError("a heartbeat went unanswered");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["load1"] = loadAverage();
  if (running) state.counters["storm_connections"] = double(running->stop());
  reportPercentiles(state, micros);
  // What the storm left is taken away before the next run.
  pumpUntil([&] { return server->ClientCount() <= 1; });
  server.reset();
  DeallocateHWnd(window);
}

void BM_HeartbeatQuiet(benchmark::State& state) { heartbeats(state, false); }
BENCHMARK(BM_HeartbeatQuiet)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_HeartbeatDuringStorm(benchmark::State& state) { heartbeats(state, true); }
BENCHMARK(BM_HeartbeatDuringStorm)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace

// The server's logs go to a settings root of the run's own, removed afterwards.
HUB_BENCH_MAIN()
