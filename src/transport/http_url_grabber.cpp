#include "transport/http_url_grabber.h"

#include <curl/curl.h>

#include <exception>
#include <vector>

#include "plat/io_wait.h"
#include "transport/curl_library.h"
#include "transport/url_grabber_defaults.h"

namespace {

// The longest real-time stretch of one wait of the transfer library: its own timers run on it.
constexpr int kLongestWaitMs = 1000;

}  // namespace

TJvHttpUrlGrabber::TJvHttpUrlGrabber(TComponent* AOwner) : TJvCustomUrlGrabber(AOwner) {
  initCurlOnce();
}

std::unique_ptr<TJvCustomUrlGrabberThread> TJvHttpUrlGrabber::CreateGrabberThread() {
  return std::make_unique<TJvHttpUrlGrabberThread>(this);
}

void RegisterHttpUrlGrabber() {
  // The language runs this initialiser once, even when several threads call at the same moment, so
  // the class list gets a single entry from here.
  static const bool done = [] {
    JvUrlGrabberClassList().Add(TJvUrlGrabberClass{
        "TJvHttpUrlGrabber", "http://",
        [](TComponent* owner) -> TJvCustomUrlGrabber* { return new TJvHttpUrlGrabber(owner); }});
    return true;
  }();
  (void)done;
}

// One transfer's handles and what it has received; the transfer thread's own.
struct TJvHttpUrlGrabberThread::Transfer {
  TJvHttpUrlGrabberThread* thread = nullptr;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  std::vector<int> descriptors;  // the library's connections
  std::string received;
  int64_t totalSize = 0;
  bool grabbing = false;
  bool stopped = false;  // OnProgress cleared Continue
  char errorText[CURL_ERROR_SIZE] = {};
  std::exception_ptr raised;  // by an event handler inside the library's call: passed on after it

  // The easy handle leaves the multi handle before either is freed, the order libcurl requires.
  // The checks cover a Grab that raised because one of the two could not be made.
  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }

  // An exception must not unwind through libcurl's C frames, so it is parked in raised, and Grab
  // throws it again once the library has returned.
  static size_t onData(char* bytes, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    try {
      return t->take(bytes, size * count);
    } catch (...) {
      t->raised = std::current_exception();
      return 0;  // ends the transfer
    }
  }

  // The first block fixes totalSize from the Content-Length and announces the grabbing state.
  // Without a known length libcurl gives -1, so totalSize stays 0 in the progress reports.
  size_t take(char* bytes, size_t n) {
    if (!grabbing) {
      grabbing = true;
      curl_off_t length = -1;
      if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length > 0)
        totalSize = int64_t(length);
      thread->StatusChanged(gsGrabbing);
    }
    received.append(bytes, n);
    if (!thread->Progress(int64_t(received.size()), totalSize)) {
      stopped = true;
      return 0;  // ends the transfer
    }
    return n;
  }
};

TJvHttpUrlGrabberThread::TJvHttpUrlGrabberThread(TJvHttpUrlGrabber* grabber)
    : TJvCustomUrlGrabberThread(grabber),
      url_(grabber->Url()),
      userName_(grabber->UserName),
      password_(grabber->Password),
      agent_(grabber->Agent),
      port_(grabber->Port) {}

// Waits for a thread still running here, while its transfer can still use this object.
TJvHttpUrlGrabberThread::~TJvHttpUrlGrabberThread() {
  if (Suspended() || Finished()) return;
  Terminate();
  WakeUp();
  WaitFor();
}

bool TJvHttpUrlGrabberThread::CloseInternetHandle() {
  std::lock_guard lk(handleMutex_);
  // The mutex is held across the wake-up so that Grab cannot free the multi handle in between: its
  // way out has to pass through the same mutex first.
  return internetHandle_ && curl_multi_wakeup(static_cast<CURLM*>(internetHandle_)) == CURLM_OK;
}

void TJvHttpUrlGrabberThread::WakeUp() { CloseInternetHandle(); }

void TJvHttpUrlGrabberThread::Grab() {
  Transfer t;
  t.thread = this;
  t.easy = curl_easy_init();
  t.multi = curl_multi_init();
  if (!t.easy || !t.multi) throw Exception("The transfer library could not be started.");
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
  curl_easy_setopt(e, CURLOPT_USERAGENT, agent_.c_str());
  if (port_ > 0 && port_ <= 0xFFFF) curl_easy_setopt(e, CURLOPT_PORT, long(port_));
  if (!userName_.empty()) curl_easy_setopt(e, CURLOPT_USERNAME, userName_.c_str());
  if (!password_.empty()) curl_easy_setopt(e, CURLOPT_PASSWORD, password_.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_multi_add_handle(t.multi, e);
  {
    std::lock_guard lk(handleMutex_);
    internetHandle_ = t.multi;
  }
  // Declared after t and so destroyed before it: on every way out, the handle is withdrawn from
  // other threads before Transfer frees it.
  struct Forget {
    TJvHttpUrlGrabberThread* self;
    ~Forget() {
      std::lock_guard lk(self->handleMutex_);
      self->internetHandle_ = nullptr;
    }
  } forget{this};

  StatusChanged(gsConnecting);
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!finished) {
    if (Terminated() || Aborted) return;  // the monitor's or Stop's doing: nothing to report
    int running = 0;
    curl_multi_perform(t.multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(t.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        result = m->data.result;
        finished = true;
      }
    }
    if (finished || !running) break;
    takeCurlDescriptors(t.multi, t.descriptors);
    plat::WaitForInputIn(t.descriptors.data(), t.descriptors.size(),
                         [&] { curl_multi_poll(t.multi, nullptr, 0, kLongestWaitMs, nullptr); });
  }
  // A handler's exception comes first, since the library merely reports a write error for it. A
  // stop is tested next for the same reason: a false answer from Progress also fails the transfer,
  // yet must not be reported as an error.
  if (t.raised) std::rethrow_exception(t.raised);
  if (Terminated() || Aborted || t.stopped) return;
  if (result != CURLE_OK) {
    ErrorText = t.errorText[0] ? std::string(t.errorText) : curl_easy_strerror(result);
    Error();
    return;
  }
  Done(t.received);
}
