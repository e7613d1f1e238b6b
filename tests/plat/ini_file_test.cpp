/*
 * Checks settings kept in an INI file that is rewritten at once by each change, so other objects
 * and other writers meet in the file itself. TIniFile is the object form, the private profile
 * functions reach the same file by name, and plat::IniDocument holds parsed lines without a file.
 * Tests place raw text with put(), go through one of these, and compare the bytes with fileText().
 * Lookups ignore letter case, while the file keeps its first spelling, its order and its comments.
 */
#include "plat/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class IniTest : public ::testing::Test {
 protected:
  // The folder has to be there, since a write creates the file but no folder.
  void SetUp() override {
    root_ = std::getenv("HUB_TEST_TMP");
    name_ = root_ + "\\Settings\\App.ini";  // a system text
    fs::create_directories(root_ + "/Settings");
  }
  std::string osName() const { return root_ + "/Settings/App.ini"; }
  // Writes past the INI code, straight into the file, and so also plays the part of another
  // program changing it.
  void put(const std::string& text) const { std::ofstream(osName(), std::ios::binary) << text; }
  std::string fileText() const {
    std::string s;
    EXPECT_TRUE(plat::readWholeFile(osName(), s));
    return s;
  }
  std::string root_, name_;
};

TEST_F(IniTest, WritesTheFileAtOnceWithCrLf) {
  TIniFile ini(name_);
  EXPECT_EQ(ini.FileName(), name_);
  ini.WriteString("MAIN_CONFIGURATION", "CURRENT_ROBOT", "ROVIO_V1");
  EXPECT_EQ(fileText(), "[MAIN_CONFIGURATION]\r\nCURRENT_ROBOT=ROVIO_V1\r\n");
  // A new section goes to the end after one blank line. The key written next still joins the end
  // of its own section, before that blank line.
  ini.WriteInteger("frmMain", "Top", 120);
  ini.WriteString("MAIN_CONFIGURATION", "USER_SIGNATURE", "45821.6312345718.40567");
  EXPECT_EQ(
      fileText(),
      "[MAIN_CONFIGURATION]\r\nCURRENT_ROBOT=ROVIO_V1\r\nUSER_SIGNATURE=45821.6312345718.40567\r\n"
      "\r\n[frmMain]\r\nTop=120\r\n");
  // Another object on the same file sees every write.
  TIniFile other(root_ + "/settings/app.ini");
  EXPECT_EQ(other.ReadInteger("FRMMAIN", "top", 0), 120);
}

// A file read before is not read again while it is unchanged; any change is seen by the next
// read: a write of this process, another writer's rewrite of the same size, a file replaced.
TEST_F(IniTest, AReadSeesEveryChangeOfTheFile) {
  // The age of the file decides whether its text is kept. The test waits where a read may be
  // answered from the kept text, and does not wait where a change must be seen directly after a
  // read.
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  put("[A]\r\nk=1\r\n");
  settle();  // old enough to be kept
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  ini.WriteString("A", "k", "2");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
  settle();
  EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
  // Rewritten in place by another writer, the same size, right after the read.
  put("[A]\r\nk=3\r\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "3");
  put("[A]\r\nk=4\r\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "4");
  settle();
  EXPECT_EQ(ini.ReadString("A", "k", ""), "4");
  // A removed file is no error for a read: the default comes back, not the text kept from before.
  fs::remove(osName());
  EXPECT_EQ(ini.ReadString("A", "k", "gone"), "gone");
  put("[A]\r\nk=5\r\n");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "5");
}

TEST_F(IniTest, LookupsIgnoreCaseAndKeepOrderCommentsAndSpelling) {
  // The input has bare line feeds and blanks around "=". The rewrite gives all lines CR LF, and
  // the changed entry loses its blanks: "Width = 640" becomes "Width=320".
  put("; written by hand\n[Video]\nWidth = 640\n; the height\nHeight=480\n\n[Audio]\nRate=8000\n");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("video", "WIDTH", ""), "640");
  EXPECT_EQ(ini.ReadInteger("VIDEO", "height", 0), 480);
  ini.WriteString("VIDEO", "WIDTH", "320");
  // A new key is put after the last entry of its section, before the blank line that parts it from
  // the next.
  ini.WriteString("video", "Depth", "24");
  ini.WriteString("Audio", "Channels", "1");
  EXPECT_EQ(
      fileText(),
      "; written by hand\r\n[Video]\r\nWidth=320\r\n; the height\r\nHeight=480\r\nDepth=24\r\n\r\n"
      "[Audio]\r\nRate=8000\r\nChannels=1\r\n");
  Lines keys, sections;
  ini.ReadSection("VIDEO", keys);
  EXPECT_EQ(keys, (Lines{"Width", "Height", "Depth"}));
  ini.ReadSections(sections);
  EXPECT_EQ(sections, (Lines{"Video", "Audio"}));
}

TEST_F(IniTest, ValuesAreTrimmedAndUnquotedOnRead) {
  put("[S]\r\na=  padded  \r\nb=\"  quoted  \"\r\nc='single'\r\nd=\"half\r\ne=\"\r\nf=\r\n g h = x "
      "y \r\n");
  TIniFile ini(name_);
  // Blanks are trimmed first, then one pair of equal quotes is taken off, so the blanks inside the
  // quotes of b stay. A quote without a partner is kept; for e the same character is first and
  // last and must not pass as a pair. Blanks within a key, as in "g h", belong to it.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"a", "padded"}, {"b", "  quoted  "}, {"c", "single"}, {"d", "\"half"},
               {"e", "\""},     {"f", ""},           {"G H", "x y"}};
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString("s", c.key, "def"), c.value) << c.key;
  EXPECT_TRUE(ini.ValueExists("S", "f"));
  EXPECT_EQ(ini.ReadString("S", "f", "def"), "");  // present but empty: not the default
}

TEST_F(IniTest, MissingFileSectionOrKeyGivesTheDefault) {
  TIniFile missing(root_ + "\\nowhere\\none.ini");
  EXPECT_EQ(missing.ReadString("S", "k", "dflt"), "dflt");
  EXPECT_EQ(missing.ReadInteger("S", "k", -7), -7);
  EXPECT_TRUE(missing.ReadBool("S", "k", true));
  EXPECT_DOUBLE_EQ(missing.ReadFloat("S", "k", 2.5), 2.5);
  // The list starts with an entry to show that it is emptied even when there is no file to read.
  Lines l{"stale"};
  missing.ReadSection("S", l);
  EXPECT_TRUE(l.empty());
  missing.ReadSections(l);
  EXPECT_TRUE(l.empty());
  EXPECT_FALSE(missing.SectionExists("S"));

  put("[S]\r\nk=1\r\n");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("T", "k", "d1"), "d1");
  EXPECT_EQ(ini.ReadString("S", "other", "d2"), "d2");
}

TEST_F(IniTest, IntegersAndBooleans) {
  put("[N]\nd=42\nneg=-17\nhex=$1F\nhex0x=0x10\nhexup=0XfF\nhex0x=99\njunk=12ab\nempty=\nbig="
      "99999999999\n"
      "t=1\nf=0\ntwo=2\nword=yes\n");
  TIniFile ini(name_);
  // A text that is not wholly a number gives the default: "12ab" is not read as 12, and
  // 99999999999 does not fit an int. Both "$" and "0x" mark hexadecimal, so $1F is 31. Of the two
  // hex0x lines the first one counts, 16 and not 99.
  struct IntCase {
    const char* key;
    int value;
  } ints[] = {{"d", 42},     {"neg", -17}, {"hex", 31},   {"hex0x", 16}, {"hexup", 255},
              {"HEX0X", 16}, {"junk", -1}, {"empty", -1}, {"big", -1},   {"none", -1}};
  for (const IntCase& c : ints) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.value) << c.key;
  // A number other than 0 is true, so "two" gives true; a word is no number and gives the default,
  // whichever that is.
  struct BoolCase {
    const char* key;
    bool def;
    bool value;
  } bools[] = {{"t", false, true},   {"f", true, false},     {"two", false, true},
               {"word", true, true}, {"word", false, false}, {"none", true, true}};
  for (const BoolCase& c : bools) EXPECT_EQ(ini.ReadBool("N", c.key, c.def), c.value) << c.key;

  ini.WriteBool("W", "on", true);
  ini.WriteBool("W", "off", false);
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  ini.WriteInteger("W", "i", -2147483647 - 1);
  EXPECT_EQ(ini.ReadString("W", "on", ""), "1");
  EXPECT_EQ(ini.ReadString("W", "off", ""), "0");
  EXPECT_EQ(ini.ReadInteger("W", "i", 0), -2147483647 - 1);
}

TEST_F(IniTest, FloatsUseAPointWhateverTheLocale) {
  TIniFile ini(name_);
  ini.WriteFloat("F", "half", 1.5);
  ini.WriteFloat("F", "tiny", 1.25e-7);
  EXPECT_EQ(ini.ReadString("F", "half", ""), "1.5");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "tiny", 0), 1.25e-7);
  ini.WriteString("F", "comma", "1,5");
  // A comma is never a decimal point here, so "1,5" gives the default of -1.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "comma", -1), -1);

  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the text that the pointer refers to.
  std::string saved = old ? old : "C";
  // A failed setlocale changes nothing, so the skip needs no restoring.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
  ini.WriteFloat("F", "de", 2.75);
  // The results are gathered under the German locale and checked only after the old one is back,
  // so the checks themselves do not run in it.
  std::string text = ini.ReadString("F", "de", "");
  double back = ini.ReadFloat("F", "de", 0);
  double comma = ini.ReadFloat("F", "comma", -1);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text, "2.75");
  EXPECT_DOUBLE_EQ(back, 2.75);
  EXPECT_DOUBLE_EQ(comma, -1);
}

TEST_F(IniTest, DatesInTheFixedFormats) {
  TIniFile ini(name_);
  TDateTime when = EncodeDateTime(2026, 1, 5, 10, 30, 15, 0);
  ini.WriteDateTime("D", "when", when);
  // The tolerance of one second fits a text format that is only asked to keep whole seconds.
  EXPECT_NEAR(ini.ReadDateTime("D", "when", 0), when, 1.0 / SecsPerDay);
  ini.WriteDate("D", "day", when);
  // WriteDate drops the time of day: 10:30:15 goes in and the bare date comes back.
  EXPECT_DOUBLE_EQ(ini.ReadDate("D", "day", 0), EncodeDate(2026, 1, 5));
  ini.WriteString("D", "bad", "not a date");
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("D", "bad", 3.0), 3.0);
}

TEST_F(IniTest, SectionValuesAndExistence) {
  put("[Empty]\n[S]\na= 1 \nb=two\n; c=3\n");
  TIniFile ini(name_);
  Lines values;
  ini.ReadSectionValues("s", values);
  // The entries come back trimmed, "a= 1 " as "a=1", and the comment line is left out although it
  // contains a "=".
  EXPECT_EQ(values, (Lines{"a=1", "b=two"}));
  EXPECT_TRUE(ini.SectionExists("s"));
  EXPECT_FALSE(ini.SectionExists("Empty"));  // the class library's rule: a section with keys
  EXPECT_TRUE(ini.ValueExists("S", "A"));
  EXPECT_FALSE(ini.ValueExists("S", "c"));  // a comment is no key
}

TEST_F(IniTest, EraseSectionAndDeleteKey) {
  // [A] and [a] are one name, with another section between them, so erasing has to go on after the
  // first match.
  put("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n\r\n[a]\r\nw=4\r\n");
  TIniFile ini(name_);
  ini.DeleteKey("A", "X");
  EXPECT_FALSE(ini.ValueExists("a", "x"));
  EXPECT_EQ(ini.ReadString("a", "y", ""), "2");
  ini.EraseSection("a");  // both sections of that name
  EXPECT_EQ(fileText(), "[B]\r\nz=3\r\n\r\n");
  // Removing what is not there raises nothing and leaves the bytes as they were.
  ini.EraseSection("none");
  ini.DeleteKey("none", "k");
  EXPECT_EQ(fileText(), "[B]\r\nz=3\r\n\r\n");
}

TEST_F(IniTest, WriteIntoAMissingFolderRaises) {
  std::string bad = root_ + "\\NoSuchFolder\\x.ini";
  // The constructor does not fail for an unusable path; the exception comes with the first write.
  TIniFile ini(bad);
  try {
    ini.WriteString("S", "k", "v");
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message, "Unable to write to " + bad);
  }
  EXPECT_THROW(ini.WriteInteger("S", "k", 1), EIniFileException);
  // The failed writes must not have made the folder either.
  EXPECT_FALSE(fs::exists(root_ + "/NoSuchFolder"));
}

TEST_F(IniTest, RewriteLeavesNoTemporaryFilesAndKeepsFileMode) {
  TIniFile ini(name_);
  ini.WriteString("S", "k", "v");
  // The mode is changed from outside between two writes. A rewrite that puts a new file in place
  // of the old one has to carry the mode over, or 0640 would be lost.
  fs::permissions(osName(), fs::perms(0640));
  ini.WriteString("S", "k", "w");
  EXPECT_EQ(fs::status(osName()).permissions() & fs::perms::all, fs::perms(0640));
  int entries = 0;
  // Adds 1 for each regular file, so a temporary file left beside App.ini would make it 2.
  for (const auto& e : fs::directory_iterator(root_ + "/Settings")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST_F(IniTest, ConcurrentWritersLoseNothing) {
  TIniFile ini(name_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      // Each thread has an object of its own, so a lock inside one object would not do. Reading,
      // changing and rewriting the file must be one step across objects, or one thread would write
      // back a text without another's new key.
      TIniFile mine(name_);
      for (int i = 0; i < 25; ++i)
        mine.WriteInteger("T" + std::to_string(t), "k" + std::to_string(i), i);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    Lines keys;
    ini.ReadSection("T" + std::to_string(t), keys);
    // A lost write shows here as fewer than the 25 keys.
    EXPECT_EQ(keys.size(), 25u);
  }
}

TEST_F(IniTest, PrivateProfileFunctions) {
  EXPECT_TRUE(WritePrivateProfileString("S", "n", "12ab", name_));
  EXPECT_TRUE(WritePrivateProfileString("S", "m", "x", name_));
  EXPECT_EQ(GetPrivateProfileString("s", "N", "d", name_), "12ab");
  // This call reads the leading digits, so "12ab" gives 12 where ReadInteger gives its default;
  // "x" has no digit to begin with and gives 5.
  EXPECT_EQ(GetPrivateProfileInt("S", "n", 5, name_), 12u);
  EXPECT_EQ(GetPrivateProfileInt("S", "m", 5, name_), 5u);
  EXPECT_EQ(GetPrivateProfileInt("S", "none", 7, name_), 7u);
  // A null value deletes the key, and a null key the whole section, after which the file is empty.
  EXPECT_TRUE(WritePrivateProfileString("S", "m", nullptr, name_));
  EXPECT_EQ(GetPrivateProfileString("S", "m", "gone", name_), "gone");
  EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, name_));
  EXPECT_EQ(fileText(), "");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", root_ + "\\missing\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Keys and values that would not read back as written are refused and nothing is written.
TEST_F(IniTest, EntriesThatWouldCorruptTheFileAreRefused) {
  put("[Security]\r\nAdminPassword=secret\r\n");
  const std::string before = fileText();
  TIniFile ini(name_);
  // Each of these would read back as something else. The "hello" value would add a second
  // [Security] section with an empty AdminPassword, and "  ;note" would become a comment, since
  // blanks before a key do not count.
  struct Case {
    std::string section, key, value, reason;
  } cases[] = {
      {"S", "a=b", "v", "a key can not hold \"=\": a=b"},
      {"S", "=", "v", "a key can not hold \"=\": ="},
      {"S", ";note", "v", "a key can not begin with \";\" or \"[\": ;note"},
      {"S", "  ;note", "v", "a key can not begin with \";\" or \"[\":   ;note"},
      {"S", "[Security]", "v", "a key can not begin with \";\" or \"[\": [Security]"},
      {"S", "k", "hello\n[Security]\nAdminPassword=", "a value can not hold a line break"},
      {"S", "k", "one\rtwo", "a value can not hold a line break"},
      {"S", "k\r\n[Security]", "v", "a key can not hold a line break"},
      {"S\n[Security]", "k", "v", "a section name can not hold a line break"},
  };
  // Both ways in must refuse: the object raises with the reason, the profile function returns
  // false with ERROR_INVALID_PARAMETER. The file is compared after each case, so a partial write
  // would show.
  for (const Case& c : cases) {
    EXPECT_EQ(raisedMessage<EIniFileException>([&] { ini.WriteString(c.section, c.key, c.value); }),
              "Unable to write to " + name_ + ": " + c.reason)
        << c.key;
    SetLastError(0);
    EXPECT_FALSE(
        WritePrivateProfileString(c.section.c_str(), c.key.c_str(), c.value.c_str(), name_));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(fileText(), before);
  }
  EXPECT_EQ(ini.ReadString("Security", "AdminPassword", ""), "secret");
  // What stays allowed: "=" and ";" inside values, ";" and "[" inside keys, blanks around keys.
  ini.WriteString("S", "a;b[c]", "x=y;z [w]");
  ini.WriteString("S", " padded ", "v");
  EXPECT_EQ(ini.ReadString("S", "a;b[c]", ""), "x=y;z [w]");
  EXPECT_EQ(ini.ReadString("S", "padded", ""), "v");
}

TEST_F(IniTest, SectionsAndKeysIgnoreTheCaseOfEightBitLetters) {
  TIniFile ini(name_);
  // The letters are single bytes as in Latin-1: EA and CA are the small and capital forms of one
  // letter, E4 and C4 of another. A comparison that folds only ASCII would make a second section.
  ini.WriteString("Fen\xEAtre", "gr\xE4n", "1");
  EXPECT_EQ(ini.ReadString("FEN\xCATRE", "Gr\xC4N", ""), "1");
  ini.WriteString("fen\xCAtre", "GR\xC4N", "2");
  EXPECT_EQ(fileText(), "[Fen\xEAtre]\r\ngr\xE4n=2\r\n");  // the first spelling stays
  std::vector<std::string> keys;
  ini.ReadSection("FEN\xCATRE", keys);
  EXPECT_EQ(keys, (Lines{"gr\xE4n"}));
  EXPECT_FALSE(ini.ValueExists("Fen\xEAtre", "gran"));  // an accent is no other letter case
}

TEST_F(IniTest, AByteOrderMarkIsKeptWhenTheFileIsRewritten) {
  // The three bytes of the mark stand before "[A]"; taken as text they would hide the section from
  // the read below.
  put("\xEF\xBB\xBF[A]\r\nk=v\r\n");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "v");
  ini.WriteString("A", "n", "1");
  EXPECT_EQ(fileText(), "\xEF\xBB\xBF[A]\r\nk=v\r\nn=1\r\n");
  ini.DeleteKey("A", "k");
  // There is no section B, so this call must leave the mark and the text alone.
  ini.EraseSection("B");
  EXPECT_EQ(fileText(), "\xEF\xBB\xBF[A]\r\nn=1\r\n");
  // A file without one does not gain one.
  put("[A]\r\n");
  ini.WriteString("A", "k", "v");
  EXPECT_EQ(fileText(), "[A]\r\nk=v\r\n");
}

// Every byte from 0x80 to 0xFF in sections, keys and values reads back as written.
TEST_F(IniTest, EightBitTextsReadBackByteForByte) {
  // Holds all 128 bytes from 0x80 to 0xFF once, and serves as part of the section name and as the
  // value.
  std::string high;
  for (int c = 0x80; c <= 0xFF; ++c) high += char(c);
  TIniFile ini(name_);
  // The value is the same for all keys, because an upper-case letter writes to the entry of its
  // lower-case partner and must still read back right.
  for (int c = 0x80; c <= 0xFF; ++c)
    ini.WriteString("S" + high, "k" + std::string(1, char(c)), high);
  for (int c = 0x80; c <= 0xFF; ++c)
    EXPECT_EQ(ini.ReadString("S" + high, "k" + std::string(1, char(c)), ""), high) << c;
  std::vector<std::string> keys;
  ini.ReadSection("S" + high, keys);
  // 128 keys were written and 34 of them fell on an existing one, which leaves 94.
  EXPECT_EQ(keys.size(), size_t(0x80 - 34));  // 34 upper-case letters share their partner's key
}

TEST(IniDocument, ParsesAndPrintsLines) {
  plat::IniDocument doc("\xEF\xBB\xBF[A]\nk=v\r\n\r\n[B]\r\nx=1");
  // text() leaves out the mark, ends all lines with CR LF and adds the line end that the last line
  // lacked.
  EXPECT_EQ(doc.text(), "[A]\r\nk=v\r\n\r\n[B]\r\nx=1\r\n");
  EXPECT_EQ(doc.sections(), (Lines{"A", "B"}));
  doc.addSection("c");
  // "C" finds the section "c" just added, so nothing is added and the first spelling stays.
  doc.addSection("C");
  EXPECT_EQ(doc.sections(), (Lines{"A", "B", "c"}));
  // The document knows a section without keys, which TIniFile's SectionExists reports as missing.
  EXPECT_TRUE(doc.hasSection("c"));
  EXPECT_TRUE(doc.keys("c").empty());
  doc.set("C", "k", "v");
  EXPECT_EQ(doc.text(), "[A]\r\nk=v\r\n\r\n[B]\r\nx=1\r\n\r\n[c]\r\nk=v\r\n");
}

}  // namespace
