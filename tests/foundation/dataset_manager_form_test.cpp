// The dataset manager form: its keys, both ciphers, finding and synchronising tables.
#include "foundation/csv/dataset_manager_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/csv/dataset_keys.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "plat/ini_file.h"

namespace {

// A manager of three tables in the common folder: users, parents and children, with the
// dependency table linking the last two.
class TTestManager : public TDatasetManagerForm {
 public:
  // All four tables are created closed, whatever the flag says; the flag only decides whether
  // loadTables opens and hands over the dependency table. The tables and the source are owned by
  // this form, which frees them.
  explicit TTestManager(bool withDependencies = true)
      : TDatasetManagerForm(nullptr), withDependencies_(withDependencies) {
    users = make("jvdsetUsers", "USER_NAME,IS_ADMIN:!");
    parents = make("jvdsetParents", "NAME:$40,TITLE");
    children = make("jvdsetChildren", "CHILD:$40,PARENT_NAME:$40,NOTE");
    dependencies = make("jvdsetDependencies",
                        "PARENTDATASETNAME, PARENTKEYFIELD, CHILDDATASETNAME, CHILDKEYFIELD");
    dependencySource = new TDataSource(this);
    dependencySource->SetDataSet(dependencies);
  }
  TJvCsvDataSetExtended* users;
  TJvCsvDataSetExtended* parents;
  TJvCsvDataSetExtended* children;
  TJvCsvDataSetExtended* dependencies;
  TDataSource* dependencySource;

 protected:
  // Opens the tables in a fixed order, so a missing file leaves the earlier ones open and the
  // later ones closed. Without dependencies it returns before setting source and table, and the
  // form then has no mirror.
  void loadTables(TDataSource*& source, TJvCsvDataSetExtended*& table) override {
    openCSVDataset_common(users, "users.csv", true, "USER_NAME");
    openCSVDataset_common(parents, "parents.csv", true, "NAME");
    openCSVDataset_common(children, "children.csv", true, "PARENT_NAME,CHILD");
    if (!withDependencies_) return;
    openCSVDataset_common(dependencies, "dependencies.csv", true,
                          "PARENTDATASETNAME,CHILDDATASETNAME");
    source = dependencySource;
    table = dependencies;
  }
  std::string dataPath(bool) override { return dataPath_common(); }
  TJvCsvDataSetExtended* defaultTable() override { return users; }

 private:
  TJvCsvDataSetExtended* make(const std::string& name, const std::string& defs) {
    auto* t = new TJvCsvDataSetExtended(this);
    // The name is data here: the rows of dependencies.csv refer to tables by it, for example
    // jvdsetParents, so renaming a table breaks its link.
    t->SetName(name);
    t->SetCsvFieldDef(defs);
    return t;
  }
  bool withDependencies_;
};

// Gives each test a set of small CSV files before any manager opens them. Users start empty, alpha
// has two children, beta has none, and one dependency row links parents to children.
class DatasetManagerForm : public ::testing::Test {
 protected:
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/bin/Hubrion.exe");
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    // dataPath_common also makes the csv folder below the one it returns, so the writes that
    // follow have somewhere to go. It needs the settings folder made just above.
    csv = dataPath_common() + "csv/";
    write("users.csv", "USER_NAME,IS_ADMIN\r\n");
    write("parents.csv", "NAME,TITLE\r\nalpha,First\r\nbeta,Second\r\n");
    write("children.csv", "CHILD,PARENT_NAME,NOTE\r\none,alpha,x\r\ntwo,alpha,y\r\n");
    // Reads as: NAME in jvdsetParents is matched by PARENT_NAME in jvdsetChildren.
    write("dependencies.csv",
          "PARENTDATASETNAME,PARENTKEYFIELD,CHILDDATASETNAME,CHILDKEYFIELD\r\n"
          "jvdsetParents,NAME,jvdsetChildren,PARENT_NAME\r\n");
  }
  // The override is global to the program, so it is replaced here to keep it from reaching later
  // tests.
  void TearDown() override { setProgramFilePathOverride(""); }
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(plat::writeWholeFile(csv + name, text));
  }
  std::string read(const std::string& name) {
    std::string text;
    // The result is ignored: an unreadable file shows up as a text that differs from the expected
    // one.
    plat::readWholeFile(csv + name, text);
    return text;
  }
  // Writes straight to the keys file, as an installation would. The key functions pick up the new
  // value on their next call.
  static void setKey(const char* name, const std::string& key) {
    TIniFile ini(getDatasetKeysFileName());
    ini.WriteString(DATASET_KEYS_SECTION, name, key);
  }
  std::string csv;
};

std::string allBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += char(i);
  return s;
}

}  // namespace

TEST_F(DatasetManagerForm, KeysAreMadeOnceKeptOwnerOnlyAndCheckedWhenRead) {
  const std::string field = getDatasetFieldKey();
  const std::string stored = getStoredPasswordKey();
  EXPECT_TRUE(isDatasetKeyText(field, FIELD_KEY_LENGTH)) << field;
  EXPECT_TRUE(isDatasetKeyText(stored, STORED_PASSWORD_KEY_LENGTH));
  // The stored-password key is longer, so its start is compared, to show that it does not merely
  // extend the field key.
  EXPECT_NE(field, stored.substr(0, FIELD_KEY_LENGTH));
  EXPECT_EQ(getDatasetFieldKey(), field);  // kept, not made again
  EXPECT_EQ(getStoredPasswordKey(), stored);
  struct stat st {};
  ASSERT_EQ(::stat(getDatasetKeysFileName().c_str(), &st), 0);
  // Only the owner may read and write the file, with no rights for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A key the installation gives is taken; one of another length or alphabet is refused.
  const std::string given(FIELD_KEY_LENGTH, 'k');
  setKey(FIELD_KEY_NAME, given);
  EXPECT_EQ(getDatasetFieldKey(), given);
  // The first two have the wrong length, 61 and 63. The other three have the right length of 62
  // but end in a space, a quote or a byte above ASCII, so the length and alphabet checks are
  // tested apart.
  for (const std::string& bad :
       {std::string(61, 'k'), std::string(63, 'k'), std::string(61, 'k') + " ",
        std::string(61, 'k') + "\"", std::string(61, 'k') + "\xe9"}) {
    setKey(FIELD_KEY_NAME, bad);
    EXPECT_EQ(raisedMessage([] { getDatasetFieldKey(); }),
              "(getDatasetFieldKey) The field key setting is not 62 letters, digits or punctuation "
              "characters.")
        << bad;
  }
  // One character short of the 80 that this key needs.
  setKey(STORED_PASSWORD_KEY_NAME, std::string(79, 'k'));
  EXPECT_EQ(raisedMessage([] { getStoredPasswordKey(); }),
            "(getStoredPasswordKey) The stored-password key setting is not 80 letters, digits or "
            "punctuation "
            "characters.");
}

// The field cipher keeps the length and gives the same result for the same text. That is what lets
// a lookup encipher the wanted name and search for it among the stored values.
TEST_F(DatasetManagerForm, FieldCipherRoundTripsEveryByteAndIsDeterministic) {
  TTestManager m;
  // The text of two zero bytes carries its length, as a plain literal would end at the first one.
  for (const std::string& text : {std::string("alice"), std::string("Mixed Case 123"), allBytes(),
                                  std::string("\x00\x00", 2), std::string(200, 'z')}) {
    const std::string cipher = m.encipherFieldValue(text);
    EXPECT_EQ(cipher.size(), text.size());
    EXPECT_NE(cipher, text);
    EXPECT_EQ(m.decipherFieldValue(cipher), text);
    EXPECT_EQ(m.encipherFieldValue(text), cipher);  // a search key
  }
  EXPECT_EQ(m.encipherFieldValue(""), "");
  EXPECT_EQ(m.decipherFieldValue(""), "");
  // Bytes past the key's length take the key from its start again.
  setKey(FIELD_KEY_NAME, std::string(FIELD_KEY_LENGTH - 1, '!') + "#");
  TTestManager fixed;
  // The expected bytes are the sum of text and key byte. The key is 61 times 0x21 and then 0x23,
  // so 0x01 gives 0x22 for the first 61 bytes and 0x24 for the 62nd. The 63rd takes the first key
  // byte again and gives 0x22.
  EXPECT_EQ(fixed.encipherFieldValue(std::string(63, '\x01')),
            std::string(61, '\x22') + "\x24" + "\x22");
}

TEST_F(DatasetManagerForm, StoredPasswordsRoundTripThroughTheCipherAndBase64) {
  for (const std::string& password :
       {std::string("s3cret"), std::string(""), allBytes(), std::string("a=b")}) {
    const std::string stored = TDatasetManagerForm::encipherStoredPassword(password);
    // The cipher can give any byte, and Base64 turns that into plain letters, digits and a few
    // signs. An empty password stays empty and passes as well.
    EXPECT_EQ(stored.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(TDatasetManagerForm::decipherStoredPassword(stored), password);
  }
  EXPECT_EQ(TDatasetManagerForm::encipherStoredPassword(""), "");
  // "=" anywhere is dropped; decoding stops at the first character outside the alphabet.
  const std::string stored = TDatasetManagerForm::encipherStoredPassword("abcdef");
  // Six bytes make eight Base64 characters without padding, so both "=" signs here are extra and
  // must not change the result.
  EXPECT_EQ(TDatasetManagerForm::decipherStoredPassword("=" + stored.substr(0, 4) + "=" +
                                                        stored.substr(4)),
            "abcdef");
  // The first four characters hold three bytes, "abc"; the "*" ends the decoding there, without an
  // error.
  EXPECT_EQ(
      TDatasetManagerForm::decipherStoredPassword(stored.substr(0, 4) + "*" + stored.substr(4)),
      "abc");
  // Under the same key the form is the same; a different key reads another text.
  setKey(STORED_PASSWORD_KEY_NAME, std::string(STORED_PASSWORD_KEY_LENGTH, 'A'));
  // With a key of 'A', 0x41, the bytes 0x01 and 0x02 become 0x42 and 0x43, "BC", whose Base64 form
  // is "QkM=".
  EXPECT_EQ(TDatasetManagerForm::encipherStoredPassword("\x01\x02"), "QkM=");
}

// The cipher text of a user name can hold any byte: control bytes, the separator, quotes and
// backslashes. It is kept through a save and a reopen and the user is found again.
TEST_F(DatasetManagerForm, AnEncipheredUserNameWithControlBytesSurvivesASaveAndIsFoundAgain) {
  // Thirteen bytes with the length given, because the ninth is zero and would end a plain literal.
  const std::string cipherWanted("\x01\n\r,\"\\ \t\x00\x1f>>x", 13);
  std::string plain;
  {
    TTestManager m;
    m.initializeDatasets();
    // The test picks the cipher text and works back to the name that produces it; the check below
    // confirms that this name enciphers to exactly those bytes.
    plain = m.decipherFieldValue(cipherWanted);
    ASSERT_EQ(m.encipherFieldValue(plain), cipherWanted);
    for (const std::string& name : {std::string("other"), plain}) {
      m.users->Append();
      m.users->FieldByName("USER_NAME")->SetAsString(m.encipherFieldValue(name));
      // Only the awkward name is an administrator, so the flag later tells which of the two
      // records a search landed on.
      m.users->FieldByName("IS_ADMIN")->SetValue(Variant(name == plain));
      m.users->postAndSave();
    }
    EXPECT_TRUE(m.findByEncipheredCSVKey(m.users, plain));
  }
  // A second manager reads the file afresh, so what it finds has gone through saving and parsing
  // and is not left over in memory.
  TTestManager again;
  again.initializeDatasets();
  // Two records also means that the line breaks and the comma inside the value did not split it.
  ASSERT_EQ(again.users->RecordCount(), 2);
  ASSERT_TRUE(again.findByEncipheredCSVKey(again.users, plain));
  EXPECT_TRUE(again.users->FieldByName("IS_ADMIN")->AsBoolean());
  EXPECT_EQ(again.decipherFieldValue(again.users->FieldByName("USER_NAME")->AsString()), plain);
  ASSERT_TRUE(again.findByEncipheredCSVKey(again.users, "other"));
  EXPECT_FALSE(again.users->FieldByName("IS_ADMIN")->AsBoolean());
  EXPECT_FALSE(again.findByEncipheredCSVKey(again.users, "nobody"));
  EXPECT_FALSE(again.findByEncipheredCSVKey(again.users, "OTHER"));  // cipher texts compare exactly
}

TEST_F(DatasetManagerForm, InitializingOpensTheTablesAndMirrorsTheDependencies) {
  TTestManager m;
  EXPECT_FALSE(m.isInitialized());
  m.initializeDatasets();
  EXPECT_TRUE(m.isInitialized());
  EXPECT_FALSE(m.isLoading());
  EXPECT_TRUE(m.users->EnquoteBackslash);
  EXPECT_TRUE(m.users->CaseInsensitive);
  EXPECT_EQ(m.users->FileName(), csv + "users.csv");
  ASSERT_NE(m.dependencyMirror(), nullptr);
  // Holds the single row of dependencies.csv, the one linking parents and children.
  EXPECT_EQ(m.dependencyMirror()->getRowCount(), 1);
  std::vector<TJvCsvDataSetExtended*> tables;
  m.getAllCsvDatasets(tables);
  // Comparing whole vectors pins the order too, which is the one in which the constructor made the
  // tables.
  EXPECT_EQ(tables,
            (std::vector<TJvCsvDataSetExtended*>{m.users, m.parents, m.children, m.dependencies}));
  m.disableAllDatasetControls();
  EXPECT_TRUE(m.children->ControlsDisabled());
  m.enableAllDatasetControls();
  EXPECT_FALSE(m.children->ControlsDisabled());

  // A missing file stops the opening; what opened before stays open.
  ASSERT_TRUE(DeleteFile(csv + "children.csv"));
  // loadTables opens users and parents and then raises at children, so the dependency table is
  // never reached.
  TTestManager broken;
  EXPECT_EQ(raisedMessage([&] { broken.initializeDatasets(); }),
            "(TJvCustomCsvDataSet.InternalLoadFileStrings) Missing data file or invalid data file "
            "name: " +
                csv + "children.csv\r\n");
  EXPECT_TRUE(broken.parents->Active());
  EXPECT_FALSE(broken.isInitialized());
  // The loading mark must be cleared on the way out of a failure too, not only after success.
  EXPECT_FALSE(broken.isLoading());
}

TEST_F(DatasetManagerForm, FindingOrDyingNamesTheCaller) {
  TTestManager m;
  m.initializeDatasets();
  // "BETA" finds the row stored as beta, and the table is left on it, as the TITLE read next
  // shows.
  m.findByCSVKeyOrDie(m.parents, "Caller", true, "BETA", "parent");
  EXPECT_EQ(m.parents->FieldByName("TITLE")->AsString(), "Second");
  // Hides beta without deleting it. The hidden beta and the absent gamma then give the same
  // message, which is why its text hints at a filter.
  m.parents->CustomFilter(newNameValuePairArray("NAME", "alpha"));
  const std::string notFound =
      "(Caller) :Unable to find the *parent* named: beta\r\nPerhaps it is marked as \"filtered\"?";
  EXPECT_EQ(
      raisedMessage([&] { m.findByCSVKeyOrDie(m.parents, "Caller", true, "beta", "parent"); }),
      notFound);
  EXPECT_EQ(
      raisedMessage([&] { m.findByCSVKeyOrDie(m.parents, "Caller", false, "gamma", "parent"); }),
      "(Caller) :Unable to find the *parent* named: gamma\r\nPerhaps it is marked as "
      "\"filtered\"?");
  // A null table is reported under the method's own name, with the caller moved to the end of the
  // text.
  EXPECT_EQ(raisedMessage([&] { m.findByCSVKeyOrDie(nullptr, "Caller", false, "x", "parent"); }),
            "(TDatasetManagerForm.findByCSVKeyOrDie) The dataset object is unassigned.  Called by: "
            "Caller");
}

TEST_F(DatasetManagerForm, SynchronizingFiltersTheChildAndAppendsOneBlankRow) {
  TTestManager m;
  m.initializeDatasets();
  // Starts at a value no call would return, so the check shows that the count was really written.
  int count = -1;
  ASSERT_TRUE(m.parents->FindByCsvKey("alpha"));
  // The parent must stand on a row first, as its key selects the children. Alpha already has two,
  // so nothing is appended although the last argument allows it.
  ASSERT_TRUE(m.synchronizeDatasets(m.parents, m.children, count, nullptr, true));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(m.children->getRowCount(), 2);

  // A parent without children gets exactly one, holding its key and the given fields, saved.
  ASSERT_TRUE(m.parents->FindByCsvKey("beta"));
  const TDynamicNameValuePairArray fields = newNameValuePairArray("NOTE", "made");
  m.synchronizeDatasetsOrDie(m.parents, m.children, count, &fields, true);
  EXPECT_EQ(count, 1);
  // The count covers the children of the current parent, here 1, while getRowCount also includes
  // the rows hidden by the filter: 2 + 1 = 3.
  EXPECT_EQ(m.children->getRowCount(), 3);
  EXPECT_EQ(m.children->FieldByName("PARENT_NAME")->AsString(), "beta");
  EXPECT_EQ(m.children->FieldByName("NOTE")->AsString(), "made");
  // CHILD was not among the given fields, so the new line starts with a comma. Reading the file
  // shows that the row was saved and not just held in memory.
  EXPECT_EQ(read("children.csv"),
            "CHILD,PARENT_NAME,NOTE\r\none,alpha,x\r\ntwo,alpha,y\r\n,beta,made\r\n");
  m.synchronizeDatasetsOrDie(m.parents, m.children, count, &fields, true);
  EXPECT_EQ(count, 1);  // not appended twice
  EXPECT_EQ(m.children->getRowCount(), 3);

  // No dependency row links the tables.
  EXPECT_FALSE(m.synchronizeDatasets(m.children, m.parents, count, nullptr, false));
  // The count left at 1 by the previous call is reset when no link is found.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(raisedMessage(
                [&] { m.synchronizeDatasetsOrDie(m.children, m.parents, count, nullptr, false); }),
            "(TDatasetManagerForm.synchronizeDatasetsOrDie) No dependency record exists for the "
            "parent/child "
            "Datasets namedjvdsetChildren/jvdsetParents");
  // Without a dependency table there is no mirror, and synchronising returns false as it does for
  // unlinked tables.
  TTestManager none(false);
  none.initializeDatasets();
  EXPECT_EQ(none.dependencyMirror(), nullptr);
  EXPECT_FALSE(none.synchronizeDatasets(none.parents, none.children, count, nullptr, false));
}

TEST_F(DatasetManagerForm, OpenOrCreateWritesTheHeaderAloneOwnerOnlyWhenAsked) {
  TTestManager m;
  auto* t = new TJvCsvDataSetExtended(&m);
  // Spaces around names, type marks after the colon and the trailing comma must all stay out of
  // the header written to the file.
  t->SetCsvFieldDef(" A:$60,B:%, C ,D:@,");
  // Has to be set before the file is created below for the mode check to hold.
  t->OwnerOnlyFile = true;
  m.openOrCreateCSVDataset_common(t, "made.csv");
  EXPECT_TRUE(t->Active());
  // The new file holds the names only, without a line end.
  EXPECT_EQ(read("made.csv"), "A,B,C,D");
  struct stat st {};
  ASSERT_EQ(::stat((csv + "made.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(m.csvFileExists_common("made.csv"));
  EXPECT_FALSE(m.csvFileExists_common("other.csv"));
  EXPECT_EQ(raisedMessage([&] { m.openOrCreateCSVDataset_common(nullptr, "x.csv"); }),
            "(TDatasetManagerForm.openOrCreateCSVDataset_common) The dataset is unassignd.");
}

// Base64 makes a stored password longer than its text, so the limit applies to the stored form.
// Six bytes give 8 characters and just fit the field of 8; seven give 12 and are refused. A
// shortened value could no longer be read back as the whole password.
TEST_F(DatasetManagerForm, AStoredPasswordTooLongForItsFieldIsRefused) {
  TTestManager m;
  auto* t = new TJvCsvDataSetExtended(&m);
  t->SetCsvFieldDef("ID:%,PASSWORD:$8");
  m.openOrCreateCSVDataset_common(t, "pw.csv");
  // Opens a new row for editing, so that the field can be set.
  t->Append();
  TDatasetManagerForm::setStoredPasswordField(t, "PASSWORD", "123456",
                                              "Caller");  // 8 characters stored
  EXPECT_EQ(TDatasetManagerForm::decipherStoredPassword(t->FieldByName("PASSWORD")->AsString()),
            "123456");
  EXPECT_EQ(raisedMessage([&] {
              TDatasetManagerForm::setStoredPasswordField(t, "PASSWORD", "1234567", "Caller");
            }),
            "(Caller) The value of PASSWORD is too long to be stored.");
  // Drops the row, which was never posted.
  t->Cancel();
}
