#pragma once
// One AVI file written through FFmpeg's AVI muxer (which keeps the index and the stream
// headers, and goes over to OpenDML past 1 GB): the streams are added first, the headers are
// written with the first packet, the index and the lengths when the file is finished. Raw RGB
// frames keep the bottom-up rows and positive height they are given (the muxer's
// flipped_raw_rgb), and a stream's handler FOURCC can be set for the finished file (the muxer
// takes the handler from the codec tag, which uncompressed frames must leave 0).
//
// Threads: the thread that made it (the movie maker's GUI thread). Never writes a packet of a
// stream it has not been given, nor anything after finish().
#include <memory>
#include <string>
#include <vector>

#include "media/fourcc.h"
#include "plat/thread_checker.h"
#include "rtl/interfaces.h"

struct AVFormatContext;
struct AVPacket;
struct AVStream;
struct AVRational;

class TAviOutputFile {
 public:
  TAviOutputFile();
  ~TAviOutputFile();  // finishes the file when finish() has not run
  TAviOutputFile(const TAviOutputFile&) = delete;
  TAviOutputFile& operator=(const TAviOutputFile&) = delete;

  // Creates (replaces) the file: 0, or AVIERR_FILEOPEN.
  HRESULT create(const std::string& fileName);
  // A new stream whose codec parameters the caller fills before the first packet; nullptr
  // once the headers are written.
  AVStream* addStream();
  int streamCount() const;
  // The handler FOURCC the finished file's header of that stream carries.
  void setStreamHandler(int streamIndex, FOURCC handler);
  // Writes the packet (its times in `timeBase`) to its stream, the headers first when this is
  // the first packet: 0, or the failure's code. The packet is emptied.
  HRESULT writePacket(AVPacket* packet, int streamIndex, const AVRational& timeBase);
  // Writes the headers (when no packet did), the index and the lengths, closes the file and
  // sets the handlers: 0, or the failure's code. A file without streams, or with a stream
  // whose codec parameters were never filled, stays empty.
  HRESULT finish();

 private:
  HRESULT writeHeaders();

  plat::ThreadChecker checker_;
  std::string fileName_;
  AVFormatContext* context_ = nullptr;
  bool headersWritten_ = false;
  bool finished_ = false;
  std::vector<std::pair<int, FOURCC>> handlers_;
};
