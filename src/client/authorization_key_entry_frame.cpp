/*
 * Lays out a help frame above a bottom panel with a label and the key's edit, and hands out or
 * empties the edit's text. The edit is the key's one place in this class, and reading the key
 * leaves it there until clearAuthorizationKey is called.
 */
#include "client/authorization_key_entry_frame.h"

#include "rtl/sysutils.h"
#include "vcl/named_child.h"

TframeAuthorizationKeyEntry::TframeAuthorizationKeyEntry(TComponent* AOwner) : TFrame(AOwner) {
  SetName("frameAuthorizationKeyEntry");
  frameHelpInstructionsLite1 =
      newNamedChild<TframeHelpInstructionsLite>(this, this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alClient);
  pnlKey = newNamedChild<TPanel>(this, this, "pnlKey");
  pnlKey->SetAlign(alBottom);
  pnlKey->SetCaption("");
  lblAuthorizationKey = newNamedChild<TLabel>(this, pnlKey, "lblAuthorizationKey");
  lblAuthorizationKey->SetCaption("Enter the authorization key here");
  lblAuthorizationKey->SetAlign(alTop);
  txtAuthorizationKey = newNamedChild<TEdit>(this, pnlKey, "txtAuthorizationKey");
  txtAuthorizationKey->SetAlign(alTop);
  clearAuthorizationKey();
}

// A key of blanks alone comes back empty, so a caller can test for "nothing entered" with one
// check.
std::string TframeAuthorizationKeyEntry::getAuthorizationKey() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  return Trim(txtAuthorizationKey->GetText());
}

void TframeAuthorizationKeyEntry::clearAuthorizationKey() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  txtAuthorizationKey->SetText("");
}
