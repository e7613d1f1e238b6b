#pragma once
// Records of the robot's CGI replies: TRovioResponse, a record whose fields are addressed by
// name and by a fixed index, and TRovioReport, the status report parsed from the robot's
// "name = value" reply document. Both travel as simple results. Also the conversions of the
// robot's codes (video resolution, flags, charging state, privilege, response codes).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/records/associative_array.h"
#include "foundation/records/name_value_pairs.h"
#include "rtl/interfaces.h"
#include "transport/simple_results.h"

class TRovioResponse;
class TRovioReport;

// --- report fields: index to name ---
inline constexpr int32_t ROVIO_REPORT_FIELD_COUNT = 33;
inline constexpr std::array<std::string_view, ROVIO_REPORT_FIELD_COUNT> ROVIO_REPORT_FIELD_NAMES = {
    "Cmd",
    "responses",
    "x",
    "y",
    "theta",
    "room",
    "ss",
    "beacon",
    "beacon_x",
    "next_room",
    "next_room_ss",
    "state",
    "ui_status",
    "resistance",
    "sm",
    "pp",
    "flags",
    "brightness",
    "resolution",
    "video_compression",
    "frame_rate",
    "privilege",
    "user_check",
    "speaker_volume",
    "mic_volume",
    "wifi_ss",
    "show_time",
    "ddns_state",
    "email_state",
    "battery",
    "charging",
    "head_position",
    "ac_freq"};

inline constexpr int32_t ROVIO_NDX_CMD = 0;
inline constexpr int32_t ROVIO_NDX_RESPONSES = 1;
inline constexpr int32_t ROVIO_NDX_X = 2;
inline constexpr int32_t ROVIO_NDX_Y = 3;
inline constexpr int32_t ROVIO_NDX_THETA = 4;
inline constexpr int32_t ROVIO_NDX_ROOM = 5;
inline constexpr int32_t ROVIO_NDX_SS = 6;
inline constexpr int32_t ROVIO_NDX_BEACON = 7;
inline constexpr int32_t ROVIO_NDX_BEACON_X = 8;
inline constexpr int32_t ROVIO_NDX_NEXT_ROOM = 9;
inline constexpr int32_t ROVIO_NDX_NEXT_ROOM_SS = 10;
inline constexpr int32_t ROVIO_NDX_STATE = 11;
inline constexpr int32_t ROVIO_NDX_UI_STATUS = 12;
inline constexpr int32_t ROVIO_NDX_RESISTANCE = 13;
inline constexpr int32_t ROVIO_NDX_SM = 14;
inline constexpr int32_t ROVIO_NDX_PP = 15;
inline constexpr int32_t ROVIO_NDX_FLAGS = 16;
inline constexpr int32_t ROVIO_NDX_BRIGHTNESS = 17;
inline constexpr int32_t ROVIO_NDX_RESOLUTION = 18;
inline constexpr int32_t ROVIO_NDX_VIDEO_COMPRESSION = 19;
inline constexpr int32_t ROVIO_NDX_FRAME_RATE = 20;
inline constexpr int32_t ROVIO_NDX_PRIVILEGE = 21;
inline constexpr int32_t ROVIO_NDX_USER_CHECK = 22;
inline constexpr int32_t ROVIO_NDX_SPEAKER_VOLUME = 23;
inline constexpr int32_t ROVIO_NDX_MIC_VOLUME = 24;
inline constexpr int32_t ROVIO_NDX_WIFI_SS = 25;
inline constexpr int32_t ROVIO_NDX_SHOW_TIME = 26;
inline constexpr int32_t ROVIO_NDX_DDNS_STATE = 27;
inline constexpr int32_t ROVIO_NDX_EMAIL_STATE = 28;
inline constexpr int32_t ROVIO_NDX_BATTERY = 29;
inline constexpr int32_t ROVIO_NDX_CHARGING = 30;
inline constexpr int32_t ROVIO_NDX_HEAD_POSITION = 31;
inline constexpr int32_t ROVIO_NDX_AC_FREQ = 32;

// --- flags bits and charging codes ---
inline constexpr int32_t ROVIO_FLAG_HOME_POSITION_SET = 1;
inline constexpr int32_t ROVIO_FLAG_OBSTACLE_DETECTED = 2;
inline constexpr int32_t ROVIO_FLAG_IR_ACTIVE = 4;

inline constexpr int32_t ROVIO_CHARGING_ROAMING = 0;
inline constexpr int32_t ROVIO_CHARGING_DOCKED_NOT_CHARGING = 64;
inline constexpr int32_t ROVIO_CHARGING_COMPLETED = 72;
inline constexpr int32_t ROVIO_CHARGING_CHARGING = 80;

// The report's index-to-name table (built once).
const TDynamicIntegerStringPairArray& rovioReportFieldTable();
// The index of a report field name (exact, case-sensitive), or -1.
int32_t rovioReportFieldIndex(std::string_view name);

class IRovioResponse : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IRovioResponse, "{A8B2EAC6-87E7-48A9-ACB3-95E85CB861A2}")
  virtual TRovioResponse* getRovioResponseObject() = 0;
};

class IRovioReport : public virtual IAssociativeArray {
 public:
  RTL_INTERFACE(IRovioReport, "{ADC9C7DF-285A-4859-9161-CC5F2CFDCCBD}")
  virtual TRovioReport* getRovioReportObject() = 0;
};

// A record of fixed shape whose fields start null.
class TRovioResponse : public TAAWithIndexedProperties,
                       public virtual IRovioResponse,
                       public virtual ISimpleResult {
 public:
  RTL_CLASS_NAME(TRovioResponse, TAAWithIndexedProperties)
  // `highestIndex` must be the highest index of the table.
  TRovioResponse(const TDynamicIntegerStringPairArray& propertyNames, int32_t highestIndex);

  TRovioResponse* getRovioResponseObject() override { return this; }

 protected:
  TRovioResponse(std::string_view selfClassName,
                 const TDynamicIntegerStringPairArray& propertyNames, int32_t highestIndex);
  ~TRovioResponse() override = default;
};

class TRovioReport : public TRovioResponse, public virtual IRovioReport {
 public:
  RTL_CLASS_NAME(TRovioReport, TRovioResponse)
  // Parses a reply of the robot (HTTP headers, when present, are skipped).
  explicit TRovioReport(std::string_view replyText);
  // Copies a received report: `source` must be a TRovioReport's array (by SelfClassName).
  explicit TRovioReport(const IPtr<IAssociativeArray>& source);
  // Adopting construction over a peer's pairs (the simple-result factory uses it).
  explicit TRovioReport(TDynamicNameVariantPairArray pairs);

  TRovioReport* getRovioReportObject() override { return this; }

  // The reply document as parsed (empty for a copied report).
  const std::string& getReplyDocument() const { return replyDocument_; }

 protected:
  ~TRovioReport() override = default;

 private:
  void parseReply(std::string_view replyText);
  // Stores one "name = value" piece; false (nothing stored) for an unknown name.
  bool parseField(std::string_view piece);
  void copyFrom(const IPtr<IAssociativeArray>& source);

  std::string replyDocument_;
};

// --- tests on report fields (by index; a field never parsed raises the Variant error) ---
bool rovioReportIsHomePositionSet(IRovioReport& report);
bool rovioReportIsObstacleDetected(IRovioReport& report);
bool rovioReportIsIRActive(IRovioReport& report);
// Charging is 64, 72 or 80.
bool rovioReportIsDocked(IRovioReport& report);
std::string rovioReportChargingStatusText(IRovioReport& report);
// Privilege 0: the logged-in account is an administrator.
bool rovioReportIsAdministrator(IRovioReport& report);

// --- code conversions ---
std::string rovioChargingStatusToText(int32_t code);
// Raises for a code that is not in the table (there is no code 4).
std::string rovioErrorCodeToDescription(int32_t code);
int32_t rovioVideoResolutionToWidth(int32_t code);
int32_t rovioVideoResolutionToHeight(int32_t code);
int32_t videoWidthHeightToRovioResolution(int32_t width, int32_t height);
