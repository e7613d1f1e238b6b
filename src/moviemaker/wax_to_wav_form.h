#pragma once
// TfrmWaxToWav ("Convert Wax file to Wav file"): the developer's form of the Wax-to-WAV tool. Its
// "Convert" button asks for one sound store (.wax) in an open-file dialog that starts in the
// recordings folder; the chosen store becomes a WAV file and a statistics report (.log) beside
// it. Nothing is shown afterwards; a failure reaches the application's error dialog. Its
// position and size are kept in the settings file like the main form's.
//
// GUI thread only. Never changes the store it converts, and never writes anywhere but beside it.
#include <memory>
#include <string>

#include "moviemaker/wax_to_wav.h"
#include "shellkit/shell_form.h"
#include "vcl/dialogs.h"

class TButton;
class TframeHelpInstructionsLite;

inline constexpr const char* WAX_TO_WAV_CAPTION = "Convert Wax file to Wav file";

class TfrmWaxToWav : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWaxToWav, TShellForm)
  explicit TfrmWaxToWav(TComponent* AOwner);
  ~TfrmWaxToWav() override;

  // --- design-time components ---
  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TButton* cmdConvert = nullptr;
  // The open-file dialog's settings: default extension "wax", file name and filter "*.wax", the
  // recordings folder to start in (set when the button is clicked: the settings root is the
  // program's by then).
  vcl::FileDialogRequest OpenDialog1;

  // Asks for the store; on a choice writes "<store>.wav" and "<store>.log".
  void cmdConvertClick(TObject* Sender);

 private:
  std::unique_ptr<TWaxToWav> tool_;
};
