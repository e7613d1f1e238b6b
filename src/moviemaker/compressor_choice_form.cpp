/*
 * Sets up the general compressor chooser for the test run's two questions, sound and pictures, and
 * shows it modally.
 */
#include "moviemaker/compressor_choice_form.h"

#include "media/gsm_track_format.h"
#include "vcl/application.h"

namespace {

// Only the name and caption depend on the kind; the layout values for both kinds are filled in
// either way.
TCompressorChooserLook choiceLook(bool video) {
  TCompressorChooserLook look;
  look.formName = video ? "frmVideoCompressorChoice" : "frmAudioCompressorChoice";
  look.caption = video ? VIDEO_COMPRESSOR_CHOICE_CAPTION : AUDIO_COMPRESSOR_CHOICE_CAPTION;
  // The rate follows from the GSM blocks: 8000 / 320 is 25 blocks a second, at 65 bytes each.
  look.audioDescription = "8000 Hz, mono, 1625 bytes a second";
  look.videoHeight = 210;
  look.videoButtonsTop = 160;
  look.audioButtonsTop = 80;
  return look;
}

}  // namespace

std::vector<uint8_t> gsm610WaveFormatBytes() { return gsmTrackWaveFormat(); }

TfrmCompressorChoice::TfrmCompressorChoice(TComponent* AOwner, TCompressorChoiceKind kind)
    : TCompressorChooserForm(AOwner, kind == TCompressorChoiceKind::Video,
                             choiceLook(kind == TCompressorChoiceKind::Video)) {}

bool askForCompressorChoice(TCompressorChoiceKind kind, AVICOMPRESSOPTIONS& options) {
  return showCompressorChooser(Construct<TfrmCompressorChoice>(Application, kind), options);
}
