/*
 * Checks how the settings library derives its folders and file names from the program file, stores
 * typed values in the ini file, and keeps form positions, wizard flags and the user signature
 * there. The tests redirect the library with a program file override and the PLAT_APPDATA
 * variable, then compare returned values with what the ini file holds. The override and
 * gUserSignature are shared by the whole process, so tests that set them put them back. Fixtures
 * make the settings folder first, while the plain tests check what happens without it.
 */
#include "foundation/settings/app_settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <regex>
#include <string>

#include "plat/files.h"
#include "plat/ini_file.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "vcl/forms.h"
#include "vcl/support/form_fixture.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Reads the variable at each call, because a test below changes it. It must be set: a std::string
// can't be built from a null pointer.
std::string appData() { return std::getenv("PLAT_APPDATA"); }

// Runs with the program file A_emotiv.exe and its settings folder in place.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The override comes first, since the settings folder is derived from the program file's name.
    setProgramFilePathOverride("/opt/veltrane/bin/A_emotiv.exe");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  }
  void TearDown() override {
    setProgramFilePathOverride("");
    // The signature is global, so one left here could be seen by the next test in the same
    // process.
    gUserSignature.clear();
  }
  std::string iniText() {
    std::string text;
    plat::readWholeFile(getSettingsIniFileName(), text);
    return text;
  }
};

// Switches the C and C++ locales to one whose decimal separator is ",".
class CommaLocale {
 public:
  // Installed locales differ between machines, so several names are tried until one really yields
  // ",". If none does, active() stays false and the caller decides what to skip.
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name)) {
        // std::locale throws for a name the C++ library can't load, even when setlocale accepted
        // it. The C setting is then still in force, and active_ is judged by that alone.
        try {
          previous_ = std::locale::global(std::locale(name));
        } catch (const std::exception&) {
        }
        active_ = std::localeconv()->decimal_point[0] == ',';
        if (active_) return;
        std::setlocale(LC_NUMERIC, "C");
      }
    }
  }
  ~CommaLocale() {
    // Reset on its own, because the C++ locale may never have been switched.
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous_);
  }
  bool active() const { return active_; }

 private:
  bool active_ = false;
  std::locale previous_ = std::locale::classic();
};

struct ProgramCase {
  const char* programFile;
  const char* applicationName;
  const char* iniFileName;
};

// The ini name takes the file name up to its first dot, and the application name also drops a
// trailing "_emotiv" in lower or upper case. So "App.Tool_emotiv.exe" gives App and App.ini, while
// "Srv_EMOTIV.exe" gives Srv but Srv_EMOTIV.ini.
TEST(AppSettingsFolders, ApplicationNameAndIniFileFromTheProgramFile) {
  const ProgramCase cases[] = {
      {"/opt/x/A_emotiv.exe", "A", "A_emotiv.ini"},
      {"/opt/x/App.Tool_emotiv.exe", "App", "App.ini"},
      {"/opt/x/Srv_EMOTIV.exe", "Srv", "Srv_EMOTIV.ini"},
      {"/opt/x/mover", "mover", "mover.ini"},
      {"/opt/x/_emotiv.exe", "", "_emotiv.ini"},
      {"/opt/x/emotiv_emotiv", "emotiv", "emotiv_emotiv.ini"},
  };
  const std::string vendor = appData() + "/VeltraneSystemsInc/";
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.programFile);
    setProgramFilePathOverride(c.programFile);
    EXPECT_EQ(getApplicationName(), c.applicationName);
    // For "_emotiv.exe" the application name is empty, so the expected folder ends in two slashes.
    EXPECT_EQ(getSettingsFolder(), vendor + c.applicationName + "/");
    EXPECT_EQ(getSettingsIniFileName(), vendor + c.applicationName + "/" + c.iniFileName);
  }
  setProgramFilePathOverride("");
}

TEST_F(SettingsTest, FolderTextsOfTheProgram) {
  const std::string vendor = appData() + "/VeltraneSystemsInc/";
  EXPECT_EQ(getVendorAppDataFolder(), vendor);
  EXPECT_EQ(getSettingsFolder(), vendor + "A/");
  EXPECT_EQ(getSettingsFolder("Other"), vendor + "Other/");
  EXPECT_EQ(getAppDataSubFolder(), vendor + "A/");
  EXPECT_EQ(getAppDataSubFolder("log"), vendor + "A/log/");
  // The second argument replaces the application name, while the first stays the innermost folder.
  EXPECT_EQ(getAppDataSubFolder("log", "Other"), vendor + "Other/log/");
  EXPECT_EQ(getSettingsIniFileName(), vendor + "A/A_emotiv.ini");
  // The extension given is replaced: "robots.cfg" becomes "robots.ini".
  EXPECT_EQ(getSettingsIniFileName("robots.cfg"), vendor + "A/robots.ini");
  EXPECT_EQ(getModuleFileName(), "/opt/veltrane/bin/A_emotiv.exe");
  EXPECT_EQ(getExeFileName(), "A_emotiv.exe");
  EXPECT_EQ(getExeFolder(), "/opt/veltrane/bin/");
  EXPECT_EQ(GetSpecialFolder_appdata(false), appData() + "/");
  // The second false selects the folder common to all users instead of the user's own.
  EXPECT_EQ(GetSpecialFolder_appdata(false, false),
            std::string(std::getenv("PLAT_COMMON_APPDATA")) + "/");
}

// Asking for a path must not create it; only the temporary folder is made on request. The test
// needs an application data folder where no fixture has made the vendor folder yet.
TEST(AppSettingsFolders, NoFolderIsMadeButTheTemporaryOne) {
  setProgramFilePathOverride("/opt/x/A_emotiv.exe");
  getSettingsFolder();
  getAppDataSubFolder("log");
  getSettingsIniFileName();
  EXPECT_FALSE(DirectoryExists(appData() + "/VeltraneSystemsInc"));

  EXPECT_FALSE(DirectoryExists(appData() + "/temp"));
  EXPECT_EQ(GetAppTempFolder(), appData() + "/temp/");
  EXPECT_TRUE(DirectoryExists(appData() + "/temp"));
  EXPECT_EQ(GetAppTempFolder(), appData() + "/temp/");  // already there
  setProgramFilePathOverride("");
}

// With an empty override the names come from the running test program, so renaming that program
// means changing these texts. It has neither an extension nor the suffix, hence both names are
// equal.
TEST(AppSettingsFolders, RealProgramFileWithoutOverride) {
  setProgramFilePathOverride("");
  EXPECT_EQ(getExeFileName(), "foundation_app_settings_test");
  EXPECT_EQ(getApplicationName(), "foundation_app_settings_test");
  EXPECT_EQ(getExeFolder().back(), '/');
}

TEST(AppSettingsFolders, SpecialFolderFailures) {
  const std::string missing = std::string(std::getenv("HUB_TEST_TMP")) + "/no/such/appdata";
  setenv("PLAT_APPDATA", missing.c_str(), 1);
  try {
    GetSpecialFolder_appdata(false);
    // Reached only if nothing was thrown. ADD_FAILURE records the failure and lets the test go on.
    ADD_FAILURE() << "a missing folder was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(GetSpecialFolder_appdata) The directory for the special folder requested does not "
              "exist.");
  }
  // With true the folder is created instead of refused, including its missing parents "no" and
  // "such".
  EXPECT_EQ(GetSpecialFolder_appdata(true), missing + "/");
  EXPECT_TRUE(DirectoryExists(missing));

  try {
    // The message shows the identifier in decimal: 0x7F is 7 * 16 + 15 = 127.
    GetSpecialFolder("myCaller", 0x7F, true);
    ADD_FAILURE() << "an unknown folder identifier was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(myCaller) The CSIDL flag contains an invalid argument: 127");
  }
}

TEST_F(SettingsTest, EveryQuickOperationRefusesAnEmptyKeyByItsName) {
  // Pairs each function with its name, because the expected message starts with the name of the
  // function called.
  struct Op {
    const char* name;
    std::function<void(const std::string&)> call;
  };
  const Op ops[] = {
      {"quickSaveIniVar", [](const std::string& k) { quickSaveIniVar("S", k, "v"); }},
      {"quickLoadIniVar", [](const std::string& k) { quickLoadIniVar("S", k, "d"); }},
      {"quickSaveIniVar_integer", [](const std::string& k) { quickSaveIniVar_integer("S", k, 1); }},
      {"quickLoadIniVar_integer", [](const std::string& k) { quickLoadIniVar_integer("S", k, 1); }},
      {"quickSaveIniVar_boolean",
       [](const std::string& k) { quickSaveIniVar_boolean("S", k, true); }},
      {"quickLoadIniVar_boolean",
       [](const std::string& k) { quickLoadIniVar_boolean("S", k, true); }},
      {"quickSaveIniVar_double", [](const std::string& k) { quickSaveIniVar_double("S", k, 1.5); }},
      {"quickLoadIniVar_double", [](const std::string& k) { quickLoadIniVar_double("S", k, 1.5); }},
  };
  for (const Op& op : ops) {
    // Keys made only of blanks or tabs count as empty too, so each operation is tried with three
    // keys.
    for (const char* key : {"", "   ", "\t "}) {
      SCOPED_TRACE(std::string(op.name) + " [" + key + "]");
      try {
        op.call(key);
        ADD_FAILURE() << "empty key accepted";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message, std::string("(") + op.name + ") The INI file variable name is empty.");
      }
    }
  }
  // No refused save left a file behind, so the key is checked before anything is written.
  EXPECT_FALSE(FileExists(getSettingsIniFileName()));
}

TEST_F(SettingsTest, QuickValuesRoundTripUnderACommaLocale) {
  // Switched before the first save, so that both writing and reading of numbers happen under the
  // decimal comma.
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";

  // The key is saved with blanks around it and loaded without them, and the value contains "=" and
  // a comma, so the text after the first "=" must come back whole.
  quickSaveIniVar("MAIN_CONFIGURATION", " CURRENT_ROBOT ", "ROVIO_V1 = first, 2.5");
  // The lowest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
  // before the minus sign is applied.
  quickSaveIniVar_integer("Ports", "Main", -2147483647 - 1);
  quickSaveIniVar_boolean("Flags", "On", true);
  quickSaveIniVar_boolean("Flags", "Off", false);
  quickSaveIniVar_double("Video", "Ratio", 0.5);
  quickSaveIniVar_double("Video", "Tiny", -1.25e-7);
  // FloatToStr keeps 15 significant digits.
  quickSaveIniVar_double("Video", "Long", 1234.56789012345);

  EXPECT_EQ(quickLoadIniVar("MAIN_CONFIGURATION", "CURRENT_ROBOT"), "ROVIO_V1 = first, 2.5");
  EXPECT_EQ(quickLoadIniVar_integer("Ports", "Main"), -2147483647 - 1);
  EXPECT_TRUE(quickLoadIniVar_boolean("Flags", "On"));
  // The default is the opposite of the stored value, so false can only come from the file.
  EXPECT_FALSE(quickLoadIniVar_boolean("Flags", "Off", true));
  EXPECT_EQ(quickLoadIniVar_double("Video", "Ratio"), 0.5);
  // Exact comparison works here because the number has far fewer than 15 significant digits; the
  // 1234.56789012345 below uses exactly 15.
  EXPECT_EQ(quickLoadIniVar_double("Video", "Tiny"), -1.25e-7);
  EXPECT_EQ(quickLoadIniVar_double("Video", "Long"), 1234.56789012345);

  const std::string text = iniText();
  // A matching save and load could both use a comma and still agree, so the raw file text is
  // checked for the dot as well. The "\r\n" also ensures that nothing follows the value.
  EXPECT_NE(text.find("Ratio=0.5\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Long=1234.56789012345\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("On=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Off=0\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("0,5"), std::string::npos) << text;
}

// A missing key and a value that can't be read as the type asked for both yield the caller's
// default.
TEST_F(SettingsTest, QuickValuesReadDefaultsAndLooseValues) {
  EXPECT_EQ(quickLoadIniVar("S", "missing", "dflt"), "dflt");
  EXPECT_EQ(quickLoadIniVar_integer("S", "missing", 42), 42);
  EXPECT_TRUE(quickLoadIniVar_boolean("S", "missing", true));
  EXPECT_EQ(quickLoadIniVar_double("S", "missing", 2.25), 2.25);

  quickSaveIniVar("S", "junk", "12ab");
  quickSaveIniVar("S", "seven", "7");
  quickSaveIniVar("S", "comma", "0,5");
  // The leading digits of "12ab" are not taken as 12: the whole text must be a number, otherwise
  // the default 42 comes back.
  EXPECT_EQ(quickLoadIniVar_integer("S", "junk", 42), 42);
  EXPECT_EQ(quickLoadIniVar_double("S", "junk", 2.25), 2.25);
  // A number other than 0 and 1 reads as true here, against a default of false.
  EXPECT_TRUE(quickLoadIniVar_boolean("S", "seven", false));
  EXPECT_EQ(quickLoadIniVar_integer("S", "seven", 0), 7);
  // A decimal comma is not accepted when reading, so "0,5" gives the default 2.25 rather than 0.5
  // or 0.
  EXPECT_EQ(quickLoadIniVar_double("S", "comma", 2.25), 2.25);
  // Each call reads the file: a change made behind the library's back is seen.
  WritePrivateProfileString("S", "seven", "8", getSettingsIniFileName());
  EXPECT_EQ(quickLoadIniVar_integer("S", "seven", 0), 8);
}

// Without the folder a save throws, whereas a load treats the absent file like a missing key and
// returns the default. It runs without the fixture because that would make the folder.
TEST(AppSettingsFiles, WritingWithoutTheSettingsFolderFailsWithTheFileError) {
  setProgramFilePathOverride("/opt/x/A_emotiv.exe");
  EXPECT_THROW(quickSaveIniVar("S", "k", "v"), EIniFileException);
  EXPECT_EQ(quickLoadIniVar("S", "k", "d"), "d");
  setProgramFilePathOverride("");
}

TEST_F(SettingsTest, UserSignatureIsMadeOnceAndKept) {
  ensureUserSignature();
  const std::string first = gUserSignature;
  // A number with an optional fraction, then a dot and one to six digits. In
  // "45821.6312345718.40567" these are 45821, .6312345718 and .40567.
  EXPECT_TRUE(std::regex_match(first, std::regex(R"(\d+(\.\d+)?\.\d{1,6})"))) << first;
  EXPECT_EQ(quickLoadIniVar("MAIN_CONFIGURATION", "USER_SIGNATURE"), first);

  // Clearing the global stands for a new program run: the same signature can then come only from
  // the ini file.
  gUserSignature.clear();
  ensureUserSignature();
  EXPECT_EQ(gUserSignature, first);
  EXPECT_EQ(quickLoadIniVar("MAIN_CONFIGURATION", "USER_SIGNATURE"), first);
}

TEST_F(SettingsTest, UserSignatureUsesAStoredOneAndDotsUnderACommaLocale) {
  {
    CommaLocale locale;
    // A plain condition rather than a skip, so the stored-signature part below runs even where no
    // comma locale is installed.
    if (locale.active()) {
      ensureUserSignature();
      EXPECT_EQ(gUserSignature.find(','), std::string::npos) << gUserSignature;
    }
  }
  quickSaveIniVar("MAIN_CONFIGURATION", "USER_SIGNATURE", "45821.6312345718.40567");
  // If the block above ran, gUserSignature still holds the signature made there, so the
  // expectation also shows that the stored text replaces the one in memory.
  ensureUserSignature();
  EXPECT_EQ(gUserSignature, "45821.6312345718.40567");
}

class SettingsFormTest : public vcltest::FormTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as it supplies the `form` used below; TearDown goes in the
    // opposite order.
    vcltest::FormTest::SetUp();
    setProgramFilePathOverride("/opt/veltrane/bin/A_emotiv.exe");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    // The name becomes the section or key under which the form's settings are stored; the caption
    // is the wizard's name in messages when no other is given.
    form->SetName("frmWizard");
    form->SetCaption("Rovio Setup");
  }
  void TearDown() override {
    setProgramFilePathOverride("");
    vcltest::FormTest::TearDown();
  }
  // Ends the form's modal loop with `result` as soon as it shows.
  void answerModally(const TModalResult* result, int* shown = nullptr) {
    // The answer is read through the pointer at each showing, so a test can change it between
    // calls. The variables pointed to must therefore outlive the form's last showing.
    form->OnShow = [this, result, shown](TObject*) {
      if (shown) ++*shown;
      form->SetModalResult(*result);
      PostMessage(form->Handle(), WM_NULL, 0, 0);  // wakes the modal loop
    };
  }
};

TEST_F(SettingsFormTest, FormPositionRoundTrip) {
  TIniFile ini(getSettingsIniFileName());
  form->SetBounds(11, 22, 333, 244);
  saveFormPosition(form, &ini);
  EXPECT_EQ(ini.ReadInteger("frmWizard", "Left", -1), 11);
  EXPECT_EQ(ini.ReadInteger("frmWizard", "Top", -1), 22);
  EXPECT_EQ(ini.ReadInteger("frmWizard", "Width", -1), 333);
  EXPECT_EQ(ini.ReadInteger("frmWizard", "Height", -1), 244);
  std::vector<std::string> keys;
  ini.ReadSection("frmWizard", keys);
  // Pins the order in which the keys appear in the section as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"Top", "Left", "Height", "Width"}));

  // Moves and resizes the form away from the saved values, so that the restored parts can be told
  // from the untouched ones.
  form->SetPosition(poScreenCenter);
  form->SetBounds(1, 2, 50, 60);
  // With true only the position comes back: left and top return to 11 and 22 while the size stays
  // 50 by 60.
  EXPECT_TRUE(restoreFormPosition(form, &ini, true));
  // The placement has to leave poScreenCenter, as a centred form would ignore the restored
  // coordinates when shown.
  EXPECT_EQ(form->Position(), poDesigned);
  EXPECT_EQ(form->Left(), 11);
  EXPECT_EQ(form->Top(), 22);
  EXPECT_EQ(form->Width(), 50);
  EXPECT_EQ(form->Height(), 60);

  // With false the saved size is applied too.
  EXPECT_TRUE(restoreFormPosition(form, &ini, false));
  EXPECT_EQ(form->Width(), 333);
  EXPECT_EQ(form->Height(), 244);
}

TEST_F(SettingsFormTest, FormNeverSaved) {
  TIniFile ini(getSettingsIniFileName());
  form->SetBounds(40, 50, 300, 200);
  // With nothing stored for the form the result is false and its bounds stay as they were.
  EXPECT_FALSE(restoreFormPosition(form, &ini, false));
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 50);

  // A centred form stays where its placement put it.
  form->SetPosition(poScreenCenter);
  form->SetBounds(40, 50, 300, 200);
  EXPECT_FALSE(restoreFormPosition(form, &ini, false));
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 50);
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
}

TEST_F(SettingsFormTest, WizardAndDontShowAgainFlags) {
  EXPECT_FALSE(isWizardCompleted("frmWizard"));
  EXPECT_FALSE(isWizardFormCompleted(form));
  setWizardCompletedSuccessfully("frmWizard");
  EXPECT_TRUE(isWizardFormCompleted(form));
  EXPECT_TRUE(quickLoadIniVar_boolean("WIZARD_COMPLETED_SUCCESSFULLY", "frmWizard"));

  setWizardSuccessfullyCompletedFlag(form, true);
  // This flag lives in a section of its own, under the form's name plus a suffix, apart from the
  // WIZARD_COMPLETED_SUCCESSFULLY entry checked above.
  EXPECT_EQ(quickLoadIniVar("WIZARD_TRAITS", "frmWizard_successfullycompleted"), "1");
  try {
    setWizardSuccessfullyCompletedFlag(nullptr, true);
    ADD_FAILURE() << "no form accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(getWizardSuccessfullyCompletedFlag) The wizard form is unassigned.");
  }

  // No flag has been stored yet, so a form counts as enabled until it is switched off.
  EXPECT_TRUE(isDSAFormEnabled(form));
  setDSAFormFlag(form, false);
  EXPECT_FALSE(isDSAFormEnabled(form));
  EXPECT_EQ(quickLoadIniVar("DSA_FORM_VARIABLES", "frmWizard"), "0");

  // A null ini file stands for the program's own settings file; passing one writes there instead.
  // The last check shows that saving false to other.ini left the first file's true alone.
  setFirstRunFlag(nullptr, true);
  EXPECT_TRUE(quickLoadIniVar_boolean("MISCELLANEOUS_VARIABLES", "FIRST_RUN"));
  TIniFile other(getSettingsFolder() + "other.ini");
  setFirstRunFlag(&other, false);
  EXPECT_EQ(other.ReadString("MISCELLANEOUS_VARIABLES", "FIRST_RUN", "?"), "0");
  EXPECT_TRUE(quickLoadIniVar_boolean("MISCELLANEOUS_VARIABLES", "FIRST_RUN"));
}

TEST_F(SettingsFormTest, DontShowAgainFormIsShownOnlyWhenEnabledOrForced) {
  int shown = 0;
  // mrYes differs from the mrOk returned for a form that was not shown, so the result tells the
  // two paths apart.
  const TModalResult yes = mrYes;
  answerModally(&yes, &shown);
  setDSAFormFlag(form, false);
  // Disabled and not forced: the form stays hidden and the caller gets mrOk, as if it had been
  // accepted.
  EXPECT_EQ(showDSAFormIfEnabled(form, false), mrOk);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(showDSAFormIfEnabled(form, true), mrYes);
  EXPECT_EQ(shown, 1);
  setDSAFormFlag(form, true);
  EXPECT_EQ(showDSAFormIfEnabled(form, false), mrYes);
  EXPECT_EQ(shown, 2);
}

TEST_F(SettingsFormTest, CancelledWizardTellsWhereToRerunIt) {
  vcl::ScopedDialogScript dialogs;
  // Starts minimised so that the later wsNormal check proves the wizard was brought back to normal
  // size.
  form->SetWindowState(wsMinimized);
  TModalResult answer = mrCancel;
  answerModally(&answer);
  // One message is scripted for each cancelled run: the first uses the name passed in, the second
  // falls back to the form's caption.
  dialogs.expect("Information")
      .kind(vcl::DialogKind::MessageDlg)
      .withText(
          "You have chosen to cancel the Skype Account wizard.  You can rerun the wizard at "
          "any time.  Look for \"Skype Account\" in the main menu bar under \"Help\".")
      .answer(mrOk);
  dialogs.expect("Information")
      .withText(
          "You have chosen to cancel the Rovio Setup wizard.  You can rerun the wizard at "
          "any time.  Look for \"Rovio Setup\" in the main menu bar under \"Help\".")
      .answer(mrOk);
  EXPECT_EQ(showWizardModal(form, "Skype Account"), mrCancel);
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(showWizardModal(form), mrCancel);

  // Changes what the handler installed above will answer, with no need to install it again.
  answer = mrOk;
  EXPECT_EQ(showWizardModal(form, "Skype Account"), mrOk);  // no message
  // Still two messages after three runs, so the accepted wizard showed none.
  EXPECT_EQ(dialogs.shown().size(), 2u);
}

}  // namespace
