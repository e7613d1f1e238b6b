#pragma once
// The process's one connection to its desktop's broker: joining and leaving the desktop, queries
// of the broker, the router of posts and sends to windows of other processes
// (desktop_router.cpp) and the IPC thread that reads the broker's socket (desktop_ipc.cpp).
//
// Threads and locks. Any thread may call in; a calling thread writes its frame to the socket
// itself (under m_, never blocking: what the socket does not take at once the IPC thread writes
// when it can). The IPC thread (a plain std::thread, never a plat thread) reads the socket and
// turns what arrives into local posts, queued sends and window records. When the broker goes, the IPC thread joins the desktop's next broker itself
// (starting it when none runs), declares the process's registered numbers and announces its
// top-level windows again; only when that fails is the process alone. Lock order: joinMutex_,
// then kernelMutex, then m_. Queries of the broker (registered numbers, the window list) are
// answered at once by it and wait in real time, bounded, as a system call would (also through a
// rejoin); sends to other processes wait through plat::clock(). Nothing here calls a window
// procedure while holding a lock. Internal to plat.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "plat/desktop_protocol.h"
#include "plat/detail/broker_start.h"
#include "plat/detail/message_queue.h"

namespace plat::detail {

// A broker answers at once; a question whose bytes are still moving (a large clipboard text on a
// busy machine) waits on while any byte of the connection moved within this time.
inline constexpr auto kQueryWait = std::chrono::seconds(5);
// The host's steady clock in ms, for the real-time waits on the broker.
inline int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
inline constexpr auto kRejoinWait = 2 * kStartWait;  // a rejoin has joined or given up by then
inline constexpr auto kExitWait = std::chrono::milliseconds(1000);
inline constexpr int kJoinAttempts = 3;  // a broker closing down refuses us

struct PendingSend {
  ThreadData* waiter = nullptr;
  bool done = false;
  desktop::SendStatus status = desktop::SendStatus::NoWindow;
  LRESULT result = 0;
};

// What a queued send from another process points its lParam at.
struct SentPayload {
  COPYDATASTRUCT cds;
  std::string bytes;
};

// The process's one connection to its desktop. Leaked: it serves until the very end.
class DesktopClient final : public RemoteWindowRouter {
 public:
  static DesktopClient& get() {
    static DesktopClient* c = new DesktopClient;
    return *c;
  }

  bool join();
  void leave(bool atExit = false);
  bool joined() const { return joined_.load(); }

  // Round trips to the broker; nullopt when it cannot be asked.
  std::optional<desktop::Message> query(desktop::Message m);

  // RemoteWindowRouter
  BOOL post(HWND h, UINT msg, WPARAM wp, LPARAM lp) override;
  bool send(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
            LRESULT* result) override;
  UINT registerMessage(const std::string& name) override;
  void windowCreated(const WindowRecord& w) override;
  void windowRetitled(const WindowRecord& w) override;
  void windowDestroyed(const WindowRecord& w) override;
  void syncWithDesktop() override;
  void announceNow() override;

 private:
  enum class Attempt { Joined, Retry, Failed };
  Attempt tryJoin(const std::string& folder, std::string& err);
  // Joins the finished IPC thread and closes its wake-up descriptor (under joinMutex_).
  void reapConnection();
  // A new connection's first words: the hello, then the registered numbers the process holds.
  // Under m_; returns the connection's generation.
  uint64_t startSessionLocked();
  // Announces every local top-level window (one announced twice meanwhile is taken once).
  void announceWindows();

  bool enqueue(const desktop::Message& m);             // false when not connected
  bool enqueueFrame(std::string frame, uint64_t gen);  // gen 0: any
  // Appends to out_ and writes it (under m_).
  void queueOutLocked(const std::string& frame);
  // Writes what the socket takes of out_ now (under m_); false when the connection broke.
  bool writeOutLocked();
  void answer(uint64_t gen, uint64_t route, desktop::SendStatus status, LRESULT result);

  // The IPC thread: serves connection after connection until stopped or a rejoin fails.
  void ipcMain(int fd, int wakeFd, uint64_t gen, std::string folder);
  void ipcLoop(int fd, int wakeFd, uint64_t gen);  // one connection, until lost or stopped
  void handle(desktop::Message& m, uint64_t gen);
  void deliverSend(desktop::Message& m, uint64_t gen);
  // The connection went: fails its sends and forgets other processes' windows. True when the
  // IPC thread is to join the desktop again; `welcomed` tells whether the connection had been.
  bool connectionLost(bool& welcomed);
  // Connects to the desktop's broker again (starting one when none runs); -1 with `err` (empty
  // when stopped).
  int reconnect(const std::string& folder, uint64_t& gen, std::string& err);
  // The rejoin failed: the process is alone until it next needs the desktop.
  void giveUp(const std::string& folder, const std::string& err);
  // Compares the new broker's answer to a declared number with the number held here.
  void checkDeclared(const desktop::Message& m);

  std::mutex joinMutex_;
  std::atomic<bool> joined_{false};
  bool joinFailed_ = false;  // under joinMutex_
  bool atExitSet_ = false;   // under joinMutex_
  std::thread ipc_;          // under joinMutex_
  int wakeFd_ = -1;          // under joinMutex_; the IPC thread has a copy
  const DWORD pid_ = currentProcessId();

  // Under m_.
  std::mutex m_;
  std::condition_variable cv_;  // replies, the welcome, the IPC thread's end
  bool connected_ = false;
  bool welcomed_ = false;
  bool stopping_ = false;
  bool ipcRunning_ = false;
  bool rejoining_ = false;  // the broker went; the IPC thread is joining the next one
  uint64_t gen_ = 0;        // connection generation
  std::string out_;   // not written yet
  int outFd_ = -1;    // the current connection's socket (-1 once its IPC loop has ended)
  int outWake_ = -1;  // wakeFd of the current connection
  uint64_t nextRequest_ = 1;
  // When a byte of the connection last moved either way (steady clock, ms).
  std::atomic<int64_t> lastProgressMs_{0};
  std::map<uint64_t, std::optional<desktop::Message>> replies_;
  std::map<std::string, UINT> atoms_;  // lower-case name -> number; kept until leave()

  // Under kernelMutex.
  std::map<uint64_t, std::shared_ptr<PendingSend>> sends_;
  std::atomic<uint64_t> nextSend_{1};

  std::set<HWND> remote_;  // the IPC thread's own: records of other processes' windows
};

}  // namespace plat::detail
