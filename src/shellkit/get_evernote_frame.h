#pragma once
// TframeGetEvernote: a one-button frame whose "Get Evernote Now" opens the note service's
// download page with the desktop shell. The page's address is a setting (ini section
// MAIN_CONFIGURATION, empty by default); while it is not set the frame says so in its label and
// opens nothing. GUI thread only; it opens only that address.
#include "rtl/object.h"
#include "vcl/forms.h"

class TButton;
class TLabel;

inline constexpr const char* INI_KEY_NOTE_SERVICE_DOWNLOAD_PAGE = "NOTE_SERVICE_DOWNLOAD_PAGE";

class TframeGetEvernote : public TFrame {
 public:
  explicit TframeGetEvernote(TComponent* AOwner);
  RTL_CLASS_NAME(TframeGetEvernote, TFrame)

  TButton* btnGetEvernote;
  TLabel* lblStatus;

 private:
  void btnGetEvernoteClick(TObject* Sender);
};
