#pragma once
// TfrmCompressorChoice: the modal form in which the developer's test run asks for the movie's
// compressors, one form for the sound and one for the pictures: the compressor chooser
// (media/compressor_chooser_form.h) without "Data Rate". OK answers the options record of the
// choice shown, as a compressor options file would hold it, with no parameter block.
//
// GUI thread only. Never writes a file or a setting: what it answers is the caller's to keep.
#include <cstdint>
#include <vector>

#include "media/compressor_chooser_form.h"

enum class TCompressorChoiceKind { Audio, Video };

inline constexpr const char* AUDIO_COMPRESSOR_CHOICE_CAPTION = "Choose Audio Compressor";
inline constexpr const char* VIDEO_COMPRESSOR_CHOICE_CAPTION = "Choose Video Compressor";

// The sound format the audio form offers: GSM 6.10, 1 channel, 8000 Hz, 1625 bytes a second,
// block align 65, 0 bits, 2 extra bytes holding 320 samples a block (20 bytes in all).
std::vector<uint8_t> gsm610WaveFormatBytes();

class TfrmCompressorChoice : public TCompressorChooserForm {
 public:
  RTL_CLASS_NAME(TfrmCompressorChoice, TCompressorChooserForm)
  TfrmCompressorChoice(TComponent* AOwner, TCompressorChoiceKind kind);

  TCompressorChoiceKind kind() const {
    return isVideo() ? TCompressorChoiceKind::Video : TCompressorChoiceKind::Audio;
  }
};

// Shows the choice modally; true with the options on OK, false on Cancel or a close.
bool askForCompressorChoice(TCompressorChoiceKind kind, AVICOMPRESSOPTIONS& options);
