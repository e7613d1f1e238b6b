/*
 * Runs a call's sound as a loop of 10 ms steps on its own thread. The public setters only leave
 * routes, flags and PCM behind under mutex_; tick() collects them, lets apply() change the
 * connections, then reads input, writes one output frame and on every tenth step passes the
 * gathered input to forward_. mutex_ guards what the threads hand over, while socketsMutex_ guards
 * replacing and closing the sockets. Shutdown sets stop_, wakes the loop, closes the sockets and
 * only then joins.
 */
#include "call_sound.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "plat/blocking_socket.h"
#include "plat/clock.h"
#include "rtl/sysutils.h"

namespace skstandin {

namespace {

uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  // Goes from the highest byte down: 80 3E 00 00 gives 0x3E80 = 16000. The cast to unsigned char
  // stops bytes above 7F from being sign-extended over the others. The caller makes sure that four
  // bytes exist at `at`.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + size_t(i)]);
  return v;
}

uint16_t le16(const std::string& s, size_t at) {
  return uint16_t(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

}  // namespace

// The thread starts inside the initializer list. That works because thread_ is the last member
// declared, so everything run() uses is already constructed; a member declared after it would not
// be.
CallSound::CallSound(int callId, standin::Journal& journal, Forward forward)
    : callId_(callId),
      journal_(journal),
      forward_(std::move(forward)),
      thread_([this] { run(); }) {}

CallSound::~CallSound() {
  {
    // stop_ changes under the mutex the loop waits with, so the wake-up cannot fall between its
    // check and its sleep. The sockets are closed before the join because a blocked write would
    // otherwise hold the thread, and the join must come before the members go away.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  plat::wakeWaiters(wake_);
  {
    std::lock_guard lock(socketsMutex_);
    if (inputSocket_) inputSocket_->Close();
    if (outputSocket_) outputSocket_->Close();
  }
  thread_.join();
}

void CallSound::dropSocket(std::unique_ptr<TBlockingSocket>& socket) {
  std::lock_guard lock(socketsMutex_);
  if (socket) socket->Close();
  socket.reset();
}

bool CallSound::parseRoute(const std::string& route, std::string& key, std::string& value) {
  const std::string s = Trim(route);
  const size_t eq = s.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  key = UpperCase(Trim(std::string_view(s).substr(0, eq)));
  std::string v = Trim(std::string_view(s).substr(eq + 1));
  // Takes off one pair of quotes: port="5000" yields key PORT and value 5000. The size test keeps
  // a single quote from counting as both the opening and the closing one.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  value = v;
  return true;
}

bool CallSound::readWave(const std::string& path, std::string& pcm) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string f = buffer.str();
  if (f.size() < 12 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0) return false;
  bool formatOk = false;
  for (size_t at = 12; at + 8 <= f.size();) {
    const std::string id = f.substr(at, 4);
    const uint32_t size = le32(f, at + 4);
    const size_t body = at + 8;
    // A chunk that claims more bytes than the file holds makes the whole file unreadable, so the
    // substr below never returns a shortened body.
    if (body + size > f.size()) return false;
    // Accepts only format tag 1 (PCM), one channel, 16000 samples/s and 16 bits. The result is
    // remembered for the data chunk, so a data chunk that comes before its format is refused.
    if (id == "fmt " && size >= 16)
      formatOk = le16(f, body) == 1 && le16(f, body + 2) == 1 && le32(f, body + 4) == 16000 &&
                 le16(f, body + 14) == 16;
    if (id == "data") {
      if (!formatOk) return false;
      pcm = f.substr(body, size);
      return true;
    }
    // RIFF chunks are padded to an even length: a 5-byte body at offset 20 puts the next chunk at
    // 26, not 25.
    at = body + size + (size & 1);
  }
  return false;
}

void CallSound::setInput(const std::string& route) {
  {
    std::lock_guard lock(mutex_);
    // An empty pending string means "no change" to tick(), so an empty route is stored as a blank.
    // parseRoute() rejects the blank, and apply() has by then dropped the old route, which leaves
    // silence.
    pendingInput_ = route.empty() ? " " : route;
  }
  plat::wakeWaiters(wake_);
}

void CallSound::setOutput(const std::string& route) {
  {
    std::lock_guard lock(mutex_);
    pendingOutput_ = route.empty() ? " " : route;
  }
  plat::wakeWaiters(wake_);
}

void CallSound::setUp(bool up) {
  std::lock_guard lock(mutex_);
  up_ = up;
}

void CallSound::received(const std::string& pcm) {
  std::lock_guard lock(mutex_);
  queued_ += pcm;
  // Cuts from the front, so the newest second survives: 31900 waiting bytes plus 320 new ones make
  // 32220, and the oldest 220 go.
  if (queued_.size() > kMostQueuedBytes) queued_.erase(0, queued_.size() - kMostQueuedBytes);
}

void CallSound::setPartnerSource(const std::string& source) {
  std::string file;
  // The file is read before mutex_ is taken, so that slow disk work doesn't hold up the sound
  // thread. When reading fails, `file` stays empty and the source still becomes "file", which
  // partnerFrames() plays as silence.
  if (source.rfind("file=", 0) == 0 && !readWave(source.substr(5), file))
    journal_.add("note", "sound:" + std::to_string(callId_),
                 "not a 16 kHz mono WAV file: " + source);
  std::lock_guard lock(mutex_);
  partnerSource_ = source.rfind("file=", 0) == 0 ? "file" : source;
  partnerFile_ = file;
  partnerPos_ = 0;
}

std::string CallSound::partnerFrames(size_t bytes) {
  // mutex_ held
  std::string out;
  if (partnerSource_ == "silence") {
    out.assign(bytes, '\0');
  } else if (partnerSource_ == "tone") {
    // toneSample_ runs on from call to call, so the sine continues without a click at frame
    // borders. 320 bytes are 160 samples.
    for (size_t i = 0; i < bytes / 2; ++i, ++toneSample_) {
      const double t = double(toneSample_) / 16000.0;
      const auto v = static_cast<int16_t>(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * t)));
      out += char(v & 0xFF);
      out += char((v >> 8) & 0xFF);
    }
  } else if (partnerSource_ == "file") {
    // The min() keeps substr from throwing once the file is used up. A 700-byte file gives 320,
    // 320, then 60 bytes padded with 260 zeros, and zero frames after that.
    out = partnerFile_.substr(std::min(partnerPos_, partnerFile_.size()), bytes);
    partnerPos_ += out.size();
    out.resize(bytes, '\0');
  }
  return out;
}

std::unique_ptr<TBlockingSocket> CallSound::connect(const std::string& port, const char* what) {
  const int p = StrToIntDef(port, -1);
  auto socket = std::make_unique<TBlockingSocket>();
  try {
    // Thrown inside the try, so that a bad port is journalled and answered with null just like a
    // refused connection. Text that is no number arrives here as -1.
    if (p <= 0 || p > 65535) throw Exception("bad port " + port);
    socket->Connect("127.0.0.1", WORD(p), 2000);
    journal_.add("note", "sound:" + std::to_string(callId_),
                 std::string(what) + " connected to " + port);
    return socket;
  } catch (const Exception& e) {
    journal_.add("note", "sound:" + std::to_string(callId_),
                 std::string(what) + " connect to " + port + " failed: " + e.Message);
    return nullptr;
  }
}

void CallSound::apply(const std::string& route, bool input) {
  std::string key, value;
  const bool ok = parseRoute(route, key, value);
  auto& socket = input ? inputSocket_ : outputSocket_;
  // The old connection goes first, whatever the new route is, so an unknown key or a failed
  // connect ends in silence and never in the previous route.
  dropSocket(socket);
  if (input) {
    fileInput_ = false;
    inputFile_.clear();
    inputPos_ = 0;
  } else {
    outputDiscarded_ = true;
  }
  if (!ok || key == "SOUNDCARD") return;
  if (key == "PORT") {
    // Connects without holding socketsMutex_, so the destructor can take that lock meanwhile; only
    // the handover of the finished socket is locked.
    auto made = connect(value, input ? "input" : "output");
    std::lock_guard lock(socketsMutex_);
    socket = std::move(made);
    if (!input && socket) outputDiscarded_ = false;
    return;
  }
  if (key == "FILE" && input) {
    fileInput_ = readWave(value, inputFile_);
    if (!fileInput_)
      journal_.add("note", "sound:" + std::to_string(callId_),
                   "input file is not a 16 kHz mono WAV file, silence: " + value);
  }
}

void CallSound::tick() {
  std::string input, output;
  bool up = false;
  {
    std::lock_guard lock(mutex_);
    // Swapping with an empty string takes the route and clears it in one step. If two routes were
    // set since the last tick, only the later one is applied.
    input.swap(pendingInput_);
    output.swap(pendingOutput_);
  }
  if (!input.empty()) apply(input, true);
  if (!output.empty()) apply(output, false);

  // What this account sends into the call.
  if (inputSocket_) {
    try {
      inputSocket_->ReadTimeoutMs = 0;
      const std::string got = inputSocket_->ReadAvailable(65536);
      if (got.empty()) dropSocket(inputSocket_);  // the program closed it
      toForward_ += got;
      bytesIn_ += got.size();
    } catch (const ESocketException& e) {
      // 10060 is the Winsock timeout code: nothing has arrived yet, so the socket is kept. Other
      // errors end the input.
      if (e.ErrorCode != 10060) dropSocket(inputSocket_);
    }
  } else if (fileInput_ && inputPos_ < inputFile_.size()) {
    const std::string frame = inputFile_.substr(inputPos_, kFrameBytes);
    inputPos_ += frame.size();
    toForward_ += frame;
    bytesIn_ += frame.size();
  }
  std::string frame;
  {
    std::lock_guard lock(mutex_);
    up = up_;
    if (partnerSource_ != "none" && up) queued_ += partnerFrames(kFrameBytes);
    // Only whole frames leave the queue. With 200 bytes waiting, a zero frame is sent and the 200
    // stay until more arrives.
    if (queued_.size() >= kFrameBytes) {
      frame = queued_.substr(0, kFrameBytes);
      queued_.erase(0, kFrameBytes);
    }
  }
  if (frame.empty()) frame.assign(kFrameBytes, '\0');
  if (outputSocket_ && !outputDiscarded_) {
    try {
      outputSocket_->Write(frame.data(), frame.size());
      bytesOut_ += frame.size();
    } catch (const ESocketException&) {
      dropSocket(outputSocket_);
    }
  }
  // Ten ticks make 100 ms. Input gathered while the call is down is thrown away, so no stale burst
  // goes out when it comes up. forward_ runs with neither mutex held.
  if (++ticks_ % 10 == 0 && !toForward_.empty()) {
    if (up) forward_(toForward_);
    toForward_.clear();
  }
}

void CallSound::run() {
  plat::Ticks next = plat::clock().ticks();
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Steps from the previous deadline and not from the current time, so the time tick() takes
      // doesn't add up as drift. The lock must be released before tick(), which locks mutex_
      // itself.
      next += 10;
      if (plat::clock().waitUntil(lock, wake_, next, [this] { return stop_; })) break;
    }
    tick();
  }
  dropSocket(inputSocket_);
  dropSocket(outputSocket_);
}

}  // namespace skstandin
