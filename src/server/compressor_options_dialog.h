#pragma once
// TfrmCompressorOptions: the compression options dialog over one stream of the test movie, in
// the place of the system's one. For a video stream ("vids") it offers every compressor of this
// build's table (media/compressor_registry.h) with its description, the compression quality
// (0 to 100), "Key Frame Every" n frames and "Data Rate" n KB/sec, each where the chosen
// compressor takes it; for a sound stream ("auds") the one format the movie's sound track is
// written in (GSM 6.10, 8000 Hz, mono). OK answers the options record of the choice shown, as
// its options file keeps it: the video choice with its parameter block (quality, key frames,
// data rate as three little-endian 32-bit values), the sound choice with the wave format as
// its format block and no handler.
//
// GUI thread only (a modal form runs a nested loop there). Never writes a file or a setting:
// what it answers is the caller's to keep.
#include <cstdint>
#include <vector>

#include "media/compressor_options_file.h"
#include "media/compressor_registry.h"
#include "media/fourcc.h"
#include "media/gsm_track_format.h"
#include "vcl/forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TTrackBar;

inline constexpr const char* COMPRESSOR_OPTIONS_VIDEO_CAPTION = "Video Compression";
inline constexpr const char* COMPRESSOR_OPTIONS_AUDIO_CAPTION = "Sound Compression";

class TfrmCompressorOptions : public TForm {
 public:
  RTL_CLASS_NAME(TfrmCompressorOptions, TForm)
  // streamType streamtypeVIDEO or streamtypeAUDIO; another raises
  // "(TfrmCompressorOptions.Create) Unknown stream type: " + its text.
  TfrmCompressorOptions(TComponent* AOwner, FOURCC streamType);

  TLabel* lblCompressor = nullptr;
  TComboBox* cboCompressor = nullptr;
  TLabel* lblDescription = nullptr;
  TLabel* lblQuality = nullptr;
  TTrackBar* trkQuality = nullptr;
  TLabel* lblQualityValue = nullptr;
  TCheckBox* chkKeyFrameEvery = nullptr;
  TEdit* txtKeyFrameEvery = nullptr;
  TLabel* lblFrames = nullptr;
  TCheckBox* chkDataRate = nullptr;
  TEdit* txtDataRate = nullptr;
  TLabel* lblDataRateUnit = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

  FOURCC streamType() const { return streamType_; }
  // The options of what the dialog shows now. Video: the handler; dwQuality = quality x 100
  // where the compressor takes a quality; dwKeyFrameEvery = n (with AVICOMPRESSF_KEYFRAMES)
  // while "Key Frame Every" is ticked with n from 1 for a compressor that makes other frames;
  // dwBytesPerSecond = n x 1024 (with AVICOMPRESSF_DATARATE) while "Data Rate" is ticked with
  // n from 1 for a compressor that takes a quality; a blank or a number below 1 counts as
  // unticked; always AVICOMPRESSF_VALID.
  AVICOMPRESSOPTIONS chosenOptions() const;

 private:
  void compressorChanged();
  const TVideoCompressorEntry* chosenVideoCompressor() const;

  FOURCC streamType_;
};

// Shows the dialog modally; true with the options on OK, false (options untouched) on Cancel.
bool showCompressorOptionsDialog(FOURCC streamType, AVICOMPRESSOPTIONS& options);
