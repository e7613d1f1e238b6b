#pragma once
// TIndySkype: the program's end of one call-sound connection that the Skype client opens to a
// local TCP port (ALTER CALL ... SET_INPUT PORT / SET_OUTPUT PORT). It owns a one-connection
// listener (TIdSimpleServer, on 127.0.0.1 only: nobody else on the network can take the port
// before the client does, or hear or inject the call's sound), one listen thread per listen and
// a hidden window through which the thread reports the connection's life to the main thread:
//   1168 connected -> OnConnected, 1169 the connection closed -> OnDisconnected,
//   1170 listening -> OnBeginListening, 1171 the thread's work ended -> OnEndListening.
// One listen accepts one connection; a listen that nobody connects to within 30 s ends with an
// error in the component log. Its kinds are TIndySkypeReceive (sound from the client, block by
// block) and TIndySkypeSend (sound to the client, from a bounded queue).
//
// Threads: make, listen, disconnect and destroy it on the main thread; the events run there.
// The kinds' background callbacks run in the listen thread. Never wait on the main thread for
// an event of this control: they come as posted messages. Errors inside the listen thread never
// reach the main thread as exceptions: they end the thread and go to the component log.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "plat/simple_server.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"
#include "plat/types.h"

class TIndySkype;
using TIndySkypeEvent = std::function<void(TIndySkype* sender, TIdSimpleServer* server)>;

// The listen thread of one listen: waits for the connection, runs the kind's work on it, and
// reports each stage to the control's window. Created suspended by the control.
class TIndySkypeListenThread : public TThread {
 public:
  // port > 0 and window != 0, else Exception. `server` and the owner's name outlive the thread.
  TIndySkypeListenThread(int port, HWND windowToNotify, TIdSimpleServer* server,
                         std::string ownerName);
  RTL_CLASS_NAME(TIndySkypeListenThread, TThread)

  int port() const { return port_; }

 protected:
  void Execute() override;
  // The kind's work on the connection, until it closes or the thread is terminated.
  virtual void doExecute(TIdSimpleServer& server) = 0;
  TIdSimpleServer& server() { return *server_; }

 private:
  void notify(UINT message);
  const int port_;
  const HWND window_;
  TIdSimpleServer* server_;
  const std::string ownerName_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TIndySkype {
 public:
  // The longest wait for the client's connection after a listen begins.
  static constexpr DWORD kConnectTimeoutMs = 30000;

  explicit TIndySkype(std::string name);
  virtual ~TIndySkype();  // ends the listen thread, then the window and the listener
  TIndySkype(const TIndySkype&) = delete;
  TIndySkype& operator=(const TIndySkype&) = delete;

  const std::string& name() const { return name_; }

  TIndySkypeEvent OnConnected;
  TIndySkypeEvent OnDisconnected;
  TIndySkypeEvent OnBeginListening;
  TIndySkypeEvent OnEndListening;

  // Listens on that port of 127.0.0.1 (bound here, so a taken port raises to the caller) and
  // starts the listen thread, which is kept. A port of 0 or less raises.
  TThread* Listen(int port);
  // Listens on a port the system chooses and returns it (what the client is told to use).
  int ListenOnFreePort();

  // Listening and the listener's connection is up.
  bool isConnected() const;
  // While listening: ends the connection (or the wait for it); the listen thread then ends.
  void disconnect();
  bool isListening() const { return listening_; }
  // The port of the current or last listen (0 before any).
  int listenPort() const { return port_; }

  TIdSimpleServer* simpleServer() const { return server_.get(); }
  HWND windowHandle() const { return window_; }

 protected:
  // The kind's thread, created suspended (the control resumes it).
  virtual TIndySkypeListenThread* makeListenThread(int port, HWND window) = 0;
  // Runs on the main thread when the listen thread ended, before the control returns to idle.
  virtual void onListenThreadTerminated() {}
  // Wakes the listen thread's work from a wait of its own, so that it sees the disconnect.
  virtual void wakeListenThread() {}
  TIndySkypeListenThread* listenThread() const { return thread_.get(); }
  // Ends the listen and waits for its thread; a kind's destructor calls it while its own part
  // (its wake-up) still exists.
  void endListenThread();

 private:
  TThread* startListening(int port);
  TIndySkypeListenThread* createListenThread(int port, HWND window);
  void listenThreadTerminated(TThread* thread);
  void ourWndProc(TMessage& message);

  std::string name_;
  std::unique_ptr<TIdSimpleServer> server_;
  HWND window_ = 0;
  std::unique_ptr<TIndySkypeListenThread> thread_;
  // Written on the owner's thread; read by isConnected from the threads that send sound.
  std::atomic<bool> listening_{false};
  int port_ = 0;

 protected:
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
