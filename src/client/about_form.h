#pragma once
// TfrmAbout ("About The Software"): the remote client's about box: the tabs "Main" (the
// program, its version and the maker's notice), "JEDI" (the code library's notice and licence)
// and "Friends", and OK. No border icons, a fixed border; shown modally from the Help menu.
//
// GUI thread only.
#include <string>

#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/label.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"

inline constexpr const char* ABOUT_FORUM_LINE =
    "For more information or support, visit our forum which is listed in the Help.";

class TfrmAbout : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmAbout, TShellForm)
  explicit TfrmAbout(TComponent* AOwner);

  TPageControl* pagMain = nullptr;
  TTabSheet* tabMain = nullptr;
  TTabSheet* tabJEDI = nullptr;
  TTabSheet* tabFriends = nullptr;
  TMemo* memoMain = nullptr;
  TMemo* memoJEDI = nullptr;
  TLabel* lblFriends = nullptr;
  TPanel* pnlButtons = nullptr;
  TButton* btnOK = nullptr;

 protected:
  void startUpForm() override;
};
