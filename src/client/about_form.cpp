/*
 * Builds the about box's tabs, memos and OK button once, in the constructor, and fills the main
 * tab's text in startUpForm. The fixed JEDI notice is written at construction, while the text that
 * carries the program's version waits for the start-up.
 */
#include "client/about_form.h"

#include "foundation/settings/files_folders.h"
#include "vcl/named_child.h"

TfrmAbout::TfrmAbout(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmAbout");
  SetCaption("About The Software");
  SetPosition(poScreenCenter);
  SetBorderIcons(0);
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, 480, 340);
  pnlButtons = addControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(41);
  pnlButtons->SetCaption("");
  btnOK = addControl<TButton>(pnlButtons, "btnOK");
  btnOK->SetCaption("OK");
  // The modal result ends a modal showing by itself, so the button needs no click handler; as the
  // default button it also answers Enter.
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);
  btnOK->SetBounds(376, 8, 90, 25);
  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  tabMain = newTabSheet(this, pagMain, "tabMain", "Main");
  tabJEDI = newTabSheet(this, pagMain, "tabJEDI", "JEDI");
  tabFriends = newTabSheet(this, pagMain, "tabFriends", "Friends");
  const auto memo = [this](TTabSheet* tab, const std::string& name) {
    TMemo* m = addControl<TMemo>(tab, name);
    m->SetAlign(alClient);
    m->SetReadOnly(true);
    m->SetWordWrap(true);
    m->SetScrollBars(ssVertical);
    return m;
  };
  memoMain = memo(tabMain, "memoMain");
  memoJEDI = memo(tabJEDI, "memoJEDI");
  memoJEDI->Lines()->Add(
      "Portions of this software come from the JEDI Code Library (JCL), used under the Mozilla "
      "Public License 1.1.");
  memoJEDI->Lines()->Add("The library: http://sourceforge.net/projects/jcl/");
  memoJEDI->Lines()->Add("The licence: http://www.mozilla.org/MPL/MPL-1.1.html");
  lblFriends = addControl<TLabel>(tabFriends, "lblFriends");
  lblFriends->SetCaption("");
  lblFriends->SetBounds(8, 8, 300, 16);
}

// The memo is cleared first, so running the start-up again replaces the text instead of repeating
// it.
void TfrmAbout::startUpForm() {
  memoMain->Lines()->Clear();
  const std::string version = getFileVersionString("");
  // An empty version drops the whole ", version" part and the sentence closes right after
  // "system"; with "1.2" it ends "system, version 1.2."
  memoMain->Lines()->Add("Remlink, the remote client of the robot telepresence system" +
                         (version.empty() ? std::string() : ", version " + version) + ".");
  memoMain->Lines()->Add("Copyright Veltrane Systems Inc.  All rights reserved.");
  memoMain->Lines()->Add("");
  memoMain->Lines()->Add(ABOUT_FORUM_LINE);
}
