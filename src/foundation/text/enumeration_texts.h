#pragma once
// The texts of the system's small enumerations and colour names, both ways. Pure functions;
// any thread. Unknown texts or values raise Exception with the designed message.
#include <cstdint>
#include <string>
#include <string_view>

enum TRSMediaMode { rsmCommon, rsmControl, rsmMedia, rsmArm };
enum TPyErrorCategory { pyerrUndefinedVariable, pyerrGlobalAndLocal, pyerrUnknown };
enum TMyHttpRequestType { httpPost, httpGet };
enum TTrackZoneType { ttzNone, ttzLeft, ttzMiddle, ttzRight };
enum TEvernoteUserStatus { eusFree, eusPremium };

// The GUI framework's colour: 0x00BBGGRR.
using TColor = int32_t;

TRSMediaMode stringToRSMediaMode(std::string_view text);          // without regard to case
TPyErrorCategory stringToPyErrorCategory(std::string_view text);  // exact
std::string pyErrorCategoryToString(int value);                   // "Invalid pyerrValue" for others
std::string myHttpRequestTypeToString(int value);
TMyHttpRequestType stringToMyHttpRequestType(std::string_view text);  // without regard to case
std::string zoneTypeToStringEnum(int value);
std::string movieMakerExitCodeToString(int code);  // "(invalid exit code)" for others
TEvernoteUserStatus stringToEvernoteUserStatus(std::string_view text);  // without regard to case
std::string evernoteUserStatusToString(int value);
int evernoteUserStatusToPerNoteLimitMB(int value);

// Names compared exactly.
TColor stringToColor(std::string_view name);
// Where two names share a value, the later one of the table wins ("clGray", "clSilver").
std::string TColorToLabel(TColor value);
