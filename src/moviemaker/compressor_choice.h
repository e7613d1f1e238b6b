#pragma once
// The compressor choice of the developer's test run: when a run has no compressor options files
// (only the test run, never a job), the movie maker asks the person for the sound and the video
// compressors (TfrmCompressorChoice, shown modally) and sets the choice on the movie's AVI
// writer, as options loaded from a file would be set. Each answers an AVI result code:
// AVIERR_USERABORT when the person cancels (nothing is set), else the writer's answer to the
// options chosen (setAudioCompression, setVideoCompression), so the writer's refusals hold as
// they are (AVIERR_ERROR in its error state or once data is written, AVIERR_COMPRESSOR when a
// compressor is set already). `options` is zeroed first and holds the choice afterwards.
//
// GUI thread only (the job run's; the modal form runs a nested loop on it). Never writes an
// options file or a setting: the choice serves this run only.
#include <cstdint>

#include "media/bitmap_info_header.h"
#include "media/compressor_options_file.h"
#include "plat/types.h"
#include "plat/wave_devices.h"
#include "rtl/interfaces.h"

class TAviWriterWithCompression;

// `owner` is the window the form is shown for (the main form's). A wave format that fails its
// check is AVIERR_BADPARAM before anything is asked.
HRESULT chooseAudioCompressor(TAviWriterWithCompression& writer, HWND owner,
                              const WAVEFORMATEX& waveFormat, AVICOMPRESSOPTIONS& options);
// A scale or rate of 0 or below is AVIERR_BADPARAM before anything is asked.
HRESULT chooseVideoCompressor(TAviWriterWithCompression& writer, HWND owner,
                              const BITMAPINFOHEADER& header, AVICOMPRESSOPTIONS& options,
                              int32_t scale, int32_t rate);
