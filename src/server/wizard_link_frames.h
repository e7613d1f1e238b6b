#pragma once
// The link frames of a set-up wizard's left column: TframeGetTechnicalSupport, whose "Tech
// Support Forum" shows the program's support forum form, and TframeGetXVid, whose "Get XVid Now"
// opens the information page about the XVID video encoder (which comes with the movie maker:
// nothing is installed) with the desktop shell. The page's address is a setting (ini section
// MAIN_CONFIGURATION, empty by default). Each frame tells in its label what it could not do:
// a forum that is not configured or not made, a page that is not set.
//
// GUI thread only. They open nothing but the form and the one address.
#include "rtl/object.h"
#include "vcl/forms.h"

class TButton;
class TLabel;

inline constexpr const char* INI_KEY_XVID_INFORMATION_PAGE = "XVID_INFORMATION_PAGE";

class TframeGetTechnicalSupport : public TFrame {
 public:
  explicit TframeGetTechnicalSupport(TComponent* AOwner);
  RTL_CLASS_NAME(TframeGetTechnicalSupport, TFrame)

  TButton* btnTechSupport;
  TLabel* lblStatus;

 private:
  void btnTechSupportClick(TObject* Sender);
};

class TframeGetXVid : public TFrame {
 public:
  explicit TframeGetXVid(TComponent* AOwner);
  RTL_CLASS_NAME(TframeGetXVid, TFrame)

  TButton* btnGetXVid;
  TLabel* lblStatus;

 private:
  void btnGetXVidClick(TObject* Sender);
};
