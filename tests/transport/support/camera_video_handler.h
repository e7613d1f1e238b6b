#pragma once
// The camera path's two handlers, as the server's main form gives them to its video streaming
// client, for the camera-path tests and benchmark. Setup (on the client's thread) connects to
// the camera, asks for the stream, reads the reply head and starts a fresh accumulator. Streaming
// (on that thread, again and again) reads what has come, keeps the newest complete picture and
// writes it to the frame buffer by the writer's protocol (lock, save with the client's
// adjustments, unlock also when the save raised).
//
// A read that finds the end of the stream raises the graceful-close socket error (10101), which
// the thread takes as a quiet end of the connection. The counters may be read from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "plat/blocking_socket.h"
#include "plat/socket_errors.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "transport/http_rtsp_response.h"
#include "transport/indy_streaming_client.h"
#include "transport/message_accumulator.h"
#include "transport/shared_memory_with_mutex.h"

namespace cameratest {

inline const std::string kCameraRequest =
    "GET /GetData.cgi HTTP/1.1\r\nAuthorization: Basic x\r\n\r\n";

class CameraVideoHandler {
 public:
  CameraVideoHandler(WORD port, IPtr<ISharedMemoryWithMutex> frames, const std::string& boundary,
                     int32_t maxLength = 1000000)
      : port_(port),
        frames_(std::move(frames)),
        accumulator_(buildMultipartJpegPartHeader(boundary), maxLength) {}

  void attach(TIndyStreamingClient& client) {
    client.OnBgStreamSetup = [this](TObject*, const std::shared_ptr<TBlockingSocket>& http) {
      setup(*http);
    };
    client.OnBgStreaming = [this, &client](TObject*, const std::shared_ptr<TBlockingSocket>& http) {
      streaming(client, *http);
    };
  }

  // When set, each streaming call waits for it before its read.
  TEvent* readGate = nullptr;
  // When set, runs on the client's thread after a read that completed a picture, before the
  // picture is saved.
  std::function<void()> beforeSave;
  // When set, runs on the client's thread after each saved picture.
  std::function<void(const char* picture, int32_t length)> onSaved;

  std::atomic<int64_t> setups{0};
  std::atomic<int32_t> lastStatus{0};
  std::atomic<int64_t> bytesRead{0};
  std::atomic<int64_t> saved{0};
  std::atomic<int64_t> skipped{0};  // complete pictures the accumulator dropped for newer ones

 private:
  void setup(TBlockingSocket& http) {
    http.Connect("127.0.0.1", port_, 5000);
    http.WriteStr(kCameraRequest);
    std::string response, body;
    int32_t status = 0;
    IPtr<IAssociativeArray> fields;
    getHttpRtspResponseAsString(&http, response, status, body, fields);
    lastStatus = status;
    accumulator_.clear();  // a picture cut short by the last connection goes with it
    ++setups;
  }

  void streaming(TIndyStreamingClient& client, TBlockingSocket& http) {
    if (readGate) readGate->WaitFor(INFINITE);
    const std::string chunk = http.ReadAvailable();
    if (chunk.empty()) plat::raiseSocketError(10101, "recv");  // the camera ended the stream
    int32_t dropped = 0;
    const bool complete =
        accumulator_.isLastMessage(chunk.data(), int32_t(chunk.size()), true, dropped);
    bytesRead += int64_t(chunk.size());
    if (!complete) return;
    skipped += dropped;
    if (beforeSave) beforeSave();
    const char* picture = accumulator_.getBuffer();
    const int32_t length = accumulator_.getDataLength();
    if (!frames_->lock(5000)) throw Exception("(CameraVideoHandler) The frame buffer is locked.");
    try {
      frames_->saveBuffer_jpeg(picture, length, client.getVideoAdjustments_adjust(),
                               client.getVideoAdjustments_contrastAsInt(),
                               client.getVideoAdjustments_brightnessBoost());
    } catch (...) {
      frames_->unlock();
      throw;
    }
    ++saved;  // before the reader can take the mutex and see the picture
    frames_->unlock();
    if (onSaved) onSaved(picture, length);
    accumulator_.moveRemainderToFront();
  }

  WORD port_;
  IPtr<ISharedMemoryWithMutex> frames_;
  TMessageAccumulator accumulator_;  // the client's thread only
};

}  // namespace cameratest
