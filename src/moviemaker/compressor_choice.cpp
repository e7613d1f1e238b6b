/*
 * Each function clears the options, refuses bad input, shows the modal form and passes the choice
 * to the writer, whose answer becomes the result.
 */
#include "moviemaker/compressor_choice.h"

#include "media/avi_results.h"
#include "media/wave_format_check.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/compressor_choice_form.h"
#include "rtl/exception.h"


HRESULT chooseAudioCompressor(TAviWriterWithCompression& writer, HWND,
                              const WAVEFORMATEX& waveFormat, AVICOMPRESSOPTIONS& options) {
  options = AVICOMPRESSOPTIONS{};
  // A format the writer's sound stream cannot take is refused before anyone is asked.
  try {
    validateWaveFormat("chooseAudioCompressor", waveFormat);
  } catch (const Exception&) {
    return AVIERR_BADPARAM;
  }
  // A cancel returns before the writer is touched, so the choice can be offered again.
  if (!askForCompressorChoice(TCompressorChoiceKind::Audio, options)) return AVIERR_USERABORT;
  return writer.setAudioCompression(options, waveFormat);
}

HRESULT chooseVideoCompressor(TAviWriterWithCompression& writer, HWND,
                              const BITMAPINFOHEADER& header, AVICOMPRESSOPTIONS& options,
                              int32_t scale, int32_t rate) {
  options = AVICOMPRESSOPTIONS{};
  // Refused here, the values never reach createVideoStream, which would refuse them too but put
  // the writer into its error state.
  if (scale <= 0 || rate <= 0) return AVIERR_BADPARAM;
  if (!askForCompressorChoice(TCompressorChoiceKind::Video, options)) return AVIERR_USERABORT;
  return writer.setVideoCompression(options, header, scale, rate);
}
