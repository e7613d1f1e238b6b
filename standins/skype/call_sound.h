#pragma once
// The sound of one call: 16000 samples/s, 16-bit little-endian mono PCM, 320 bytes per 10 ms, on
// one thread of its own. Input: what this account sends into the call, read from a port the
// program named (connected once), or from a WAV file, or silence. Output: every 10 ms one
// 320-byte frame of the partner's input in order, or a zero frame when less waits, written to a
// port the program named (connected once); at most 1 s waits, older bytes are dropped. Every
// 100 ms while the call is up, what the input gave goes to the partner through `forward`. A
// failed connect or an unreadable file is journalled, not retried. The main thread sets it up
// and hands it the partner's sound; `forward` runs on the sound thread, which never touches the
// account.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "../common/journal.h"
#include "plat/types.h"

class TBlockingSocket;

namespace skstandin {

inline constexpr size_t kFrameBytes = 320;         // 10 ms
inline constexpr size_t kMostQueuedBytes = 32000;  // 1 s

class CallSound {
 public:
  using Forward = std::function<void(const std::string& pcm)>;
  CallSound(int callId, standin::Journal& journal, Forward forward);
  ~CallSound();  // ends the thread and closes the connections
  CallSound(const CallSound&) = delete;
  CallSound& operator=(const CallSound&) = delete;

  // "PORT=\"<p>\"", "file=\"<path>\"" or "SOUNDCARD=\"default\"" (the key in any case).
  void setInput(const std::string& route);
  void setOutput(const std::string& route);
  // Whether the call is up (sound is forwarded only then).
  void setUp(bool up);
  // The partner's input, for the output.
  void received(const std::string& pcm);
  // What a virtual partner sends: "silence", "tone" (440 Hz) or "file=<wav>".
  void setPartnerSource(const std::string& source);

  // Bytes read from the input and written to the output so far (any thread).
  uint64_t bytesIn() const { return bytesIn_.load(); }
  uint64_t bytesOut() const { return bytesOut_.load(); }

  // The PCM samples of a 16 kHz 16-bit mono WAV file; false when the file is not one.
  static bool readWave(const std::string& path, std::string& pcm);
  // Parses "KEY=\"value\""; false when it is not of that form.
  static bool parseRoute(const std::string& route, std::string& key, std::string& value);

 private:
  struct Endpoint;
  void run();
  void tick();
  void apply(const std::string& route, bool input);
  std::unique_ptr<TBlockingSocket> connect(const std::string& port, const char* what);
  std::string partnerFrames(size_t bytes);

  const int callId_;
  standin::Journal& journal_;
  Forward forward_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool stop_ = false;
  bool up_ = false;
  std::string pendingInput_, pendingOutput_;  // routes to apply on the sound thread
  std::string queued_;                        // the partner's input waiting for the output
  std::string partnerSource_ = "none";
  std::string partnerFile_;
  size_t partnerPos_ = 0;
  uint64_t toneSample_ = 0;
  // Made and dropped by the sound thread under socketsMutex_, so that the destructor can close
  // them (which ends a blocked write) while the thread runs.
  std::mutex socketsMutex_;
  std::unique_ptr<TBlockingSocket> inputSocket_, outputSocket_;
  void dropSocket(std::unique_ptr<TBlockingSocket>& socket);
  // Sound thread only:
  std::string inputFile_;
  size_t inputPos_ = 0;
  bool fileInput_ = false;
  bool outputDiscarded_ = true;
  std::string toForward_;
  int ticks_ = 0;
  std::atomic<uint64_t> bytesIn_{0}, bytesOut_{0};
  std::thread thread_;
};

}  // namespace skstandin
