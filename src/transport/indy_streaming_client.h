#pragma once
// TIndyStreamingClient: a background client that keeps one long-lived connection streaming. Its
// thread (TIndyStreamingClientThread) connects through OnBgStreamSetup, calls OnBgStreaming for
// as long as the connection lives, reconnects quietly after a drop, and reports start, re-start
// and stop to the requesters (through the component's reply queue, so on the main thread).
//
// Threads: the component is made, driven and freed on the main thread. Its thread calls
// OnBgStreamSetup and OnBgStreaming on that thread itself; the handlers must not touch GUI
// objects. The component owns its threads: a stopped thread runs on until its connection
// ends, and the component's destructor waits for every thread it made.
//
// Messages 1172 (streaming begun) and 1173 (ended) carry a posted holder of the thread's
// connection (wParam 3); the hidden window takes over the reference. Never post raw objects.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "plat/blocking_socket.h"
#include "plat/thread.h"
#include "rtl/interfaces.h"
#include "transport/cce_client_indy_comp_extended.h"
#include "transport/tiny_socket_interfaces.h"

inline constexpr int32_t INDY_DEFAULT_TIME_OUT_SECONDS = 30;
inline constexpr int32_t INDY_RECONNECT_DELAY_STEP_MS = 50;
// The streaming trace (quiet connection ends to the debug output) is on in this build.
inline constexpr bool INDY_STREAMING_TRACE = true;

// Operation states of a streaming thread.
inline constexpr int32_t INDY_OP_STATE_WAITING_FOR_CONNECTION = 0;
inline constexpr int32_t INDY_OP_STATE_SETTING_UP = 1;
inline constexpr int32_t INDY_OP_STATE_STREAMING = 2;
inline constexpr int32_t INDY_OP_STATE_COMPLETED = 3;

class TIndyStreamingClient;

using TIndyStreamingClient_OnBgStreamSetup =
    std::function<void(TObject* Sender, const std::shared_ptr<TBlockingSocket>& indyHTTP)>;
using TIndyStreamingClient_OnBgStreaming =
    std::function<void(TObject* Sender, const std::shared_ptr<TBlockingSocket>& indyHTTP)>;
using TIndyStreamingClient_OnBgException = TCCEClientIndyComp_OnBgException;

class TIndyStreamingClientThread : public TThread {
 public:
  RTL_CLASS_NAME(TIndyStreamingClientThread, TThread)
  // Made suspended; the owner starts it. Raises without an owner or a window.
  TIndyStreamingClientThread(TIndyStreamingClient* owner, HWND notifyWindow);
  ~TIndyStreamingClientThread() override;

  int32_t opState() const { return opState_.load(); }
  bool isStreaming() const { return isStreaming_.load(); }
  // Any thread: ends the current connection (the thread reconnects unless it is terminating).
  void Close();

  bool getAdjust() const { return adjust_; }
  void setAdjust(bool value) { adjust_ = value; }
  int32_t getContrast() const { return contrast_; }
  void setContrast(int32_t value) { contrast_ = value; }
  int32_t getBrightnessBoost() const { return brightnessBoost_; }
  void setBrightnessBoost(int32_t value) { brightnessBoost_ = value; }

 protected:
  void Execute() override;

 private:
  // The connections, one after another; false when termination came during a reconnect delay.
  bool runConnections();
  void streamOneConnection(const std::shared_ptr<TBlockingSocket>& http);
  void connectionStreams(const std::shared_ptr<TBlockingSocket>& http);
  void finish();
  std::shared_ptr<TBlockingSocket> freshClient();
  std::shared_ptr<TBlockingSocket> currentClient();

  TIndyStreamingClient* owner_;
  HWND notifyWindow_;
  std::mutex clientLock_;
  std::shared_ptr<TBlockingSocket> http_;
  bool isFirstConnection_ = true;
  std::atomic<bool> isStreaming_{false};
  std::atomic<int32_t> opState_{INDY_OP_STATE_WAITING_FOR_CONNECTION};
  std::atomic<bool> adjust_{false};
  std::atomic<int32_t> contrast_{0};
  std::atomic<int32_t> brightnessBoost_{0};
};

class TIndyStreamingClient : public TTCCEClientIndyCompExtended {
 public:
  RTL_CLASS_NAME(TIndyStreamingClient, TTCCEClientIndyCompExtended)
  explicit TIndyStreamingClient(TComponent* AOwner);
  ~TIndyStreamingClient() override;

  TIndyStreamingClient_OnBgStreamSetup OnBgStreamSetup;
  TIndyStreamingClient_OnBgStreaming OnBgStreaming;
  // The component's own handler; the base's event is pointed at OurBgExceptionRedirect.
  TIndyStreamingClient_OnBgException OnBgException;

  virtual void startStreaming(const IPtr<ITinySocketEasyInterface>& requester);
  virtual void stopStreaming(const IPtr<ITinySocketEasyInterface>& requester);
  virtual void restartStreaming(const IPtr<ITinySocketEasyInterface>& requester, int32_t delayMs);
  void clearSession() override;
  void disconnect() override;
  std::string getOpStateAsString() override;

  bool isStreaming();
  int32_t reconnectDelayMs() const { return reconnectDelayMs_.load(); }

  // The running thread's adjustments; without one they raise, except on a thread of this
  // component that a stop has told to end (its streaming handler may still be saving).
  bool getVideoAdjustments_adjust();
  void setVideoAdjustments_adjust(bool value);
  int32_t getVideoAdjustments_contrastAsInt();
  void setVideoAdjustments_contrastAsInt(int32_t value);
  int32_t getVideoAdjustments_brightnessBoost();
  void setVideoAdjustments_brightnessBoost(int32_t value);

  void OurBgExceptionRedirect(TObject* Sender, bool bIsBackgroundThread, Exception* E,
                              bool& bRaiseException);
  // 1172 and 1173: the holder's reference is taken over; 1172 also ends the start time-out.
  // Both go on to the default window procedure.
  bool doWndProc(TMessage& message) override;

 protected:
  // Terminates every thread, ends its connection and waits for it (main thread).
  void stopAllThreads();
  // Runs before a thread is asked to end or to drop its connection.
  virtual void wakeThread() {}
  // The running thread, or nullptr (any thread; freed on the main thread only).
  TIndyStreamingClientThread* runningThread();

 private:
  friend class TIndyStreamingClientThread;
  // The running thread; on a thread of this component that is ending, that thread.
  TIndyStreamingClientThread* requireThread(const char* operation);
  // The component's thread (running or ending) that is the calling thread, or nullptr.
  TIndyStreamingClientThread* callingThread();
  // Moves the running thread out and asks it to end.
  void retireRunningThread();
  // The thread at its end: the component forgets it (it is freed on the main thread).
  void threadEnded(TIndyStreamingClientThread* thread);
  void reapEndedThreads();
  void onStartTimeOut(TObject* Sender);
  IPtr<ITinySocketEasyInterface> takeStopRequester();
  IPtr<ITinySocketEasyInterface> getRequester(const IPtr<ITinySocketEasyInterface>& which);

  std::mutex threadLock_;  // thread_, retired_ and the three requesters
  std::unique_ptr<TIndyStreamingClientThread> thread_;
  std::vector<std::unique_ptr<TIndyStreamingClientThread>> retired_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> streamingBegun_{false};
  IPtr<ITinySocketEasyInterface> startRequester_;
  IPtr<ITinySocketEasyInterface> stopRequester_;
  IPtr<ITinySocketEasyInterface> restartRequester_;
  std::atomic<int32_t> reconnectDelayMs_{0};
};
