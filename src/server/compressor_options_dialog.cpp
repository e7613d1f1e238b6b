/*
 * Sets up the shared compressor chooser as an options dialog for a video or a sound stream, then
 * shows it modally.
 */
#include "server/compressor_options_dialog.h"

#include "rtl/exception.h"
#include "vcl/application.h"

namespace {

// The stream type checked before the form is built.
bool videoStream(FOURCC streamType) {
  if (streamType != streamtypeVIDEO && streamType != streamtypeAUDIO)
    throw Exception("(TfrmCompressorOptions.Create) Unknown stream type: " +
                    FOURCCToString(streamType));
  return streamType == streamtypeVIDEO;
}

// Fills in the layout for both kinds of stream; video picks only the form name and the caption.
TCompressorChooserLook optionsLook(bool video) {
  TCompressorChooserLook look;
  look.formName = video ? "frmVideoCompressorOptions" : "frmAudioCompressorOptions";
  look.caption = video ? COMPRESSOR_OPTIONS_VIDEO_CAPTION : COMPRESSOR_OPTIONS_AUDIO_CAPTION;
  look.audioDescription = "8,000 Hz, Mono, 1625 bytes/sec";
  look.offerDataRate = true;
  look.videoParmsBlock = true;
  look.videoHeight = 240;
  look.videoButtonsTop = 180;
  look.audioButtonsTop = 76;
  return look;
}

}  // namespace

// The check runs while the base class's arguments are evaluated, so an unknown type raises before
// any part of the form exists.
TfrmCompressorOptions::TfrmCompressorOptions(TComponent* AOwner, FOURCC streamType)
    : TCompressorChooserForm(AOwner, videoStream(streamType), optionsLook(videoStream(streamType))) {}

bool showCompressorOptionsDialog(FOURCC streamType, AVICOMPRESSOPTIONS& options) {
  return showCompressorChooser(Construct<TfrmCompressorOptions>(Application, streamType), options);
}
