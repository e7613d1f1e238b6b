// The camera path: 640x480 pictures of about 40 KB (SOI, filler, EOI) served by the loopback
// camera over 127.0.0.1, through the streaming client's thread, the accumulator and the
// shared-memory frame buffer to a reader thread that works as the camera reader does. Baselines
// in the same run: a plain memcpy of the picture, and a bare read of the same bytes from the
// same camera (a POSIX socket, nothing else). Each is run at full speed (pictures per second,
// CPU per picture) and at 30 pictures a second (CPU per picture and share of one core, latency
// from the camera's send to the picture in the reader's hands). The summary at the end gives the
// ratios. CPU is the process's less the main thread's (which runs the camera and the harness).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "frame_buffer_reader.h"
#include "plat/messages.h"
#include "transport/http_rtsp_response.h"
#include "transport/indy_streaming_client.h"
#include "transport/message_accumulator.h"
#include "transport/shared_memory_with_mutex.h"
#include "transport/support/camera_video_handler.h"
#include "transport/support/loopback_camera_server.h"
#include "transport/tiny_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPictureBytes = 40 * 1024;
constexpr int kFullSpeedPictures = 4000;
constexpr int kPacedPictures = 150;  // 5 s at 30 a second
constexpr int kBatch = 8;            // units the camera queues at full speed when it has drained
const std::string kFrames = "cam_path_bench";

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

double cpuSeconds(clockid_t which) {
  timespec ts{};
  clock_gettime(which, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A 640x480 picture of about 40 KB: SOI, pseudo-random filler, EOI. Bytes 2..9 carry the send
// time, patched in as the camera sends it.
std::string makePicture() {
  std::string s(kPictureBytes, '\0');
  uint32_t x = 2463534242u;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x & 0xFF);
  }
  s[0] = char(0xFF);
  s[1] = char(0xD8);
  s[s.size() - 2] = char(0xFF);
  s[s.size() - 1] = char(0xD9);
  return s;
}

void stamp(std::string& unit) {
  const int64_t t = nowNs();
  std::memcpy(unit.data() + 2, &t, sizeof t);
}

int64_t stampOf(const char* picture) {
  int64_t t;
  std::memcpy(&t, picture + 2, sizeof t);
  return t;
}

// Pumps the main thread until cond() holds (real time, at most 20 s).
bool pumpUntil(const std::function<bool()>& cond) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!cond()) {
    if (Clock::now() > deadline) return false;
    plat::ProcessPendingMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return true;
}

struct Figures {
  double picturesPerSecond = 0;
  double cpuUsPerPicture = 0;
  double coreShare = 0;  // of one core
  double p50Us = 0, p99Us = 0, meanUs = 0;
};
Figures gBareFull, gPathFull, gBarePaced, gPathPaced;
double gMemcpyUs = 0;

void percentiles(std::vector<double> us, Figures& f) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  f.p50Us = us[us.size() / 2];
  f.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  double sum = 0;
  for (double v : us) sum += v;
  f.meanUs = sum / double(us.size());
}

// Drives the camera: at full speed (queues kBatch units whenever its buffer drains) until done()
// or paced at 30 a second for kPacedPictures; then measures wall and CPU time.
class Session {
 public:
  explicit Session(cameratest::LoopbackCameraServer& camera)
      : camera_(camera), unit_(camera.unit(makePicture())) {}

  const std::string& unit() const { return unit_; }

  // False when the pictures did not all arrive within 20 s.
  bool fullSpeed(const std::function<int64_t()>& pictures, int target, Figures& f) {
    camera_.onDrained = [&](size_t stream) {
      for (int i = 0; i < kBatch; ++i) {
        stamp(unit_);
        camera_.send(stream, unit_);
      }
    };
    begin();
    camera_.onDrained(0);
    const bool done = pumpUntil([&] { return pictures() >= target; });
    end(pictures(), f);
    camera_.onDrained = nullptr;
    return done;
  }

  // done(): every picture sent has come through.
  bool paced(const std::function<bool()>& done, Figures& f) {
    begin();
    const auto start = Clock::now();
    for (int i = 0; i < kPacedPictures; ++i) {
      const auto due = start + std::chrono::microseconds(int64_t(i) * 1000000 / 30);
      while (Clock::now() < due) {
        plat::ProcessPendingMessages();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        if (left > 0) MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left), QS_ALLINPUT);
      }
      stamp(unit_);
      camera_.send(0, unit_);
    }
    const bool through = pumpUntil(done);
    end(kPacedPictures, f);
    return through;
  }

 private:
  void begin() {
    wall_ = Clock::now();
    process_ = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    main_ = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  }
  void end(int64_t pictures, Figures& f) {
    const double wall = std::chrono::duration<double>(Clock::now() - wall_).count();
    const double cpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_) -
                       (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main_);
    f.picturesPerSecond = double(pictures) / wall;
    f.cpuUsPerPicture = cpu * 1e6 / double(std::max<int64_t>(pictures, 1));
    f.coreShare = cpu / wall;
  }

  cameratest::LoopbackCameraServer& camera_;
  std::string unit_;
  Clock::time_point wall_;
  double process_ = 0, main_ = 0;
};

void report(benchmark::State& state, const Figures& f) {
  state.counters["pictures_per_s"] = f.picturesPerSecond;
  state.counters["cpu_us_per_picture"] = f.cpuUsPerPicture;
  state.counters["core_pct"] = f.coreShare * 100;
  if (f.p50Us > 0) {
    state.counters["latency_p50_us"] = f.p50Us;
    state.counters["latency_p99_us"] = f.p99Us;
    state.counters["latency_mean_us"] = f.meanUs;
  }
}

void BM_MemcpyPicture(benchmark::State& state) {
  const std::string picture = makePicture();
  std::string target(picture.size(), '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), picture.data(), picture.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_MemcpyPicture);

// The path's own work on a picture without sockets or threads: the stream in 64 KB reads through
// the accumulator, each newest complete picture saved to the frame buffer by the writer's
// protocol and copied out by the reader.
void BM_PathWorkPerPicture(benchmark::State& state) {
  const std::string head = buildMultipartJpegPartHeader("myboundary");
  const std::string unit = makePicture() + head;
  std::string stream = head;
  for (int i = 0; i < 64; ++i) stream += unit;
  TMessageAccumulator accumulator(head, 1000000);
  IPtr<ISharedMemoryWithMutex> frames(new TSharedMemoryWithMutex(1000000, kFrames));
  std::string out(unit.size(), '\0');
  int64_t pictures = 0;
  for (auto _ : state) {
    accumulator.clear();
    for (size_t at = 0; at < stream.size(); at += 65536) {
      const int32_t n = int32_t(std::min<size_t>(65536, stream.size() - at));
      int32_t skipped = 0;
      if (!accumulator.isLastMessage(stream.data() + at, n, true, skipped)) continue;
      pictures += 1 + skipped;
      frames->lock(1000);
      frames->saveBuffer_jpeg(accumulator.getBuffer(), accumulator.getDataLength(), false, 0, 0);
      frames->unlock();
      frames->lock(1000);
      frames->loadBuffer(out.data(), int64_t(out.size()), true);
      frames->unlock();
      accumulator.moveRemainderToFront();
    }
  }
  state.counters["cpu_per_picture"] = benchmark::Counter(
      double(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PathWorkPerPicture);

// What a reader thread has had: how many pictures, and how long after its send each was in.
class PictureLog {
 public:
  void arrived(int64_t sentNs) {
    const int64_t in = nowNs();
    std::lock_guard lk(m_);
    latencies_.push_back(double(in - sentNs) / 1000.0);
    ++pictures_;
  }
  int64_t pictures() const { return pictures_.load(); }
  std::vector<double> latenciesUs() {
    std::lock_guard lk(m_);
    return latencies_;
  }

 private:
  std::atomic<int64_t> pictures_{0};
  std::mutex m_;
  std::vector<double> latencies_;
};

// A bare reader of the camera's stream: a POSIX socket on its own thread that asks for the
// stream, skips the heads and counts whole units by their length, noting when each was in.
class BareReader {
 public:
  BareReader(WORD port, size_t prefix, size_t unit)
      : unit_(unit), fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    thread_ = std::thread([this, port, prefix] { run(port, prefix); });
  }
  ~BareReader() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  bool connected() const { return connected_.load(); }
  PictureLog log;

 private:
  void run(WORD port, size_t prefix) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    const std::string& request = cameratest::kCameraRequest;
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
      return;
    std::vector<char> buf(65536);
    size_t skip = prefix, pos = 0;
    char stampBytes[8];
    connected_ = true;
    while (!stop_) {
      const ssize_t got = ::recv(fd_, buf.data(), buf.size(), 0);
      if (got <= 0) break;
      size_t i = 0;
      const size_t n = size_t(got);
      if (skip > 0) {
        i = std::min(skip, n);
        skip -= i;
      }
      while (i < n) {
        const size_t take = std::min(n - i, unit_ - pos);
        for (size_t k = pos; k < pos + take && k < 10; ++k)
          if (k >= 2) stampBytes[k - 2] = buf[i + (k - pos)];
        pos += take;
        i += take;
        if (pos == unit_) {
          pos = 0;
          int64_t sent;
          std::memcpy(&sent, stampBytes, sizeof sent);
          log.arrived(sent);
        }
      }
    }
  }

  size_t unit_;
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::thread thread_;
};

void bareRead(benchmark::State& state, bool atFullSpeed, Figures& f) {
  for (auto _ : state) {
    cameratest::LoopbackCameraServer camera;
    Session session(camera);
    BareReader reader(camera.port(), camera.streamHead().size() + camera.partHead().size(),
                      session.unit().size());
    if (!pumpUntil([&] { return reader.connected() && camera.streamCount() == 1; })) {
      state.SkipWithError("no stream");
      return;
    }
    const auto pictures = [&] { return reader.log.pictures(); };
    if (atFullSpeed) {
      if (!session.fullSpeed(pictures, kFullSpeedPictures, f))
        state.SkipWithError("the pictures did not all arrive");
    } else {
      if (!session.paced([&] { return pictures() >= kPacedPictures; }, f))
        state.SkipWithError("the pictures did not all arrive");
      percentiles(reader.log.latenciesUs(), f);
    }
  }
  report(state, f);
}

void BM_BareLoopbackRead_FullSpeed(benchmark::State& state) { bareRead(state, true, gBareFull); }
void BM_BareLoopbackRead_30PerSecond(benchmark::State& state) {
  bareRead(state, false, gBarePaced);
}

// The reader's side: a thread that reads the frame buffer as the camera reader does and notes,
// for each picture, how long after its send it was in the reader's hands.
class FrameReaderThread {
 public:
  FrameReaderThread() : reader_(kFrames) {
    thread_ = std::thread([this] { run(); });
  }
  ~FrameReaderThread() {
    stop_ = true;
    thread_.join();
  }
  int64_t broken() const { return broken_.load(); }
  int64_t lastWriteCount() const { return lastWriteCount_.load(); }
  PictureLog log;

 private:
  void run() {
    if (!reader_.open(5000)) return;
    TSharedMemoryHeaderRec h;
    std::string picture;
    int64_t last = 0;
    while (!stop_) {
      if (reader_.next(50, last, h, picture) != camerareader::ReadOutcome::picture) continue;
      last = h.writeCount;
      lastWriteCount_ = last;
      if (!camerareader::wholeJpeg(picture)) ++broken_;
      log.arrived(stampOf(picture.data()));
    }
  }

  camerareader::FrameBufferReader reader_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> broken_{0}, lastWriteCount_{0};
  std::thread thread_;
};

void lost(benchmark::State& state, const cameratest::CameraVideoHandler& handler,
          const FrameReaderThread& reader) {
  const std::string text =
      "the pictures did not all arrive: " + std::to_string(handler.bytesRead.load()) +
      " bytes read, " + std::to_string(handler.saved.load()) + " saved, " +
      std::to_string(handler.skipped.load()) + " skipped, " +
      std::to_string(reader.log.pictures()) + " read from the frame buffer";
  state.SkipWithError(text.c_str());
}

void cameraPath(benchmark::State& state, bool atFullSpeed, Figures& f) {
  IPtr<ITinySocketEasyInterface_direct> requester;
  newTinySocketEasyInterface_direct(
      "bench", "TBenchRequester", requester, [](std::string& id) { id = "bench"; },
      [](const IPtr<IErrorObject>&, bool) {}, [](const std::string&) {},
      [](const IPtr<IAssociativeArray>&) {}, [](const IPtr<ICustomCommandJob>&) {});
  for (auto _ : state) {
    cameratest::LoopbackCameraServer camera;
    Session session(camera);
    IPtr<ISharedMemoryWithMutex> frames(new TSharedMemoryWithMutex(1000000, kFrames));
    cameratest::CameraVideoHandler handler(camera.port(), frames, camera.boundary());
    FrameReaderThread reader;
    auto client = std::make_unique<TIndyStreamingClient>(nullptr);
    client->SetName("camera");
    handler.attach(*client);
    client->startStreaming(requester);
    if (!pumpUntil([&] { return handler.setups.load() == 1 && camera.streamCount() == 1; })) {
      state.SkipWithError("no stream");
      return;
    }
    if (atFullSpeed) {
      // Pictures through the path: those written and those the accumulator dropped for newer.
      if (!session.fullSpeed([&] { return handler.saved.load() + handler.skipped.load(); },
                             kFullSpeedPictures, f))
        lost(state, handler, reader);
      state.counters["written_per_s"] =
          double(handler.saved.load()) * f.picturesPerSecond /
          double(std::max<int64_t>(handler.saved.load() + handler.skipped.load(), 1));
      state.counters["reader_pictures"] = double(reader.log.pictures());
    } else {
      // Done when every picture has gone through the path and the reader has had the last one
      // written (two that arrive together give one picture, the newest).
      const auto through = [&] {
        const int64_t saved = handler.saved.load();
        return saved + handler.skipped.load() >= kPacedPictures && reader.lastWriteCount() == saved;
      };
      if (!session.paced(through, f)) lost(state, handler, reader);
      percentiles(reader.log.latenciesUs(), f);
      state.counters["skipped"] = double(handler.skipped.load());
    }
    if (reader.broken() > 0) state.SkipWithError("a picture was not whole");
    client.reset();
    plat::ProcessPendingMessages();
  }
  report(state, f);
}

void BM_CameraPath_FullSpeed(benchmark::State& state) { cameraPath(state, true, gPathFull); }
void BM_CameraPath_30PerSecond(benchmark::State& state) { cameraPath(state, false, gPathPaced); }

BENCHMARK(BM_BareLoopbackRead_FullSpeed)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPath_FullSpeed)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLoopbackRead_30PerSecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPath_30PerSecond)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void summary() {
  if (gBareFull.picturesPerSecond <= 0 || gPathFull.picturesPerSecond <= 0) return;
  std::printf("\ncamera path against the bare read of the same bytes (same run):\n");
  std::printf(
      "  full speed: %.0f pictures/s against %.0f: %.2fx the bare read's time per picture\n",
      gPathFull.picturesPerSecond, gBareFull.picturesPerSecond,
      gBareFull.picturesPerSecond / gPathFull.picturesPerSecond);
  std::printf(
      "  full speed CPU: %.1f us per picture against %.1f (%.2fx); memcpy of the picture: "
      "%.2f us\n",
      gPathFull.cpuUsPerPicture, gBareFull.cpuUsPerPicture,
      gPathFull.cpuUsPerPicture / std::max(gBareFull.cpuUsPerPicture, 1e-9), gMemcpyUs);
  if (gPathPaced.p50Us <= 0 || gBarePaced.p50Us <= 0) return;
  std::printf(
      "  30 a second: %.2f %% of one core (bare %.2f %%), %.1f us CPU per picture "
      "(bare %.1f)\n",
      gPathPaced.coreShare * 100, gBarePaced.coreShare * 100, gPathPaced.cpuUsPerPicture,
      gBarePaced.cpuUsPerPicture);
  std::printf(
      "  30 a second latency: p50 %.0f us, p99 %.0f us, mean %.0f us (bare p50 %.0f, p99 "
      "%.0f, mean %.0f): added %.0f us at p50, %.0f us on the mean\n",
      gPathPaced.p50Us, gPathPaced.p99Us, gPathPaced.meanUs, gBarePaced.p50Us, gBarePaced.p99Us,
      gBarePaced.meanUs, gPathPaced.p50Us - gBarePaced.p50Us,
      gPathPaced.meanUs - gBarePaced.meanUs);
}

// The memcpy figure for the summary, measured once more outside the framework's loop.
void measureMemcpy() {
  const std::string picture = makePicture();
  std::string target(picture.size(), '\0');
  constexpr int rounds = 20000;
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(target.data(), picture.data(), picture.size());
    benchmark::ClobberMemory();
  }
  gMemcpyUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  benchrun::TBenchRun benchRun;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  measureMemcpy();
  summary();
  benchmark::Shutdown();
  return 0;
}
