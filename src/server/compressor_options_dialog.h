#pragma once
// TfrmCompressorOptions: the compression options dialog over one stream of the test movie, in
// the place of the system's one: the compressor chooser (media/compressor_chooser_form.h) with
// "Data Rate" offered. OK answers the options record of the choice shown, as its options file
// keeps it: the video choice with its parameter block (quality, key frames, data rate as three
// little-endian 32-bit values), the sound choice with the wave format as its format block and no
// handler.
//
// GUI thread only (a modal form runs a nested loop there). Never writes a file or a setting:
// what it answers is the caller's to keep.
#include "media/compressor_chooser_form.h"
#include "media/fourcc.h"

inline constexpr const char* COMPRESSOR_OPTIONS_VIDEO_CAPTION = "Video Compression";
inline constexpr const char* COMPRESSOR_OPTIONS_AUDIO_CAPTION = "Sound Compression";

class TfrmCompressorOptions : public TCompressorChooserForm {
 public:
  RTL_CLASS_NAME(TfrmCompressorOptions, TCompressorChooserForm)
  // streamType streamtypeVIDEO or streamtypeAUDIO; another raises
  // "(TfrmCompressorOptions.Create) Unknown stream type: " + its text.
  TfrmCompressorOptions(TComponent* AOwner, FOURCC streamType);

  FOURCC streamType() const { return isVideo() ? streamtypeVIDEO : streamtypeAUDIO; }
};

// Shows the dialog modally; true with the options on OK, false (options untouched) on Cancel.
bool showCompressorOptionsDialog(FOURCC streamType, AVICOMPRESSOPTIONS& options);
