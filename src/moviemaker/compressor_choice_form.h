#pragma once
// TfrmCompressorChoice: the modal form in which the developer's test run asks for the movie's
// compressors, one form for the sound and one for the pictures. The video form offers every
// compressor of this build's table (media/compressor_registry.h) with its description, the
// compression quality (0 to 100) where the compressor takes one and "Key Frame Every" n frames
// where it makes frames that are not key frames; the audio form offers the sound formats the
// movie's sound track is written in (GSM 6.10, 8000 Hz, mono). OK answers the options record of
// the choice shown, as a compressor options file would hold it.
//
// GUI thread only. Never writes a file or a setting: what it answers is the caller's to keep.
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

enum class TCompressorChoiceKind { Audio, Video };

inline constexpr const char* AUDIO_COMPRESSOR_CHOICE_CAPTION = "Choose Audio Compressor";
inline constexpr const char* VIDEO_COMPRESSOR_CHOICE_CAPTION = "Choose Video Compressor";

// The sound format the audio form offers: GSM 6.10, 1 channel, 8000 Hz, 1625 bytes a second,
// block align 65, 0 bits, 2 extra bytes holding 320 samples a block (20 bytes in all).
std::vector<uint8_t> gsm610WaveFormatBytes();

class TfrmCompressorChoice : public TForm {
 public:
  RTL_CLASS_NAME(TfrmCompressorChoice, TForm)
  TfrmCompressorChoice(TComponent* AOwner, TCompressorChoiceKind kind);

  TLabel* lblCompressor = nullptr;
  TComboBox* cboCompressor = nullptr;
  TLabel* lblDescription = nullptr;
  TLabel* lblQuality = nullptr;
  TTrackBar* trkQuality = nullptr;
  TLabel* lblQualityValue = nullptr;
  TCheckBox* chkKeyFrameEvery = nullptr;
  TEdit* txtKeyFrameEvery = nullptr;
  TLabel* lblFrames = nullptr;
  TButton* btnOK = nullptr;
  TButton* btnCancel = nullptr;

  TCompressorChoiceKind kind() const { return kind_; }
  // The options of the choice the form shows now. Video: the handler, dwQuality = quality x 100
  // for a compressor that takes a quality (else 0), dwKeyFrameEvery = n while "Key Frame Every"
  // is ticked for one that makes other frames (a blank or a number below 1 counts as unticked),
  // the flags valid (and key frames when n is kept). Audio: type "auds", no handler, the
  // format block the GSM 6.10 format.
  AVICOMPRESSOPTIONS chosenOptions() const;

 private:
  // The description and the controls that the chosen compressor takes.
  void compressorChanged();
  const TVideoCompressorEntry* chosenVideoCompressor() const;

  TCompressorChoiceKind kind_;
};
