#include "moviemaker/compressor_choice.h"

#include "media/avi_results.h"
#include "media/wave_format_check.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/compressor_choice_form.h"
#include "rtl/exception.h"
#include "vcl/application.h"

namespace {

// Shows the choice modally; true and the options on OK.
bool askForCompressor(TCompressorChoiceKind kind, AVICOMPRESSOPTIONS& options) {
  TfrmCompressorChoice* form = Construct<TfrmCompressorChoice>(Application, kind);
  bool chosen = false;
  try {
    chosen = form->ShowModal() == mrOk;
    if (chosen) options = form->chosenOptions();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return chosen;
}

}  // namespace

HRESULT chooseAudioCompressor(TAviWriterWithCompression& writer, HWND,
                              const WAVEFORMATEX& waveFormat, AVICOMPRESSOPTIONS& options) {
  options = AVICOMPRESSOPTIONS{};
  // A format the writer's sound stream cannot take is refused before anyone is asked.
  try {
    validateWaveFormat("chooseAudioCompressor", waveFormat);
  } catch (const Exception&) {
    return AVIERR_BADPARAM;
  }
  if (!askForCompressor(TCompressorChoiceKind::Audio, options)) return AVIERR_USERABORT;
  return writer.setAudioCompression(options, waveFormat);
}

HRESULT chooseVideoCompressor(TAviWriterWithCompression& writer, HWND,
                              const BITMAPINFOHEADER& header, AVICOMPRESSOPTIONS& options,
                              int32_t scale, int32_t rate) {
  options = AVICOMPRESSOPTIONS{};
  if (scale <= 0 || rate <= 0) return AVIERR_BADPARAM;
  if (!askForCompressor(TCompressorChoiceKind::Video, options)) return AVIERR_USERABORT;
  return writer.setVideoCompression(options, header, scale, rate);
}
