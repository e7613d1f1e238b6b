/*
 * Shows the note service's details page in an embedded browser and collects what the person enters
 * there. Main-frame navigations are filtered: foreign hosts are passed to the shell, and a sign-in
 * callback is stopped and continued later with the note details added. A click on the page's
 * record or cancel button reads the fields, stores them, posts the choice to the calling form and
 * closes the window. That form can then ask buildStartRecordingReelwright for an object made from
 * the details and the sign-in values.
 */
#include "shellkit/evernote_note_details_form.h"

#include "foundation/messaging/message_numbers.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "foundation/web/browser_navigation_filter.h"
#include "foundation/web/url_host.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/help_frames.h"
#include "vcl/button_controls.h"
#include "vcl/edit.h"
#include "vcl/extctrls.h"
#include "webui/chromium.h"

namespace {

std::string setting(const char* key) {
  return Trim(quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, key, ""));
}

}  // namespace

TfrmEvernoteNoteDetails::TfrmEvernoteNoteDetails(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmEvernoteNoteDetails");
  SetCaption("Evernote Note Details");
  SetBounds(0, 0, 900, 760);
  restorePositionAtStartUp_ = true;

  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  auto* pnlAddress = addControl<TPanel>(this, "pnlAddress");
  pnlAddress->SetAlign(alTop);
  pnlAddress->SetHeight(30);
  pnlAddress->SetCaption("");
  btnReload = addControl<TButton>(pnlAddress, "btnReload");
  btnReload->SetCaption("Reload Web Page");
  btnReload->SetAlign(alRight);
  btnReload->SetWidth(130);
  btnReload->OnClick = EventOf(this, &TfrmEvernoteNoteDetails::btnReloadClick);
  txtUrl = addControl<TEdit>(pnlAddress, "txtUrl");
  txtUrl->SetAlign(alClient);
  txtUrl->SetReadOnly(true);
  Chromium1 = addControl<TChromium>(this, "Chromium1");
  Chromium1->SetAlign(alClient);
  Chromium1->OnBeforeBrowse = [this](TChromium*, const std::string& url, bool main, bool& cancel) {
    Chromium1BeforeBrowse(url, main, cancel);
  };
  Chromium1->OnLoadEnd = [this](TChromium*, const std::string& url) { Chromium1LoadEnd(url); };
  SetMessageHandler(WM_EVERNOTE_NOTE_DETAILS_DONE, &TfrmEvernoteNoteDetails::WMNoteDetailsDone);
}

TfrmEvernoteNoteDetails::~TfrmEvernoteNoteDetails() = default;

// The page name is appended directly to the configured address, so the address must bring its own
// trailing separator. An empty result means that no service is configured.
std::string TfrmEvernoteNoteDetails::noteDetailsPageUrl() {
  const std::string service = setting(INI_KEY_NOTE_CREATION_SERVICE_ADDRESS);
  return service.empty() ? std::string() : service + NOTE_DETAILS_PAGE_NAME;
}

// The caller is kept as a plain pointer and used when the choice is posted, so it must still exist
// then. The second argument is ignored.
void TfrmEvernoteNoteDetails::getEvernoteNoteDetails(TWinControl* caller, const std::string&) {
  if (!caller) throw Exception("(getEvernoteNoteDetails) The calling form is unassigned.");
  caller_ = caller;
  Show();
}

IPtr<IStartRecordingReelwright> TfrmEvernoteNoteDetails::buildStartRecordingReelwright() const {
  return newStartRecordingReelwright(details_, oauth_);
}

// Copies just these four stored fields; whatever else details_ holds keeps its value.
void TfrmEvernoteNoteDetails::startUpForm() {
  const TEvernoteNoteDetails stored = loadEvernoteNoteDetails();
  details_.emailAddress = stored.emailAddress;
  details_.notebook = stored.notebook;
  details_.tags = stored.tags;
  details_.comment = stored.comment;
  const std::string page = noteDetailsPageUrl();
  if (page.empty()) {
    setStatusText("The note service is not configured.");
    return;
  }
  Chromium1->LoadURL(page);
}

void TfrmEvernoteNoteDetails::Chromium1BeforeBrowse(const std::string& url, bool isMainFrame,
                                                    bool& cancel) {
  // Embedded frames load without the checks below and leave the sign-in values alone.
  if (!isMainFrame) return;
  // A main-frame address without sign-in values clears those of an earlier page, so old values are
  // not carried over to a later one.
  if (!oauthValuesOfUrl(url, oauth_)) oauth_ = TEvernoteOAuthValues();
  // The page stays on the system's own and the two services' sites (by the parsed host).
  const std::string host = urlHostOf(url);
  bool ours = false;
  for (const char* key :
       {INI_KEY_OWN_WEB_DOMAIN, INI_KEY_NOTE_SERVICE_WEB_DOMAIN, INI_KEY_NOTE_PROVIDER_WEB_DOMAIN})
    if (isHostInDomain(host, setting(key))) ours = true;
  if (!ours) {
    cancel = true;
    shellOpenDocument(url);
    return;
  }
  // An address carrying the NOTE_CALLBACK_NO_RECURSE text is let through; without that exception a
  // continued callback would be stopped here again and again.
  if (url.find("callback") != std::string::npos &&
      url.find(NOTE_CALLBACK_NO_RECURSE) == std::string::npos) {
    cancel = true;
    callbackUrl_ = url;
    // Posted rather than handled here, so the new load starts after the browser has finished
    // cancelling this navigation. Sent to this form, the message means "continue the callback";
    // sent to the caller, it reports the person's choice.
    if (!PostMessage(Handle(), WM_EVERNOTE_NOTE_DETAILS_DONE, 0, 0)) RaiseLastOSError();
    return;
  }
  txtUrl->SetText(Trim(url));
}

void TfrmEvernoteNoteDetails::WMNoteDetailsDone(TMessage&) {
  if (callbackUrl_.empty()) return;
  Chromium1->LoadURL(callbackContinuationUrl(callbackUrl_, details_));
}

// Listeners belong to the loaded document, so they are attached after each load of the details
// page; other pages get none.
void TfrmEvernoteNoteDetails::Chromium1LoadEnd(const std::string& url) {
  if (url.find(NOTE_DETAILS_PAGE_NAME) == std::string::npos) return;
  Chromium1->addClickListener("recordButton", [this] { gatherDetails(true); });
  Chromium1->addClickListener("cancelButton", [this] { gatherDetails(false); });
}

// The page answers through the callback, after this method may have returned. If reading or
// checking the values fails, the form shows the reason in red and stays open, so the person can
// correct the entry and click again.
void TfrmEvernoteNoteDetails::gatherDetails(bool record) {
  Chromium1->evaluate(noteDetailsPageExpression(), [this, record](const TChromiumValues& v) {
    if (!v.ok) {
      setStatusText("Unable to read the note details from the page: " + v.error, clRed);
      return;
    }
    try {
      // Assigned only when the conversion succeeds; an exception leaves the previous details in
      // place.
      details_ = noteDetailsOfPage(v.items);
    } catch (const Exception& e) {
      setStatusText(e.Message, clRed);
      return;
    }
    record_ = record;
    // Cancelling stores the details as well, so the entries are there the next time the form
    // starts.
    saveEvernoteNoteDetails(details_);
    // wParam is 1 for record and 0 for cancel. The details are set and saved before the post, so
    // the caller finds them complete when it handles the message.
    if (caller_ &&
        !PostMessage(caller_->Handle(), WM_EVERNOTE_NOTE_DETAILS_DONE, record ? 1 : 0, 0))
      RaiseLastOSError();
    Close();
  });
}

void TfrmEvernoteNoteDetails::btnReloadClick(TObject*) { Chromium1->Reload(); }
