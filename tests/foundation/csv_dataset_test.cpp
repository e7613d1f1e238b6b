// The CSV table engine: the file format both ways, keys, backups, limits and failures.
#include "foundation/csv/csv_dataset.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/name_value_pairs.h"
#include "plat/errors.h"
#include "plat/files.h"

namespace {

// Tests the CSV table against real files in a temporary folder: each test writes bytes, opens a
// table on them, edits, and then compares the file or reopens it. table() sets a table up and
// openError() returns the message of an open that must fail. A table saves its posted changes on
// Flush, on Close or when destroyed, so many tests use an inner block to force the save before
// they read the file. Beyond the format they cover keys, rotating backups, size limits, failed
// saves and the masking of secret columns in error texts.
class CsvTable : public ::testing::Test {
 protected:
  const std::string dir = std::string(std::getenv("HUB_TEST_TMP")) + "/";

  void write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(plat::writeWholeFile(dir + name, bytes));
  }
  std::string read(const std::string& name) {
    std::string bytes;
    plat::readWholeFile(dir + name, bytes);
    return bytes;
  }
  // A table of the file, set the way the data store opens its tables.
  std::unique_ptr<TJvCsvDataSet> table(const std::string& name, const std::string& defs,
                                       const std::string& keys = "") {
    auto t = std::make_unique<TJvCsvDataSet>(nullptr);
    t->SetFileName(dir + name);
    t->SetCsvFieldDef(defs);
    t->CsvKeyDef = keys;
    // Uniqueness is only switched on when there are key columns to compare.
    t->CsvUniqueKeys = !keys.empty();
    t->EnquoteBackslash = true;
    t->CaseInsensitive = true;
    return t;
  }
  std::string openError(const std::string& name, const std::string& defs,
                        const std::string& keys = "") {
    auto t = table(name, defs, keys);
    std::string message = raisedMessage([&] { t->Open(); });
    // A failed open must leave the table closed, which is checked for every message obtained
    // through this helper.
    EXPECT_FALSE(t->Active());
    return message;
  }
  static std::string str(TDataSet& t, const char* field) {
    return t.FieldByName(field)->AsString();
  }
};

TEST_F(CsvTable, EveryValueReadsBackAfterASaveAndAReopen) {
  // Each text strains the format in some way: separators, quotes, line breaks, control bytes,
  // outer blanks, bytes above 127. The string with a NUL gives its length, as it would otherwise
  // end at that byte.
  const std::vector<std::string> values = {"plain",
                                           "with, comma",
                                           "say \"hi\"",
                                           "two\r\nlines",
                                           "lone\rcr",
                                           "lone\nlf",
                                           std::string("\x01\x02\x1f ctl", 7),
                                           "\tlead tab",
                                           "trail tab\t",
                                           "  lead blanks",
                                           "trail blanks  ",
                                           "C:\\path\\new",
                                           "\\n not a break",
                                           "\"",
                                           "\"quoted\"",
                                           "caf\xe9 \x80\xff",
                                           std::string("nul\0byte", 8),
                                           "",
                                           "a\\",
                                           ">>not special"};
  write("t.csv", "ID,TEXT\r\n");
  {
    auto t = table("t.csv", "ID:%,TEXT:$200", "ID");
    t->Open();
    for (size_t i = 0; i < values.size(); ++i) {
      t->Append();
      // The ID is the index into values, so the loops below look up the expected text by it and do
      // not rely on row order.
      t->SetFieldValue("ID", Variant(int(i)));
      t->SetFieldValue("TEXT", Variant(values[i]));
      t->Post();
    }
    // This pass reads the rows held in memory; the one after reopening proves the same for the
    // file.
    for (t->First(); !t->Eof(); t->Next())
      EXPECT_EQ(str(*t, "TEXT"), values[size_t(t->FieldByName("ID")->AsInteger())]);
    t->Close();
  }
  const std::string file = read("t.csv");
  EXPECT_NE(file.find("1,\"with, comma\"\r\n"), std::string::npos);
  // A line break is stored as backslash escapes inside quotes, which keeps one record on one
  // physical line.
  EXPECT_NE(file.find("3,\"two\\r\\nlines\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("2,\"say \"\"hi\"\"\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("0,plain\r\n"), std::string::npos);
  auto again = table("t.csv", "ID:%,TEXT:$200", "ID");
  again->Open();
  EXPECT_EQ(again->RecordCount(), int(values.size()));
  for (again->First(); !again->Eof(); again->Next())
    EXPECT_EQ(str(*again, "TEXT"), values[size_t(again->FieldByName("ID")->AsInteger())])
        << "row " << again->FieldByName("ID")->AsInteger();
}

TEST_F(CsvTable, NoRowTurnsIntoABlankOrSpecialLine) {
  // Put into the defined order V,A this row would begin with ">>", which marks a special line, so
  // the value has to gain quotes. The row also lacks a final line break.
  write("b.csv", "A,V\r\n,>>x");  // columns in another order than defined
  write("s.csv", "S\r\n");
  {
    auto b = table("b.csv", "V,A");
    b->Open();
    auto s = table("s.csv", "S");
    s->Open();
    // Written bare, the empty value would leave a blank line and the second a special one; both
    // are expected in quotes below.
    for (const char* v : {"", ">>special", "ok"}) {
      s->Append();
      s->SetFieldValue("S", Variant(v));
      s->Post();
    }
    b->Append();
    b->SetFieldValue("V", Variant("y"));
    b->Post();
  }
  EXPECT_EQ(read("s.csv"), "S\r\n\"\"\r\n\">>special\"\r\nok\r\n");
  EXPECT_EQ(read("b.csv"), "V,A\r\n\">>x\",\r\ny,\r\n");
  auto s = table("s.csv", "S");
  s->Open();
  EXPECT_EQ(s->RecordCount(), 3);
  s->Next();
  EXPECT_EQ(str(*s, "S"), ">>special");
  auto b = table("b.csv", "V,A");
  b->Open();
  EXPECT_EQ(b->RecordCount(), 2);
  EXPECT_EQ(str(*b, "V"), ">>x");
}

TEST_F(CsvTable, HandWrittenValuesAreTrimmedUnlessQuoted) {
  // Blanks around a bare value are dropped, those inside quotes belong to the value.
  write("t.csv", "A,B\r\n  left  ,\"  kept  \"\r\n");
  auto t = table("t.csv", "A,B");
  t->Open();
  EXPECT_EQ(str(*t, "A"), "left");
  EXPECT_EQ(str(*t, "B"), "  kept  ");
}

TEST_F(CsvTable, ColumnsAreMatchedByNameAndRowsAreWrittenInTheHeadersOrder) {
  write("t.csv", "B,C,A\r\n2,\"x,y\",1\r\n5,6,4\r\n");
  auto t = table("t.csv", "A,B,C");
  t->Open();
  EXPECT_EQ(str(*t, "A"), "1");
  EXPECT_EQ(str(*t, "B"), "2");
  EXPECT_EQ(str(*t, "C"), "x,y");
  t->Edit();
  t->SetFieldValue("B", Variant("two"));
  t->Post();
  t->Close();
  // Both rows are rearranged to A,B,C, including the second, which was not edited. "x,y" keeps its
  // quotes on the way.
  EXPECT_EQ(read("t.csv"), "A,B,C\r\n1,two,\"x,y\"\r\n4,5,6\r\n");

  // An open quote at the end of a line is closed when its column moves ahead of another, and
  // a name given twice takes the next definition of that name.
  write("q.csv", "b,A,a\r\n1,2,\"open\r\n");
  auto q = table("q.csv", "a,A,B");
  q->Open();
  q->Edit();
  q->SetFieldValue("B", Variant("x"));
  q->Post();
  q->Close();
  // The file's A takes the first definition, a, and its a takes the next, A. So 2 comes first, and
  // the unclosed quote is kept as a character: doubled, inside a closed pair of quotes.
  EXPECT_EQ(read("q.csv"), "a,A,B\r\n2,\"\"\"open\",x\r\n");
  q->Open();
  // Read by position, because the names a and A differ only in case.
  EXPECT_EQ(q->Fields(1)->AsString(), "\"open");
}

TEST_F(CsvTable, AHeaderWithoutADefinedColumn) {
  // With no data rows a missing column is harmless: the header is completed to A,B and new rows
  // follow it.
  write("empty.csv", "A\r\n");
  auto t = table("empty.csv", "A,B");
  t->Open();
  EXPECT_EQ(t->HeaderRow(), "A,B");
  t->Append();
  t->SetFieldValue("B", Variant("b"));
  t->Post();
  t->Close();
  EXPECT_EQ(read("empty.csv"), "A,B\r\n,b\r\n");

  // With data the same gap is refused. The row is shown completed to "x,", which makes two fields
  // against the one in the file's header.
  write("data.csv", "A\r\nx\r\n");
  EXPECT_EQ(openError("data.csv", "A,B"),
            "(TJvCustomCsvDataSet.InternalOpen) Invalid field count for line #: 1.  Expected field "
            "count is 1, actual "
            "count is 2.\r\nInput CSV file: " +
                dir + "data.csv\r\nLine: x,\r\n");
}

TEST_F(CsvTable, BlankLines) {
  // A blank line at the end is ignored, but one between rows counts as a row with a single field
  // and stops the open. Line numbers in the message start at 1 after the header.
  write("end.csv", "A,B\r\n1,2\r\n\r\n");
  auto t = table("end.csv", "A,B");
  t->Open();
  EXPECT_EQ(t->RecordCount(), 1);

  write("mid.csv", "A,B\r\n1,2\r\n\r\n3,4\r\n");
  EXPECT_EQ(openError("mid.csv", "A,B"),
            "(TJvCustomCsvDataSet.InternalOpen) Invalid field count for line #: 2.  Expected field "
            "count is 2, actual "
            "count is 1.\r\nInput CSV file: " +
                dir + "mid.csv\r\nLine: \r\n");
}

TEST_F(CsvTable, UnchangedRowsAreWrittenBackByteForByte) {
  // Stray blanks, needless quotes, -0 and a tab would all change if the rows were rebuilt from
  // their values. Only the appended row is composed anew, with empty text for its unset columns.
  const std::string odd = " a ,\"q\"\"uote\" , 7 \r\n\"x\"\"\",\"\",-0\r\nlast,row,\t3\r\n";
  write("t.csv", "A,B,N:%\r\n" + odd);
  auto t = table("t.csv", "A,B,N:%");
  t->Open();
  t->Append();
  t->SetFieldValue("A", Variant("new"));
  t->Post();
  t->Close();
  EXPECT_EQ(read("t.csv"), "A,B,N\r\n" + odd + "new,,\r\n");
}

// Switches the C and C++ locales to one whose decimal separator is ",".
class CommaLocale {
 public:
  CommaLocale() {
    // A null argument only asks for the current name. It is copied because a later setlocale call
    // may overwrite the returned text.
    saved_ = std::setlocale(LC_ALL, nullptr);
    // The decimal separator is checked too, since the locale is of use here only if it really
    // writes a comma.
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
    // std::locale throws when the name is unknown. previous_ then still holds the global locale it
    // was initialised with, so the destructor can restore it either way.
    try {
      previous_ = std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::exception&) {
    }
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    std::locale::global(previous_);
  }
  bool active() const { return active_; }

 private:
  std::string saved_;
  std::locale previous_;
  bool active_ = false;
};

TEST_F(CsvTable, TypedColumnsUseFixedFormsWhateverTheLocale) {
  CommaLocale comma;
  // Without a comma locale the test would prove nothing, so it is skipped rather than passed.
  if (!comma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  write("t.csv", "F,I,B,D,DA,TI,H\r\n");
  {
    auto t = table("t.csv", "F:&,I:%,B:!,D:@,DA:/,TI:*,H:#");
    t->Open();
    t->Append();
    t->SetFieldValue("F", Variant(2.5));
    t->SetFieldValue("I", Variant(-42));
    t->SetFieldValue("B", Variant(true));
    t->SetFieldValue("D", VarFromDateTime(EncodeDateTime(2024, 2, 29, 13, 5, 9, 0)));
    t->SetFieldValue("DA", VarFromDateTime(EncodeDate(2001, 12, 31)));
    t->SetFieldValue("TI", VarFromDateTime(EncodeTime(23, 59, 58, 0)));
    // The # column holds seconds since 1970 in hexadecimal: this moment is 1577836801, written as
    // 5E0BE101.
    t->SetFieldValue("H", VarFromDateTime(EncodeDateTime(2020, 1, 1, 0, 0, 1, 0)));
    t->Post();
    t->Append();
    // The sum is not exactly 0.3, so 17 significant digits are needed to read the same double
    // back.
    t->SetFieldValue("F", Variant(0.1 + 0.2));
    t->Post();
    t->Close();
  }
  EXPECT_EQ(read("t.csv"),
            "F,I,B,D,DA,TI,H\r\n2.5,-42,1,2024-02-29 13:05:09,2001-12-31,23:59:58,5E0BE101\r\n"
            "0.30000000000000004,,,,,,\r\n");
  auto t = table("t.csv", "F:&,I:%,B:!,D:@,DA:/,TI:*,H:#");
  t->Open();
  EXPECT_EQ(t->FieldValue("F").AsDouble(), 2.5);
  EXPECT_EQ(t->FieldValue("I").AsInteger(), -42);
  EXPECT_EQ(VarType(t->FieldValue("B")), varBoolean);
  EXPECT_TRUE(t->FieldValue("B").AsBoolean());
  EXPECT_EQ(double(t->FieldValue("D").AsDateTime()),
            double(EncodeDateTime(2024, 2, 29, 13, 5, 9, 0)));
  EXPECT_EQ(double(t->FieldValue("H").AsDateTime()),
            double(EncodeDateTime(2020, 1, 1, 0, 0, 1, 0)));
  t->Next();
  EXPECT_EQ(t->FieldValue("F").AsDouble(), 0.1 + 0.2);
  // Columns left unset are empty in the file and come back as null, not as zero or the earliest
  // date.
  EXPECT_TRUE(VarIsNull(t->FieldValue("I")));
  EXPECT_TRUE(VarIsNull(t->FieldValue("D")));
}

TEST_F(CsvTable, TextsThatDoNotConvertReadAsNull) {
  // The third value has the right form but no such day exists; the fourth has slashes and a
  // one-digit month where the fixed form wants dashes and two digits.
  write("t.csv", "I,B,D,DA,TI,F\r\nx1,yes,2024-02-30,2024/1/01,25:00:00,\"1,5\"\r\n");
  auto t = table("t.csv", "I:%,B:!,D:@,DA:/,TI:*,F:&");
  t->Open();
  for (const char* f : {"I", "B", "D", "DA"}) EXPECT_TRUE(VarIsNull(t->FieldValue(f))) << f;
  EXPECT_EQ(double(t->FieldValue("TI").AsDateTime()), 0.0);  // a bad time is midnight
  EXPECT_EQ(t->FieldValue("F").AsDouble(), 15.0);            // characters of no number are left out
}

TEST_F(CsvTable, UniqueKeysHoldOnAppendInsertAndEdit) {
  write("t.csv", "NAME,NUM:&\r\nABC,1.00\r\nxyz,5\r\n");
  auto t = table("t.csv", "NAME,NUM:&", "NAME,NUM");
  t->Open();
  const std::string keyError = dir + "t.csv - Key is not unique ";
  // Fills the record the caller has opened by Append, Insert or Edit and tries to post it. After a
  // refusal it cancels, so that the next step starts from browse state.
  auto tryPost = [&](const std::string& name, double num) {
    t->SetFieldValue("NAME", Variant(name));
    t->SetFieldValue("NUM", Variant(num));
    std::string message = raisedMessage<EJvCsvKeyError>([&] { t->Post(); });
    if (message != "<no exception>") t->Cancel();
    return message;
  };
  t->Append();
  EXPECT_EQ(tryPost("abc", 1.015), keyError);  // case ignored, numbers within 0.02
  t->First();
  t->Insert();
  // The inserted row stands before its duplicate, so the check has to look at later rows as well.
  EXPECT_EQ(tryPost("xyz", 5), keyError);
  t->Last();
  t->Edit();
  EXPECT_EQ(tryPost("ABC", 1), keyError);
  t->Edit();
  EXPECT_EQ(tryPost("xyz", 5.01), "<no exception>");  // its own key
  t->Append();
  // 1.03 is 0.03 away from 1.00, outside the tolerance, and therefore a new key.
  EXPECT_EQ(tryPost("abc", 1.03), "<no exception>");
  EXPECT_EQ(t->RecordCount(), 3);

  EXPECT_TRUE(t->FindByCsvKey("XYZ,5"));
  EXPECT_EQ(t->RecNo(), 2);
  // The argument is a row index from 0. The file's 1.00 comes back as 1, so numbers are normalised
  // in the key text.
  EXPECT_EQ(t->GetCsvKeyFieldString(0), "ABC,1");
  EXPECT_FALSE(t->FindByCsvKey("nobody,1"));
  // A search that fails leaves the cursor on the record found before.
  EXPECT_EQ(t->RecNo(), 2);
}

// Key values are compared in the form the writer gives them, so values that must be quoted
// are found again; a value a hand-written file holds plain is still found.
TEST_F(CsvTable, KeysThatMustBeQuotedAreFoundAgain) {
  // The backslash stands unquoted here, although the writer would put such a value in quotes.
  write("k.csv", "NAME,N:%\r\nC:\\plain,1\r\n");
  // The length 5 keeps the NUL at the end of the third name in the string.
  const std::vector<std::string> names = {"say \"hi\"", "a,b", std::string("ctl\x01\x00", 5),
                                          "back\\slash", "line\nbreak"};
  {
    auto t = table("k.csv", "NAME,N:%", "NAME");
    t->Open();
    for (size_t i = 0; i < names.size(); ++i) {
      t->Append();
      t->SetFieldValue("NAME", Variant(names[i]));
      // N starts at 2 because the hand-written row already has 1.
      t->SetFieldValue("N", Variant(int(i) + 2));
      t->Post();
    }
  }
  auto t = table("k.csv", "NAME,N:%", "NAME");
  t->Open();
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(t->FindByCsvKeyValues({names[i]})) << names[i];
    EXPECT_EQ(t->FieldByName("N")->AsInteger(), int(i) + 2);
  }
  EXPECT_TRUE(t->FindByCsvKey("say \"hi\""));
  EXPECT_TRUE(t->FindByCsvKeyValues({"c:\\PLAIN"}));
  EXPECT_EQ(t->FieldByName("N")->AsInteger(), 1);
  EXPECT_FALSE(t->FindByCsvKeyValues({"c:\\PLAIN"}, false, true));  // letter case counts
  EXPECT_TRUE(t->FindByCsvKeyValues({"C:\\plain"}, false, true));
}

TEST_F(CsvTable, AutoBackupCountThreeKeepsTenRotatingCopies) {
  write("t.csv", "A\r\n");
  auto t = table("t.csv", "A");
  // The table raises this to 10 by itself, as the loop checks after each save.
  t->AutoBackupCount = 3;
  t->Open();
  const std::string backup = dir + "Backup/";
  // Probes 0 to 11, so a copy numbered beyond the ten would be noticed.
  auto present = [&] {
    std::set<int> ks;
    for (int k = 0; k < 12; ++k)
      if (std::filesystem::exists(backup + "t.csv." + std::to_string(k) + ".bak")) ks.insert(k);
    return ks;
  };
  // Save n writes copy (n - 1) modulo 10 and removes the following number, if present. Save 10
  // writes 9 and drops 0, save 11 writes 0 and drops 1. From then on nine copies exist, and the
  // gap marks where the next one goes.
  std::map<int, std::set<int>> expected = {{1, {0}},
                                           {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
                                           {10, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                           {11, {0, 2, 3, 4, 5, 6, 7, 8, 9}},
                                           {12, {0, 1, 3, 4, 5, 6, 7, 8, 9}}};
  for (int save = 1; save <= 12; ++save) {
    t->Append();
    t->SetFieldValue("A", Variant(std::to_string(save)));
    t->Post();
    t->Flush();
    EXPECT_EQ(t->AutoBackupCount, 10);
    if (expected.count(save)) {
      EXPECT_EQ(present(), expected[save]) << "after save " << save;
    }
  }
  // Each copy holds the file as it was before that save.
  std::string copy;
  plat::readWholeFile(backup + "t.csv.1.bak", copy);
  // Copy 1 was last written by save 12, so it holds the eleven rows of the save before.
  EXPECT_EQ(copy, "A\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n");
}

TEST_F(CsvTable, TablesWithSecretsAreReadableByTheirOwnerOnly) {
  write("open.csv", "A\r\n");
  // Starts with a file that others may read, to show that saving narrows the rights of an existing
  // file as well.
  ASSERT_EQ(::chmod((dir + "open.csv").c_str(), 0644), 0);
  for (const char* name : {"open.csv", "new.csv"}) {
    auto t = table(name, "A");
    t->OwnerOnlyFile = true;
    // new.csv does not exist yet, so its table must open without loading.
    t->LoadsFromFile = std::string(name) == "open.csv";
    t->AutoBackupCount = 1;
    t->Open();
    // The second save is sure to find a table file, so there is something to back up even for
    // new.csv.
    for (int i = 0; i < 2; ++i) {
      t->Append();
      t->SetFieldValue("A", Variant("secret"));
      t->Post();
      t->Flush();
    }
    for (const std::string& f : {dir + name, dir + "Backup/" + name + ".0.bak"}) {
      struct stat st {};
      ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
  }
}

TEST_F(CsvTable, LineLimits) {
  std::string header;
  // Builds C0 to C120, which is 121 columns and one more than allowed. The data row's 120 commas
  // separate the same number of fields.
  for (int i = 0; i < 121; ++i) header += (i ? ",C" : "C") + std::to_string(i);
  std::string defs = header;
  write("wide.csv", header + "\r\n" + std::string(120, ',') + "\r\n");
  EXPECT_EQ(
      openError("wide.csv", defs),
      "JvCsvData - Internal Limit of MAXCOLUMNS (120) reached. CSV Data has too many columns");

  // One character over the longest accepted line of 16382. The message quotes only the first 40
  // characters.
  const std::string longLine(16383, 'x');
  write("long.csv", "A\r\n" + longLine + "\r\n");
  EXPECT_EQ(openError("long.csv", "A:$20000"),
            "CSV string is too long: " + longLine.substr(0, 40) + "...");

  // The row has 16381 characters: "zz" would make it 16383 and is refused, "z" brings it to
  // exactly 16382. The refusal must leave the edit open, since the next assignment goes on with
  // it.
  write("fits.csv", "A,B\r\n" + std::string(16380, 'y') + ",\r\n");
  auto t = table("fits.csv", "A:$20000,B");
  t->Open();
  t->Edit();
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] { t->SetFieldValue("B", Variant("zz")); }),
            "CSV string is too long: " + std::string(40, 'y') + "...");
  t->SetFieldValue("B", Variant("z"));  // exactly 16382
  t->Post();
  t->Close();
  auto again = table("fits.csv", "A:$20000,B");
  again->Open();
  EXPECT_EQ(str(*again, "B"), "z");
}

TEST_F(CsvTable, OpeningFailures) {
  // A table loads from its file unless told otherwise, so opening without a file name is an error.
  auto unnamed = std::make_unique<TJvCsvDataSet>(nullptr);
  unnamed->SetCsvFieldDef("A");
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] { unnamed->Open(); }),
            "TableName not specified: LoadFromFile = True, so a TableName is required");
  EXPECT_EQ(openError("missing.csv", "A"),
            "(TJvCustomCsvDataSet.InternalLoadFileStrings) Missing data file or invalid data file "
            "name: " +
                dir + "missing.csv\r\n");
  write("t.csv", "A,B\r\n1,2\r\n");
  const std::string f = dir + "t.csv: ";
  EXPECT_EQ(openError("t.csv", "A:?,B"), f + "Invalid field type character: ?");
  EXPECT_EQ(openError("t.csv", "A,:%"), f + "Unexpected error parsing CSV Field Definitions");
  EXPECT_EQ(openError("t.csv", "A,B", "C"),
            f + "CsvKeyDef contains field 'C' which is not defined. InternalInitFieldDefs failed");
  EXPECT_EQ(openError("t.csv", "A,B", "A,B,A"),
            f + "Invalid CsvKeyDef property. InternalInitFieldDefs failed");
  EXPECT_EQ(openError("t.csv", "A,B", "A,"),
            f + "Internal Error parsing CsvKeyDef. InternalInitFieldDefs failed");
  // An unknown column in the file is refused even though a defined column missing from a file
  // without rows is accepted.
  EXPECT_EQ(openError("t.csv", "A"),
            f + "ProcessCsvHeaderRow: Field B found in file, but not in field definitions");
  write("e.csv", "");
  EXPECT_EQ(
      openError("e.csv", ""),
      dir + "e.csv: Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match");

  TJvCsvDataSet t(nullptr);
  // A control character is shown by its number, a printable one as itself. '$' cannot separate
  // fields because it introduces the size in a definition such as TEXT:$200.
  EXPECT_EQ(raisedMessage([&] { t.SetSeparator('\n'); }), "Invalid separator character (#10)");
  EXPECT_EQ(raisedMessage([&] { t.SetSeparator('$'); }), "Invalid separator character ($)");
  t.SetSeparator(';');
  EXPECT_EQ(t.Separator(), ';');
}

TEST_F(CsvTable, DefinitionsFromTheHeaderAndTheirTypes) {
  write("t.csv", "NAME;AGE:%;NOTE:$5;W:abc\r\nann;31;toolongnote;x\r\n");
  auto t = std::make_unique<TJvCsvDataSet>(nullptr);
  t->SetSeparator(';');
  t->SetFileName(dir + "t.csv");
  // No definitions were given, so names, types and sizes come from the file's header. NAME has no
  // type and becomes a string of 80, and so does W:abc.
  t->Open();
  ASSERT_EQ(t->FieldCount(), 4);
  EXPECT_EQ(t->FieldDefs().Items(0).Size, 80);
  EXPECT_EQ(t->FieldDefs().Items(1).DataType, ftInteger);
  EXPECT_EQ(t->FieldDefs().Items(3).DataType, ftString);
  EXPECT_EQ(t->FieldDefs().Items(3).Size, 80);
  EXPECT_EQ(t->FieldValue("AGE").AsInteger(), 31);
  // The text is cut to the size of 5 from the header.
  EXPECT_EQ(str(*t, "NOTE"), "toolo");
}

TEST_F(CsvTable, EmptyAllRecordsAndOpeningAnotherFile) {
  write("t.csv", "A\r\n1\r\n2\r\n");
  write("u.csv", "A\r\n9\r\n");
  auto t = table("t.csv", "A");
  t->Open();
  // Deletes the file on disk at once, not just the rows in memory.
  t->emptyAllRecords();
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_FALSE(FileExists(dir + "t.csv"));
  t->LoadsFromFile = false;
  // Loads the named file even though LoadsFromFile is off, and leaves that setting alone. The
  // table open until now is closed first.
  t->LoadFromFile(dir + "u.csv");
  EXPECT_EQ(str(*t, "A"), "9");
  EXPECT_FALSE(t->LoadsFromFile);
  EXPECT_EQ(read("t.csv"), "A\r\n");  // closing wrote the emptied table
  // The test does not create the folder copy/, so the save has to.
  t->SaveToFile(dir + "copy/v.csv");
  EXPECT_EQ(read("copy/v.csv"), "A\r\n9\r\n");
}

TEST_F(CsvTable, MergeFieldsIntoTheActiveRecord) {
  write("t.csv", "A,B:%\r\nx,1\r\n");
  auto t = table("t.csv", "A,B:%");
  t->Open();
  t->Edit();
  // Needs a record in edit state. "b" finds column B whatever its case, and the text "7" is
  // converted to the column's integer type.
  mergeFieldsIntoDatasetActiveRecord(t.get(), {{"A", "merged"}, {"b", "7"}});
  t->Post();
  EXPECT_EQ(str(*t, "A"), "merged");
  EXPECT_EQ(t->FieldValue("B").AsInteger(), 7);
  // With no pairs nothing is assigned, so the call is allowed although the table is no longer in
  // edit state. A null dataset is refused even then.
  mergeFieldsIntoDatasetActiveRecord(t.get(), {});
  EXPECT_EQ(
      raisedMessage<EAssertionFailed>([] { mergeFieldsIntoDatasetActiveRecord(nullptr, {}); }),
      "(mergeFieldsIntoDatasetActiveRecord) The Dataset must not be unassigned.");
}

}  // namespace

namespace {

// Files may grow only up to `bytes` while it lives; a write past it fails (no signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default this signal ends the process; ignored, the write simply returns an error that the
    // code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    // Only the soft limit is lowered. A lowered hard limit could not be raised again by an
    // ordinary user, and the destructor must restore it.
    limited.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  // The limit goes before the handler: in the other order a write in between could still trigger
  // the fatal signal. It applies to the whole process, so an instance should live only briefly.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

// Every file of a folder (names and bytes), sub-folders included.
std::map<std::string, std::string> folderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes;
    plat::readWholeFile(entry.path().string(), bytes);
    // The key is the path relative to the folder, which must therefore be passed with its final
    // slash: "limited/" gives "t.csv".
    files[entry.path().string().substr(folder.size())] = bytes;
  }
  return files;
}

}  // namespace

TEST_F(CsvTable, ASaveThatFailsLeavesTheTableAndItsBackupsAsTheyWere) {
  // A table with one backup already made; the next save would make a second one, then write a
  // file far larger than the old one.
  const std::string folder = dir + "limited/";
  ASSERT_TRUE(ForceDirectories(folder));
  std::string old = "NAME,NOTE:$255\r\n";
  for (int i = 0; i < 20; ++i) old += "row" + std::to_string(i) + ",kept as it is\r\n";
  ASSERT_TRUE(plat::writeWholeFile(folder + "t.csv", old));
  auto openTable = [&] {
    auto t = table("limited/t.csv", "NAME,NOTE:$255", "NAME");
    t->AutoBackupCount = 3;
    t->Open();
    return t;
  };
  // Opens, adds one row and saves through a table of its own, so nothing carries over to the next
  // call.
  auto saveRow = [&](const std::string& name) {
    auto t = openTable();
    t->Append();
    t->SetFieldValue("NAME", Variant(name));
    t->Post();
    t->Flush();
  };
  saveRow("first");
  const std::map<std::string, std::string> before = folderFiles(folder);
  const std::string table0 = before.at("t.csv");
  // Exactly the table and one backup, which holds the bytes from before the first save.
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(before.at("Backup/t.csv.0.bak"), old);

  struct Case {
    const char* what;
    rlim_t limit;
    const char* message;
  };
  // Half the table's size stops the backup copy midway. The size plus 100 lets that copy through
  // but stops the new table, which has grown by 50 rows of over 200 bytes.
  const Case cases[] = {
      {"the backup copy fails", rlim_t(table0.size() / 2), "Unable to make the backup copy "},
      {"the table fails", rlim_t(table0.size() + 100), "Unable to write the table file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = openTable();
    for (int i = 0; i < 50; ++i) {
      t->Append();
      t->SetFieldValue("NAME", Variant("new" + std::to_string(i)));
      t->SetFieldValue("NOTE", Variant(std::string(200, 'x')));
      t->Post();
    }
    std::string message;
    {
      // The limit covers the Flush alone, so that the checks and later saves can write freely.
      FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.ok());
      message = raisedMessage([&] { t->Flush(); });
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The system's "file too large" error is expected to appear as a full disk.
    EXPECT_NE(message.find(SysErrorMessage(ERROR_DISK_FULL)), std::string::npos) << message;
    // The rows must still count as unsaved, or a later save would skip them.
    EXPECT_TRUE(t->Changed());

    // Nothing was replaced and nothing is left behind, but a whole new copy of the table.
    std::map<std::string, std::string> after = folderFiles(folder);
    EXPECT_EQ(after.at("t.csv"), table0);
    EXPECT_EQ(after.at("Backup/t.csv.0.bak"), old);
    // A second backup may exist or not, depending on which step failed. It is taken out of the
    // comparison and, if present, must be a complete copy of the table.
    after.erase("Backup/t.csv.1.bak");
    std::map<std::string, std::string> unchanged = before;
    EXPECT_EQ(after, unchanged);
    std::string second;
    if (plat::readWholeFile(folder + "Backup/t.csv.1.bak", second)) {
      EXPECT_EQ(second, table0);
    }
    // Gives the next case the same starting folder.
    DeleteFile(folder + "Backup/t.csv.1.bak");

    // Otherwise Close would save the 50 new rows, now that the limit is gone. The reopened table
    // must show the original 20 rows plus "first".
    t->SavesChanges = false;
    t->Close();
    auto reopened = table("limited/t.csv", "NAME,NOTE:$255", "NAME");
    reopened->Open();
    EXPECT_EQ(reopened->RecordCount(), 21);
  }
  // Without the limit a save goes through.
  saveRow("last");
  EXPECT_EQ(read("limited/Backup/t.csv.1.bak"), table0);
  EXPECT_EQ(read("limited/t.csv"), table0 + "last,\r\n");
}

TEST_F(CsvTable, WithTheDefaultSettingsEveryValueRoundTrips) {
  write("d.csv", "ID:%,TEXT\r\n1,\"C:\\new, folder\"\r\n");
  const std::vector<std::string> values = {
      "C:\\new, folder", "back\\slash", "\\n not a break", "say \"hi\"", "a\\",
      "\"quoted\"",      "\ttab",       "caf\xe9 \x80\xff"};
  {
    TJvCsvDataSet t(nullptr);
    // Set up by hand because table() turns on EnquoteBackslash and CaseInsensitive, and the
    // defaults are what is tested here.
    t.SetFileName(dir + "d.csv");
    t.SetCsvFieldDef("ID:%,TEXT");
    t.Open();
    // A line break cannot be held without backslash escapes: it is refused, and neither the
    // setting nor the values already read change.
    t.Append();
    t.SetFieldValue("ID", Variant(2));
    EXPECT_NE(raisedMessage([&] {
                t.SetFieldValue("TEXT", Variant("two\nlines"));
              }).find("holds a line break"),
              std::string::npos);
    // Drops the half-filled record, so that ID 2 is free and the final row count equals the number
    // of values.
    t.Cancel();
    EXPECT_FALSE(t.EnquoteBackslash);
    t.First();
    EXPECT_EQ(str(t, "TEXT"), "C:\\new, folder");
    // Starts at 1 because values[0] is the row already in the file.
    for (size_t i = 1; i < values.size(); ++i) {
      t.Append();
      t.SetFieldValue("ID", Variant(int(i) + 1));
      t.SetFieldValue("TEXT", Variant(values[i]));
      t.Post();
    }
  }
  TJvCsvDataSet t(nullptr);
  t.SetFileName(dir + "d.csv");
  t.SetCsvFieldDef("ID:%,TEXT");
  t.Open();
  ASSERT_EQ(t.RecordCount(), int(values.size()));
  t.First();
  for (const std::string& value : values) {
    EXPECT_EQ(str(t, "TEXT"), value);
    t.Next();
  }
}

TEST_F(CsvTable, KeysOfCipherTextsCompareExactly) {
  write("c.csv", "NAME,N:%\r\nAbC,1\r\n");
  auto t = table("c.csv", "NAME,N:%", "NAME");
  // Takes precedence over the CaseInsensitive set by table(): AbC and aBc may stand side by side,
  // and "abc" matches neither.
  t->ExactKeyCase = true;
  t->Open();
  t->Append();
  t->SetFieldValue("NAME", Variant("aBc"));
  t->SetFieldValue("N", Variant(2));
  t->Post();
  EXPECT_FALSE(t->FindByCsvKey("abc"));
  ASSERT_TRUE(t->FindByCsvKey("aBc"));
  EXPECT_EQ(t->FieldByName("N")->AsInteger(), 2);
  ASSERT_TRUE(t->FindByCsvKeyValues({"AbC"}));
  EXPECT_EQ(t->FieldByName("N")->AsInteger(), 1);
  t->Append();
  // An exact repeat is still a duplicate.
  t->SetFieldValue("NAME", Variant("AbC"));
  EXPECT_NE(raisedMessage([&] { t->Post(); }).find("Key is not unique"), std::string::npos);
}

TEST_F(CsvTable, AKeyIsNeverFoundAsAnotherRowsValue) {
  // Rows as a hand-written file may hold them: a plain value the writer would quote, and a
  // quoted one.
  write("h.csv", "NAME,N:%\r\nx,1\r\n\"y\",2\r\nC:\\plain,3\r\n");
  auto t = table("h.csv", "NAME,N:%", "NAME");
  t->Open();
  // A search value is taken literally: outer blanks are not trimmed and quotes are part of it. The
  // file's quoted y is the bare value y, so a search with quotes must miss it.
  for (const char* other : {" x", "x ", "\tx", "\"y\"", " \"y\" "}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(t->FindByCsvKeyValues({other}));
  }
  EXPECT_TRUE(t->FindByCsvKeyValues({"x"}));
  EXPECT_EQ(t->FieldByName("N")->AsInteger(), 1);
  EXPECT_TRUE(t->FindByCsvKeyValues({"C:\\plain"}));
  EXPECT_EQ(t->FieldByName("N")->AsInteger(), 3);
}

// However a line is damaged, no part of its secret column reaches the error text: a line break,
// a separator or a quote inside the key, a separator lost before it.
TEST_F(CsvTable, TheMaskOfADamagedLineCoversTheSecretWhateverTheDamage) {
  const std::string defs = "NAME,KEY,TYPE:$20000";
  const std::string header = "NAME,KEY,TYPE\r\n";
  const std::string good = "bob,Other-K3y9,USER\r\n";
  struct Case {
    const char* what;
    std::string rows;
  };
  const Case cases[] = {
      {"a line break inside the key", "admin,S3cr\r\net-K3y,ADMINISTRATOR\r\n"},
      {"a line break inside the key, the head whole",
       good + "admin,S3cr,x\r\net-K3y,ADMINISTRATOR\r\n"},
      {"a separator inside the key", "admin,S3cret,-K3y,ADMINISTRATOR\r\n"},
      {"a separator lost before the key", "adminS3cret-K3y,ADMINISTRATOR\r\n"},
      {"a separator lost after the key", "admin,S3cret-K3yADMINISTRATOR\r\n"},
      {"a quote inside the key", "admin,S3c\"ret-K3y,ADMINISTRATOR\r\n"},
      {"an unclosed quote before the key", "\"admin,S3cret-K3y,ADMINISTRATOR\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("s.csv", header + c.rows);
    auto t = table("s.csv", defs);
    // The name is given in lower case and still has to cover the column KEY.
    t->SecretColumns = {"key"};
    const std::string message = raisedMessage([&] { t->Open(); });
    // Shows that the damage really raised an error; without one, the search for leaked parts below
    // would pass on an empty claim.
    EXPECT_NE(message, "<no exception>");
    // The key is looked for in pieces, because a break or stray separator may leave only part of
    // it. "K3y" also occurs in the intact row's key.
    for (const char* part : {"S3c", "cret", "et-", "K3y"})
      EXPECT_EQ(message.find(part), std::string::npos) << part << " in " << message;
  }
}

TEST_F(CsvTable, ErrorsThatQuoteALineMaskTheSecretColumns) {
  const std::string defs = "NAME,KEY,TYPE:$20000";
  write("s.csv", "NAME,KEY,TYPE\r\nadmin,S3cret-K3y,ADMINISTRATOR,stray\r\n");
  auto t = table("s.csv", defs);
  t->SecretColumns = {"key"};
  // With a fourth field it is unclear which one is the secret, so the whole line is masked.
  EXPECT_EQ(raisedMessage([&] { t->Open(); }),
            "(TJvCustomCsvDataSet.InternalOpen) Invalid field count for line #: 1.  Expected field "
            "count is 3, actual count is 4.\r\nInput CSV file: " +
                dir + "s.csv\r\nLine: ********\r\n");

  write("s.csv", "NAME,KEY,TYPE\r\nadmin,S3cret-K3y," + std::string(16400, 'x') + "\r\n");
  // The same table is opened again after its failed open, with the file replaced in between.
  const std::string message = raisedMessage([&] { t->Open(); });
  EXPECT_EQ(message.find("S3cret"), std::string::npos) << message;
  EXPECT_NE(message.find("CSV string is too long: "), std::string::npos) << message;

  write("s.csv", "NAME,KEY,TYPE\r\nadmin,S3cret-K3y,ADMINISTRATOR\r\n");
  t->Open();
  t->Edit();
  const std::string tooLong =
      raisedMessage([&] { t->SetFieldValue("TYPE", Variant(std::string(16400, 't'))); });
  EXPECT_EQ(tooLong.find("S3cret"), std::string::npos) << tooLong;
  // During an edit the columns are known, so only KEY is masked and the rest of the line stays
  // readable.
  EXPECT_NE(tooLong.find("CSV string is too long: admin,********,"), std::string::npos) << tooLong;
}
