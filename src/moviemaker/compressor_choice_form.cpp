#include "moviemaker/compressor_choice_form.h"

#include "media/gsm_track_format.h"
#include "rtl/sysutils.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/edit.h"
#include "vcl/label.h"
#include "vcl/named_child.h"
#include "vcl/track_bar.h"

namespace {

constexpr const char* kGsmName = "GSM 6.10";
constexpr const char* kGsmDescription = "8000 Hz, mono, 1625 bytes a second";
constexpr int kDefaultQuality = 75;
constexpr const char* kDefaultKeyFrameEvery = "15";

template <class T>
T* place(TfrmCompressorChoice* form, const std::string& name, int left, int top, int width,
         int height) {
  T* control = newNamedChild<T>(form, form, name);
  control->SetBounds(left, top, width, height);
  return control;
}

}  // namespace

std::vector<uint8_t> gsm610WaveFormatBytes() { return gsmTrackWaveFormat(); }

TfrmCompressorChoice::TfrmCompressorChoice(TComponent* AOwner, TCompressorChoiceKind kind)
    : TForm(AOwner), kind_(kind) {
  const bool video = kind == TCompressorChoiceKind::Video;
  SetName(video ? "frmVideoCompressorChoice" : "frmAudioCompressorChoice");
  SetCaption(video ? VIDEO_COMPRESSOR_CHOICE_CAPTION : AUDIO_COMPRESSOR_CHOICE_CAPTION);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 440, video ? 210 : 130);
  SetPosition(poDesktopCenter);

  lblCompressor = place<TLabel>(this, "lblCompressor", 8, 12, 90, 16);
  lblCompressor->SetCaption(video ? "Compressor:" : "Format:");
  cboCompressor = place<TComboBox>(this, "cboCompressor", 104, 8, 320, 21);
  cboCompressor->SetStyle(csDropDownList);
  if (video) {
    for (const TVideoCompressorEntry& entry : videoCompressors())
      cboCompressor->Items()->Add(std::string(entry.shortName) + " (" +
                                  FOURCCToString(entry.fccHandler) + ")");
  } else {
    cboCompressor->Items()->Add(kGsmName);
  }
  cboCompressor->OnChange = [this](TObject*) { compressorChanged(); };
  lblDescription = place<TLabel>(this, "lblDescription", 104, 36, 320, 32);
  lblDescription->SetWordWrap(true);

  lblQuality = place<TLabel>(this, "lblQuality", 8, 80, 150, 16);
  lblQuality->SetCaption("Compression Quality:");
  trkQuality = place<TTrackBar>(this, "trkQuality", 160, 76, 210, 28);
  trkQuality->SetMin(0);
  trkQuality->SetMax(100);
  trkQuality->SetFrequency(10);
  trkQuality->SetPosition(kDefaultQuality);
  lblQualityValue = place<TLabel>(this, "lblQualityValue", 380, 80, 44, 16);
  trkQuality->OnChange = [this](TObject*) {
    lblQualityValue->SetCaption(IntToStr(int64_t(trkQuality->Position())));
  };
  lblQualityValue->SetCaption(IntToStr(int64_t(kDefaultQuality)));
  chkKeyFrameEvery = place<TCheckBox>(this, "chkKeyFrameEvery", 8, 114, 150, 20);
  chkKeyFrameEvery->SetCaption("Key Frame Every");
  chkKeyFrameEvery->SetChecked(true);
  txtKeyFrameEvery = place<TEdit>(this, "txtKeyFrameEvery", 160, 113, 60, 21);
  txtKeyFrameEvery->SetText(kDefaultKeyFrameEvery);
  lblFrames = place<TLabel>(this, "lblFrames", 228, 116, 60, 16);
  lblFrames->SetCaption("frames");
  for (TControl* c : std::initializer_list<TControl*>{lblQuality, trkQuality, lblQualityValue,
                                                      chkKeyFrameEvery, txtKeyFrameEvery,
                                                      lblFrames})
    c->SetVisible(video);

  const int buttonsTop = video ? 160 : 80;
  btnOK = place<TButton>(this, "btnOK", 250, buttonsTop, 84, 25);
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  btnCancel = place<TButton>(this, "btnCancel", 340, buttonsTop, 84, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  cboCompressor->SetItemIndex(0);
  compressorChanged();
}

const TVideoCompressorEntry* TfrmCompressorChoice::chosenVideoCompressor() const {
  const int index = cboCompressor->ItemIndex();
  const auto table = videoCompressors();
  if (kind_ != TCompressorChoiceKind::Video || index < 0 || size_t(index) >= table.size())
    return nullptr;
  return &table[size_t(index)];
}

void TfrmCompressorChoice::compressorChanged() {
  if (kind_ == TCompressorChoiceKind::Audio) {
    lblDescription->SetCaption(kGsmDescription);
    return;
  }
  const TVideoCompressorEntry* entry = chosenVideoCompressor();
  lblDescription->SetCaption(entry ? entry->description : "");
  const bool quality = entry && (entry->flags & VIDCF_QUALITY) != 0;
  const bool temporal = entry && (entry->flags & VIDCF_TEMPORAL) != 0;
  for (TControl* c : std::initializer_list<TControl*>{lblQuality, trkQuality, lblQualityValue})
    c->SetEnabled(quality);
  for (TControl* c :
       std::initializer_list<TControl*>{chkKeyFrameEvery, txtKeyFrameEvery, lblFrames})
    c->SetEnabled(temporal);
}

AVICOMPRESSOPTIONS TfrmCompressorChoice::chosenOptions() const {
  AVICOMPRESSOPTIONS options;
  options.dwFlags = AVICOMPRESSF_VALID;
  if (kind_ == TCompressorChoiceKind::Audio) {
    options.fccType = streamtypeAUDIO;
    options.format = gsm610WaveFormatBytes();
    return options;
  }
  options.fccType = streamtypeVIDEO;
  const TVideoCompressorEntry* entry = chosenVideoCompressor();
  if (!entry) return options;
  options.fccHandler = entry->fccHandler;
  if (entry->flags & VIDCF_QUALITY) options.dwQuality = uint32_t(trkQuality->Position()) * 100;
  if ((entry->flags & VIDCF_TEMPORAL) && chkKeyFrameEvery->Checked()) {
    const int64_t every = StrToInt64Def(Trim(txtKeyFrameEvery->Text()), 0);
    if (every >= 1 && every <= INT32_MAX) {
      options.dwKeyFrameEvery = uint32_t(every);
      options.dwFlags |= AVICOMPRESSF_KEYFRAMES;
    }
  }
  return options;
}
