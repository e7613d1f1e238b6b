#pragma once
// The headset's shared words and small conversions: Cognitiv actions and Expressiv algorithms
// with their names, action sets as bit masks, flag records and arrays, the Expressiv threshold
// record, training modes and states, the emotions trained as Cognitiv actions, contact quality
// and the sensor map, the EmoState field names, turn directions and constants. Free functions
// and plain records: any thread may call them. Invalid input raises Exception with the designed
// text; nothing here touches the engine or keeps state.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// --- Cognitiv actions (the engine's bit values) ---
inline constexpr int32_t COG_NEUTRAL = 0x0001;
inline constexpr int32_t COG_PUSH = 0x0002;
inline constexpr int32_t COG_PULL = 0x0004;
inline constexpr int32_t COG_LIFT = 0x0008;
inline constexpr int32_t COG_DROP = 0x0010;
inline constexpr int32_t COG_LEFT = 0x0020;
inline constexpr int32_t COG_RIGHT = 0x0040;
inline constexpr int32_t COG_ROTATE_LEFT = 0x0080;
inline constexpr int32_t COG_ROTATE_RIGHT = 0x0100;
inline constexpr int32_t COG_ROTATE_CLOCKWISE = 0x0200;
inline constexpr int32_t COG_ROTATE_COUNTER_CLOCKWISE = 0x0400;
inline constexpr int32_t COG_ROTATE_FORWARDS = 0x0800;
inline constexpr int32_t COG_ROTATE_REVERSE = 0x1000;
inline constexpr int32_t COG_DISAPPEAR = 0x2000;
inline constexpr int kCognitivActionCount = 14;

// --- Expressiv algorithms ---
inline constexpr int32_t EXP_NOT_DETECTED = 0x0000;
inline constexpr int32_t EXP_NEUTRAL = 0x0001;
inline constexpr int32_t EXP_BLINK = 0x0002;
inline constexpr int32_t EXP_WINK_LEFT = 0x0004;
inline constexpr int32_t EXP_WINK_RIGHT = 0x0008;
inline constexpr int32_t EXP_HORIEYE = 0x0010;
inline constexpr int32_t EXP_EYEBROW = 0x0020;
inline constexpr int32_t EXP_FURROW = 0x0040;
inline constexpr int32_t EXP_SMILE = 0x0080;
inline constexpr int32_t EXP_CLENCH = 0x0100;
inline constexpr int32_t EXP_LAUGH = 0x0200;
inline constexpr int32_t EXP_SMIRK_LEFT = 0x0400;
inline constexpr int32_t EXP_SMIRK_RIGHT = 0x0800;
inline constexpr int kExpressivAlgorithmCount = 12;  // EXP_NEUTRAL to EXP_SMIRK_RIGHT

// One flag per Cognitiv action in value order (COG_NEUTRAL first, COG_DISAPPEAR last).
using TCognitivActionBitField = std::array<bool, kCognitivActionCount>;
using TDynamicCognitivActionArray = std::vector<int32_t>;

// One threshold (0 to 1000) per algorithm, EXP_NEUTRAL to EXP_SMIRK_RIGHT in value order.
struct TExpressivThresholdsRec {
  std::array<int32_t, kExpressivAlgorithmCount> thresholds{};
};
void initExpressivThresholdsRec(TExpressivThresholdsRec& record);

struct TCognitivActionSensitivities {
  int32_t activationLevel = 3;
  int32_t action1Sensitivity = 5;
  int32_t action2Sensitivity = 5;
  int32_t action3Sensitivity = 5;
  int32_t action4Sensitivity = 5;
  bool operator==(const TCognitivActionSensitivities&) const = default;
};
void initCognitivActionSensitivities(TCognitivActionSensitivities& record);

// --- training ---
inline constexpr uint8_t trnmodeNone = 0;
inline constexpr uint8_t trnmodeCognitiv = 1;
inline constexpr uint8_t trnmodeExpressiv = 2;
inline constexpr uint8_t trnmodeAffectiv = 3;
std::string trainingModeToString(int mode);
bool isTrainingEndState(int state);
bool isTrainingInProgressState(int state);

// --- emotions (IDs 0 to 7) ---
inline constexpr int tcidNeutral = 0;
inline constexpr int tcidHappy = 1;
inline constexpr int tcidSad = 2;
inline constexpr int tcidAnger = 3;
inline constexpr int tcidFfear = 4;
inline constexpr int tcidInteresting = 5;
inline constexpr int tcidGrin = 6;
inline constexpr int tcidFunny = 7;
inline constexpr int32_t kEmotionActionMask =
    0x201C;  // COG_PULL, COG_LIFT, COG_DROP, COG_DISAPPEAR

struct TEmotionColor {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const TEmotionColor&) const = default;
};
std::string emotionIDToString(int id);
std::string emotionIDToStringEnum(int id);
TEmotionColor emotionIDToColor(int id);
int32_t emotionIDToCognitivAction(int id);
// True when b stands before a in the hierarchy.
bool isEmotionIDGreater(int a, int b, const std::vector<int>& hierarchy, bool raiseWhenMissing);

// --- contact quality and the sensor map ---
enum EE_EEG_ContactQuality_enum : int32_t {
  EEG_CQ_NO_SIGNAL = 0,
  EEG_CQ_VERY_BAD = 1,
  EEG_CQ_POOR = 2,
  EEG_CQ_FAIR = 3,
  EEG_CQ_GOOD = 4
};
inline constexpr int kContactQualityChannels = 17;
using TDynamicEEGContactQuality = std::vector<EE_EEG_ContactQuality_enum>;
TDynamicEEGContactQuality newContactQualityArray();

struct TSensorMapLocation {
  std::string name;
  int32_t sensorID = 0;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
using TDynamicSensorMapLocationArray = std::vector<TSensorMapLocation>;
TSensorMapLocation buildSensorMapLocation(int32_t sensorID, const std::string& name, int32_t X1,
                                          int32_t Y1, int32_t diameter);
TDynamicSensorMapLocationArray buildSensorMap();

// --- EmoState fields ---
enum TEmoStateFieldsEnum : int32_t {
  emofldTimeFromStart,
  emofldUserID,
  emofldWirelessSignalStatus,
  emofldBlink,
  emofldWinkLeft,
  emofldWinkRight,
  emofldLookLeft,
  emofldLookRight,
  emofldNeutral,
  emofldEyebrow,
  emofldFurrow,
  emofldSmile,
  emofldClench,
  emofldSmirkLeft,
  emofldSmirkRight,
  emofldLaugh,
  emofldShortTermExcitement,
  emofldLongTermExcitement,
  emofldEngagementBoredom,
  emofldFrustration,
  emofldMeditation,
  emofldCognitivAction,
  emofldCognitivPower,
  emofldLookUp,
  emofldLookDown,
  emofldLeftEyelid,
  emofldRightEyelid,
  emofldEyesLocationX,
  emofldEyesLocationY,
  emofldIsNeutralActive,
  emofldIsBlinkActive,
  emofldIsWinkLeftActive,
  emofldIsWinkRightActive,
  emofldIsEyebrowActive,
  emofldIsHoriEyeActive,
  emofldIsFurrowActive,
  emofldIsSmileActive,
  emofldIsClenchActive,
  emofldIsLaughActive,
  emofldIsSmirkLeftActive,
  emofldIsSmirkRightActive,
  emofldIsActiveAffExcitement,
  emofldIsActiveAffMeditation,
  emofldIsActiveAffFrustration,
  emofldIsActiveAffEngageBored,
  emofldIsActiveCognitiv,
  emofldBatteryStrength,
  emofldBatteryStrengthMax,
  emofldAryContactQuality
};
inline constexpr int kEmoStateFieldCount = 49;
using TDynamicEmoStateFieldsEnumArray = std::vector<TEmoStateFieldsEnum>;
std::string emoStateFieldIDToString(int field);

// --- turn directions ---
inline constexpr int tdirNone = 0;
inline constexpr int tdirForward = 1;
inline constexpr int tdirBackward = 2;
inline constexpr int tdirLeft = 3;
inline constexpr int tdirRight = 4;
inline constexpr int tdirCameraUp = 5;
inline constexpr int tdirCameraDown = 6;
std::string turnDirToString(int direction);

// --- constants ---
inline constexpr const char* EMOTIV_PROFILE_FILE_EXTENSION = "emu";
inline constexpr const char* BLANK_USER_PROFILE_FILE_NAME = "blank.emu";
inline constexpr int EMOTIV_ENGINE_POOL_SIZE = 10;
inline constexpr int EMOTIV_MAX_USER_ID = 9;  // user IDs are below 10
inline constexpr int EXPRESSIV_THRESHOLD_MIN = 0;
inline constexpr int EXPRESSIV_THRESHOLD_MAX = 1000;
inline constexpr int EMO_GYRO_LINE_INTERVAL_MS = 16;
inline constexpr int EMO_MIN_FULL_READ_INTERVAL_MS = 10;
inline constexpr int EMO_SIGNIFICANT_GYRO_MOVE = 7;  // a move counts when |delta| is above it
// Setting names that nothing reads.
inline constexpr const char* EMOTIV_SETTING_THRESHOLDS = "Thresholds";
inline constexpr const char* EMOTIV_SETTING_LEFT_SMIRK = "LeftSmirk";
inline constexpr const char* EMOTIV_SETTING_RIGHT_SMIRK = "RightSmirk";
inline constexpr const char* EMOTIV_SETTING_MAIN_COGNITIV_ACTION = "MainCognitivAction";

// True when |dx| or |dy| is above EMO_SIGNIFICANT_GYRO_MOVE (the test the gyro-line form makes).
bool isGyroDeltaSignificant(int32_t dx, int32_t dy);

// --- Cognitiv action conversions ---
std::string cognitivActionToString(int32_t action);
std::string cognitivActionToStringEnum(int32_t action);
// Without regard to case; unknown: raises when asked, else found := false and COG_NEUTRAL.
int32_t stringEnumToCognitivAction(const std::string& text, bool raiseOnError, bool& found);
int32_t stringEnumToCognitivAction(const std::string& text);  // raises
int32_t stringEnumToCognitivAction(const std::string& text, bool& found);
int cognitivActionIDToSeqNum(int32_t action);
std::string cognitivActionArrayToString(const TDynamicCognitivActionArray& actions);
TCognitivActionBitField cognitivActionBitsToBitField(uint32_t mask);
uint32_t bitFieldToCognitivActionMask(const TCognitivActionBitField& bits);
uint32_t cognitivActionsToLongWord(const TDynamicCognitivActionArray& actions);
TDynamicCognitivActionArray bitFieldToCognitivActionArray(const TCognitivActionBitField& bits,
                                                          bool leaveOutNeutral);
TDynamicCognitivActionArray cognitivActionMaskToArray(uint32_t mask);
bool getCogActionBitFieldByCogActionID(const TCognitivActionBitField& bits, int32_t action);
void addCognitivActionUnique(int32_t action, TDynamicCognitivActionArray& actions);
int indexOfCognitivAction(int32_t action, const TDynamicCognitivActionArray& actions);
bool areAllActionsPull(const TDynamicCognitivActionArray& actions);

// --- Expressiv conversions ---
int32_t stringEnumToExpressivAlgo(const std::string& text, bool raiseOnError, bool& found);
int32_t stringEnumToExpressivAlgo(const std::string& text);  // raises
int32_t stringEnumToExpressivAlgo(const std::string& text, bool& found);
std::string expressivAlgoToStringEnum(int32_t algorithm);
// The next algorithm in value order (EXP_NOT_DETECTED gives EXP_NEUTRAL); false after the last.
bool expActIDHasSuccessor(int32_t algorithm, int32_t& next);
void setExpressivThresholdInRec(TExpressivThresholdsRec& record, int32_t algorithm,
                                int32_t threshold);
int32_t getExpressivThresholdInRec(const TExpressivThresholdsRec& record, int32_t algorithm);
// The range check of setExpressivThresholdInRec on its own (the worker's setter uses it too).
void checkExpressivThreshold(int32_t threshold);
