#pragma once
// TframeAuthorizationKeyEntry: the key entry of the remote server access wizard, a help frame
// above a panel with "Enter the authorization key here" and the key's edit. The wizard's key
// page is disabled in this build, so the frame is shown to nobody; the older access-key machine
// reads the key from it.
//
// GUI thread only. It never sends or stores the key.
#include <string>

#include "shellkit/help_frames.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"

class TframeAuthorizationKeyEntry : public TFrame {
 public:
  RTL_CLASS_NAME(TframeAuthorizationKeyEntry, TFrame)
  // The edit starts empty (clearAuthorizationKey).
  explicit TframeAuthorizationKeyEntry(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1;
  TPanel* pnlKey;
  TLabel* lblAuthorizationKey;
  TEdit* txtAuthorizationKey;

  // The edit's text, trimmed.
  std::string getAuthorizationKey() const;
  void clearAuthorizationKey();
};
