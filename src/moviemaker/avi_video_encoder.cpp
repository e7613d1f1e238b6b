/*
 * Turns 32-bit RGB pictures into video packets and hands each to a sink, either as raw frames or
 * through a libavcodec encoder. Which way is settled in create: a null codec_ means uncompressed,
 * and the later methods branch on it. Compressed pictures are scaled to 4:2:0 YUV, sent to the
 * codec and collected by drain. The codec may hold packets back, so flush has to follow the last
 * encode.
 */
#include "moviemaker/avi_video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

#include "media/avi_results.h"
#include "moviemaker/libav_results.h"

namespace {

// dwQuality 0..10000 (10000 best) to the encoders' quantiser 31..1; above 10000 (the "default"
// quality, -1 in the record) a quantiser of 5.
int quantiserFor(uint32_t quality) {
  if (quality > 10000) return 5;
  // 10000 gives 1, 0 gives 31, and 7500 gives 8, as 7.5 is cut to 7 before the 1 is added.
  return 1 + int((10000 - quality) * 30 / 10000);
}

}  // namespace

// These calls accept null, so an encoder that create gave up halfway is released here as well.
TAviVideoEncoder::~TAviVideoEncoder() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  sws_freeContext(scaler_);
  avcodec_free_context(&codec_);
}

HRESULT TAviVideoEncoder::create(const TVideoCompressorEntry& entry,
                                 const AVICOMPRESSOPTIONS& options, int width, int height,
                                 AVRational timeBase, std::unique_ptr<TAviVideoEncoder>& encoder) {
  // Built in a local and moved out only on success, so a failed create leaves the caller's pointer
  // as it was.
  std::unique_ptr<TAviVideoEncoder> e(new TAviVideoEncoder);
  e->width_ = width;
  e->height_ = height;
  e->packet_ = av_packet_alloc();
  if (!e->packet_) return AVIERR_MEMORY;
  // An entry without an encoder name means uncompressed frames: codec_ stays null, and no frame or
  // scaler is made.
  if (*entry.encoder == '\0') {
    encoder = std::move(e);
    return AVIERR_OK;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(entry.encoder);
  if (!codec) return AVIERR_NOCOMPRESSOR;
  e->codec_ = avcodec_alloc_context3(codec);
  if (!e->codec_) return AVIERR_MEMORY;
  AVCodecContext* c = e->codec_;
  const bool jpeg = codec->id == AV_CODEC_ID_MJPEG;
  c->width = width;
  c->height = height;
  c->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  c->time_base = timeBase;
  // One frame lasts one tick of the time base, so 1/25 gives 25 frames a second.
  c->framerate = av_inv_q(timeBase);
  c->codec_tag = entry.fccHandler;
  // Without B-frames the packets come out in display order.
  c->max_b_frames = 0;
  // Zero leaves the codec's default key frame distance.
  if (options.dwKeyFrameEvery > 0) c->gop_size = int(options.dwKeyFrameEvery);
  c->qmin = 1;
  c->qmax = 31;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  // With the QSCALE flag the codec works at a fixed quantiser, given in lambda units: FF_QP2LAMBDA
  // is 118, so quantiser 5 becomes 590. encode repeats the value on each frame.
  e->quality_ = FF_QP2LAMBDA * quantiserFor(options.dwQuality);
  c->global_quality = e->quality_;
  if (avcodec_open2(c, codec, nullptr) < 0) return AVIERR_COMPRESSOR;
  e->frame_ = av_frame_alloc();
  if (!e->frame_) return AVIERR_MEMORY;
  e->frame_->format = c->pix_fmt;
  e->frame_->width = width;
  e->frame_->height = height;
  if (av_frame_get_buffer(e->frame_, 0) < 0) return AVIERR_MEMORY;
  // The scaler writes JPEG's full-range YUV as its plain 4:2:0 layout with the full range set.
  e->scaler_ = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height, AV_PIX_FMT_YUV420P,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!e->scaler_) return AVIERR_COMPRESSOR;
  if (jpeg) {
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    // Both ranges are set to full (the 1s); 0 and the two 1 << 16, which is 1.0 in 16.16 fixed
    // point, leave brightness, contrast and saturation unchanged.
    sws_setColorspaceDetails(e->scaler_, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
  }
  encoder = std::move(e);
  return AVIERR_OK;
}

void TAviVideoEncoder::fillStreamParameters(AVCodecParameters* parameters) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (codec_) {
    // Has to run after create has opened the codec, so that any extra data the codec made is
    // copied along.
    avcodec_parameters_from_context(parameters, codec_);
    return;
  }
  parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
  parameters->codec_tag = 0;  // biCompression 0: uncompressed RGB
  parameters->format = AV_PIX_FMT_BGRA;
  parameters->width = width_;
  parameters->height = height_;
  parameters->bits_per_coded_sample = 32;
}

HRESULT TAviVideoEncoder::encode(const uint8_t* pixels, bool bottomUp, int64_t frameIndex,
                                 const PacketSink& sink) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The pixels must be height_ rows of exactly this many bytes, with no padding between them.
  const int stride = width_ * 4;
  if (!codec_) {
    // Uncompressed: the rows bottom-up, as the stream's positive height says.
    if (av_new_packet(packet_, stride * height_) < 0) return AVIERR_MEMORY;
    if (bottomUp) {
      std::memcpy(packet_->data, pixels, size_t(stride) * height_);
    } else {
      // Turns the rows over: at a height of 3, row 0 is taken from source row 2.
      for (int row = 0; row < height_; ++row)
        std::memcpy(packet_->data + size_t(row) * stride,
                    pixels + size_t(height_ - 1 - row) * stride, stride);
    }
    // Times count frames, in the time base of one tick per frame.
    packet_->pts = packet_->dts = frameIndex;
    packet_->duration = 1;
    // A raw frame needs no other frame to be shown, so each one is a key frame.
    packet_->flags |= AV_PKT_FLAG_KEY;
    return sink(packet_);
  }
  // The codec may still hold a reference to the last picture; this gives the frame a buffer of its
  // own before it is overwritten.
  if (av_frame_make_writable(frame_) < 0) return AVIERR_MEMORY;
  // The picture's top row first for the scaler.
  const uint8_t* top = bottomUp ? pixels + size_t(height_ - 1) * stride : pixels;
  // A negative stride walks the rows upwards. At 640 by 480 the stride is 2560, so top starts at
  // byte 1226240 and each next row lies 2560 bytes earlier.
  const int topStride = bottomUp ? -stride : stride;
  sws_scale(scaler_, &top, &topStride, 0, height_, frame_->data, frame_->linesize);
  frame_->pts = frameIndex;
  frame_->quality = quality_;
  if (avcodec_send_frame(codec_, frame_) < 0) return AVIERR_COMPRESSOR;
  return drain(sink);
}

HRESULT TAviVideoEncoder::flush(const PacketSink& sink) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!codec_) return AVIERR_OK;
  // A null frame tells the codec that the input has ended; it accepts no further pictures after
  // that.
  if (avcodec_send_frame(codec_, nullptr) < 0) return AVIERR_COMPRESSOR;
  return drain(sink);
}

HRESULT TAviVideoEncoder::drain(const PacketSink& sink) {
  for (;;) {
    const int got = avcodec_receive_packet(codec_, packet_);
    // One picture may give no packet or several. EAGAIN means the codec wants another picture, EOF
    // that a flush has emptied it; both are normal ends.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return AVIERR_OK;
    if (got < 0) return aviResultFromLibav(got, AVIERR_COMPRESSOR);
    // A failing sink stops the loop, and its code goes back to the caller of encode or flush.
    if (HRESULT result = sink(packet_); result != AVIERR_OK) return result;
  }
}
