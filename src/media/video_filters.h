#pragma once
// The graph's video filters: TVideoCaptureFilter, a video input device over a shared-memory frame
// buffer (the virtual camera through which the robot's picture reaches the PC), whose streaming
// thread looks at the buffer every interval and delivers each new picture, as the JPEG it is,
// from its pin "Capture" (category preview); TVideoRendererFilter, the sink of a video window,
// whose pin "In" takes video and hands each picture to its callback; and renderStream, the
// capture-graph builder's RenderStream: a source's pin of a category through an optional filter
// into a sink.
//
// Threads: made, connected, run and stopped on the graph's thread (Stop joins the streaming
// thread); the renderer's callback runs on the streaming thread.
// Never: the capture filter never writes into the frame buffer and never waits longer than its
// lock wait for the buffer's mutex.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/filter_graph.h"

inline constexpr TGUID PIN_CATEGORY_PREVIEW =
    TGUID::Literal("{FB6C4282-0353-11D1-905F-0000C0CC16BA}");
inline constexpr const char* VIDEO_CAPTURE_PIN_NAME = "Capture";
inline constexpr const char* VIDEO_RENDERER_FILTER_NAME = "Video Renderer";
// How often the capture filter looks for a new picture, and its longest wait for the mutex.
inline constexpr uint32_t VIDEO_CAPTURE_INTERVAL_MS = 40;
inline constexpr uint32_t VIDEO_CAPTURE_LOCK_WAIT_MS = 20;

// Video, motion JPEG, no format block.
TMediaType videoJpegMediaType();

class TVideoCaptureFilter final : public TBaseFilter {
 public:
  // name: the device's friendly name; frameBufferName: the mutex name of its frame buffer.
  TVideoCaptureFilter(const std::string& name, const std::string& frameBufferName,
                      uint32_t intervalMs = VIDEO_CAPTURE_INTERVAL_MS);
  ~TVideoCaptureFilter() override;
  bool isSource() const override { return true; }
  // Starts the streaming thread; the thread opens the buffer (a buffer gone since it was found
  // delivers nothing until it is there again).
  HRESULT Run() override;
  void Stop() override;
  // Pictures delivered.
  int64_t picturesDelivered() const { return delivered_.load(); }

 private:
  class StreamThread;
  void stream();

  const std::string frameBufferName_;
  const uint32_t intervalMs_;
  std::mutex lock_;
  std::condition_variable_any wake_;
  bool stopping_ = false;
  std::unique_ptr<StreamThread> thread_;
  std::atomic<int64_t> delivered_{0};
};

// bytes, length: one picture as delivered (the streaming thread's).
using TOnVideoPicture = std::function<void(const uint8_t* bytes, int32_t length)>;

class TVideoRendererFilter final : public TBaseFilter {
 public:
  explicit TVideoRendererFilter(const std::string& name = VIDEO_RENDERER_FILTER_NAME);
  TOnVideoPicture OnPicture;
  bool acceptsInput(TPin* input, const TMediaType& type) override;
  HRESULT Receive(TPin* input, TMediaSample& sample) override;
};

// Connects the source's first output pin of the category (PIN_CATEGORY_PREVIEW also takes its
// capture pin, as the builder's smart tee does) through intermediate (nil: none, straight) into
// sink: the first free input and output pins, with no media-type restriction. VFW_E_NOT_FOUND
// when the source has no such pin; the graph's own failures otherwise.
HRESULT renderStream(TFilterGraph& graph, const TGUID& category, TBaseFilter* source,
                     TBaseFilter* intermediate, TBaseFilter* sink);
