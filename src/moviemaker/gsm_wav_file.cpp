/*
 * Checks the source format, lets libsndfile encode the samples to GSM 6.10 and gathers any failure
 * as text, so that the file is closed before an exception is raised.
 */
#include "moviemaker/gsm_wav_file.h"

#include <sndfile.h>

#include "media/avi_results.h"
#include "moviemaker/wave_format_compare.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

const std::string kUnableToWrite =
    "(TfrmMain_moviemaker_.makeMovie) Unable to write the compressed audio file: ";
constexpr uint32_t kGsmRate = 8000;

}  // namespace

void writeGsmWavFile(const std::string& fileName, const WAVEFORMATEX& sourceFormat,
                     const uint8_t* pcm, size_t byteCount) {
  // Nothing is resampled or mixed here: the bytes are read as 16-bit samples just as they stand,
  // so any other format would come out as noise or at the wrong speed.
  if (sourceFormat.wFormatTag != WAVE_FORMAT_PCM || sourceFormat.nChannels != 1 ||
      sourceFormat.nSamplesPerSec != kGsmRate || sourceFormat.wBitsPerSample != 16)
    throw Exception(kUnableToWrite +
                    "the merged sound is not 16-bit mono PCM at 8000 samples a second: " +
                    moviemaker::waveFormatToString(sourceFormat));
  SF_INFO info{};
  info.samplerate = int(kGsmRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_GSM610;
  SNDFILE* file = sf_open(plat::toOsPath(fileName).c_str(), SFM_WRITE, &info);
  if (!file) checkAviResult("TfrmMain_moviemaker_.cmdTestClick", AVIERR_FILEWRITE, "BeginRewrite() failed");

  // Two bytes make one mono sample: 16000 bytes are 8000 samples, one second.
  const sf_count_t samples = sf_count_t(byteCount / 2);
  // libsndfile takes the samples in the machine's order, which is the file's little-endian one.
  const sf_count_t written =
      samples > 0 ? sf_write_short(file, reinterpret_cast<const short*>(pcm), samples) : 0;
  std::string failure;
  // The text is fetched now because the handle is gone after sf_close.
  if (written != samples || sf_error(file) != SF_ERR_NO_ERROR) failure = sf_strerror(file);
  // The last block and the header's lengths are written when the file is closed.
  const int closed = sf_close(file);
  // An earlier write failure keeps its text; the close reports through a code, which needs no
  // handle.
  if (failure.empty() && closed != 0) failure = sf_error_number(closed);
  if (!failure.empty()) throw Exception(kUnableToWrite + failure);
}
