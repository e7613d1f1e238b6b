#pragma once
// TframeEmailServerSettings: the SMTP settings of one application (the server keeps the movie
// maker's under "ReelwrightMaker"), edited, stored in the global dataset manager's e-mail server
// settings table and proved by a test message. It keeps a "settings tested" flag: any edit clears
// it, settings typed back to what was stored count as tested as stored (the password compared
// exactly), and a test message sent with the settings sets it. The STARTTLS mode (off, when
// offered, required) is the server's setting beside the stored row (smtp_tls_setting.h).
//
// The test asks for the destination, then sends "Test message with attachments from <program>"
// with the help folder's test body and "test-email-attachment.txt" on a worker thread; while it
// is sent "Test Settings" is disabled and the host form's status bar says so, the form's loop
// going on. Every outcome is told in the designed boxes through the dialog service.
//
// GUI thread only. Needs the global dataset manager (frmD) and, for the test, the shared prompt
// form. Never logs the password or shows it anywhere but in its masked edit.
#include <string>

#include "foundation/csv/shared_records.h"
#include "shellkit/curl_transfer.h"
#include "vcl/forms.h"

class TButton;
class TComboBox;
class TEasySmtp;
class TJvMaskEditFixed;
class TLabel;
class TframeHelpInstructionsLite;

inline constexpr const char* EMAIL_TEST_BODY_FILE = "test-email-settings-body.txt";
inline constexpr const char* EMAIL_TEST_ATTACHMENT_FILE = "test-email-attachment.txt";
// The status bar's text while the test message is sent.
inline constexpr const char* EMAIL_TEST_SENDING_TEXT = "Sending the test e-mail\x85";

class TframeEmailServerSettings : public TFrame {
 public:
  RTL_CLASS_NAME(TframeEmailServerSettings, TFrame)
  explicit TframeEmailServerSettings(TComponent* AOwner);
  ~TframeEmailServerSettings() override;

  // --- design-time components ---
  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TLabel* lblHost = nullptr;
  TJvMaskEditFixed* txtHost = nullptr;  // lower case, up to the record's 129 characters
  TLabel* lblPortNumber = nullptr;
  TJvMaskEditFixed* txtPortNumber = nullptr;  // up to 6 digits, "25" at first
  TLabel* lblUserName = nullptr;
  TJvMaskEditFixed* txtUserName = nullptr;
  TLabel* lblPassword = nullptr;
  TJvMaskEditFixed* txtPassword = nullptr;  // masked
  TLabel* lblTlsMode = nullptr;
  TComboBox* cboTlsMode = nullptr;  // "when offered", "off", "required"
  TButton* cmdTestSettings = nullptr;
  TEasySmtp* IdSMTP1 = nullptr;

  // Loads the stored settings of the application (of that host, or the first found); raises
  // "(TframeEmailServerSettings.initialize) The application name is empty.". True when found.
  bool initialize(const std::string& applicationName, const std::string& host = "");
  TEmailServerSettingsRecord mergeEditsWithOriginal();
  // False (after the designed box) when an edit is empty; else stores the merged record.
  bool saveSettings();
  bool isSettingsTested();
  void cmdTestSettingsClick(TObject* Sender);

  TTransferTlsMode tlsMode() const;
  const std::string& applicationName() const { return applicationName_; }
  const std::string& testEmailAddress() const { return testEmailAddress_; }
  const TEmailServerSettingsRecord& storedRecord() const { return stored_; }
  // The authority trusted for the server's certificate ("" the system's); the server's setting.
  void setCaCertificateFile(const std::string& fileName);

 private:
  void editChanged(TObject* Sender);
  // The test's steps 1 to 9; raises what fails.
  void runTest();
  void showStatus(const std::string& text);

  std::string applicationName_;
  bool tested_ = false;
  bool loading_ = false;
  std::string testEmailAddress_;
  TEmailServerSettingsRecord stored_{};
  TTransferTlsMode storedTlsMode_ = ttmWhenOffered;
};
