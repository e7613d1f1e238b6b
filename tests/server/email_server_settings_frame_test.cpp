// The SMTP settings frame on a host form, through a scripted dialog service, against a real SMTP
// server (aiosmtpd, tests/server/smtp_peer.py, in its own process): loading and merging the
// stored record, the tested flag (cleared by an edit, restored by typing the stored values back,
// the password compared exactly), the test message with its attachment read back with Python's
// email package, "Test Settings" disabled and the status bar's text while it is sent, the
// designed boxes for success, a refused login and STARTTLS required against a plain server.
#include "server/email_server_settings_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/delivery_peers.h"
#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/csv/csv_table_catalogue.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "server/smtp_tls_setting.h"
#include "shellkit/easy_smtp.h"
#include "shellkit/mask_edit_fixed.h"
#include "shellkit/prompt_for_input.h"
#include "shellkit/shell_form.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/status_bar.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

namespace fs = std::filesystem;

// The dialog text is compared as a whole, line breaks included. The address in it has no blanks
// around it, though the test types some, so the match also shows that the answer was trimmed.
const std::string kCheckText =
    "Please check the E-mail account associated with \"notes@example.com\" to see if the test "
    "E-mail arrived.\r\n"
    "Make sure the test attachment exists and looks proper.\r\n"
    "If you do not see it within a few minutes, please check your spam folder\r\n"
    "for a message from: ReelwrightMaker, especially if you use Gmail or Yahoo mail.\r\n"
    "\r\n"
    "EVERNOTE USERS!: Please edit the test note and add the tag \"reelwright\" to it,\r\n"
    "making sure you spelled it correctly (\"reelwright\" not \"reelwrite\").\r\n"
    "This is very important and it's use will be explained when you use Remlink.\"";

// Every table the dataset manager opens, as its file holding its header alone.
void writeEmptyTables() {
  for (const TCsvTableCatalogueEntry& e : kCsvTableCatalogue) {
    if (e.folder == ctfNeverOpened) continue;
    std::string header;
    for (const std::string_view column : {e.fieldDef}) {
      // Keeps the part of each column definition before its colon: "A:x,B:y" becomes "A,B". A
      // definition without a colon is kept whole, since find then returns npos.
      size_t start = 0;
      // The bound includes the size itself, so an empty last column still counts. Without a
      // further comma the end stands in for it, and start moves past the size and ends the loop.
      while (start <= column.size()) {
        size_t comma = column.find(',', start);
        if (comma == std::string_view::npos) comma = column.size();
        const std::string_view def = column.substr(start, comma - start);
        header += (header.empty() ? "" : ",") + std::string(def.substr(0, def.find(':')));
        start = comma + 1;
      }
    }
    const std::string folder =
        getSettingsFolder() + (e.folder == ctfRobot ? "data/ROVIO_V1/csv/" : "data/csv/");
    saveStringToFile(header + "\r\n", folder + std::string(e.fileName));
  }
}

class EmailServerSettingsFrame : public ::testing::Test {
 protected:
  // The order matters: the program path is replaced before a folder is asked for, the folders
  // exist before files are saved into them, and the tables are written before initializeDatasets
  // opens them.
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/bin/hubrion");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder() + "data/csv"));
    ASSERT_TRUE(ForceDirectories(getSettingsFolder() + "data/ROVIO_V1/csv"));
    ASSERT_TRUE(ForceDirectories(getAppDataSubFolder("help")));
    // This text comes back as the second part of the received message, so the send test can
    // compare it byte for byte.
    saveStringToFile("<p>The test body.</p>", getAppDataSubFolder("help") + EMAIL_TEST_BODY_FILE);
    writeEmptyTables();
    frmD = new TfrmD(nullptr);
    frmD->initializeDatasets();
    host = new TShellForm(nullptr);
    prompt = new TfrmPromptForInput(nullptr);
    // The host is the owner as well as the parent, so freeing the host frees the frame with it.
    frame = new TframeEmailServerSettings(host);
    frame->SetParent(host);
  }
  // The host goes first and takes the frame along, while the datasets the frame works on still
  // exist. The program path is put back last, so the next test starts from the normal one.
  void TearDown() override {
    FreeAndNil(host);
    FreeAndNil(prompt);
    FreeAndNil(frmD);
    vcl::resetApplication();
    setProgramFilePathOverride("");
  }
  void storeSettings(int port, const std::string& password, bool tested) {
    frmD->addEmailServerSettingsRecord("ReelwrightMaker", "127.0.0.1", port, "hub", password,
                                       emlLogin, 0, tested, "old@example.com");
  }
  // Call this before storeSettings when a message is to be sent, because the record needs
  // peer.port(). The peer accepts the user "hub" that storeSettings writes, so the stored password
  // alone decides whether the login succeeds.
  void startPeer() {
    ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret"))
        << "the SMTP helper did not start (python3-aiosmtpd installed?)";
  }
  // The prompt answered with the address; while the message is sent the button and the status
  // bar are looked at from inside the loop.
  void expectPrompt(const std::string& answer) {
    // Has to be called before the click: Click runs the whole test and the prompt comes up inside
    // it.
    dialogs.expect("Destination E-mail Address")
        .kind(vcl::DialogKind::Prompt)
        .withText("Enter the E-mail address for the test")
        .answerText(answer);
  }

  vcl::ScopedDialogScript dialogs;
  hubtest::SmtpPeerProcess peer;
  TShellForm* host = nullptr;
  TfrmPromptForInput* prompt = nullptr;
  TframeEmailServerSettings* frame = nullptr;
};

TEST_F(EmailServerSettingsFrame, TheTestMessageGoesOutWithItsAttachmentAndTheFlagIsStored) {
  startPeer();
  storeSettings(peer.port(), "secret", false);
  // The blanks around the name must not keep the record from being found, as the next checks on
  // host and port show.
  ASSERT_TRUE(frame->initialize(" ReelwrightMaker "));
  EXPECT_EQ(frame->txtHost->Text(), "127.0.0.1");
  EXPECT_EQ(frame->txtPortNumber->Text(), std::to_string(peer.port()));
  EXPECT_FALSE(frame->isSettingsTested());

  expectPrompt(" notes@example.com ");
  bool disabledWhileSending = false;
  std::string statusWhileSending;
  // The handler runs during the send, inside Click, which is the one moment when the disabled
  // button and the status text can be seen. If it were not called, both variables would keep their
  // start values and the checks below would fail.
  frame->IdSMTP1->OnWork = [&](int64_t) {
    disabledWhileSending = !frame->cmdTestSettings->Enabled();
    statusWhileSending = host->StatusBar1->SimpleText();
  };
  dialogs.expect("Check Your E-mail Account").withText(kCheckText).answer(IDOK);
  frame->cmdTestSettings->Click();

  EXPECT_TRUE(disabledWhileSending);
  // \x85 is the ellipsis as a single Windows-1252 byte, not three dots and not UTF-8.
  EXPECT_EQ(statusWhileSending, "Sending the test e-mail\x85");
  EXPECT_TRUE(frame->cmdTestSettings->Enabled());
  EXPECT_EQ(host->StatusBar1->SimpleText(), "");
  // The server runs in its own process, so the message may be recorded after Click has returned.
  // Reading messages()[0] without waiting could reach into an empty list.
  ASSERT_TRUE(peer.waitForMessages(1));
  const hubtest::MailSummary m = hubtest::readMail(peer.messages()[0], hubtest::testTempPath("read"));
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.contentType, "multipart/mixed");
  EXPECT_EQ(m.subject, "Test message with attachments from hubrion");
  EXPECT_EQ(m.to, "<notes@example.com>");
  // An ASSERT, because the lines below index parts 1 and 2 and must not run with fewer.
  ASSERT_EQ(m.parts.size(), 3u);
  EXPECT_EQ(m.parts[1].data, "<p>The test body.</p>");
  EXPECT_EQ(m.parts[2].fileName, "test-email-attachment.txt");
  EXPECT_EQ(m.parts[2].data, "This is a test attachment from hubrion");
  EXPECT_TRUE(peer.saw("AUTH LOGIN ok user=hub"));

  TEmailServerSettingsRecord stored{};
  // Reads the record back from the dataset, so the flag and the address are proven to be stored
  // and not just held by the frame.
  ASSERT_TRUE(frmD->getEmailServerSettingsRecord("ReelwrightMaker", "127.0.0.1", stored));
  EXPECT_TRUE(stored.tested);
  EXPECT_EQ(fixedText(stored.testEmailAddress), "notes@example.com");
  EXPECT_TRUE(frame->isSettingsTested());
}

TEST_F(EmailServerSettingsFrame, AWrongPasswordEndsInTestFailedWithTheClassAndTheAddress) {
  startPeer();
  // The peer was started with "secret", so this record connects normally and fails at the login.
  storeSettings(peer.port(), "not-the-password", false);
  ASSERT_TRUE(frame->initialize("ReelwrightMaker", "127.0.0.1"));
  expectPrompt("notes@example.com");
  dialogs.expect("Test Failed")
      .textContains("The test failed with the error message below.  If you can not fix the error "
                    "yourself\r\nplease use the Technical Support forum to seek help.\r\n"
                    "(ETransferError) (TframeEmailServerSettings.easySendEmail_attachplain) "
                    "Unable to log in to the SMTP server 127.0.0.1:")
      .whileShown([](const vcl::DialogRequest& r) {
        // The box must name the address that was tried, but must not repeat the password, even
        // though the login with it is what failed.
        EXPECT_NE(r.text.find("Test E-mail address: notes@example.com"), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find("not-the-password"), std::string::npos) << "the password is shown";
      })
      .answer(IDOK);
  frame->cmdTestSettings->Click();
  EXPECT_TRUE(peer.saw("AUTH LOGIN bad user=hub"));
  EXPECT_FALSE(frame->isSettingsTested());
  TEmailServerSettingsRecord stored{};
  ASSERT_TRUE(frmD->getEmailServerSettingsRecord("ReelwrightMaker", "127.0.0.1", stored));
  // The flag stays false although the same record was written to during this run: storing the
  // address must not mark the settings as tested.
  EXPECT_FALSE(stored.tested);
  // The address was kept before the send.
  EXPECT_EQ(fixedText(stored.testEmailAddress), "notes@example.com");
}

TEST_F(EmailServerSettingsFrame, StartTlsRequiredAgainstAPlainServerFailsWithNoCredentialSent) {
  startPeer();
  storeSettings(peer.port(), "secret", false);
  // The TLS mode is saved apart from the record, under the application name alone, and has to be
  // there before initialize, which loads it into the frame.
  saveSmtpTlsMode("ReelwrightMaker", ttmRequired);
  ASSERT_TRUE(frame->initialize("ReelwrightMaker"));
  EXPECT_EQ(frame->tlsMode(), ttmRequired);
  expectPrompt("notes@example.com");
  dialogs.expect("Test Failed").textContains("Unable to log in to the SMTP server").answer(IDOK);
  frame->cmdTestSettings->Click();
  // Shows that the client did reach the server. Without this, the missing AUTH below would also be
  // true of a connection that was not made.
  EXPECT_TRUE(peer.saw("EHLO"));
  EXPECT_FALSE(peer.saw("AUTH", 1000)) << "a credential crossed the network in clear";
}

TEST_F(EmailServerSettingsFrame, ThePromptsAnswersEndTheTestAsDesigned) {
  // No peer is started: each of the three cases has to end before a connection is tried.
  storeSettings(25, "secret", false);
  ASSERT_TRUE(frame->initialize("ReelwrightMaker"));
  {
    SCOPED_TRACE("an empty answer ends it silently");
    // Blanks alone count as empty after trimming. No further dialog is scripted, so the test ends
    // without a message.
    expectPrompt("   ");
    frame->cmdTestSettings->Click();
  }
  {
    SCOPED_TRACE("an invalid address, then Cancel");
    expectPrompt("notes@example");
    // Cancel leaves the test instead of asking again, which is why a single prompt is scripted
    // here.
    dialogs.expect("Invalid E-mail Address").withText("Please enter a valid E-mail address.").answer(IDCANCEL);
    frame->cmdTestSettings->Click();
  }
  {
    SCOPED_TRACE("an empty edit: the frame-wide check, no prompt");
    // This case comes last because the frame is not loaded again between the blocks, and the empty
    // user name would stop the other two before their prompt.
    frame->txtUserName->SetText("");
    dialogs.expect("Warning")
        .withText("All fields must contain valid values.  Please go back and recheck your entries.")
        .answer(mrOk);
    frame->cmdTestSettings->Click();
  }
  // None of the three endings may replace the stored address, neither the empty answer nor the
  // invalid one.
  EXPECT_EQ(frame->testEmailAddress(), "old@example.com");
}

TEST_F(EmailServerSettingsFrame, TheTestedFlagFollowsTheEditsAndThePasswordExactly) {
  // The capital S matters: the cases below type "secret" and "Secret" to show that the password is
  // compared with case, unlike the user name, where "HUB" still matches "hub".
  storeSettings(25, "Secret", true);
  ASSERT_TRUE(frame->initialize("ReelwrightMaker"));
  EXPECT_TRUE(frame->isSettingsTested());
  struct Case {
    const char* name;
    // A pointer to a member of the frame, so that one loop can write to a different edit for each
    // case through frame->*c.edit.
    TJvMaskEditFixed* TframeEmailServerSettings::*edit;
    const char* text;
    bool tested;
  } cases[] = {
      {"the host typed back in other letters", &TframeEmailServerSettings::txtHost, "127.0.0.1", true},
      {"another host", &TframeEmailServerSettings::txtHost, "mail.example.com", false},
      {"the user name in capitals", &TframeEmailServerSettings::txtUserName, "HUB", true},
      {"the password in other letters", &TframeEmailServerSettings::txtPassword, "secret", false},
      {"the password typed back exactly", &TframeEmailServerSettings::txtPassword, "Secret", true},
      {"the port with trailing blanks", &TframeEmailServerSettings::txtPortNumber, "25   ", true},
      {"another port", &TframeEmailServerSettings::txtPortNumber, "587", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads the record again, so a single edit is judged by itself. Otherwise "another
    // host" would leave the flag false for the cases after it.
    ASSERT_TRUE(frame->initialize("ReelwrightMaker"));
    (frame->*c.edit)->SetText(c.text);
    EXPECT_EQ(frame->isSettingsTested(), c.tested);
  }
  {
    SCOPED_TRACE("another TLS mode");
    ASSERT_TRUE(frame->initialize("ReelwrightMaker"));
    frame->cboTlsMode->SetItemIndex(int(ttmRequired));
    // Setting the index from code does not raise the change event as a user's choice would, so the
    // handler is called by hand.
    if (frame->cboTlsMode->OnChange) frame->cboTlsMode->OnChange(frame->cboTlsMode);
    EXPECT_FALSE(frame->isSettingsTested());
  }
}

TEST_F(EmailServerSettingsFrame, MergingRefusesWhatTheRecordCannotHold) {
  storeSettings(25, "secret", false);
  ASSERT_TRUE(frame->initialize("ReelwrightMaker"));
  frame->txtPortNumber->SetText("2x5");
  EXPECT_EQ(raisedMessage([&] { frame->mergeEditsWithOriginal(); }),
            "(TframeEmailServerSettings.mergeEditsWithOriginal) Invalid port number.");
  // A valid port again, so that the next merges get past the port check and reach the text fields.
  frame->txtPortNumber->SetText("25");
  // A 129-character host fills its field with no zero after it and reads back whole.
  const std::string longHost = std::string(125, 'h') + ".com";
  // 125 letters and ".com" make 129 characters, the full width of the host field. fixedText has to
  // stop at the field's end, as there is no zero to stop at.
  frame->txtHost->SetText(longHost);
  const TEmailServerSettingsRecord r = frame->mergeEditsWithOriginal();
  EXPECT_EQ(fixedText(r.host), longHost);
  // Too long for the user name field. The merge has to raise an exception rather than cut the
  // text, since a shortened name would be stored without notice.
  frame->txtUserName->SetText(std::string(82, 'u'));
  EXPECT_EQ(raisedMessage([&] { frame->mergeEditsWithOriginal(); }),
            "(stringToCharArray_openarray_) The string is too long to fit in the given char array.");
  // A name of blanks is empty after trimming and raises an exception; it is not reported through
  // the bool that initialize returns.
  EXPECT_EQ(raisedMessage([&] { frame->initialize("  "); }),
            "(TframeEmailServerSettings.initialize) The application name is empty.");
}

}  // namespace
