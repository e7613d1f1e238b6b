#pragma once
// TCompressorChooserForm: the modal form in which a person chooses the compressor of one stream
// of a movie, in the place of the system's compression options dialog. A video form offers every
// compressor of this build's table (media/compressor_registry.h) with its description, the
// compression quality (0 to 100) where the compressor takes one, "Key Frame Every" n frames where
// it makes frames that are not key frames and, where the look offers it, "Data Rate" n KB/sec
// beside the quality; a sound form offers the one format the movie's sound track is written in
// (GSM 6.10, 8000 Hz, mono). The server's options dialog and the movie maker's test-run choice
// are this form with their own look (names, captions, layout) and contract (data rate and the
// parameter block or not).
//
// GUI thread only (a modal form runs a nested loop there). Never writes a file or a setting:
// what it answers is the caller's to keep.
#include <cstdint>
#include <vector>

#include "media/compressor_options_file.h"
#include "media/compressor_registry.h"
#include "vcl/forms.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TTrackBar;

// What differs between the forms built on the chooser.
struct TCompressorChooserLook {
  const char* formName;
  const char* caption;
  // The sound format's description under the list.
  const char* audioDescription;
  // "Data Rate" n KB/sec for a compressor that takes a quality.
  bool offerDataRate = false;
  // The video options carry the compressor's state as the parameter block: quality, key frames,
  // data rate as three little-endian 32-bit values.
  bool videoParmsBlock = false;
  int videoHeight;
  int videoButtonsTop;
  int audioButtonsTop;
};

class TCompressorChooserForm : public TForm {
 public:
  RTL_CLASS_NAME(TCompressorChooserForm, TForm)

  TLabel* lblCompressor = nullptr;
  TComboBox* cboCompressor = nullptr;
  TLabel* lblDescription = nullptr;
  TLabel* lblQuality = nullptr;
  TTrackBar* trkQuality = nullptr;
  TLabel* lblQualityValue = nullptr;
  TCheckBox* chkKeyFrameEvery = nullptr;
  TEdit* txtKeyFrameEvery = nullptr;
  TLabel* lblFrames = nullptr;
  // Only where the look offers the data rate; else null.
  TCheckBox* chkDataRate = nullptr;
  TEdit* txtDataRate = nullptr;
  TLabel* lblDataRateUnit = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

  bool isVideo() const { return video_; }
  // The options of what the form shows now, always AVICOMPRESSF_VALID. Video: the handler;
  // dwQuality = quality x 100 where the compressor takes a quality (else 0); dwKeyFrameEvery = n
  // (with AVICOMPRESSF_KEYFRAMES) while "Key Frame Every" is ticked with n from 1 for a
  // compressor that makes other frames; dwBytesPerSecond = n x 1024 (with AVICOMPRESSF_DATARATE)
  // while "Data Rate" is ticked with n from 1 for a compressor that takes a quality; a blank or
  // a number below 1 counts as unticked; the parameter block where the look asks for it. Sound:
  // type "auds", no handler, the GSM 6.10 format as the format block.
  AVICOMPRESSOPTIONS chosenOptions() const;

 protected:
  TCompressorChooserForm(TComponent* AOwner, bool video, const TCompressorChooserLook& look);

 private:
  // The description and the controls that the chosen compressor takes.
  void compressorChanged();
  const TVideoCompressorEntry* chosenVideoCompressor() const;

  bool video_;
  TCompressorChooserLook look_;
};

// Shows the form modally; true with its options on OK, false (options untouched) on Cancel or a
// close. The form is freed either way.
bool showCompressorChooser(TCompressorChooserForm* form, AVICOMPRESSOPTIONS& options);
