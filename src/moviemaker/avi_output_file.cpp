/*
 * Writes one AVI file through libavformat and afterwards corrects the handler codes in its stream
 * headers. The order is create, addStream with its parameters filled, writePacket, then finish.
 * The headers go out late, with the first packet or in finish, so that streams can be described up
 * to that point. Handlers are collected along the way and written only once the muxer has closed
 * the file.
 */
#include "moviemaker/avi_output_file.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "media/avi_results.h"
#include "media/avi_stream_headers.h"
#include "moviemaker/libav_file_url.h"
#include "moviemaker/libav_results.h"

TAviOutputFile::TAviOutputFile() = default;

TAviOutputFile::~TAviOutputFile() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // Does nothing after an explicit finish. The result is lost here, so a caller who needs to know
  // of a failure calls finish itself.
  finish();
}

HRESULT TAviOutputFile::create(const std::string& fileName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  fileName_ = fileName;
  const std::string url = libavFileUrl(fileName);
  if (avformat_alloc_output_context2(&context_, nullptr, "avi", url.c_str()) < 0)
    return AVIERR_MEMORY;
  if (avio_open(&context_->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) {
    // A null context_ is how the other methods know that no file is open.
    avformat_free_context(context_);
    context_ = nullptr;
    return AVIERR_FILEOPEN;
  }
  return AVIERR_OK;
}

AVStream* TAviOutputFile::addStream() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!context_ || headersWritten_) return nullptr;
  return avformat_new_stream(context_, nullptr);
}

int TAviOutputFile::streamCount() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return context_ ? int(context_->nb_streams) : 0;
}

void TAviOutputFile::setStreamHandler(int streamIndex, FOURCC handler) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  handlers_.emplace_back(streamIndex, handler);
}

HRESULT TAviOutputFile::writeHeaders() {
  // Both writePacket and finish call this, and the headers may be written only once.
  if (headersWritten_) return AVIERR_OK;
  if (!context_ || context_->nb_streams == 0) return AVIERR_INTERNAL;
  AVDictionary* options = nullptr;
  // Raw RGB rows as given: bottom-up under a positive height.
  av_dict_set(&options, "flipped_raw_rgb", "1", 0);
  const int result = avformat_write_header(context_, &options);
  av_dict_free(&options);
  if (result < 0) return aviResultFromLibav(result, AVIERR_FILEWRITE);
  headersWritten_ = true;
  return AVIERR_OK;
}

HRESULT TAviOutputFile::writePacket(AVPacket* packet, int streamIndex, const AVRational& timeBase) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!context_ || finished_ || streamIndex < 0 || streamIndex >= int(context_->nb_streams)) {
    // The packet is emptied on failure too, so the caller can reuse it without looking at the
    // result.
    av_packet_unref(packet);
    return AVIERR_INTERNAL;
  }
  const AVRational source = timeBase;  // the muxer may change the stream's own with the headers
  if (HRESULT result = writeHeaders(); result != AVIERR_OK) {
    av_packet_unref(packet);
    return result;
  }
  packet->stream_index = streamIndex;
  // Must follow writeHeaders, which settles the stream's time base. If that became 1/1000, a time
  // of 3 in 1/25 would become 120.
  av_packet_rescale_ts(packet, source, context_->streams[streamIndex]->time_base);
  // The interleaving write takes over the packet's data even when it fails, and may hold it back
  // until the other streams catch up.
  return aviResultFromLibav(av_interleaved_write_frame(context_, packet), AVIERR_FILEWRITE);
}

HRESULT TAviOutputFile::finish() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (finished_ || !context_) return AVIERR_OK;
  // Set before the work, so a failed finish is not tried again by the destructor.
  finished_ = true;
  HRESULT result = AVIERR_OK;
  // A stream that never got its format (its compressor failed) leaves the file empty.
  bool described = context_->nb_streams > 0;
  for (unsigned i = 0; i < context_->nb_streams; ++i)
    if (context_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_UNKNOWN) described = false;
  if (described) {
    result = writeHeaders();
    // The trailer may be written only after the headers have succeeded.
    if (result == AVIERR_OK)
      result = aviResultFromLibav(av_write_trailer(context_), AVIERR_FILEWRITE);
  }
  // The file has to be closed before the handlers are read and changed by name. An earlier error
  // is kept over one from closing.
  if (avio_closep(&context_->pb) < 0 && result == AVIERR_OK) result = AVIERR_FILEWRITE;
  avformat_free_context(context_);
  context_ = nullptr;
  if (result != AVIERR_OK || handlers_.empty()) return result;
  std::vector<TAviStreamHeader> headers;
  if (!readAviStreamHeaders(fileName_, headers)) return AVIERR_BADFORMAT;
  for (const auto& [index, handler] : handlers_) {
    // The headers are expected in the order the streams were added; an index past their end means
    // the file read back lacks that stream.
    if (index >= int(headers.size())) return AVIERR_BADFORMAT;
    if (headers[index].fccHandler != handler &&
        !writeAviStreamHandler(fileName_, headers[index], handler))
      return AVIERR_FILEWRITE;
  }
  return AVIERR_OK;
}
