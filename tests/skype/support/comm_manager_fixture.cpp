/*
 * Runs the comm manager between a scripted client window and a recorder of its notifications. A
 * text written to the client arrives on the client's own thread, is journalled and answered by the
 * script into an outbox, and a posted flush message writes that outbox back to the program. What
 * the manager makes of it reaches the recorder's window as posted messages. The client's journal,
 * script, hang time and outbox are shared between threads under one lock; the recorder has no lock
 * and is for the test thread alone. The virtual clock is set up first and removed last.
 */
#include "skype/support/comm_manager_fixture.h"

#include <cstring>

#include "common/real_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/command_line_args.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "plat/windows.h"
#include "skype/skype_events.h"

namespace skypetest {

namespace {

// The fake client's own message: write the texts of its outbox to the program.
constexpr UINT WM_FAKE_CLIENT_FLUSH = 0x8000 + 1;

// Cuts after the first "] - ", so "[10:20:30:400] - Attached" becomes "Attached". A text without
// that mark comes back whole.
std::string withoutTimeStamp(const std::string& text) {
  const size_t at = text.find("] - ");
  return at == std::string::npos ? text : text.substr(at + 4);
}

}  // namespace

// --- TSubscriberRecorder ---

TSubscriberRecorder::TSubscriberRecorder() {
  // The window's handler holds this object's address, so the recorder must stay where it was made.
  window_ = AllocateHWnd([this](TMessage& message) { wndProc(message); });
}

TSubscriberRecorder::~TSubscriberRecorder() { DeallocateHWnd(window_); }

void TSubscriberRecorder::clear() {
  results.clear();
  events.clear();
  messages.clear();
}

// The three notification kinds are recorded and answered with 1; other messages get the default
// handling and its result.
void TSubscriberRecorder::wndProc(TMessage& message) {
  message.Result = 1;
  if (message.Msg == WM_SKYPE_SEND_COMMAND_RESULT) {
    auto result = takePostedInterface<ISkypeAPISendCommandResult>(message, message.Msg, "result");
    results.push_back({result->getResultText(), result->getSucceeded()});
  } else if (message.Msg == WM_SKYPE_EVENT) {
    auto event = takePostedInterface<ISkypeEvent>(message, message.Msg, "event");
    // The data object is kept beside the fields read from it, so a test can look further into it
    // later.
    IPtr<ISkypeData> data = event->getSkypeData();
    events.push_back({data->getObjectInstance()->ClassName(), data->getSourceString(),
                      data->getCommandID(), event->getSkypeCall(), data});
  } else if (message.Msg == WM_SKYPE_COMM_MANAGER_MESSAGE) {
    auto line = takePostedInterface<ISkypeCommManagerMessage>(message, message.Msg, "message");
    messages.push_back({line->getMessageText(), line->getMessageFlag()});
  } else {
    message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
  }
}

std::vector<std::string> TSubscriberRecorder::lines() const {
  std::vector<std::string> out;
  for (const MessageSeen& message : messages) out.push_back(withoutTimeStamp(message.text));
  return out;
}

bool TSubscriberRecorder::hasLine(const std::string& line) const {
  for (const std::string& seen : lines())
    if (seen == line) return true;
  return false;
}

bool TSubscriberRecorder::hasLineContaining(const std::string& part) const {
  for (const std::string& seen : lines())
    if (seen.find(part) != std::string::npos) return true;
  return false;
}

std::vector<std::string> TSubscriberRecorder::resultTexts() const {
  std::vector<std::string> out;
  for (const ResultSeen& result : results) out.push_back(result.text);
  return out;
}

// Text and outcome must match in the same entry; the same text with the other outcome does not
// count.
bool TSubscriberRecorder::hasResult(const std::string& text, bool succeeded) const {
  for (const ResultSeen& result : results)
    if (result.text == text && result.succeeded == succeeded) return true;
  return false;
}

std::vector<std::string> TSubscriberRecorder::eventSources() const {
  std::vector<std::string> out;
  for (const EventSeen& event : events) out.push_back(event.source);
  return out;
}

// --- TFakeSkypeClient ---

TFakeSkypeClient::TFakeSkypeClient(const std::string& title) : title_(title) {
  thread_ = std::make_unique<hubtest::TFnThread>([this] { run(); });
  thread_->Start();
  // The window is made on the new thread, so its handle is not there yet when Start returns.
  hubtest::eventually([&] { return window() != 0; }, 10000);
}

TFakeSkypeClient::~TFakeSkypeClient() {
  // WM_QUIT makes GetMessage return 0 and ends the loop in run. The wait keeps the members alive
  // until the thread has stopped using them.
  PostThreadMessage(thread_->ThreadID(), WM_QUIT, 0, 0);
  thread_->WaitFor();
}

// The window is created here because its messages go to the queue of the thread that made it,
// which is also the thread that a hang must stop.
void TFakeSkypeClient::run() {
  HWND window = CreateWindowPlat({"tSkMainForm.UnicodeClass", title_, 0,
                                  [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                                    TMessage message{msg, wp, lp, 0};
                                    if (msg == WM_COPYDATA || msg == WM_FAKE_CLIENT_FLUSH) {
                                      wndProc(message);
                                      return message.Result;
                                    }
                                    return DefWindowProc(h, msg, wp, lp);
                                  },
                                  false});
  window_.store(window);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  // Cleared before the window is destroyed, so window() does not hand out a dead handle.
  window_.store(0);
  DestroyWindow(window);
}

void TFakeSkypeClient::wndProc(TMessage& message) {
  if (message.Msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(message.LParam);
    const char* bytes = static_cast<const char*>(data->lpData);
    // Stops at the terminating zero or after cbData bytes, whichever comes first, so an
    // unterminated text is not read past its end.
    const std::string text(bytes, strnlen(bytes, data->cbData));
    Script script;
    DWORD hang = 0;
    {
      std::lock_guard<std::mutex> guard(lock_);
      received_.push_back(text);
      script = script_;
      hang = hangMs_;
      // Taken and cleared at once: a hang of 500 holds up one write, and the next one runs freely.
      hangMs_ = 0;
      // The script runs with the lock held, so it must not call received, setScript or other
      // methods here that take the lock; the mutex is not recursive.
      if (script)
        for (const std::string& reply : script(text))
          outbox_.push_back({HWND(message.WParam), reply});
    }
    // Sleeps outside the lock, so the test thread can still read the journal while the client
    // hangs. The writer's send stays unanswered meanwhile.
    if (hang > 0) Sleep(hang);
    PostMessage(window(), WM_FAKE_CLIENT_FLUSH, 0, 0);
    message.Result = 1;
    return;
  }
  // The replies leave after the write they answer has returned, as the client's do.
  std::vector<std::pair<HWND, std::string>> outbox;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Takes the texts out under the lock but sends them without it. While a send waits, the
    // program may write to this window, which enters wndProc again and needs the lock.
    outbox.swap(outbox_);
  }
  for (const auto& [target, text] : outbox) {
    COPYDATASTRUCT data;
    // Counts the terminating zero: "PONG" goes out as 5 bytes.
    data.cbData = DWORD(text.size() + 1);
    data.lpData = text.c_str();
    SendMessageTimeout(target, WM_COPYDATA, WPARAM(window()), reinterpret_cast<LPARAM>(&data),
                       SMTO_NORMAL, 5000, nullptr);
  }
  message.Result = 1;
}

void TFakeSkypeClient::setScript(Script script) {
  std::lock_guard<std::mutex> guard(lock_);
  script_ = std::move(script);
}

void TFakeSkypeClient::hangNextWrite(DWORD ms) {
  std::lock_guard<std::mutex> guard(lock_);
  hangMs_ = ms;
}

// Uses the same outbox as the script's replies, so texts leave in the order they were queued, from
// the client's thread.
void TFakeSkypeClient::sendToProgram(HWND programWindow, const std::string& text) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    outbox_.push_back({programWindow, text});
  }
  PostMessage(window(), WM_FAKE_CLIENT_FLUSH, 0, 0);
}

// Returns a copy, since the client's thread may append while the caller reads.
std::vector<std::string> TFakeSkypeClient::received() const {
  std::lock_guard<std::mutex> guard(lock_);
  return received_;
}

size_t TFakeSkypeClient::receivedCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return received_.size();
}

// --- TRecordingStepManager ---

void TRecordingStepManager::failureNotificationByRequestID(bool, const std::string& requestID,
                                                           const IPtr<IErrorObject>& errorObject) {
  // A null error object still leaves an entry, with an empty message.
  Failed failed;
  failed.requestID = requestID;
  if (errorObject) {
    errorObject->getErrorMessage(failed.message);
    failed.isTimeOut = errorObject->isTimeOut();
  }
  failedByID.push_back(failed);
}

// The recorder is subscribed last, so notifications sent while the manager is being made may not
// reach it.
TSkypeCommManager* makeRecordedCommManager(const IPtr<TRecordingStepManager>& steps,
                                           TSubscriberRecorder& recorder) {
  initializeGlobalSkypeCommManager(IPtr<IManageRequestSteps>(steps.get()));
  auto* manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
  if (!manager) return nullptr;
  manager->setRequestResultManager(IPtr<IManageRequestSteps>(steps.get()));
  manager->getSubscriberForms().subscribe(recorder.window(), "recorder",
                                          WM_SUBSCRIBE_ALL_MESSAGES);
  return manager;
}

void clearTestThreadState() {
  setCommandLineArgumentsOverride(std::nullopt);
  MSG m;
  // Messages are removed without being dispatched, so a leftover of one test does not run in the
  // next.
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
  }
}

// --- CommManagerTest ---

void CommManagerTest::SetUp() {
  time_.emplace();
  setCommandLineArgumentsOverride(std::vector<std::string>{});
  steps_ = IPtr<TRecordingStepManager>(new TRecordingStepManager());
  recorder_ = std::make_unique<TSubscriberRecorder>();
  client_ = std::make_unique<TFakeSkypeClient>();
  manager_ = makeRecordedCommManager(steps_, *recorder_);
  ASSERT_NE(manager_, nullptr);
  ASSERT_TRUE(hubtest::eventually([&] { return manager_->getReceiveWindow() != 0; }, 10000));
  // What the start itself caused is let through and then cleared, so a test begins with an empty
  // recorder.
  settle();
  recorder_->clear();
}

void CommManagerTest::TearDown() {
  manager_ = nullptr;
  finalizeGlobalSkypeCommManager();
  // Work still under way ends here while the client and the recorder exist; they go only
  // afterwards.
  settle();
  client_.reset();
  recorder_.reset();
  steps_.reset();
  clearTestThreadState();
  time_.reset();
}

void CommManagerTest::settle() {
  for (int i = 0; i < 8; ++i) (*time_)->advance(0);
}

// Checks before each round and once more after the last, so it ends early when the condition
// already holds and gives up after 200 rounds.
bool CommManagerTest::settleUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    (*time_)->advance(0);
  }
  return condition();
}

void CommManagerTest::postAttach(HWND skypeWindow, int32_t status) {
  PostMessage(manager_->getWindowHandle(), manager_->getAttachMessageNumber(), WPARAM(skypeWindow),
              LPARAM(status));
  settle();
}

void CommManagerTest::attach() {
  // The attach is requested first; the status posted next plays the client's answer to it.
  manager_->initiateSkype("test");
  postAttach(client_->window(), SKYPECONTROLAPI_ATTACH_SUCCESS);
  ASSERT_EQ(manager_->getSkypeAPIWindow(), client_->window());
  recorder_->clear();
}

// Waits for one more event than before, then settles for whatever follows it. A text that causes
// no event uses up the rounds and returns without a failure.
void CommManagerTest::receive(const std::string& text) {
  const size_t before = recorder_->events.size();
  client_->sendToProgram(manager_->getReceiveWindow(), text);
  settleUntil([&] { return recorder_->events.size() > before; });
  settle();
}

}  // namespace skypetest
