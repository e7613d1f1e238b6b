#pragma once
// The compressor behind a video FOURCC of the compressor table: turns 32-bit rows (B, G, R and
// a fourth byte that is ignored) into the packets of one AVI video stream. "DIB " keeps the rows
// as they are, bottom-up, every frame a key frame; MJPG and XVID convert the rows to the
// encoder's pixel format and encode them with the options record's key-frame interval
// (dwKeyFrameEvery; 0 leaves it to the encoder) and quality (dwQuality 0 to 10000; the default
// above that), each packet keeping the key-frame flag its encoder gave it.
//
// Threads: the thread that made it (the AVI writer's). Never writes a file itself: its packets
// go to the sink it is given.
#include <cstdint>
#include <functional>
#include <memory>

#include "media/compressor_options_file.h"
#include "media/compressor_registry.h"
#include "plat/thread_checker.h"
#include "rtl/interfaces.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct AVRational;

class TAviVideoEncoder {
 public:
  // Takes each packet (its times in the encoder's time base); a non-zero result stops the
  // encoding with that result.
  using PacketSink = std::function<HRESULT(AVPacket* packet)>;

  ~TAviVideoEncoder();
  TAviVideoEncoder(const TAviVideoEncoder&) = delete;
  TAviVideoEncoder& operator=(const TAviVideoEncoder&) = delete;

  // The compressor of `entry` for frames of width x height (both > 0) at one frame per tick of
  // timeBase: 0, or AVIERR_NOCOMPRESSOR (the library lacks the encoder) or AVIERR_COMPRESSOR
  // (it refuses the settings).
  static HRESULT create(const TVideoCompressorEntry& entry, const AVICOMPRESSOPTIONS& options,
                        int width, int height, AVRational timeBase,
                        std::unique_ptr<TAviVideoEncoder>& encoder);

  // The stream's codec parameters (uncompressed frames: tag 0, 32 bits).
  void fillStreamParameters(AVCodecParameters* parameters) const;
  // One frame of width x height x 4 bytes, bottom row first when bottomUp; frameIndex is its
  // time in ticks.
  HRESULT encode(const uint8_t* pixels, bool bottomUp, int64_t frameIndex, const PacketSink& sink);
  // The packets the encoder still holds.
  HRESULT flush(const PacketSink& sink);

 private:
  TAviVideoEncoder() = default;
  HRESULT drain(const PacketSink& sink);

  plat::ThreadChecker checker_;
  int width_ = 0;
  int height_ = 0;
  int quality_ = 0;  // the encoder's global quality (lambda); 0 for uncompressed frames
  AVCodecContext* codec_ = nullptr;  // null for uncompressed frames
  SwsContext* scaler_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};
