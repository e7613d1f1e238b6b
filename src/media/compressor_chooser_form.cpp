/*
 * Builds a dialog for choosing a stream's compressor and turns the state of its controls into an
 * options record. The constructor creates the controls and selects the first entry; after that
 * each change of the list runs compressorChanged, which enables what the chosen entry's flags
 * allow. On OK, showCompressorChooser calls chosenOptions, which tests the same flags again before
 * reading a control. The list index doubles as the index into the compressor table, so both must
 * keep the same order.
 */
#include "media/compressor_chooser_form.h"

#include <initializer_list>
#include <type_traits>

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
constexpr int kDefaultQuality = 75;
constexpr const char* kDefaultKeyFrameEvery = "15";
constexpr const char* kDefaultDataRate = "300";
constexpr int kKiB = 1024;

template <class T>
T* placed(TForm* form, const std::string& name, int left, int top, int width, int height) {
  T* control = newNamedChild<T>(form, form, name);
  // A label keeps the place it is given: its text is measured by the face that draws it.
  if constexpr (std::is_same_v<T, TLabel>) control->SetAutoSize(false);
  control->SetBounds(left, top, width, height);
  return control;
}

// A ticked box's number from 1 up to most, else 0.
uint32_t tickedNumber(const TCheckBox* box, const TEdit* edit, int64_t most) {
  // The box is null when the look offers no data rate, which counts as unticked.
  if (!box || !box->Checked()) return 0;
  // Text that is not a number becomes 0 and fails the range test, so it too counts as unticked.
  // The 64-bit value lets a number above the limit be seen and refused instead of wrapping.
  const int64_t n = StrToInt64Def(Trim(edit->Text()), 0);
  return n >= 1 && n <= most ? uint32_t(n) : 0;
}

void putUint32(std::vector<uint8_t>& block, uint32_t value) {
  // Lowest byte first: 7500 is 0x1D4C and is stored as 4C 1D 00 00.
  for (int i = 0; i < 4; ++i) block.push_back(uint8_t(value >> (8 * i)));
}

// Applies one setter, such as SetVisible or SetEnabled, to a group. Null entries are skipped
// because the data rate controls exist only when the look offers them.
void setAll(std::initializer_list<TControl*> controls, void (TControl::*set)(bool), bool on) {
  for (TControl* c : controls)
    if (c) (c->*set)(on);
}

}  // namespace

// The look is copied, but its texts are plain pointers. audioDescription is read again after
// construction, so it must live as long as the form.
TCompressorChooserForm::TCompressorChooserForm(TComponent* AOwner, bool video,
                                               const TCompressorChooserLook& look)
    : TForm(AOwner), video_(video), look_(look) {
  SetName(look.formName);
  SetCaption(look.caption);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 440, video ? look.videoHeight : 130);
  SetPosition(poDesktopCenter);

  lblCompressor = placed<TLabel>(this, "lblCompressor", 8, 12, 90, 16);
  lblCompressor->SetCaption(video ? "Compressor:" : "Format:");
  cboCompressor = placed<TComboBox>(this, "cboCompressor", 104, 8, 320, 21);
  cboCompressor->SetStyle(csDropDownList);
  if (video) {
    // Items go in table order with nothing before them; sorting the list or adding a heading item
    // would make chosenVideoCompressor return the wrong entry.
    for (const TVideoCompressorEntry& entry : videoCompressors())
      cboCompressor->Items()->Add(std::string(entry.shortName) + " (" +
                                  FOURCCToString(entry.fccHandler) + ")");
  } else {
    cboCompressor->Items()->Add(kGsmName);
  }
  cboCompressor->OnChange = [this](TObject*) { compressorChanged(); };
  lblDescription = placed<TLabel>(this, "lblDescription", 104, 36, 320, 32);
  lblDescription->SetWordWrap(true);

  lblQuality = placed<TLabel>(this, "lblQuality", 8, 80, 150, 16);
  lblQuality->SetCaption("Compression Quality:");
  trkQuality = placed<TTrackBar>(this, "trkQuality", 160, 76, 210, 28);
  trkQuality->SetMin(0);
  trkQuality->SetMax(100);
  trkQuality->SetFrequency(10);
  trkQuality->SetPosition(kDefaultQuality);
  lblQualityValue = placed<TLabel>(this, "lblQualityValue", 380, 80, 44, 16);
  // Set by hand because the handler that keeps this number in step with the slider is attached
  // only afterwards.
  lblQualityValue->SetCaption(IntToStr(int64_t(kDefaultQuality)));
  trkQuality->OnChange = [this](TObject*) {
    lblQualityValue->SetCaption(IntToStr(int64_t(trkQuality->Position())));
  };
  chkKeyFrameEvery = placed<TCheckBox>(this, "chkKeyFrameEvery", 8, 114, 150, 20);
  chkKeyFrameEvery->SetCaption("Key Frame Every");
  chkKeyFrameEvery->SetChecked(true);
  txtKeyFrameEvery = placed<TEdit>(this, "txtKeyFrameEvery", 160, 113, 60, 21);
  txtKeyFrameEvery->SetText(kDefaultKeyFrameEvery);
  lblFrames = placed<TLabel>(this, "lblFrames", 228, 116, 60, 16);
  lblFrames->SetCaption("frames");
  if (look.offerDataRate) {
    chkDataRate = placed<TCheckBox>(this, "chkDataRate", 8, 144, 150, 20);
    chkDataRate->SetCaption("Data Rate");
    chkDataRate->SetChecked(false);
    txtDataRate = placed<TEdit>(this, "txtDataRate", 160, 143, 60, 21);
    txtDataRate->SetText(kDefaultDataRate);
    lblDataRateUnit = placed<TLabel>(this, "lblDataRateUnit", 228, 146, 60, 16);
    lblDataRateUnit->SetCaption("KB/sec");
  }
  // A sound form still creates these controls and only hides them; chosenOptions returns before it
  // would read them.
  setAll({lblQuality, trkQuality, lblQualityValue, chkKeyFrameEvery, txtKeyFrameEvery, lblFrames,
          chkDataRate, txtDataRate, lblDataRateUnit},
         &TControl::SetVisible, video);

  const int buttonsTop = video ? look.videoButtonsTop : look.audioButtonsTop;
  btnOK = placed<TButton>(this, "btnOK", 250, buttonsTop, 84, 25);
  btnOK->SetCaption("OK");
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  btnCancel = placed<TButton>(this, "btnCancel", 340, buttonsTop, 84, 25);
  btnCancel->SetCaption("Cancel");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  cboCompressor->SetItemIndex(0);
  // Called directly so that the description and enabled controls match the first entry without
  // relying on SetItemIndex to fire OnChange.
  compressorChanged();
}

// Null for a sound form, for no selection (a negative index) or for an index past the table. The
// pointer leads into the constant table, so it stays valid after the form is freed.
const TVideoCompressorEntry* TCompressorChooserForm::chosenVideoCompressor() const {
  const int index = cboCompressor->ItemIndex();
  const auto table = videoCompressors();
  if (!video_ || index < 0 || size_t(index) >= table.size()) return nullptr;
  return &table[size_t(index)];
}

void TCompressorChooserForm::compressorChanged() {
  if (!video_) {
    lblDescription->SetCaption(look_.audioDescription);
    return;
  }
  const TVideoCompressorEntry* entry = chosenVideoCompressor();
  lblDescription->SetCaption(entry ? entry->description : "");
  // Motion JPEG has the quality flag alone, so its slider is enabled and its key frame controls
  // are disabled; uncompressed frames disable both groups. The data rate follows the quality flag.
  const bool quality = entry && (entry->flags & VIDCF_QUALITY) != 0;
  const bool temporal = entry && (entry->flags & VIDCF_TEMPORAL) != 0;
  setAll({lblQuality, trkQuality, lblQualityValue, chkDataRate, txtDataRate, lblDataRateUnit},
         &TControl::SetEnabled, quality);
  setAll({chkKeyFrameEvery, txtKeyFrameEvery, lblFrames}, &TControl::SetEnabled, temporal);
}

AVICOMPRESSOPTIONS TCompressorChooserForm::chosenOptions() const {
  AVICOMPRESSOPTIONS options;
  options.fccType = video_ ? streamtypeVIDEO : streamtypeAUDIO;
  options.dwFlags = AVICOMPRESSF_VALID;
  if (!video_) {
    options.format = gsmTrackWaveFormat();
    return options;
  }
  const TVideoCompressorEntry* entry = chosenVideoCompressor();
  // With nothing selected the result has only the stream type and the valid flag.
  if (!entry) return options;
  options.fccHandler = entry->fccHandler;
  // The flags decide here, not the controls, because a disabled box keeps its tick: "Key Frame
  // Every" starts ticked and would otherwise set an interval for Motion JPEG.
  if (entry->flags & VIDCF_QUALITY) {
    // The slider's 0 to 100 becomes 0 to 10000; the default 75 gives 7500.
    options.dwQuality = uint32_t(trkQuality->Position()) * 100;
    // The limit is 2097151, the largest number whose product with 1024 still fits a signed 32-bit
    // value. The default text 300 gives 307200 bytes per second.
    if (const uint32_t rate = tickedNumber(chkDataRate, txtDataRate, INT32_MAX / kKiB)) {
      options.dwBytesPerSecond = rate * kKiB;
      options.dwFlags |= AVICOMPRESSF_DATARATE;
    }
  }
  if (entry->flags & VIDCF_TEMPORAL) {
    if (const uint32_t every = tickedNumber(chkKeyFrameEvery, txtKeyFrameEvery, INT32_MAX)) {
      options.dwKeyFrameEvery = every;
      options.dwFlags |= AVICOMPRESSF_KEYFRAMES;
    }
  }
  // Must follow the steps above, since it copies their final values. The block is 12 bytes for
  // every selected entry; a setting that is not in use goes in as 0.
  if (look_.videoParmsBlock) {
    putUint32(options.parms, options.dwQuality);
    putUint32(options.parms, options.dwKeyFrameEvery);
    putUint32(options.parms, options.dwBytesPerSecond);
  }
  return options;
}

// Takes over the form, which the caller must not use afterwards.
bool showCompressorChooser(TCompressorChooserForm* form, AVICOMPRESSOPTIONS& options) {
  bool chosen = false;
  try {
    chosen = form->ShowModal() == mrOk;
    // The options are read from the controls, so this has to come before the form is freed.
    if (chosen) options = form->chosenOptions();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return chosen;
}
