/*
 * Builds a small form with a help frame and one button, whose click passes a chosen store file to
 * the conversion tool twice, first for the WAV file and then for the report. The form catches no
 * exception, so a failed conversion also skips the report.
 */
#include "moviemaker/wax_to_wav_form.h"

#include "foundation/settings/app_settings.h"
#include "foundation/text/vocabulary.h"
#include "moviemaker/sound_store_record_source.h"
#include "shellkit/help_frames.h"
#include "vcl/button_controls.h"

TfrmWaxToWav::TfrmWaxToWav(TComponent* AOwner)
    : TShellForm(AOwner), tool_(std::make_unique<TWaxToWav>(openSoundStoreRecordSource)) {
  SetName("frmWaxToWav");
  SetCaption(WAX_TO_WAV_CAPTION);
  restorePositionAtStartUp_ = true;
  SetBounds(0, 0, 420, 200);
  SetPosition(poDesktopCenter);

  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(120);

  cmdConvert = addControl<TButton>(this, "cmdConvert");
  cmdConvert->SetCaption("Convert");
  cmdConvert->SetBounds(8, 132, 90, 25);
  cmdConvert->OnClick = [this](TObject* sender) { cmdConvertClick(sender); };

  OpenDialog1.defaultExt = "wax";
  OpenDialog1.fileName = "*.wax";
  OpenDialog1.filter = "*.wax|*.wax";
}

TfrmWaxToWav::~TfrmWaxToWav() = default;

void TfrmWaxToWav::cmdConvertClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // The request is a copy, so the owner handle and start folder set for this click do not stay in
  // OpenDialog1.
  vcl::FileDialogRequest request = OpenDialog1;
  request.owner = Handle();
  request.initialDir = getAppDataSubFolder(RECORDINGS_FOLDER);
  const vcl::FileDialogResult chosen = vcl::dialogs()->openFile(request);
  // A cancelled dialog ends the click before any file is touched.
  if (!chosen.ok) return;
  std::string wavFileName, reportFileName;
  tool_->waxToWav(chosen.fileName, wavFileName);
  tool_->wavToStatsFile(chosen.fileName, reportFileName);
}
