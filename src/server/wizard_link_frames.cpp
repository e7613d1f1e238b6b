/*
 * Builds two small frames, each a button beside a status label, and handles their clicks. layOut
 * makes both controls and hands them back through its reference parameters, after which the
 * constructor attaches the click handler. A click either opens its target or explains in the label
 * why not, and a working click clears an earlier message.
 */
#include "server/wizard_link_frames.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "rtl/sysutils.h"
#include "server/main_hubrion_form.h"
#include "shellkit/tech_support_forum_form.h"
#include "vcl/button_controls.h"
#include "vcl/label.h"
#include "vcl/named_child.h"

namespace {

// The frame's button and its status label, in the link frames' one layout.
void layOut(TFrame* frame, TButton*& button, const char* name, const char* caption,
            TLabel*& status) {
  // The pieces fit the 320 width: the button spans 8 to 138, and the label 146 to 316.
  frame->SetBounds(0, 0, 320, 41);
  button = newNamedChild<TButton>(frame, frame, name);
  button->SetCaption(caption);
  button->SetBounds(8, 8, 130, 25);
  status = newNamedChild<TLabel>(frame, frame, "lblStatus");
  // With automatic sizing off, the label keeps the bounds set below and a long message wraps
  // inside them.
  status->SetAutoSize(false);
  status->SetCaption("");
  status->SetBounds(146, 4, 170, 34);
  status->SetWordWrap(true);
}

}  // namespace

TframeGetTechnicalSupport::TframeGetTechnicalSupport(TComponent* AOwner) : TFrame(AOwner) {
  layOut(this, btnTechSupport, "btnTechSupport", "Tech Support Forum", lblStatus);
  btnTechSupport->OnClick = EventOf(this, &TframeGetTechnicalSupport::btnTechSupportClick);
}

void TframeGetTechnicalSupport::btnTechSupportClick(TObject*) {
  // Looked up on each click, so a form created after this frame is still found.
  TfrmTechSupportForum* forum = findProgramForm<TfrmTechSupportForum>();
  if (!TfrmTechSupportForum::isForumConfigured() || !forum) {
    lblStatus->SetCaption(TECH_SUPPORT_FORUM_NOT_CONFIGURED);
    return;
  }
  lblStatus->SetCaption("");
  forum->Show();
}

TframeGetXVid::TframeGetXVid(TComponent* AOwner) : TFrame(AOwner) {
  layOut(this, btnGetXVid, "btnGetXVid", "Get XVid Now", lblStatus);
  btnGetXVid->OnClick = EventOf(this, &TframeGetXVid::btnGetXVidClick);
}

void TframeGetXVid::btnGetXVidClick(TObject*) {
  // Trimming makes an address of blanks count as not set.
  const std::string page =
      Trim(quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_XVID_INFORMATION_PAGE, ""));
  lblStatus->SetCaption(page.empty() ? "The information page is not configured." : "");
  if (!page.empty()) shellOpenDocument(page);
}
