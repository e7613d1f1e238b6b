/*
 * Feeds two AVI files, each with one stream that is added by the first call that needs it: a
 * compression setting or the first data. Video frames go into a TAviVideoEncoder, and its packets
 * come back through writeVideoPacket; PCM bytes are wrapped into packets here and written
 * directly. Failures passed through fail() latch errorState, which later set and add calls check
 * before touching a stream. Destruction drains the encoder and then finishes both files.
 */
#include "moviemaker/avi_writer_with_compression.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

#include <cstdlib>
#include <cstring>

#include "media/avi_results.h"
#include "media/wave_format_check.h"
#include "moviemaker/avi_output_file.h"
#include "moviemaker/avi_video_encoder.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

// Narrowing to int loses nothing: createVideoStream stores values that av_reduce has limited to
// INT32_MAX.
AVRational ticksOf(const int64_t ticks[2]) { return AVRational{int(ticks[0]), int(ticks[1])}; }

// WAVE keeps 8-bit samples unsigned and wider ones signed little-endian, hence the odd one out.
// createAudioStream turns AV_CODEC_ID_NONE into AVIERR_UNSUPPORTED.
AVCodecID pcmCodecFor(int bitsPerSample) {
  switch (bitsPerSample) {
    case 8: return AV_CODEC_ID_PCM_U8;
    case 16: return AV_CODEC_ID_PCM_S16LE;
    case 24: return AV_CODEC_ID_PCM_S24LE;
    case 32: return AV_CODEC_ID_PCM_S32LE;
    default: return AV_CODEC_ID_NONE;
  }
}

}  // namespace

TAviWriterWithCompression::TAviWriterWithCompression(const std::string& outputMoviePath,
                                                     const WAVEFORMATEX& waveFormat, int32_t value) {
  util_.videoOnlyFileName = ChangeFileExt(outputMoviePath, ".videoonly.avi");
  util_.audioOnlyFileName = ChangeFileExt(outputMoviePath, ".audioonly.avi");
  if (waveFormat.wFormatTag != 0) util_.waveFormat = waveFormat;
  util_.value = value;
  util_.videoFile = std::make_unique<TAviOutputFile>();
  // A throw from the constructor skips the destructor and so finishFiles; the unique_ptr members
  // alone release what was opened.
  if (HRESULT r = util_.videoFile->create(util_.videoOnlyFileName); r != AVIERR_OK)
    throw Exception(
        "(TAviWriterWithCompression.Create) AviFileOpen of the video-only file failed with the "
        "error message: " + aviResultToString(r));
  util_.audioFile = std::make_unique<TAviOutputFile>();
  if (HRESULT r = util_.audioFile->create(util_.audioOnlyFileName); r != AVIERR_OK)
    throw Exception(
        "(TAviWriterWithCompression.Create) AviFileOpen of the audio-only file failed with the "
        "error message: " + aviResultToString(r));
}

TAviWriterWithCompression::~TAviWriterWithCompression() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  finishFiles();
}

// The encoder may still hold packets, and these need the video file open, so the flush must come
// before finish(). After a failure nothing more is flushed, yet both files are still finished.
void TAviWriterWithCompression::finishFiles() {
  if (util_.compressedVideoStream && util_.errorState == 0)
    util_.compressedVideoStream->flush([this](AVPacket* p) { return writeVideoPacket(p); });
  util_.compressedVideoStream.reset();
  util_.videoFile->finish();
  util_.audioFile->finish();
}

std::string TAviWriterWithCompression::getVideoOnlyFileName() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return util_.videoOnlyFileName;
}

std::string TAviWriterWithCompression::getAudioOnlyFileName() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return util_.audioOnlyFileName;
}

// Latches the error state and hands the code back, so that a caller can leave with "return
// fail(...)". Nothing sets errorState back to 0. A refusal that should leave the writer usable
// returns its code without coming through here.
HRESULT TAviWriterWithCompression::fail(HRESULT code) {
  if (code != AVIERR_OK) util_.errorState = -1;
  return code;
}

HRESULT TAviWriterWithCompression::createVideoStream(int32_t scale, int32_t rate) {
  if (scale <= 0 || rate <= 0) return fail(AVIERR_BADPARAM);
  int num = 0, den = 0;
  // One tick is scale / (rate x 1000) seconds, in lowest terms: scale 1000 and rate 25 give
  // 1000/25000, stored as 1/25. The product is taken in 64 bits because a rate above 2147483 would
  // overflow 32.
  av_reduce(&num, &den, scale, int64_t(rate) * 1000, INT32_MAX);
  util_.videoTicks[0] = num;
  util_.videoTicks[1] = den;
  util_.rawVideoStream = util_.videoFile->addStream();
  if (!util_.rawVideoStream) return fail(AVIERR_MEMORY);
  util_.rawVideoStream->time_base = ticksOf(util_.videoTicks);
  // One frame lasts one tick, so the frame rate is the inverse of the time base: 1/25 gives 25/1.
  util_.rawVideoStream->avg_frame_rate = av_inv_q(ticksOf(util_.videoTicks));
  return AVIERR_OK;
}

// Needs rawVideoStream and videoTicks, so createVideoStream must have succeeded first. The frame
// size given here is fixed for the whole stream, as addVideoFrame compares each frame with the
// parameters filled in below.
HRESULT TAviWriterWithCompression::makeVideoCompressor(const AVICOMPRESSOPTIONS& options,
                                                       const BITMAPINFOHEADER& header) {
  if (header.biBitCount != 32 || header.biWidth <= 0 || header.biHeight == 0)
    return fail(AVIERR_BADFORMAT);
  const TVideoCompressorEntry* entry = findVideoCompressor(options.fccHandler);
  if (!entry) return fail(AVIERR_NOCOMPRESSOR);
  // A negative biHeight marks a top-down bitmap; the encoder gets the plain row count, and
  // addVideoFrame passes the row order with each frame.
  HRESULT r = TAviVideoEncoder::create(*entry, options, header.biWidth, std::abs(header.biHeight),
                                       ticksOf(util_.videoTicks), util_.compressedVideoStream);
  if (r != AVIERR_OK) return fail(r);
  util_.compressedVideoStream->fillStreamParameters(util_.rawVideoStream->codecpar);
  util_.videoHandler = options.fccHandler;
  util_.videoFile->setStreamHandler(util_.rawVideoStream->index, options.fccHandler);
  return AVIERR_OK;
}

HRESULT TAviWriterWithCompression::setVideoCompression(const AVICOMPRESSOPTIONS& options,
                                                       const BITMAPINFOHEADER& header,
                                                       int32_t scale, int32_t rate) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // The codec cannot change once a frame is in the stream. This refusal and the next one do not
  // latch, so a late or repeated call leaves the writer working.
  if (util_.errorState != 0 || !noVideoYet_) return AVIERR_ERROR;
  if (util_.compressedVideoStream) return AVIERR_COMPRESSOR;
  if (!util_.rawVideoStream)
    if (HRESULT r = createVideoStream(scale, rate); r != AVIERR_OK) return r;
  return makeVideoCompressor(options, header);
}

HRESULT TAviWriterWithCompression::writeVideoPacket(AVPacket* packet) {
  // The encoder was created with videoTicks as its time base, so the packet times are already in
  // these units.
  return util_.videoFile->writePacket(packet, util_.rawVideoStream->index,
                                      ticksOf(util_.videoTicks));
}

HRESULT TAviWriterWithCompression::addVideoFrame(const BITMAPINFOHEADER& header,
                                                 uint32_t imageSize, int32_t scale, int32_t rate,
                                                 const void* pixels) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (util_.errorState != 0) return AVIERR_ERROR;
  // Scale and rate count only when the stream is made here; on later frames they are ignored.
  if (!util_.rawVideoStream)
    if (HRESULT r = createVideoStream(scale, rate); r != AVIERR_OK) return r;
  // Without a chosen compressor the first frame settles on "DIB ", and its header sets the size
  // that later frames must match.
  if (!util_.compressedVideoStream) {
    AVICOMPRESSOPTIONS uncompressed;
    uncompressed.fccType = streamtypeVIDEO;
    uncompressed.fccHandler = FOURCC_DIB;
    if (HRESULT r = makeVideoCompressor(uncompressed, header); r != AVIERR_OK) return r;
  }
  const AVCodecParameters* p = util_.rawVideoStream->codecpar;
  if (header.biBitCount != 32 || header.biWidth != p->width || std::abs(header.biHeight) != p->height)
    return fail(AVIERR_BADFORMAT);
  // The size is worked out in 64 bits: 640 x 480 needs 1228800 bytes. A larger imageSize is
  // accepted, since it serves only this check and is not passed on.
  if (!pixels || uint64_t(imageSize) < uint64_t(p->width) * p->height * 4)
    return fail(AVIERR_BADPARAM);
  HRESULT r = util_.compressedVideoStream->encode(
      static_cast<const uint8_t*>(pixels), header.biHeight > 0, util_.nextVideoFrame,
      [this](AVPacket* packet) { return writeVideoPacket(packet); });
  if (r != AVIERR_OK) return fail(r);
  // Moves on only after success, so frame times have no gaps. The encoder may still be holding the
  // frame, so success does not mean that its packet is in the file.
  ++util_.nextVideoFrame;
  noVideoYet_ = false;
  return AVIERR_OK;
}

HRESULT TAviWriterWithCompression::createAudioStream(const WAVEFORMATEX& waveFormat) {
  try {
    // The check reports by exception, while the writer's operations answer codes, so it is
    // translated here.
    validateWaveFormat("TAviWriterWithCompression.createAudioStream", waveFormat);
  } catch (const Exception&) {
    return fail(AVIERR_BADPARAM);
  }
  const AVCodecID codec = pcmCodecFor(waveFormat.wBitsPerSample);
  // Decided before addStream, so a refused format leaves no undescribed stream in the file.
  if (waveFormat.wFormatTag != WAVE_FORMAT_PCM || codec == AV_CODEC_ID_NONE)
    return fail(AVIERR_UNSUPPORTED);
  AVStream* stream = util_.audioFile->addStream();
  if (!stream) return fail(AVIERR_MEMORY);
  AVCodecParameters* p = stream->codecpar;
  p->codec_type = AVMEDIA_TYPE_AUDIO;
  p->codec_id = codec;
  p->codec_tag = WAVE_FORMAT_PCM;
  p->sample_rate = int(waveFormat.nSamplesPerSec);
  av_channel_layout_default(&p->ch_layout, waveFormat.nChannels);
  p->block_align = waveFormat.nBlockAlign;
  p->bits_per_coded_sample = waveFormat.wBitsPerSample;
  // Bytes to bits: 44100 Hz 16-bit stereo has 176400 bytes a second, which gives 1411200.
  p->bit_rate = int64_t(waveFormat.nAvgBytesPerSec) * 8;
  // One tick is one sample of every channel together, the unit addAudioData counts its times in.
  stream->time_base = AVRational{1, int(waveFormat.nSamplesPerSec)};
  av_dict_set(&stream->metadata, "title", "Audio", 0);
  util_.rawAudioStream = stream;
  return AVIERR_OK;
}

HRESULT TAviWriterWithCompression::setAudioCompression(const AVICOMPRESSOPTIONS& options,
                                                       const WAVEFORMATEX& waveFormat) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (util_.errorState != 0 || !noAudioYet_) return AVIERR_ERROR;
  if (util_.compressedAudioStream) return AVIERR_COMPRESSOR;
  if (!util_.rawAudioStream)
    if (HRESULT r = createAudioStream(waveFormat); r != AVIERR_OK) return r;
  // The options are only kept: addAudioData writes PCM either way. The flag makes a second call
  // answer AVIERR_COMPRESSOR.
  util_.audioOptions = options;
  util_.compressedAudioStream = true;
  return AVIERR_OK;
}

HRESULT TAviWriterWithCompression::addAudioData(const WAVEFORMATEX& waveFormat, const void* bytes,
                                                uint32_t byteCount) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Checked ahead of the error state and without latching, so an empty call does no harm to the
  // writer.
  if (!bytes || byteCount == 0) return AVIERR_BADPARAM;
  if (util_.errorState != 0) return AVIERR_ERROR;
  if (waveFormat.nChannels == 0 || waveFormat.wBitsPerSample == 0) return AVIERR_BADFORMAT;
  if (!util_.rawAudioStream)
    if (HRESULT r = createAudioStream(waveFormat); r != AVIERR_OK) return r;
  // Counts samples over all channels: 4000 bytes of 16-bit stereo are 2000 samples, lasting 1000
  // ticks. The division rounds down, so converting back exposes a partial sample: 5 bytes give 2
  // samples, which are 4 bytes, and the call is refused.
  const uint64_t samples = uint64_t(byteCount) * 8 / waveFormat.wBitsPerSample;
  if (samples * waveFormat.wBitsPerSample / 8 != byteCount) return fail(AVIERR_BADPARAM);
  AVPacket* packet = av_packet_alloc();
  if (!packet || av_new_packet(packet, int(byteCount)) < 0) {
    // Serves both failures, as av_packet_free accepts a null packet.
    av_packet_free(&packet);
    return fail(AVIERR_MEMORY);
  }
  // The packet has its own copy, so the caller may reuse its buffer after the call.
  std::memcpy(packet->data, bytes, byteCount);
  // nextAudioSample counts samples of all channels, hence the division to get ticks.
  packet->pts = packet->dts = util_.nextAudioSample / waveFormat.nChannels;
  packet->duration = int64_t(samples / waveFormat.nChannels);
  packet->flags |= AV_PKT_FLAG_KEY;
  HRESULT r = util_.audioFile->writePacket(packet, util_.rawAudioStream->index,
                                           util_.rawAudioStream->time_base);
  // Freed before the result is looked at, so a failed write does not leak the packet.
  av_packet_free(&packet);
  if (r != AVIERR_OK) return fail(r);
  util_.nextAudioSample += int32_t(samples);
  noAudioYet_ = false;
  return AVIERR_OK;
}

// Does not look at errorState or the streams, so it also answers after a failure.
void TAviWriterWithCompression::getVideoCompressorInfo(FOURCC handler, ICINFO& info) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  getCompressorInfoString(handler, ICTYPE_VIDEO, info);
}
