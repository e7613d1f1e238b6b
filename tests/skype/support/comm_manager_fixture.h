#pragma once
// What the comm manager's in-process tests stand on: a recorder of everything the comm manager
// posts to its subscribers (send results, Skype events, comm manager messages), a fake Skype
// client (a window on a thread of its own that journals the texts written to it and answers
// them by a script, or hangs), a request step manager that records the requests it is told to
// fail, and a fixture on the virtual clock that makes the global comm manager with them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/fn_thread.h"
#include "common/virtual_time.h"
#include "plat/messages.h"
#include "requests/request_step_records.h"
#include "requests/support/fake_step_manager.h"
#include "skype/skype_comm_manager.h"

namespace skypetest {

struct ResultSeen {
  std::string text;
  bool succeeded = false;
};

struct EventSeen {
  std::string className;  // of the data
  std::string source;     // the data's source string
  std::string commandID;
  TSkypeCall call;
  IPtr<ISkypeData> data;
};

struct MessageSeen {
  std::string text;  // "[hh:nn:ss:zzz] - ..."
  bool flag = false;
};

// A window of the test thread subscribed to every notification of a comm manager.
class TSubscriberRecorder {
 public:
  TSubscriberRecorder();
  ~TSubscriberRecorder();
  TSubscriberRecorder(const TSubscriberRecorder&) = delete;
  TSubscriberRecorder& operator=(const TSubscriberRecorder&) = delete;

  HWND window() const { return window_; }
  void clear();

  std::vector<ResultSeen> results;
  std::vector<EventSeen> events;
  std::vector<MessageSeen> messages;

  // The texts of the messages without their time stamp.
  std::vector<std::string> lines() const;
  bool hasLine(const std::string& line) const;
  bool hasLineContaining(const std::string& part) const;
  std::vector<std::string> resultTexts() const;
  bool hasResult(const std::string& text, bool succeeded) const;
  std::vector<std::string> eventSources() const;

 private:
  void wndProc(TMessage& message);
  HWND window_ = 0;
};

// The Skype client as far as the comm manager's window messages go.
class TFakeSkypeClient {
 public:
  using Script = std::function<std::vector<std::string>(const std::string& received)>;

  // Starts the client's thread and waits until its window exists. The window's title is the
  // given one (the instance selector looks for "Skype - <handle>").
  explicit TFakeSkypeClient(const std::string& title = "Skype - fake");
  ~TFakeSkypeClient();
  TFakeSkypeClient(const TFakeSkypeClient&) = delete;
  TFakeSkypeClient& operator=(const TFakeSkypeClient&) = delete;

  HWND window() const { return window_.load(); }
  // How the client answers each text written to it (after the write has returned).
  void setScript(Script script);
  // The next text written to the client keeps its window thread from pumping for ms (virtual).
  void hangNextWrite(DWORD ms);
  // Sends a text to the program's receive window as the client writes its notifications.
  void sendToProgram(HWND programWindow, const std::string& text);

  std::vector<std::string> received() const;
  size_t receivedCount() const;

 private:
  void run();
  void wndProc(TMessage& message);

  std::string title_;
  std::atomic<HWND> window_{0};
  std::unique_ptr<hubtest::TFnThread> thread_;
  mutable std::mutex lock_;
  Script script_;
  DWORD hangMs_ = 0;
  std::vector<std::string> received_;
  std::vector<std::pair<HWND, std::string>> outbox_;
};

// Records the requests the comm manager fails by their ID, with the error's text.
class TRecordingStepManager : public rqstest::TFakeStepManager {
 public:
  struct Failed {
    std::string requestID;
    std::string message;
    bool isTimeOut = false;
  };
  std::vector<Failed> failedByID;

  void failureNotificationByRequestID(bool, const std::string& requestID,
                                      const IPtr<IErrorObject>& errorObject) override;
};

// Makes the global comm manager with steps as its request result manager and the recorder
// subscribed to every notification; null when it is not a TSkypeCommManager.
TSkypeCommManager* makeRecordedCommManager(const IPtr<TRecordingStepManager>& steps,
                                           TSubscriberRecorder& recorder);
// What a test leaves behind in the process: its command line and the messages of its thread.
void clearTestThreadState();

class CommManagerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lets every thread of the process work until nothing moves, without moving time.
  void settle();
  // settle until the condition holds (a bounded number of rounds).
  bool settleUntil(const std::function<bool()>& condition);
  // Runs initiateSkype and answers it with SUCCESS from the fake client's window; the recorder
  // is cleared afterwards.
  void attach();
  // Posts an attach status to the comm manager's window as the receive thread passes it on.
  void postAttach(HWND skypeWindow, int32_t status);
  // One text of the client, through the receive thread, handled to the end.
  void receive(const std::string& text);

  std::optional<hubtest::VirtualTime> time_;
  IPtr<TRecordingStepManager> steps_;
  std::unique_ptr<TSubscriberRecorder> recorder_;
  std::unique_ptr<TFakeSkypeClient> client_;
  TSkypeCommManager* manager_ = nullptr;
};

}  // namespace skypetest
