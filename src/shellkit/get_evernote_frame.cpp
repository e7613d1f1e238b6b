/*
 * Builds a button and a status label in a 320 by 41 frame; each click looks up the address and
 * either opens it or reports that it is missing.
 */
#include "shellkit/get_evernote_frame.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "rtl/sysutils.h"
#include "vcl/button_controls.h"
#include "vcl/label.h"
#include "vcl/named_child.h"

TframeGetEvernote::TframeGetEvernote(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 320, 41);
  btnGetEvernote = newNamedChild<TButton>(this, this, "btnGetEvernote");
  btnGetEvernote->SetCaption("Get Evernote Now");
  btnGetEvernote->SetBounds(8, 8, 130, 25);
  btnGetEvernote->OnClick = EventOf(this, &TframeGetEvernote::btnGetEvernoteClick);
  lblStatus = newNamedChild<TLabel>(this, this, "lblStatus");
  lblStatus->SetCaption("");
  lblStatus->SetBounds(146, 12, 170, 17);
}

void TframeGetEvernote::btnGetEvernoteClick(TObject*) {
  // Trimming makes an address of blanks count as not set.
  const std::string page =
      Trim(quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_NOTE_SERVICE_DOWNLOAD_PAGE, ""));
  if (page.empty()) {
    lblStatus->SetCaption("The download page is not configured.");
    return;
  }
  // Removes the message that an earlier click without an address may have left.
  lblStatus->SetCaption("");
  shellOpenDocument(page);
}
