/*
 * Edits one application's SMTP settings, stores them and tries them out with a real message.
 * initialize must come first: it sets the application name that merging needs and loads stored_,
 * the base that mergeEditsWithOriginal lays the edits over. saveSettings writes that merged record
 * and then the TLS mode, which is kept outside it. editChanged, isSettingsTested and runTest share
 * tested_, which a user's change clears and a match with stored_ or a test can set again.
 */
#include "server/email_server_settings_frame.h"

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/text_filters.h"
#include "plat/files.h"
#include "rtl/sysutils.h"
#include "server/smtp_tls_setting.h"
#include "shellkit/easy_smtp.h"
#include "shellkit/help_frames.h"
#include "shellkit/mask_edit_fixed.h"
#include "shellkit/prompt_for_input.h"
#include "shellkit/shell_form.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/dialogs.h"
#include "vcl/label.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kClass = "TframeEmailServerSettings";

[[noreturn]] void fail(const char* method, const std::string& sentence) {
  throw Exception(std::string("(") + kClass + "." + method + ") " + sentence);
}

// The record's text field from an edit's text; a text longer than the field raises the
// char-array error.
template <size_t N>
void putText(char (&field)[N], const std::string& text) {
  // N is deduced from the array, so the bound follows the field's size; what is passed is its last
  // index, N - 1.
  stringToCharArray_openarray_(text, field, int(N) - 1);
}

// A port text: digits with an optional leading sign.
bool isIntegerText(const std::string& text) {
  // A sign alone or an empty text leaves no digit and fails: "+" gives i = 1 with size 1. "+25"
  // passes, "2a" does not.
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// The order must follow the values of TTransferTlsMode, because the list index is converted to the
// mode and back by number.
const char* const kTlsModeItems[] = {"when offered", "off", "required"};

}  // namespace

TframeEmailServerSettings::TframeEmailServerSettings(TComponent* AOwner) : TFrame(AOwner) {
  frameHelpInstructionsLite1 =
      newNamedChild<TframeHelpInstructionsLite>(this, this, "frameHelpInstructionsLite1");
  lblHost = newNamedChild<TLabel>(this, this, "lblHost");
  lblHost->SetCaption("SMTP Server Host Name");
  txtHost = newNamedChild<TJvMaskEditFixed>(this, this, "txtHost");
  txtHost->SetMaxLength(int(sizeof(stored_.host)));
  txtHost->SetCharCase(ecLowerCase);
  lblPortNumber = newNamedChild<TLabel>(this, this, "lblPortNumber");
  lblPortNumber->SetCaption("Port Number");
  txtPortNumber = newNamedChild<TJvMaskEditFixed>(this, this, "txtPortNumber");
  txtPortNumber->SetMaxLength(6);
  txtPortNumber->SetText("25");
  lblUserName = newNamedChild<TLabel>(this, this, "lblUserName");
  lblUserName->SetCaption("User Name");
  txtUserName = newNamedChild<TJvMaskEditFixed>(this, this, "txtUserName");
  lblPassword = newNamedChild<TLabel>(this, this, "lblPassword");
  lblPassword->SetCaption("Password");
  txtPassword = newNamedChild<TJvMaskEditFixed>(this, this, "txtPassword");
  txtPassword->SetPasswordChar('*');
  lblTlsMode = newNamedChild<TLabel>(this, this, "lblTlsMode");
  lblTlsMode->SetCaption("Use TLS (STARTTLS)");
  cboTlsMode = newNamedChild<TComboBox>(this, this, "cboTlsMode");
  cboTlsMode->SetStyle(csDropDownList);
  for (const char* item : kTlsModeItems) cboTlsMode->Items()->Add(item);
  cboTlsMode->SetItemIndex(int(ttmWhenOffered));
  cmdTestSettings = newNamedChild<TButton>(this, this, "cmdTestSettings");
  cmdTestSettings->SetCaption("Test Settings");
  IdSMTP1 = new TEasySmtp(this);
  IdSMTP1->SetName("IdSMTP1");

  for (TJvMaskEditFixed* edit : {txtHost, txtPortNumber, txtUserName, txtPassword})
    edit->OnChange = EventOf(this, &TframeEmailServerSettings::editChanged);
  cboTlsMode->OnChange = EventOf(this, &TframeEmailServerSettings::editChanged);
  cmdTestSettings->OnClick = EventOf(this, &TframeEmailServerSettings::cmdTestSettingsClick);
}

TframeEmailServerSettings::~TframeEmailServerSettings() = default;

void TframeEmailServerSettings::editChanged(TObject*) {
  // While initialize fills the controls loading_ is true, so stored values do not count as an
  // edit.
  if (!loading_) tested_ = false;
}

TTransferTlsMode TframeEmailServerSettings::tlsMode() const {
  // With no item selected the index is -1; max turns it into 0, the first item, where the cast
  // alone would give 255.
  return transferTlsModeFromByte(uint8_t(std::max(0, cboTlsMode->ItemIndex())));
}

void TframeEmailServerSettings::setCaCertificateFile(const std::string& fileName) {
  IdSMTP1->CaCertificateFile = fileName;
}

// Looks up the row by name and host, or the first for the name when host is blank. Without a row
// stored_ is zeroed and the edits keep their text, so a new frame still shows port 25; the TLS
// mode is loaded in both cases. A blank name raises before anything changes.
bool TframeEmailServerSettings::initialize(const std::string& applicationName,
                                           const std::string& host) {
  const std::string name = Trim(applicationName);
  if (name.empty()) fail("initialize", "The application name is empty.");
  applicationName_ = name;
  const std::string h = Trim(host);
  TEmailServerSettingsRecord found{};
  const bool ok = h.empty() ? frmD->getEmailServerSettingsRecord_firstfound_(name, found)
                            : frmD->getEmailServerSettingsRecord(name, h, found);
  stored_ = ok ? found : TEmailServerSettingsRecord{};
  storedTlsMode_ = loadSmtpTlsMode(name);
  loading_ = true;
  cboTlsMode->SetItemIndex(int(storedTlsMode_));
  if (ok) {
    txtHost->SetText(fixedText(stored_.host));
    txtPortNumber->SetText(IntToStr(int64_t(stored_.port)));
    txtUserName->SetText(fixedText(stored_.userName));
    txtPassword->SetText(fixedText(stored_.password));
  }
  loading_ = false;
  if (ok) {
    testEmailAddress_ = fixedText(stored_.testEmailAddress);
    tested_ = stored_.tested;
  }
  return ok;
}

TEmailServerSettingsRecord TframeEmailServerSettings::mergeEditsWithOriginal() {
  // Starting from the stored row keeps the values of fields that are not set below. The result is
  // a copy; neither the frame nor the table changes.
  TEmailServerSettingsRecord r = stored_;
  if (Trim(applicationName_).empty()) fail("mergeEditsWithOriginal", "The application name is empty.");
  putText(r.applicationName, applicationName_);
  putText(r.host, Trim(txtHost->Text()));
  r.tested = tested_;
  const std::string port = Trim(txtPortNumber->Text());
  if (!isIntegerText(port)) fail("mergeEditsWithOriginal", "Invalid port number.");
  // Digits alone can still be too large for StrToInt, so its error is turned into the same message
  // as a malformed port.
  try {
    r.port = int32_t(StrToInt(port));
  } catch (const Exception&) {
    fail("mergeEditsWithOriginal", "Invalid port number.");
  }
  putText(r.userName, Trim(txtUserName->Text()));
  putText(r.password, Trim(txtPassword->Text()));
  putText(r.testEmailAddress, testEmailAddress_);
  return r;
}

bool TframeEmailServerSettings::saveSettings() {
  // The frame-wide check: every edit holds a value.
  for (TJvMaskEditFixed* edit : {txtHost, txtPortNumber, txtUserName, txtPassword}) {
    if (Trim(edit->Text()).empty()) {
      MessageDlg("All fields must contain valid values.  Please go back and recheck your entries.",
                 mtWarning, TMsgDlgButtons{mbOK}, 0);
      return false;
    }
  }
  // The record is merged before either write, so a bad port raises with both the row and the TLS
  // mode unchanged.
  frmD->addEmailServerSettingsRecord_rec(mergeEditsWithOriginal());
  saveSmtpTlsMode(applicationName_, tlsMode());
  return true;
}

// An edit that was undone counts again: with port 25 stored as tested, typing 26 and then 25
// leaves tested_ false, but the record matches stored_ and its flag is taken back. The TLS mode is
// compared separately since the record does not hold it. stored_ is what initialize loaded, as
// saveSettings does not refresh it. An invalid port can make the merge raise here too.
bool TframeEmailServerSettings::isSettingsTested() {
  if (!tested_ && tlsMode() == storedTlsMode_ &&
      isSameEmailServerSettings(mergeEditsWithOriginal(), stored_, false, false))
    tested_ = stored_.tested;
  return tested_;
}

void TframeEmailServerSettings::showStatus(const std::string& text) {
  if (auto* form = dynamic_cast<TShellForm*>(getParentForm(this))) form->setStatusText(text);
}

void TframeEmailServerSettings::cmdTestSettingsClick(TObject*) {
  try {
    // An Exception from any step ends as a box. If sending failed, Restore has run by then, so the
    // button is enabled again.
    runTest();
  } catch (const Exception& e) {
    vcl::applicationMessageBox(
        "The test failed with the error message below.  If you can not fix the error yourself\r\n"
        "please use the Technical Support forum to seek help.\r\n(" +
            e.ClassName() + ") " + e.Message + "Test E-mail address: " + testEmailAddress_,
        "Test Failed", MB_OK | MB_ICONWARNING);
  }
}

// Saves three times: before the prompt, so that empty edits or a bad port stop it early; with the
// new address; and with the test's result. A blank address or Cancel on the warning ends it
// quietly.
void TframeEmailServerSettings::runTest() {
  if (!saveSettings()) return;
  std::string address;
  for (;;) {
    std::string entry;
    // The prompt offers the last accepted address; testEmailAddress_ changes only after the loop,
    // so a rejected entry is not kept.
    getInputString("Destination E-mail Address", "Enter the E-mail address for the test",
                   testEmailAddress_,
                   "Evernote users should use their Evernote E-mail account here for the test.  "
                   "The Evernote account summary page shows it in the field \"E-mail Notes to\".",
                   entry);
    address = Trim(entry);
    if (address.empty()) return;
    if (isValidEmailAddress(address)) break;
    if (vcl::applicationMessageBox("Please enter a valid E-mail address.", "Invalid E-mail Address",
                              MB_OKCANCEL | MB_ICONWARNING) != IDOK)
      return;
  }
  testEmailAddress_ = address;
  if (!saveSettings())
    fail("cmdTestSettingsClick",
         "Attempt to re-save the settings to archive the test E-mail address failed.");

  const std::string program = getApplicationName();
  const std::string subject = "Test message with attachments from " + program;
  const std::string bodyFile = getAppDataSubFolder("help") + EMAIL_TEST_BODY_FILE;
  if (!FileExists(bodyFile))
    fail("cmdTestSettingsClick",
         "The file that contains the E-mail body text for test messages could not be found: " +
             bodyFile);
  const std::string body = loadStringFromFile(bodyFile);
  const std::string tempFolder = getAppDataSubFolder("temp");
  if (!ForceDirectories(tempFolder))
    fail("cmdTestSettingsClick",
         "Unable to create the directories needed for the test attachment file: " + tempFolder);
  const std::string attachment = tempFolder + EMAIL_TEST_ATTACHMENT_FILE;
  saveStringToFile("This is a test attachment from " + program, attachment);

  // The mode is set on the mailer because the settings record passed below does not carry it.
  IdSMTP1->TlsMode = tlsMode();
  // The form's loop goes on during the send, so an enabled button could start a second test inside
  // this one.
  cmdTestSettings->SetEnabled(false);
  showStatus(EMAIL_TEST_SENDING_TEXT);
  {
    // The destructor puts the button and the status bar back on a normal end and on an exception,
    // before the next box opens.
    struct Restore {
      TframeEmailServerSettings* f;
      ~Restore() {
        f->cmdTestSettings->SetEnabled(true);
        f->showStatus("");
      }
    } restore{this};
    tested_ = easySendEmail_attachplain(IdSMTP1, address, subject, body, mergeEditsWithOriginal(),
                                        {attachment}, EMAIL_CONNECT_TIME_OUT_MS);
  }

  vcl::applicationMessageBox(
      "Please check the E-mail account associated with \"" + address +
          "\" to see if the test E-mail arrived.\r\n"
          "Make sure the test attachment exists and looks proper.\r\n"
          "If you do not see it within a few minutes, please check your spam folder\r\n"
          "for a message from: ReelwrightMaker, especially if you use Gmail or Yahoo mail.\r\n"
          "\r\n"
          "EVERNOTE USERS!: Please edit the test note and add the tag \"reelwright\" to it,\r\n"
          "making sure you spelled it correctly (\"reelwright\" not \"reelwrite\").\r\n"
          "This is very important and it's use will be explained when you use Remlink.\"",
      "Check Your E-mail Account", MB_OK | MB_ICONWARNING);
  // Stores the row again because tested_ was set after the previous save.
  if (!saveSettings())
    fail("cmdTestSettingsClick",
         "Attempt to re-save the settings to archive the \"settings tested\" flag..");
}
