/*
 * Converts a job record to its fixed byte image and back. jobRecordToImage and jobImageToRecord
 * walk the same offsets in the same order, one through ImageWriter and the other through
 * ImageReader, so a field changed in one has to change in the other. The writer raises on values
 * the job file could not give back, while the reader takes the bytes as they are. The layout is
 * shared with the program at the other end, so moving an offset breaks the exchange.
 */
#include "media/movie_job_record.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "foundation/text/text_filters.h"
#include "rtl/exception.h"

// Numbers are copied as they lie in memory, which gives the little-endian image only on such a
// machine.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TEmailServerSettingsRecord) == jobrec::kEmailServerSettingsSize);
// The last field has to end exactly at the end of the image: 2877 + 240 = 3117.
static_assert(jobrec::kFtpDetailsFileName + kJobTextFieldSize == kReelwrightMakerJobRecSize);

namespace {

// The texts of the e-mail settings inside the job record, at their offsets in that record.
constexpr size_t kSettingsApplicationName = 0, kSettingsHost = 61, kSettingsPort = 190,
                 kSettingsUserName = 194, kSettingsPassword = 275, kSettingsLoginType = 356,
                 kSettingsStoredAt = 357, kSettingsPriority = 365, kSettingsTested = 369,
                 kSettingsTestEmailAddress = 370;

class ImageWriter {
 public:
  explicit ImageWriter(TReelwrightMakerJobImage& image) : image_(image) {}

  // The last argument is the index of the field's last byte, 239 for a width of 240, so a text may
  // fill its field and then has no closing zero. The check for 255 comes first because the job
  // file would turn that character into a 0, which ends the text on reading.
  void text(size_t offset, size_t width, std::string_view value, const char* field) {
    if (value.find('\xFF') != std::string_view::npos)
      throw Exception(std::string("(jobRecordToImage) The text of the field ") + field +
                      " holds the character of value 255, which the job file can not carry.");
    stringToCharArray_openarray_(value, reinterpret_cast<char*>(image_.data() + offset),
                                 int(width) - 1);
  }
  // The width comes from the array's type, so the array must be as long as the gap to the next
  // offset; host, for one, has 190 - 61 = 129 bytes.
  template <size_t N>
  void chars(size_t offset, const char (&value)[N], const char* field) {
    text(offset, N, fixedText(value), field);
  }
  template <class T>
  void number(size_t offset, T value) {
    // memcpy because the packed offsets ignore alignment: storedAt lies at 2161 + 357 = 2518,
    // which is no multiple of 8. Exactly sizeof(T) bytes are written, so T must have the width of
    // the field.
    std::memcpy(image_.data() + offset, &value, sizeof(T));
  }
  // A number the reader must get back exactly: none of its bytes may be 255 (the job file reads
  // every 255 back as 0, and the SMTP port 33535 would come back as 33280).
  void exactNumber(size_t offset, int32_t value, const char* field) {
    // Tests the four bytes from the lowest up. 587 is 0x024B and passes; 65280 is 0xFF00 and is
    // refused at shift 8. The cast to unsigned keeps the shift well defined for negative numbers,
    // of which -1 is refused at once.
    for (int shift = 0; shift < 32; shift += 8)
      if (((uint32_t(value) >> shift) & 0xFF) == 0xFF)
        throw Exception(std::string("(jobRecordToImage) The number ") + std::to_string(value) +
                        " of the field " + field +
                        " holds a byte of value 255, which the job file can not carry.");
    number(offset, value);
  }
  void boolean(size_t offset, bool value) { image_[offset] = value ? 1 : 0; }

 private:
  TReelwrightMakerJobImage& image_;
};

class ImageReader {
 public:
  explicit ImageReader(const TReelwrightMakerJobImage& image) : image_(image) {}

  std::string text(size_t offset, size_t width) const {
    const char* start = reinterpret_cast<const char*>(image_.data() + offset);
    const void* zero = std::memchr(start, 0, width);
    // Without a zero in the field the text takes the full width, so the read never runs into the
    // next field. Bytes after the first zero are ignored.
    return std::string(start, zero ? static_cast<const char*>(zero) - start : width);
  }
  template <size_t N>
  void chars(size_t offset, char (&value)[N]) const {
    setFixedText(value, text(offset, N));
  }
  template <class T>
  T number(size_t offset) const {
    T value;
    std::memcpy(&value, image_.data() + offset, sizeof(T));
    return value;
  }
  bool boolean(size_t offset) const { return image_[offset] != 0; }

 private:
  const TReelwrightMakerJobImage& image_;
};

}  // namespace

void initReelwrightMakerJobRec(TReelwrightMakerJobRec& record) {
  record = TReelwrightMakerJobRec{};
}

TReelwrightMakerJobImage jobRecordToImage(const TReelwrightMakerJobRec& record) {
  using namespace jobrec;
  // Starts as all zeros, so the reserved bytes 2853 to 2875, which no call below writes, are
  // always 0. The image is returned only when every field has been accepted.
  TReelwrightMakerJobImage image{};
  ImageWriter w(image);
  w.text(kAudioInFileName, kJobTextFieldSize, record.audioInFileName, "audioInFileName");
  w.text(kAudioOutFileName, kJobTextFieldSize, record.audioOutFileName, "audioOutFileName");
  w.text(kVideoInFileName, kJobTextFieldSize, record.videoInFileName, "videoInFileName");
  w.text(kOutputMovieFileName, kJobTextFieldSize, record.outputMovieFileName,
         "outputMovieFileName");
  w.text(kAudioCompressorOptionsFileName, kJobTextFieldSize, record.audioCompressorOptionsFileName,
         "audioCompressorOptionsFileName");
  w.text(kVideoCompressorOptionsFileName, kJobTextFieldSize, record.videoCompressorOptionsFileName,
         "videoCompressorOptionsFileName");
  w.boolean(kEmailMovie, record.emailMovie);
  w.text(kEmailAddress, kJobTextFieldSize, record.emailAddress, "emailAddress");
  w.text(kEmailSubject, kJobTextFieldSize, record.emailSubject, "emailSubject");
  // Qualified because movie_job_companion_files.h has a global constant of the same name; with the
  // using-directive above, the bare name would be ambiguous wherever both headers are included.
  w.text(jobrec::kEmailBodyFileName, kJobTextFieldSize, record.emailBodyFileName,
         "emailBodyFileName");

  const TEmailServerSettingsRecord& s = record.emailServerSettings;
  // The settings offsets count from here: the port lies at 2161 + 190 = 2351, and the block ends
  // at 2161 + 451 = 2612, where the log file name begins.
  const size_t e = kEmailServerSettings;
  w.chars(e + kSettingsApplicationName, s.applicationName, "emailServerSettings.applicationName");
  w.chars(e + kSettingsHost, s.host, "emailServerSettings.host");
  w.exactNumber(e + kSettingsPort, s.port, "emailServerSettings.port");
  w.chars(e + kSettingsUserName, s.userName, "emailServerSettings.userName");
  w.chars(e + kSettingsPassword, s.password, "emailServerSettings.password");
  // The cast fixes the width at one byte, whatever the size of the enum; storedAt starts at the
  // very next byte.
  w.number(e + kSettingsLoginType, uint8_t(s.loginType));
  w.number(e + kSettingsStoredAt, s.storedAt);
  // Like storedAt, written without the check for 255, so a priority of 511 (0x1FF) would come back
  // from a job file as 256.
  w.number(e + kSettingsPriority, s.priority);
  w.boolean(e + kSettingsTested, s.tested);
  w.chars(e + kSettingsTestEmailAddress, s.testEmailAddress,
          "emailServerSettings.testEmailAddress");

  w.text(kLogFileName, kJobTextFieldSize, record.logFileName, "logFileName");
  w.number(kSmtpTlsMode, record.smtpTlsMode);
  w.boolean(kFtpMovie, record.ftpMovie);
  w.text(jobrec::kFtpDetailsFileName, kJobTextFieldSize, record.ftpDetailsFileName,
         "ftpDetailsFileName");
  return image;
}

// Reads any image without raising: text fields are cut at their first zero and numbers are not
// checked for range. The length is already settled by the array type.
TReelwrightMakerJobRec jobImageToRecord(const TReelwrightMakerJobImage& image) {
  using namespace jobrec;
  const ImageReader r(image);
  TReelwrightMakerJobRec record;
  record.audioInFileName = r.text(kAudioInFileName, kJobTextFieldSize);
  record.audioOutFileName = r.text(kAudioOutFileName, kJobTextFieldSize);
  record.videoInFileName = r.text(kVideoInFileName, kJobTextFieldSize);
  record.outputMovieFileName = r.text(kOutputMovieFileName, kJobTextFieldSize);
  record.audioCompressorOptionsFileName =
      r.text(kAudioCompressorOptionsFileName, kJobTextFieldSize);
  record.videoCompressorOptionsFileName =
      r.text(kVideoCompressorOptionsFileName, kJobTextFieldSize);
  record.emailMovie = r.boolean(kEmailMovie);
  record.emailAddress = r.text(kEmailAddress, kJobTextFieldSize);
  record.emailSubject = r.text(kEmailSubject, kJobTextFieldSize);
  record.emailBodyFileName = r.text(jobrec::kEmailBodyFileName, kJobTextFieldSize);

  TEmailServerSettingsRecord& s = record.emailServerSettings;
  const size_t e = kEmailServerSettings;
  r.chars(e + kSettingsApplicationName, s.applicationName);
  r.chars(e + kSettingsHost, s.host);
  // The reader cannot deduce the type, so it is named at each call and must match what
  // jobRecordToImage wrote: 4 bytes here, 8 for storedAt, 1 for smtpTlsMode.
  s.port = r.number<int32_t>(e + kSettingsPort);
  r.chars(e + kSettingsUserName, s.userName);
  r.chars(e + kSettingsPassword, s.password);
  // emlLogin is the only login type.
  s.loginType = emlLogin;
  s.storedAt = r.number<double>(e + kSettingsStoredAt);
  s.priority = r.number<int32_t>(e + kSettingsPriority);
  s.tested = r.boolean(e + kSettingsTested);
  r.chars(e + kSettingsTestEmailAddress, s.testEmailAddress);

  record.logFileName = r.text(kLogFileName, kJobTextFieldSize);
  record.smtpTlsMode = r.number<uint8_t>(kSmtpTlsMode);
  record.ftpMovie = r.boolean(kFtpMovie);
  record.ftpDetailsFileName = r.text(jobrec::kFtpDetailsFileName, kJobTextFieldSize);
  return record;
}
