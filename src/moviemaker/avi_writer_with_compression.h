#pragma once
// TAviWriterWithCompression: writes the movie's two intermediate files, the video frames through
// the chosen compressor into "<movie>.videoonly.avi" and the merged sound, uncompressed, into
// "<movie>.audioonly.avi". Every operation answers an AVI result code (0 or AVIERR_...) instead
// of raising, except the constructor; after the first failed stream operation the writer is in
// its error state and answers AVIERR_ERROR to everything. The files are complete on disk once
// the writer is destroyed. mixVideoAndWavFileToFinal (avi_final_mux.h) then makes the movie.
//
// Threads: the thread that made it (the movie maker's GUI thread). Never raises from an
// operation, and never writes the sound compressed: the compression of the sound is the
// compressed sound file's (the final mux copies that one).
#include <cstdint>
#include <memory>
#include <string>

#include "media/bitmap_info_header.h"
#include "media/compressor_options_file.h"
#include "media/compressor_registry.h"
#include "plat/thread_checker.h"
#include "plat/wave_devices.h"
#include "rtl/interfaces.h"

class TAviOutputFile;
class TAviVideoEncoder;
struct AVStream;

class TAviWriterWithCompression {
 public:
  // Creates (replaces) both intermediate files. A file that cannot be created raises
  // "(TAviWriterWithCompression.Create) AviFileOpen of the video-only file failed with the error
  // message: " (or "... of the audio-only file ...") + the code's text. A wave format whose
  // first 16-bit word is 0 is kept as all zero.
  TAviWriterWithCompression(const std::string& outputMoviePath, const WAVEFORMATEX& waveFormat,
                            int32_t value);
  ~TAviWriterWithCompression();
  TAviWriterWithCompression(const TAviWriterWithCompression&) = delete;
  TAviWriterWithCompression& operator=(const TAviWriterWithCompression&) = delete;

  std::string getVideoOnlyFileName() const;
  std::string getAudioOnlyFileName() const;

  // The options loaded from a file. Video: AVIERR_ERROR in the error state or once a frame is
  // written; AVIERR_COMPRESSOR when a compressor is set already; AVIERR_BADPARAM for a scale or
  // rate of 0 or below; AVIERR_NOCOMPRESSOR for a handler the compressor table lacks;
  // AVIERR_BADFORMAT for a header other than 32 bits of positive width and non-zero height.
  HRESULT setVideoCompression(const AVICOMPRESSOPTIONS& options, const BITMAPINFOHEADER& header,
                              int32_t scale, int32_t rate);
  // Sound: AVIERR_ERROR in the error state or once sound is written; AVIERR_COMPRESSOR when set
  // already; AVIERR_BADPARAM for a wave format that fails its check.
  HRESULT setAudioCompression(const AVICOMPRESSOPTIONS& options, const WAVEFORMATEX& waveFormat);

  // Appends one frame of header.biSizeImage (or imageSize) bytes; without a compressor set the
  // frames are written uncompressed ("DIB "), every frame a key frame.
  HRESULT addVideoFrame(const BITMAPINFOHEADER& header, uint32_t imageSize, int32_t scale,
                        int32_t rate, const void* pixels);
  // Appends PCM bytes: AVIERR_BADPARAM for no bytes; AVIERR_BADFORMAT for 0 channels or 0 bits;
  // AVIERR_BADPARAM (and the error state) for a count that is no whole number of samples.
  HRESULT addAudioData(const WAVEFORMATEX& waveFormat, const void* bytes, uint32_t byteCount);

  // The compressor's information record through getCompressorInfoString (type "vidc").
  void getVideoCompressorInfo(FOURCC handler, ICINFO& info) const;

 private:
  HRESULT fail(HRESULT code);
  HRESULT createVideoStream(int32_t scale, int32_t rate);
  HRESULT makeVideoCompressor(const AVICOMPRESSOPTIONS& options, const BITMAPINFOHEADER& header);
  HRESULT createAudioStream(const WAVEFORMATEX& waveFormat);
  HRESULT writeVideoPacket(struct AVPacket* packet);
  void finishFiles();

  // The writer's state (the designed TAviUtil).
  struct TAviUtil {
    std::string videoOnlyFileName;
    std::string audioOnlyFileName;
    std::unique_ptr<TAviOutputFile> videoFile;
    std::unique_ptr<TAviOutputFile> audioFile;
    WAVEFORMATEX waveFormat{};
    int32_t value = 0;  // kept as given; no operation uses it
    AVStream* rawVideoStream = nullptr;
    std::unique_ptr<TAviVideoEncoder> compressedVideoStream;
    FOURCC videoHandler = 0;
    int64_t videoTicks[2] = {0, 1};  // the video time base: scale, rate x 1000
    AVStream* rawAudioStream = nullptr;
    bool compressedAudioStream = false;
    AVICOMPRESSOPTIONS audioOptions;
    int32_t nextVideoFrame = 0;
    int32_t nextAudioSample = 0;
    int32_t errorState = 0;  // -1 after a failed stream operation
  };

  plat::ThreadChecker checker_;
  TAviUtil util_;
  bool noVideoYet_ = true;
  bool noAudioYet_ = true;
};
