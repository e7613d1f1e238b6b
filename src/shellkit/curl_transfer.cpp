/*
 * Runs one prepared libcurl handle on a worker thread while the calling GUI thread dispatches
 * messages until the end is reported. The two sides meet in a Shared block: the worker writes the
 * result and byte count there, and the GUI thread writes the abort flag. Progress and the end
 * reach the GUI thread as queued calls that hold their own reference to the block. When the
 * application terminates, the GUI thread sets the flag, wakes the poll and joins the worker before
 * it returns. The remaining functions translate the TLS setting and turn a failed result into an
 * exception.
 */
#include "shellkit/curl_transfer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "plat/io_wait.h"
#include "plat/messages.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

namespace {

// The longest the worker stays in the library's poll before it looks at the abort flag again.
constexpr int kLongestPollMs = 1000;

// What the worker and the GUI thread share; the worker's last queued call keeps it alive.
struct Shared {
  std::atomic<bool> abort{false};
  // True from the moment a report is queued until it starts to run; it keeps fast progress
  // callbacks from flooding the message queue.
  std::atomic<bool> progressQueued{false};
  std::atomic<int64_t> sent{0};
  bool done = false;  // GUI thread only: set by the queued end
  TCurlTransferResult result;  // written by the worker before it queues the end
  TCurlWorkEvent onWork;       // called on the GUI thread only; read by the worker as set
  // Weak, so the block does not keep itself alive. The progress callback gets a bare pointer and
  // takes from here the owning reference its queued call needs.
  std::weak_ptr<Shared> self;
  std::mutex wakeMutex;
  CURLM* multi = nullptr;  // under wakeMutex while the worker runs
};

// Created suspended, so nothing runs before Start. The easy handle stays the caller's: Execute
// adds its own options and detaches the handle again, but does not free it.
class TCurlTransferThread : public TThread {
 public:
  TCurlTransferThread(CURL* easy, std::shared_ptr<Shared> shared)
      : TThread(true), easy_(easy), shared_(std::move(shared)) {}
  RTL_CLASS_NAME(TCurlTransferThread, TThread)

  // Wakes the worker from the library's poll (any thread).
  static void wake(Shared& s) {
    // Holding the lock across the wakeup keeps Execute from cleaning up the multi handle between
    // the test and the call.
    std::lock_guard lk(s.wakeMutex);
    if (s.multi) curl_multi_wakeup(s.multi);
  }

 protected:
  void Execute() override {
    NameThreadForDebugging("curl transfer");
    Shared& s = *shared_;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &TCurlTransferThread::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, shared_.get());
    // Keeps libcurl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    CURLM* multi = curl_multi_init();
    CURLcode code = CURLE_FAILED_INIT;
    if (multi && curl_multi_add_handle(multi, easy_) == CURLM_OK) {
      {
        std::lock_guard lk(s.wakeMutex);
        s.multi = multi;
      }
      code = runMulti(multi);
      {
        // Withdrawn before the cleanup below, so a late wake finds null instead of a freed handle.
        std::lock_guard lk(s.wakeMutex);
        s.multi = nullptr;
      }
      curl_multi_remove_handle(multi, easy_);
    }
    if (multi) curl_multi_cleanup(multi);
    // The buffer lives on this stack while the handle outlives the thread, so the pointer must go
    // before Execute returns.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, nullptr);
    s.result.code = code;
    if (code != CURLE_OK) s.result.errorText = errorText[0] ? errorText : curl_easy_strerror(code);
    std::shared_ptr<Shared> keep = shared_;
    // Queued after the result is complete: once the GUI thread sees done, it may read result
    // without a lock.
    Queue([keep] { keep->done = true; });
  }

 private:
  // Alternates between driving the transfer and polling. The finished message is read before the
  // abort flag is tested, so a transfer that has just ended reports its own result even when an
  // abort was requested.
  CURLcode runMulti(CURLM* multi) {
    Shared& s = *shared_;
    std::vector<int> fds;
    for (;;) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) return m->data.result;
      // Nothing runs and no end was reported; without this exit the loop would go on forever.
      if (!running) return CURLE_FAILED_INIT;
      if (s.abort.load()) return CURLE_ABORTED_BY_CALLBACK;
      takeCurlDescriptors(multi, fds);
      plat::WaitForInputIn(fds.data(), fds.size(), [&] {
        curl_multi_poll(multi, nullptr, 0, kLongestPollMs, nullptr);
      });
    }
  }

  static int onProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
    auto* s = static_cast<Shared*>(data);
    // A nonzero return makes libcurl stop the transfer with CURLE_ABORTED_BY_CALLBACK.
    if (s->abort.load()) return 1;
    // The new count is stored first, even when no report gets queued. If 4096 queues a report and
    // 8192 arrives before it runs, no second one is queued and the waiting one delivers 8192.
    if (s->sent.exchange(int64_t(ulnow)) != int64_t(ulnow) && s->onWork &&
        !s->progressQueued.exchange(true)) {
      Queue(nullptr, [keep = s->self.lock()] {
        // Cleared before the handler runs, so bytes counted during the handler can queue the next
        // report.
        keep->progressQueued.store(false);
        if (keep->onWork && !keep->done) keep->onWork(keep->sent.load());
      });
    }
    return 0;
  }

  CURL* easy_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace

TCurlTransferResult runCurlTransfer(CURL* easy, const TCurlWorkEvent& onWork) {
  HUB_VERIFY(IsMainThread());
  initCurlOnce();
  auto shared = std::make_shared<Shared>();
  shared->onWork = onWork;
  shared->self = shared;
  TCurlTransferThread worker(easy, shared);
  worker.Start();
  while (!shared->done) {
    if (Application->Terminated()) {
      shared->abort.store(true);
      // Without the wake the worker could sleep in its poll for up to kLongestPollMs before it
      // sees the flag.
      TCurlTransferThread::wake(*shared);
      worker.WaitFor();
      // What the worker queued runs later, when the caller's handler may be gone.
      shared->onWork = nullptr;
      return shared->result;
    }
    Application->HandleMessage();
  }
  // done is set by a call queued from inside Execute, so the thread may still be finishing; it is
  // joined before worker is destroyed.
  worker.WaitFor();
  return shared->result;
}

TTransferTlsMode transferTlsModeFromByte(uint8_t value) {
  return value == ttmOff ? ttmOff : value == ttmRequired ? ttmRequired : ttmWhenOffered;
}

std::string transferTlsModeText(TTransferTlsMode mode) {
  switch (mode) {
    case ttmOff:
      return "off";
    case ttmRequired:
      return "required";
    case ttmWhenOffered:
      break;
  }
  return "when offered";
}

// Case and surrounding blanks do not matter: " Required " gives ttmRequired.
TTransferTlsMode transferTlsModeFromText(std::string_view text) {
  const std::string t = Trim(text);
  if (SameText(t, "off")) return ttmOff;
  if (SameText(t, "required")) return ttmRequired;
  return ttmWhenOffered;
}

void setCurlTlsMode(CURL* easy, TTransferTlsMode mode, const std::string& caCertificateFile) {
  const long use = mode == ttmOff ? CURLUSESSL_NONE
                   : mode == ttmRequired ? CURLUSESSL_ALL
                                         : CURLUSESSL_TRY;
  curl_easy_setopt(easy, CURLOPT_USE_SSL, use);
  if (!caCertificateFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caCertificateFile.c_str());
}

// Codes outside the two groups count as the transfer step. CURLE_LOGIN_DENIED, for example, yields
// "Unable to log in to", followed by the server and the library's text.
void raiseTransferError(const std::string& context, const std::string& server,
                        const TCurlTransferResult& result) {
  TTransferStep step = tsTransfer;
  switch (result.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      step = tsConnect;
      break;
    case CURLE_LOGIN_DENIED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_AUTH_ERROR:
      step = tsLogin;
      break;
    default:
      break;
  }
  const char* what = step == tsConnect ? "connect to" : step == tsLogin ? "log in to" : "transfer to";
  throw ETransferError("(" + context + ") Unable to " + what + " " + server + ": " +
                       result.errorText);
}
