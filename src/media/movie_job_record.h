#pragma once
// The movie job record: what the server asks the movie maker to make, as the fixed 3117-byte
// image the job file carries (packed, little-endian). Text fields hold the text's 8-bit bytes
// followed by zeros to the end of the field (a text may fill its field, no zero then); the
// e-mail server settings are embedded in their 451-byte layout at offset 2161.
//
// The image is built and read field by field. Building it refuses a text longer than its field
// (the designed "(stringToCharArray_openarray_) ..." message) and a text holding the character
// of value 255, naming the field: the job file turns every 0 into 255 and back, so such a
// character would read back as the end of the text. For the same reason it refuses an SMTP port
// with a byte of value 255 (33535 would read back as 33280, and the movie would be mailed to
// another port); the other numbers are not read for the delivery.
//
// Threads: plain values and pure functions; any thread. Never touches a file.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/csv/shared_records.h"

inline constexpr size_t kReelwrightMakerJobRecSize = 3117;
inline constexpr size_t kJobTextFieldSize = 240;

// Field offsets in the image.
namespace jobrec {
inline constexpr size_t kAudioInFileName = 0;
inline constexpr size_t kAudioOutFileName = 240;
inline constexpr size_t kVideoInFileName = 480;
inline constexpr size_t kOutputMovieFileName = 720;
inline constexpr size_t kAudioCompressorOptionsFileName = 960;
inline constexpr size_t kVideoCompressorOptionsFileName = 1200;
inline constexpr size_t kEmailMovie = 1440;
inline constexpr size_t kEmailAddress = 1441;
inline constexpr size_t kEmailSubject = 1681;
inline constexpr size_t kEmailBodyFileName = 1921;
inline constexpr size_t kEmailServerSettings = 2161;
inline constexpr size_t kEmailServerSettingsSize = 451;
inline constexpr size_t kLogFileName = 2612;
inline constexpr size_t kReserved = 2852;
inline constexpr size_t kReservedSize = 24;
// The first reserved byte: how the e-mail uses STARTTLS (0 when offered, 1 off, 2 required).
inline constexpr size_t kSmtpTlsMode = kReserved;
inline constexpr size_t kFtpMovie = 2876;
inline constexpr size_t kFtpDetailsFileName = 2877;
}  // namespace jobrec

struct TReelwrightMakerJobRec {
  std::string audioInFileName;   // sound store of the robot's microphone (.wax)
  std::string audioOutFileName;  // sound store of what went to the robot's speaker (.wax)
  std::string videoInFileName;   // JPEG frame store (.jpx)
  std::string outputMovieFileName;
  std::string audioCompressorOptionsFileName;
  std::string videoCompressorOptionsFileName;
  bool emailMovie = false;
  std::string emailAddress;
  std::string emailSubject;  // also the note's title
  std::string emailBodyFileName;
  TEmailServerSettingsRecord emailServerSettings{};
  std::string logFileName;
  // 0 = STARTTLS when the server offers it, 1 = off, 2 = required (a zero-filled job: 0).
  uint8_t smtpTlsMode = 0;
  bool ftpMovie = false;
  std::string ftpDetailsFileName;
};

using TReelwrightMakerJobImage = std::array<uint8_t, kReelwrightMakerJobRecSize>;

// Every field empty, zero or false: the image of all zeros.
void initReelwrightMakerJobRec(TReelwrightMakerJobRec& record);

// The image of the record; raises for a text too long for its field or holding character 255.
TReelwrightMakerJobImage jobRecordToImage(const TReelwrightMakerJobRec& record);
// The record an image holds: each text up to its first zero or its field's end; a Boolean is
// set by any byte but 0.
TReelwrightMakerJobRec jobImageToRecord(const TReelwrightMakerJobImage& image);
