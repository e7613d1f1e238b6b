// The movie job record and its file: every field at its offset in the 3117-byte image, the 0/255
// mapping and the job-file cipher byte by byte, the refusals when the record is filled (a text
// too long, a character 255 named by its field), the reader's refusals, and the companion files
// with their own key; every file the owner's alone.
#include "media/movie_job_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/movie_job_companion_files.h"
#include "media/movie_job_keys.h"

namespace {

using hubtest::testTempPath;

// Binary mode keeps every byte as it is on disk. A file that can not be opened gives an empty
// text.
std::string fileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mask keeps the permission bits, at most 0777, so the 0xFFFF returned when stat fails can not
// be mistaken for a real mode.
unsigned modeOf(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0xFFFF;
}

// The job file's bytes deciphered by hand and mapped back: the image.
std::string decipherByHand(const std::string& file) {
  std::string plain(file.size(), '\0');
  for (size_t i = 0; i < file.size(); ++i) {
    // The cipher adds the key byte modulo 256, so it is subtracted in 8 bits, with the key
    // repeating after its last character. For a key byte of 65, a zero is stored as 255 + 65 =
    // 320, that is 64; here 64 - 65 wraps to 255, which the next line turns back into 0.
    const uint8_t b = uint8_t(uint8_t(file[i]) - uint8_t(kJobFileKey[i % kJobFileKey.size()]));
    plain[i] = b == 255 ? '\0' : char(b);
  }
  return plain;
}

std::string field(const std::string& image, size_t offset, size_t width) {
  return image.substr(offset, width);
}

// The text must not be longer than the width: the difference is unsigned and would wrap to a huge
// count.
std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), '\0');
}

TEST(MovieJobKeys, HaveTheDesignedLengthsAndCharacters) {
  // The image of 3117 bytes is longer than this key, so its last 734 bytes are enciphered with the
  // key's beginning again. The hand-made checks below take the index modulo the length for that
  // reason.
  EXPECT_EQ(kJobFileKey.size(), 2383u);
  EXPECT_EQ(kCompanionFileKey.size(), 178u);
  // The job key may contain spaces, the companion key may not: the lower bounds of the two loops
  // differ by that one character.
  for (char c : kJobFileKey) EXPECT_TRUE(c >= 32 && c < 127) << int(c);
  for (char c : kCompanionFileKey) EXPECT_TRUE(c > 32 && c < 127) << int(c);
}

TEST(MovieJobFile, AnAllZeroRecordEnciphersTo255PlusTheKeyAndReadsBackEmpty) {
  TReelwrightMakerJobRec record;
  initReelwrightMakerJobRec(record);
  const std::string name = testTempPath("ReelwrightMaker.jbx");
  TReelwrightMakerJob job;
  job.saveToFile(record, name);
  EXPECT_TRUE(job.saved());
  const std::string file = fileText(name);
  ASSERT_EQ(file.size(), 3117u);
  // A zero goes in as 255, so in 8 bits each stored byte is the key byte less one: a key byte of
  // 65 leaves 64.
  for (size_t i = 0; i < file.size(); ++i)
    ASSERT_EQ(uint8_t(file[i]), uint8_t(255 + uint8_t(kJobFileKey[i % kJobFileKey.size()])))
        << "byte " << i;
  EXPECT_EQ(modeOf(name), 0600u);

  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec back;
  // The leftover text must be gone after loading, which shows that the reader overwrites the
  // record it is handed. The blanks put around the file name check that the name is trimmed.
  back.logFileName = "left over";
  loadReelwrightMakerFromFile(&cipher, "  " + name + " ", back);
  EXPECT_EQ(jobRecordToImage(back), TReelwrightMakerJobImage{});
}

TEST(MovieJobFile, EveryFieldLiesAtItsOffsetAndReadsBack) {
  TReelwrightMakerJobRec r;
  r.audioInFileName = "/rec/mic.wax";
  r.audioOutFileName = "/rec/speaker.wax";
  r.videoInFileName = "/rec/camera.jpx";
  r.outputMovieFileName = "/movies/P.avi";
  r.audioCompressorOptionsFileName = "/opt/audio.opt";
  r.videoCompressorOptionsFileName = "/opt/video.opt";
  r.emailMovie = true;
  r.emailAddress = "guest@example.com";
  r.emailSubject = "Reelwright - between host a and guest b.";
  r.emailBodyFileName = "/jobs/evernote-email-body.html";
  setFixedText(r.emailServerSettings.applicationName, "ReelwrightMaker");
  setFixedText(r.emailServerSettings.host, "smtp.example.com");
  r.emailServerSettings.port = 587;
  setFixedText(r.emailServerSettings.userName, "robot@example.com");
  // The literal is split because "c" is a hexadecimal digit: written in one piece, the escape
  // would run on into "cret".
  setFixedText(r.emailServerSettings.password,
               "s\xE9"
               "cret");  // 8-bit text
  r.emailServerSettings.storedAt = 46000.5;
  r.emailServerSettings.priority = 3;
  r.emailServerSettings.tested = true;
  setFixedText(r.emailServerSettings.testEmailAddress, "me@example.com");
  r.logFileName = "/log/movie.log";
  r.ftpMovie = true;
  r.ftpDetailsFileName = "/jobs/evernote-ftp-body.html";

  const std::string name = testTempPath("job.jbx");
  TReelwrightMakerJob().saveToFile(r, name);
  // Deciphering by hand keeps the reader out of this half of the test, so an error made alike by
  // writer and reader would still show up in the offsets.
  const std::string image = decipherByHand(fileText(name));
  ASSERT_EQ(image.size(), 3117u);
  // The offsets run on without padding. The flag at 1440 pushes the e-mail address to 1441; the
  // server settings start at 2161 and take 451 bytes, which puts the log file name at 2612; the
  // last field ends at 2877 + 240 = 3117. The entry at 2852 covers 24 bytes that stay zero.
  const struct {
    size_t offset, width;
    std::string value;
  } texts[] = {
      {0, 240, r.audioInFileName},
      {240, 240, r.audioOutFileName},
      {480, 240, r.videoInFileName},
      {720, 240, r.outputMovieFileName},
      {960, 240, r.audioCompressorOptionsFileName},
      {1200, 240, r.videoCompressorOptionsFileName},
      {1441, 240, r.emailAddress},
      {1681, 240, r.emailSubject},
      {1921, 240, r.emailBodyFileName},
      {2161, 61, "ReelwrightMaker"},
      {2161 + 61, 129, "smtp.example.com"},
      {2161 + 194, 81, "robot@example.com"},
      {2161 + 275, 81,
       "s\xE9"
       "cret"},
      {2161 + 370, 81, "me@example.com"},
      {2612, 240, r.logFileName},
      {2852, 24, ""},
      {2877, 240, r.ftpDetailsFileName},
  };
  // The whole width is compared, so this also proves that the bytes behind each text are zero.
  for (const auto& t : texts)
    EXPECT_EQ(field(image, t.offset, t.width), padded(t.value, t.width)) << "offset " << t.offset;
  // These are the one-byte flags for e-mailing and for uploading the movie, each lying just before
  // the fields that belong to it.
  EXPECT_EQ(image[1440], 1);
  EXPECT_EQ(image[2876], 1);
  int32_t port = 0, priority = 0;
  double storedAt = 0;
  // The packed layout puts the port at 2351, an odd offset, so the numbers are copied out instead
  // of being read through a typed pointer.
  std::memcpy(&port, image.data() + 2161 + 190, 4);
  std::memcpy(&storedAt, image.data() + 2161 + 357, 8);
  std::memcpy(&priority, image.data() + 2161 + 365, 4);
  EXPECT_EQ(port, 587);
  EXPECT_EQ(image[2161 + 356], 0);  // emlLogin
  EXPECT_EQ(storedAt, 46000.5);
  EXPECT_EQ(priority, 3);
  EXPECT_EQ(image[2161 + 369], 1);

  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec back;
  loadReelwrightMakerFromFile(&cipher, name, back);
  // Comparing the two images covers the fields as a whole, including those not named one by one
  // below.
  EXPECT_EQ(jobRecordToImage(back), jobRecordToImage(r));
  EXPECT_EQ(back.emailSubject, r.emailSubject);
  EXPECT_TRUE(back.emailMovie);
  EXPECT_EQ(int32_t{back.emailServerSettings.port}, 587);  // a packed field: copied first
}

TEST(MovieJobFile, ATextMayFillItsFieldAndOneByteMoreIsRefused) {
  TReelwrightMakerJobRec r;
  // 240 characters leave no room for a closing zero, so whoever reads the field has to stop at its
  // width.
  r.outputMovieFileName = std::string(240, 'm');
  // Every byte value a filler may write, 254 of them: some encipher to 0.
  for (int c = 1; c < 255 && r.emailSubject.size() < 240; ++c) r.emailSubject += char(c);
  // The first round trip goes through the image alone, the second through the enciphered file.
  // Together they tell a fault in the layout from one in the cipher.
  const TReelwrightMakerJobRec back = jobImageToRecord(jobRecordToImage(r));
  EXPECT_EQ(back.outputMovieFileName, r.outputMovieFileName);
  EXPECT_EQ(back.emailSubject, r.emailSubject);
  const std::string name = testTempPath("full.jbx");
  TReelwrightMakerJob().saveToFile(r, name);
  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec read;
  loadReelwrightMakerFromFile(&cipher, name, read);
  EXPECT_EQ(read.outputMovieFileName, r.outputMovieFileName);
  EXPECT_EQ(read.emailSubject, r.emailSubject);

  // One character more than the field holds raises instead of being cut off, and the check below
  // shows that no file was created for it.
  r.logFileName = std::string(241, 'l');
  EXPECT_EQ(raisedMessage([&] { TReelwrightMakerJob().saveToFile(r, testTempPath("long.jbx")); }),
            "(stringToCharArray_openarray_) The string is too long to fit in the given char "
            "array.");
  EXPECT_FALSE(std::ifstream(testTempPath("long.jbx")).good());
}

TEST(MovieJobFile, ACharacter255IsRefusedNamingItsField) {
  // In the file 255 stands for 0, so a real 255 would come back as the end of its text. The cases
  // put it in the middle of a text, alone, in the very last byte of a full field, and inside the
  // nested server settings, whose name is given with its prefix.
  const struct {
    std::function<void(TReelwrightMakerJobRec&)> fill;
    std::string field;
  } cases[] = {
      {[](auto& r) { r.audioInFileName = "/rec/\xFF.wax"; }, "audioInFileName"},
      {[](auto& r) { r.emailSubject = "\xFF"; }, "emailSubject"},
      {[](auto& r) { r.ftpDetailsFileName = std::string(239, 'x') + "\xFF"; },
       "ftpDetailsFileName"},
      {[](auto& r) { setFixedText(r.emailServerSettings.password, "pa\xFFss"); },
       "emailServerSettings.password"},
  };
  for (const auto& c : cases) {
    TReelwrightMakerJobRec r;
    c.fill(r);
    EXPECT_EQ(raisedMessage([&] { TReelwrightMakerJob().saveToFile(r, testTempPath("ff.jbx")); }),
              "(jobRecordToImage) The text of the field " + c.field +
                  " holds the character of value 255, which the job file can not carry.");
  }
  // After four refused saves under the same name there is still no file: the record is checked
  // before anything is written.
  EXPECT_FALSE(std::ifstream(testTempPath("ff.jbx")).good());
}

// The SMTP port reaches the movie maker exactly or not at all: a byte 255 in it would read back
// as 0 (33535 as 33280, a port where no server listens).
TEST(MovieJobFile, AnSmtpPortWithAByte255IsRefusedAndEveryOtherReadsBackExactly) {
  // In bytes, low one first, 33535 is FF 82, 65535 is FF FF, 65280 is 00 FF and 0xFF is FF 00. A
  // 255 is thus refused in either of the two low bytes.
  for (const int32_t port : {33535, 65535, 65280, 0xFF}) {
    TReelwrightMakerJobRec r;
    r.emailServerSettings.port = port;
    EXPECT_EQ(raisedMessage([&] { TReelwrightMakerJob().saveToFile(r, testTempPath("port.jbx")); }),
              "(jobRecordToImage) The number " + std::to_string(port) +
                  " of the field emailServerSettings.port holds a byte of value 255, which the job "
                  "file can not carry.");
  }
  // This has to come before the next loop, which writes successfully under the same name.
  EXPECT_FALSE(std::ifstream(testTempPath("port.jbx")).good());
  // The values lie next to the refused ones: 33534 is 82FE and 65278 is FEFE in hexadecimal, so a
  // byte of 254 passes, as does the zero byte in 33280.
  for (const int32_t port : {25, 587, 33280, 33534, 65278}) {
    TReelwrightMakerJobRec r;
    r.emailServerSettings.port = port;
    TReelwrightMakerJob().saveToFile(r, testTempPath("port.jbx"));
    TJvVigenereCipher cipher;
    TReelwrightMakerJobRec back;
    loadReelwrightMakerFromFile(&cipher, testTempPath("port.jbx"), back);
    EXPECT_EQ(int32_t{back.emailServerSettings.port}, port);
  }
}

TEST(MovieJobFile, TheLaterJobReplacesTheEarlierAndStaysTheOwnersAlone) {
  const std::string name = testTempPath("ReelwrightMaker.jbx");
  // The file is already there and readable by others. The mode of 0600 at the end shows that
  // saving tightens an existing file too, not just one it creates.
  std::ofstream(name) << "an older, larger file left by someone else";
  chmod(name.c_str(), 0644);
  TReelwrightMakerJobRec first, second;
  first.logFileName = "first";
  second.logFileName = "second";
  TReelwrightMakerJob job;
  job.saveToFile(first, name);
  job.saveToFile(second, name);
  EXPECT_EQ(job.lastSaved().logFileName, "second");
  // The size stays that of one record after two saves: the second replaces the first and is not
  // appended.
  EXPECT_EQ(fileText(name).size(), 3117u);
  EXPECT_EQ(modeOf(name), 0600u);
  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec back;
  loadReelwrightMakerFromFile(&cipher, name, back);
  EXPECT_EQ(back.logFileName, "second");
}

TEST(MovieJobFile, TheReaderRefusesWhatIsNoJobFile) {
  const std::string good = testTempPath("good.jbx");
  TReelwrightMakerJob().saveToFile(TReelwrightMakerJobRec{}, good);
  const std::string text = fileText(good);
  const std::string shortFile = testTempPath("short.jbx"), longFile = testTempPath("long.jbx"),
                    empty = testTempPath("empty.jbx");
  // One byte short and one byte over: the size has to be exactly 3117, so a longer file is not
  // read by its beginning.
  std::ofstream(shortFile, std::ios::binary) << text.substr(0, 3116);
  std::ofstream(longFile, std::ios::binary) << text << 'x';
  std::ofstream(empty, std::ios::binary) << "";
  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec r;
  // The first case has a valid file and no cipher, so the cipher is what gets reported. A name of
  // blanks counts as empty after trimming, and a missing file is told apart from one of the wrong
  // size, even an empty one.
  const struct {
    TJvVigenereCipher* cipher;
    std::string name;
    std::string message;
  } cases[] = {
      {nullptr, good, "(loadReelwrightMakerFromFile) The security component is unassigned."},
      {&cipher, "", "(loadReelwrightMakerFromFile) The job file name is empty."},
      {&cipher, " \t ", "(loadReelwrightMakerFromFile) The job file name is empty."},
      {&cipher, good + ".x",
       "(loadReelwrightMakerFromFile) The job file could not be found: " + good + ".x"},
      {&cipher, shortFile, "(loadReelwrightMakerFromFile) The job record is the wrong size."},
      {&cipher, longFile, "(loadReelwrightMakerFromFile) The job record is the wrong size."},
      {&cipher, empty, "(loadReelwrightMakerFromFile) The job record is the wrong size."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raisedMessage([&] { loadReelwrightMakerFromFile(c.cipher, c.name, r); }), c.message);
}

TEST(MovieJobCompanionFiles, AreEncipheredWithTheirOwnKeyWithoutTheZeroMapping) {
  const std::string name = testTempPath(kEmailBodyFileName);
  // The length is given because the text holds a zero byte, at which a plain literal would end: 6
  // + 1 + 1 + 7 = 15 bytes. Zero and 255 are the two values that the job file can not keep apart.
  const std::string body = std::string("<html>\0\xFF</html>", 15);
  saveCompanionFile(body, name);
  const std::string file = fileText(name);
  ASSERT_EQ(file.size(), body.size());
  // The key needs no modulo here, as 15 bytes are fewer than its 178. The zero is stored as the
  // key byte itself and the 255 as the key byte less one, so both can be told apart again.
  for (size_t i = 0; i < body.size(); ++i)
    EXPECT_EQ(uint8_t(file[i]), uint8_t(uint8_t(body[i]) + uint8_t(kCompanionFileKey[i])));
  EXPECT_EQ(modeOf(name), 0600u);
  EXPECT_EQ(loadCompanionFile(name), body);
}

TEST(MovieJobCompanionFiles, TheFtpDetailsHoldFourEntriesAndTheRequestRunsToTheEnd) {
  // The chats are joined with "~!@", so that sequence inside a chat becomes a space, and a line
  // break inside one shrinks to "\n" because "\r\n" ends an entry. The last value keeps its own
  // "\r\n", which is why it must be read to the end of the text.
  const std::string text =
      buildFtpDetailsText({"hello ~!@ there\r\nsecond line", "bye"}, "host.skype",
                          "Reelwright - between host h and guest g.", "A=1\r\nB=2");
  EXPECT_EQ(text,
            "skypeChats=hello   there\nsecond line~!@bye\r\nhostSkypeHandle=host.skype\r\n"
            "noteTitle=Reelwright - between host h and guest g.\r\n"
            "startRecoReelwrightSerialized=A=1\r\nB=2");
}

}  // namespace
