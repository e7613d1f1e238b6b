/*
 * Shows alerts in a read-only memo backed by a text file. A posted message reaches WMNewAlerts,
 * which either hands a rich error document to doShowNewRichErrorDocument or appends the alert,
 * saves and brings the window forward. saveAlerts writes the memo's whole text over the file, so
 * startUpForm must have loaded the file before the first append.
 */
#include "client/alerts_form.h"

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/whole_file_replace.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "vcl/dialogs.h"

TfrmAlerts::TfrmAlerts(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmAlerts");
  SetCaption("Alerts");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 560, 420);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(96);
  pnlButtons = addControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(41);
  pnlButtons->SetCaption("");
  cmdClearAlerts = addControl<TButton>(pnlButtons, "cmdClearAlerts");
  cmdClearAlerts->SetCaption("Clear Alerts");
  cmdClearAlerts->SetBounds(8, 8, 100, 25);
  cmdClearAlerts->OnClick = [this](TObject* s) { cmdClearAlertsClick(s); };
  cmdExit = addControl<TButton>(pnlButtons, "cmdExit");
  cmdExit->SetCaption("Exit");
  cmdExit->SetCancel(true);
  cmdExit->SetBounds(116, 8, 100, 25);
  cmdExit->OnClick = [this](TObject*) { Close(); };
  memoAlerts = addControl<TMemo>(this, "memoAlerts");
  memoAlerts->SetAlign(alClient);
  memoAlerts->SetScrollBars(ssBoth);
  memoAlerts->SetReadOnly(true);
  SetMessageHandler(WM_NEW_ALERTS, &TfrmAlerts::WMNewAlerts);
}

// The name is appended as it is, so the settings folder must already end in a path separator.
std::string TfrmAlerts::alertsFileName() { return getSettingsFolder() + ALERTS_FILE_NAME; }

// A missing or unreadable file raises nothing and leaves the memo empty.
void TfrmAlerts::startUpForm() {
  memoAlerts->Lines()->Clear();
  std::string text;
  if (FileExists(alertsFileName()) && plat::readWholeFile(alertsFileName(), text))
    memoAlerts->Lines()->SetText(text);
}

void TfrmAlerts::saveAlerts() {
  if (!plat::replaceWholeFile(alertsFileName(), memoAlerts->Lines()->Text(), false))
    RaiseLastOSError();
}

void TfrmAlerts::WMNewAlerts(TMessage& Message) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  const IPtr<IPostMessageUserData> posted = takePostedObject(
      Message, WM_NEW_ALERTS, "(TfrmAlerts.WMNewAlerts) The posted alert object is unassigned.");
  IPtr<IErrorObject> errorObject;
  if (Supports<IErrorObject>(posted.get(), errorObject)) {
    doShowNewRichErrorDocument(errorObject);
    return;
  }
  // The window's own start-up reads the file first, so the alert follows what was kept.
  if (!started()) startUpForm();
  // Trimming comes before the append, so the memo can end up above the limit: 50 kept lines plus
  // the separator, the time and a one-line alert make 53.
  trimMemoLog(memoAlerts, ALERTS_KEPT_LINES);
  const TDateTime now = Now();
  memoAlerts->Lines()->Add(ALERTS_SEPARATOR);
  memoAlerts->Lines()->Add("RECEIVED: " + FormatDateTime("mm/dd/yy", now) + " " +
                           FormatDateTime("hh:nn:ss", now));
  memoAlerts->Lines()->Add(posted->getName());
  // Saved before Show: startUpForm reloads the memo from the file, so if showing the window runs
  // it, an unsaved alert would vanish from the memo.
  saveAlerts();
  Show();
  BringToFront();
}

// Both checks come before the memo is cleared, so a refused object leaves the shown text as it
// was.
void TfrmAlerts::doShowNewRichErrorDocument(const IPtr<IErrorObject>& errorObject) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (!errorObject)
    throw Exception("(TfrmAlerts.doShowNewRichErrorDocument) The error object is unassigned.");
  std::string documentType;
  errorObject->getRichErrorDocumentType(documentType);
  if (documentType != RTF_ERROR_DOCUMENT)
    throw Exception(
        "(TfrmAlerts.doShowNewRichErrorDocument) The error object does not contain a rich text "
        "format error document..");
  std::string document;
  errorObject->getRichErrorDocument(document);
  memoAlerts->Lines()->Clear();
  memoAlerts->Lines()->SetText(document);
}

// Any answer but Yes changes nothing. The emptied text is saved too, or the old alerts would
// return at the next start-up.
void TfrmAlerts::cmdClearAlertsClick(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (MessageDlg(ALERTS_CLEAR_QUESTION, mtConfirmation, mbYesNo, 0) != mrYes) return;
  memoAlerts->Lines()->Clear();
  saveAlerts();
}
