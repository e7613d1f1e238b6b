/*
 * Copies the first sound stream of one file and the first video stream of another into a single
 * AVI file without decoding them. Each input holds at most one waiting packet; the loop refills
 * both, writes the earlier one and reports progress from the read positions. The sound must be
 * added before the video, because the handler and the packet routing use the fixed indexes 0 and
 * 1. On an early return the destructors close the inputs and finish the output.
 */
#include "moviemaker/avi_final_mux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <vector>

#include "media/avi_results.h"
#include "media/avi_stream_headers.h"
#include "moviemaker/avi_output_file.h"
#include "moviemaker/libav_file_url.h"
#include "moviemaker/libav_results.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

// The extra data the AVI reader adds to uncompressed bottom-up frames; the copy must not carry
// it into the movie's format block.
const char kBottomUpMark[] = "BottomUp";

// One input file and the stream of it that is copied.
struct Input {
  AVFormatContext* context = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  bool pending = false;  // packet holds the stream's next packet
  bool ended = false;
  int64_t size = 0;

  // Both calls accept null pointers, so an input whose open stopped halfway is released too.
  ~Input() {
    av_packet_free(&packet);
    avformat_close_input(&context);
  }

  HRESULT open(const std::string& fileName, const char* format, AVMediaType kind) {
    size = plat::getFileSize64(fileName);
    const AVInputFormat* input = format ? av_find_input_format(format) : nullptr;
    AVDictionary* options = nullptr;
    restrictToFiles(&options);
    const int opened =
        avformat_open_input(&context, libavFileUrl(fileName).c_str(), input, &options);
    // After opening, the dictionary holds the options that were not used, so it is freed on
    // success and on failure alike.
    av_dict_free(&options);
    if (opened < 0) return AVIERR_FILEOPEN;
    // The first stream of the wanted kind wins; packets of the others are thrown away in fill.
    for (unsigned i = 0; i < context->nb_streams && !stream; ++i)
      if (context->streams[i]->codecpar->codec_type == kind) stream = context->streams[i];
    if (!stream) return AVIERR_NODATA;
    packet = av_packet_alloc();
    return packet ? AVIERR_OK : AVIERR_MEMORY;
  }

  // Reads up to the stream's next packet, unless one is waiting or the file has ended.
  HRESULT fill() {
    // Leaves a waiting packet alone, so calling this for both inputs on each round reads only from
    // the one just written.
    while (!pending && !ended) {
      const int r = av_read_frame(context, packet);
      if (r == AVERROR_EOF) {
        ended = true;
      } else if (r < 0) {
        return aviResultFromLibav(r, AVIERR_FILEREAD);
      } else if (packet->stream_index == stream->index) {
        pending = true;
      } else {
        av_packet_unref(packet);
      }
    }
    return AVIERR_OK;
  }

  // An ended file counts in full, wherever its reader stopped, so the progress can reach 100.
  int64_t position() const { return ended ? size : avio_tell(context->pb); }

  // The packet's time for the interleaving.
  int64_t packetTime() const { return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts; }
};

HRESULT copyStream(TAviOutputFile& output, const AVStream* source) {
  AVStream* stream = output.addStream();
  if (!stream) return AVIERR_MEMORY;
  if (avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0) return AVIERR_MEMORY;
  AVCodecParameters* p = stream->codecpar;
  // The size compared includes the terminating zero: 9 bytes for the 8 letters.
  if (p->codec_id == AV_CODEC_ID_RAWVIDEO && p->extradata_size == int(sizeof kBottomUpMark) &&
      std::memcmp(p->extradata, kBottomUpMark, sizeof kBottomUpMark) == 0) {
    av_freep(&p->extradata);
    p->extradata_size = 0;
  }
  // The muxer takes this as a wish and may choose another time base when the headers are written,
  // which is why writePacket is given the source's own.
  stream->time_base = source->time_base;
  stream->avg_frame_rate = source->avg_frame_rate;
  av_dict_copy(&stream->metadata, source->metadata, 0);
  return AVIERR_OK;
}

HRESULT mux(Input& audio, Input& video, const std::string& videoOnlyFileName,
            const std::string& output, const TAviSaveProgress& progress) {
  // Declared here so that any return below, a cancel included, still finishes and closes the file
  // through its destructor.
  TAviOutputFile file;
  if (HRESULT r = file.create(output); r != AVIERR_OK) return r;
  if (HRESULT r = copyStream(file, audio.stream); r != AVIERR_OK) return r;
  if (HRESULT r = copyStream(file, video.stream); r != AVIERR_OK) return r;
  // The video keeps the handler its own file's header names.
  std::vector<TAviStreamHeader> headers;
  if (readAviStreamHeaders(videoOnlyFileName, headers))
    for (const TAviStreamHeader& h : headers)
      if (h.fccType == streamtypeVIDEO) {
        // Only noted here; the file's header is changed in finish. If the headers cannot be read,
        // the handler stays as the muxer wrote it.
        file.setStreamHandler(1, h.fccHandler);
        break;
      }
  Input* inputs[2] = {&audio, &video};
  const int64_t total = audio.size + video.size;
  int lastPercent = -1;
  for (;;) {
    // Both inputs need their next packet, or their end, before the times can be compared.
    for (Input* in : inputs)
      if (HRESULT r = in->fill(); r != AVIERR_OK) return r;
    Input* next = nullptr;
    for (Input* in : inputs) {
      if (!in->pending) continue;
      // Compares across time bases: sound at 22050 in 1/44100 is 0.5 s, video at 12 in 1/25 is
      // 0.48 s, so the video goes first. At equal times the sound does, being looked at first and
      // replaced only by something earlier.
      if (!next || av_compare_ts(in->packetTime(), in->stream->time_base, next->packetTime(),
                                 next->stream->time_base) < 0)
        next = in;
    }
    if (!next) break;
    const int index = next == &audio ? 0 : 1;
    // writePacket empties the packet whether it succeeds or not, so the slot is free for the next
    // read.
    next->pending = false;
    if (HRESULT r = file.writePacket(next->packet, index, next->stream->time_base); r != AVIERR_OK)
      return r;
    // With files of 1000 and 3000 bytes read up to 500 and 1500, this gives 50.
    const int percent =
        total > 0 ? int((audio.position() + video.position()) * 100 / total) : 100;
    if (progress && percent != lastPercent) {
      lastPercent = percent;
      if (progress(percent < 100 ? percent : 100) != 0) return AVIERR_USERABORT;
    }
  }
  const HRESULT result = file.finish();
  // The answer is ignored, as the file is already complete.
  if (result == AVIERR_OK && progress && lastPercent != 100) progress(100);
  return result;
}

}  // namespace

HRESULT mixVideoAndWavFileToFinal(const std::string& videoOnlyFileName,
                                  const std::string& soundFileName, const std::string& outputName,
                                  const TAviSaveProgress& progress) {
  if (!FileExists(videoOnlyFileName))
    throw Exception(
        "(TAviWriterWithCompression.mixVideoAndWavFileToFinal) The video-only AVI file does not "
        "exist: " + videoOnlyFileName);
  if (!FileExists(soundFileName))
    throw Exception(
        "(TAviWriterWithCompression.mixAudioAndWavFileToFinal) The audio-only AVI file does not "
        "exist: " + soundFileName);
  // "film.avi" gives "film.mixed.avi".
  const std::string output =
      outputName.empty() ? ChangeFileExt(videoOnlyFileName, ".mixed.avi") : outputName;
  Input audio, video;
  if (HRESULT r = audio.open(soundFileName, nullptr, AVMEDIA_TYPE_AUDIO); r != AVIERR_OK) return r;
  // The video must be an AVI file, while the sound file's format is detected from the file itself,
  // so WAV and AVI both work.
  if (HRESULT r = video.open(videoOnlyFileName, "avi", AVMEDIA_TYPE_VIDEO); r != AVIERR_OK)
    return r;
  return mux(audio, video, videoOnlyFileName, output, progress);
}
