#pragma once
// TfrmNewServerAccessPrivileges ("New Server Access Privileges"): the list of the servers that
// have newly granted the user access, centred on the main form; the client's logic form fills
// and shows it. "&OK" and a close request only hide it while the program runs; its list keeps
// the names until the next setNewServers.
//
// GUI thread only.
#include "foundation/text/text_splitting.h"
#include "plat/thread_checker.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/list_box.h"

class TfrmNewServerAccessPrivileges : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmNewServerAccessPrivileges, TShellForm)
  explicit TfrmNewServerAccessPrivileges(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TListBox* lstNewServers = nullptr;
  TPanel* pnlButtons = nullptr;
  TButton* btnOK = nullptr;

  // The list holds these names, in order (one list update).
  void setNewServers(const TDynamicStringArray& names);

 private:
  plat::ThreadChecker guiThread_;
};
