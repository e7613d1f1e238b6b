/*
 * Translates the headset's numeric codes to and from text, colours, bit masks and sensor
 * positions, mostly by lookup in constant tables. For cognitiv actions the table place is also the
 * sequence number and the bit number, so the mask, bit field and array functions all depend on the
 * order of that table. The expressiv table has one leading entry that has no threshold, which
 * shifts the places in the threshold record by one. Most lookups raise on an unknown code; the
 * text parsers can report it through a flag instead.
 */
#include "headset/emotiv_vocabulary.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

struct CognitivActionName {
  int32_t action;
  const char* enumText;  // as cognitivActionToStringEnum writes it
  const char* display;
};

// The order is a contract: a place here is the sequence number, and bit i of a mask stands for
// entry i. Each action value must therefore equal 1 << place, as with COG_DISAPPEAR, 8192, at
// place 13. Moving a row changes the meaning of masks.
constexpr CognitivActionName kCognitivActions[kCognitivActionCount] = {
    {COG_NEUTRAL, "COG_NEUTRAL", "Neutral"},
    {COG_PUSH, "COG_PUSH", "Push"},
    {COG_PULL, "COG_PULL", "Pull"},
    {COG_LIFT, "COG_LIFT", "Lift"},
    {COG_DROP, "COG_DROP", "Drop"},
    {COG_LEFT, "COG_LEFT", "Left"},
    {COG_RIGHT, "COG_RIGHT", "Right"},
    {COG_ROTATE_LEFT, "COG_ROTATE_LEFT", "Rotate Left"},
    {COG_ROTATE_RIGHT, "COG_ROTATE_RIGHT", "Rotate Right"},
    {COG_ROTATE_CLOCKWISE, "COG_ROTATE_CLOCKWISE", "Rotate Clockwise"},
    {COG_ROTATE_COUNTER_CLOCKWISE, "COG_ROTATE_COUNTER_CLOCKWISE", "Rotate Counter-Clockwise"},
    {COG_ROTATE_FORWARDS, "COG_ROTATE_FORWARDS", "Rotate Forwards"},
    {COG_ROTATE_REVERSE, "COG_ROTATE_REVERSE", "Rotate Reverse"},
    // Written with "ROTATE" but read back only as "COG_DISAPPEAR".
    {COG_DISAPPEAR, "COG_ROTATE_DISAPPEAR", "Disappear"},
};

// The sequence number of an action value, or -1.
int seqNumOf(int32_t action) {
  for (int i = 0; i < kCognitivActionCount; ++i)
    if (kCognitivActions[i].action == action) return i;
  return -1;
}

// The caller passes its own name, so the message shows which conversion was given the bad value.
const CognitivActionName& cognitivActionEntry(int32_t action, const char* function) {
  int i = seqNumOf(action);
  if (i < 0) throw Exception(std::string("(") + function + ") Invalid cognitiv action type.");
  return kCognitivActions[i];
}

struct ExpressivAlgoName {
  int32_t algorithm;
  const char* text;
};

// EXP_NOT_DETECTED takes place 0 on top of the counted algorithms, hence the + 1 here and the <=
// in the search below. expActIDHasSuccessor walks this order.
constexpr ExpressivAlgoName kExpressivAlgos[kExpressivAlgorithmCount + 1] = {
    {EXP_NOT_DETECTED, "EXP_NOT_DETECTED"},
    {EXP_NEUTRAL, "EXP_NEUTRAL"},
    {EXP_BLINK, "EXP_BLINK"},
    {EXP_WINK_LEFT, "EXP_WINK_LEFT"},
    {EXP_WINK_RIGHT, "EXP_WINK_RIGHT"},
    {EXP_HORIEYE, "EXP_HORIEYE"},
    {EXP_EYEBROW, "EXP_EYEBROW"},
    {EXP_FURROW, "EXP_FURROW"},
    {EXP_SMILE, "EXP_SMILE"},
    {EXP_CLENCH, "EXP_CLENCH"},
    {EXP_LAUGH, "EXP_LAUGH"},
    {EXP_SMIRK_LEFT, "EXP_SMIRK_LEFT"},
    {EXP_SMIRK_RIGHT, "EXP_SMIRK_RIGHT"},
};

int expressivIndexOf(int32_t algorithm) {
  for (int i = 0; i <= kExpressivAlgorithmCount; ++i)
    if (kExpressivAlgos[i].algorithm == algorithm) return i;
  return -1;
}

// The record's place of an algorithm EXP_NEUTRAL to EXP_SMIRK_RIGHT, or -1.
int thresholdIndexOf(int32_t algorithm) {
  int i = expressivIndexOf(algorithm);
  // Covers both -1 (unknown) and 0 (EXP_NOT_DETECTED), neither of which has a threshold.
  // EXP_NEUTRAL at place 1 gives 0 and EXP_SMIRK_RIGHT at place 12 gives 11.
  return i <= 0 ? -1 : i - 1;
}

struct Emotion {
  const char* text;
  const char* enumText;
  TEmotionColor color;
  int32_t action;  // 0: none
};

// The emotion ID is the index, so the rows can not be reordered freely, and the range test in
// emotionEntry must follow the size. Colours are not unique: "anger" and "funny" share one, so an
// emotion can not be found from its colour.
constexpr Emotion kEmotions[8] = {
    {"neutral", "tcidNeutral", {255, 255, 255}, COG_NEUTRAL},
    {"happy", "tcidHappy", {255, 255, 0}, COG_LIFT},
    {"sad", "tcidSad", {128, 128, 128}, COG_DROP},
    {"anger", "tcidAnger", {255, 0, 0}, COG_DISAPPEAR},
    {"fear", "tcidFfear", {0, 255, 255}, COG_PULL},
    {"interesting", "tcidInteresting", {0, 0, 255}, 0},
    {"grin", "tcidGrin", {0, 128, 0}, 0},
    {"funny", "tcidFunny", {255, 0, 0}, 0},
};

const Emotion& emotionEntry(int id, const char* function) {
  if (id < 0 || id > 7) throw Exception(std::string("(") + function + ") Invalid emotion ID.");
  return kEmotions[id];
}

// Indexed directly by the field number, so a name inserted in the middle would shift the names of
// all the fields after it.
constexpr const char* kEmoStateFieldNames[kEmoStateFieldCount] = {
    "TimeFromStart",
    "UserID",
    "WirelessSignalStrength",
    "Blink",
    "WinkLeft",
    "WinkRight",
    "LookLeft",
    "LookRight",
    "Neutral",
    "Eyebrow",
    "Furrow",
    "Smile",
    "Clench",
    "Smirk Left",
    "Smirk Right",
    "Laugh",
    "Short Term Excitement",
    "Long Term Excitement",
    "EngagementBordoem",
    "Frustration",
    "Meditation",
    "CognitivAction",
    "CognitivPower",
    "LookUp",
    "LookDown",
    "LeftEyelid",
    "RightEyelid",
    "EyesLocationX",
    "EyesLocationY",
    "isNeutralActive",
    "isBlinkActive",
    "isWinkLeftActive",
    "isWinkRightActive",
    "isEyebrowActive",
    "isHoriEyeActive",
    "isFurrowActive",
    "isSmileActive",
    "isClenchActive",
    "isLaughActive",
    "isSmirkLeftActive",
    "isSmirkRightActive",
    "isActiveAffExcitement",
    "isActiveAffMeditation",
    "isActiveAffFrustration",
    "isActiveAffEngageBored",
    "isActiveCognitiv",
    "batteryStrength",
    "batteryStrengthMax",
    "aryContactQuality",
};

}  // namespace

// Writes the zeros directly, without the range test that setExpressivThresholdInRec applies.
void initExpressivThresholdsRec(TExpressivThresholdsRec& record) { record.thresholds.fill(0); }

void initCognitivActionSensitivities(TCognitivActionSensitivities& record) {
  record = TCognitivActionSensitivities{};
}

std::string trainingModeToString(int mode) {
  switch (mode) {
    case trnmodeNone: return "(none)";
    case trnmodeCognitiv: return "Cognitiv";
    case trnmodeExpressiv: return "Expressiv";
    case trnmodeAffectiv: return "Affectiv";
  }
  throw Exception("(trainingModeToString) Invalid training mode.");
}

bool isTrainingEndState(int state) { return state == 4 || state == 5 || state == 6; }

// Whatever is not 0, 4, 5 or 6 counts as in progress, including numbers that no other function
// here knows.
bool isTrainingInProgressState(int state) { return state != 0 && !isTrainingEndState(state); }

std::string emotionIDToString(int id) { return emotionEntry(id, "emotionIDToString").text; }

std::string emotionIDToStringEnum(int id) {
  return emotionEntry(id, "emotionIDToStringEnum").enumText;
}

TEmotionColor emotionIDToColor(int id) { return emotionEntry(id, "emotionIDToColor").color; }

int32_t emotionIDToCognitivAction(int id) {
  const Emotion& e = emotionEntry(id, "emotionIDToCognitivAction");
  // Emotions 5 to 7 have a name and a colour but no action, so they raise here although the other
  // emotion functions accept them.
  if (e.action == 0) throw Exception("(emotionIDToCognitivAction) Invalid emotion ID.");
  return e.action;
}

bool isEmotionIDGreater(int a, int b, const std::vector<int>& hierarchy, bool raiseWhenMissing) {
  auto ia = std::find(hierarchy.begin(), hierarchy.end(), a);
  auto ib = std::find(hierarchy.begin(), hierarchy.end(), b);
  if (ia == hierarchy.end() || ib == hierarchy.end()) {
    if (raiseWhenMissing)
      throw Exception(
          "(isEmotionIDGreater) One or both of the emotion IDs were not found in the hierarchy "
          "array.");
    // A false answer can therefore also mean that an ID is missing, not just that a is not
    // greater.
    return false;
  }
  // The emotion that stands later in the hierarchy is the greater one. With {3, 1, 0}, a = 0 and b
  // = 3, the places are 2 and 0, so the answer is true. Equal IDs give false, and a repeated ID
  // counts at its first place.
  return ib < ia;
}

TDynamicEEGContactQuality newContactQualityArray() {
  return TDynamicEEGContactQuality(kContactQualityChannels, EEG_CQ_NO_SIGNAL);
}

TSensorMapLocation buildSensorMapLocation(int32_t sensorID, const std::string& name, int32_t X1,
                                          int32_t Y1, int32_t diameter) {
  TSensorMapLocation loc;
  // Trimmed before the test, so a name of blanks is refused as well.
  loc.name = Trim(name);
  if (loc.name.empty()) throw Exception("(buildSensorMapLocation) The name is empty.");
  if (X1 < 0) throw Exception("(buildSensorMapLocation) X1 is less than zero.");
  if (Y1 < 0) throw Exception("(buildSensorMapLocation) Y1 is less than zero.");
  if (diameter < 1)
    throw Exception(
        "(buildSensorMapLocation) The diameter for drawing the circle glyph is less than 1.");
  loc.sensorID = sensorID;
  loc.X1 = X1;
  loc.Y1 = Y1;
  // The glyph's bounding box: with a diameter of 11, ED_AF3 at 32, 23 ends at 43, 34.
  loc.X2 = X1 + diameter;
  loc.Y2 = Y1 + diameter;
  return loc;
}

TDynamicSensorMapLocationArray buildSensorMap() {
  struct Row {
    const char* name;
    int32_t id, x1, y1;
  };
  // The two reference sensors, IDs 0 and 1, come last, so a place in the resulting array is not a
  // sensor ID: place 0 holds ID 3. Look entries up by sensorID.
  static constexpr Row kRows[] = {
      {"ED_AF3", 3, 32, 23},   {"ED_F7", 4, 16, 40},   {"ED_F3", 5, 43, 39},
      {"ED_FC5", 6, 26, 51},   {"ED_T7", 7, 9, 66},    {"ED_P7", 8, 26, 99},
      {"ED_O1", 9, 42, 115},   {"ED_O2", 10, 69, 115}, {"ED_P8", 11, 85, 99},
      {"ED_T8", 12, 102, 66},  {"ED_FC6", 13, 85, 51}, {"ED_F4", 14, 68, 39},
      {"ED_F8", 15, 96, 41},   {"ED_AF4", 16, 79, 23}, {"ED_REF_1", 0, 15, 81},
      {"ED_REF_2", 1, 95, 81},
  };
  TDynamicSensorMapLocationArray map;
  for (const Row& r : kRows) map.push_back(buildSensorMapLocation(r.id, r.name, r.x1, r.y1, 11));
  return map;
}

std::string emoStateFieldIDToString(int field) {
  if (field < 0 || field >= kEmoStateFieldCount)
    throw Exception("(emoStateFieldIDToString) Invalid TEmoStateFieldEnum value.");
  return kEmoStateFieldNames[field];
}

std::string turnDirToString(int direction) {
  static constexpr const char* kNames[] = {"(none)", "forward",   "backward",   "left",
                                           "right",  "camera up", "camera down"};
  // The upper limit is the last index of kNames and must change together with it.
  if (direction < 0 || direction > 6) throw Exception("(turnDirToString) Invalid turn direction.");
  return kNames[direction];
}

bool isGyroDeltaSignificant(int32_t dx, int32_t dy) {
  // Each axis is tested by itself, and a move of exactly the limit is not yet significant.
  return std::abs(dx) > EMO_SIGNIFICANT_GYRO_MOVE || std::abs(dy) > EMO_SIGNIFICANT_GYRO_MOVE;
}

std::string cognitivActionToString(int32_t action) {
  return cognitivActionEntry(action, "cognitivActionToString").display;
}

std::string cognitivActionToStringEnum(int32_t action) {
  return cognitivActionEntry(action, "cognitivActionToStringEnum").enumText;
}

// The whole text must match a name in any case; it is not trimmed. When raiseOnError is false, a
// failure returns COG_NEUTRAL, which is also a valid result, so the caller has to look at found.
int32_t stringEnumToCognitivAction(const std::string& text, bool raiseOnError, bool& found) {
  found = true;
  for (const auto& a : kCognitivActions) {
    // 8192 is read back by its plain name only.
    const char* name = a.action == COG_DISAPPEAR ? "COG_DISAPPEAR" : a.enumText;
    if (SameText(text, name)) return a.action;
  }
  if (raiseOnError)
    throw Exception("(stringEnumToCognitivAction) Invalid string: " + LowerCase(text));
  found = false;
  return COG_NEUTRAL;
}

int32_t stringEnumToCognitivAction(const std::string& text) {
  // Needed only to fill the parameter: a failure raises before the flag could matter.
  bool found = false;
  return stringEnumToCognitivAction(text, true, found);
}

int32_t stringEnumToCognitivAction(const std::string& text, bool& found) {
  return stringEnumToCognitivAction(text, false, found);
}

int cognitivActionIDToSeqNum(int32_t action) {
  int i = seqNumOf(action);
  if (i < 0) throw Exception("(cognitivActionIDToSeqNum) Invalid cognitiv action type.");
  return i;
}

// Gives text such as "[COG_PUSH, COG_PULL]", or "[]" for an empty array; an unknown action raises.
std::string cognitivActionArrayToString(const TDynamicCognitivActionArray& actions) {
  std::string text = "[";
  for (size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) text += ", ";
    text += cognitivActionToStringEnum(actions[i]);
  }
  return text + "]";
}

TCognitivActionBitField cognitivActionBitsToBitField(uint32_t mask) {
  TCognitivActionBitField bits{};
  // Bits above the last table place are dropped without an error. A mask of 6 sets places 1 and 2,
  // COG_PUSH and COG_PULL.
  for (int i = 0; i < kCognitivActionCount; ++i) bits[i] = (mask & (1u << i)) != 0;
  return bits;
}

uint32_t bitFieldToCognitivActionMask(const TCognitivActionBitField& bits) {
  uint32_t mask = 0;
  for (int i = 0; i < kCognitivActionCount; ++i)
    if (bits[i]) mask |= 1u << i;
  return mask;
}

uint32_t cognitivActionsToLongWord(const TDynamicCognitivActionArray& actions) {
  uint32_t mask = 0;
  for (int32_t a : actions) {
    // The values are combined as they are, so each must be exactly one known action: a value that
    // already combines two would otherwise set two bits unnoticed. Duplicates have no effect, and
    // an empty array gives 0.
    if (seqNumOf(a) < 0)
      throw Exception("(cognitivActionsToLongWord::setActionField) Invalid cognitiv action type.");
    mask |= uint32_t(a);
  }
  return mask;
}

TDynamicCognitivActionArray bitFieldToCognitivActionArray(const TCognitivActionBitField& bits,
                                                          bool leaveOutNeutral) {
  TDynamicCognitivActionArray actions;
  // The result follows table order. An array turned into a mask and back therefore comes out
  // sorted by sequence number and without duplicates.
  for (int i = 0; i < kCognitivActionCount; ++i) {
    if (!bits[i]) continue;
    // Place 0 is COG_NEUTRAL.
    if (i == 0 && leaveOutNeutral) continue;
    actions.push_back(kCognitivActions[i].action);
  }
  return actions;
}

TDynamicCognitivActionArray cognitivActionMaskToArray(uint32_t mask) {
  return bitFieldToCognitivActionArray(cognitivActionBitsToBitField(mask), false);
}

bool getCogActionBitFieldByCogActionID(const TCognitivActionBitField& bits, int32_t action) {
  int i = seqNumOf(action);
  if (i < 0) throw Exception("(getCogActionBitFieldByCogActionID) Invalid cognitiv action type.");
  return bits[i];
}

void addCognitivActionUnique(int32_t action, TDynamicCognitivActionArray& actions) {
  // Keeps the order of first insertion. The action is not checked against the table, so an unknown
  // value is stored too.
  if (indexOfCognitivAction(action, actions) < 0) actions.push_back(action);
}

int indexOfCognitivAction(int32_t action, const TDynamicCognitivActionArray& actions) {
  auto it = std::find(actions.begin(), actions.end(), action);
  return it == actions.end() ? -1 : int(it - actions.begin());
}

bool areAllActionsPull(const TDynamicCognitivActionArray& actions) {
  // The empty test is needed because std::all_of is true for an empty range.
  return !actions.empty() &&
         std::all_of(actions.begin(), actions.end(), [](int32_t a) { return a == COG_PULL; });
}

// Follows the same contract as stringEnumToCognitivAction: EXP_NOT_DETECTED is both the failure
// value and a name that can be read, so only found tells them apart.
int32_t stringEnumToExpressivAlgo(const std::string& text, bool raiseOnError, bool& found) {
  found = true;
  for (const auto& a : kExpressivAlgos)
    if (SameText(text, a.text)) return a.algorithm;
  if (raiseOnError)
    throw Exception("(stringEnumToExpressivAlgo) Invalid string: " + LowerCase(text));
  found = false;
  return EXP_NOT_DETECTED;
}

int32_t stringEnumToExpressivAlgo(const std::string& text) {
  bool found = false;
  return stringEnumToExpressivAlgo(text, true, found);
}

int32_t stringEnumToExpressivAlgo(const std::string& text, bool& found) {
  return stringEnumToExpressivAlgo(text, false, found);
}

std::string expressivAlgoToStringEnum(int32_t algorithm) {
  int i = expressivIndexOf(algorithm);
  if (i < 0) throw Exception("(stringEnumToExpressivAlgo) Invalid Expressiv Algo.");
  return kExpressivAlgos[i].text;
}

bool expActIDHasSuccessor(int32_t algorithm, int32_t& next) {
  int i = expressivIndexOf(algorithm);
  if (i < 0) throw Exception("(expActIDHasSuccessor) Invalid Expressiv algorithm ID.");
  // The last entry has no successor, and next is then left untouched. Starting at EXP_NOT_DETECTED
  // and repeating until false visits the whole table.
  if (i == kExpressivAlgorithmCount) return false;
  next = kExpressivAlgos[i + 1].algorithm;
  return true;
}

// Both limits are themselves allowed.
void checkExpressivThreshold(int32_t threshold) {
  if (threshold < EXPRESSIV_THRESHOLD_MIN || threshold > EXPRESSIV_THRESHOLD_MAX)
    throw Exception("(setExpressivThresholdInRec) Threshold must be in the range of " +
                    IntToStr(EXPRESSIV_THRESHOLD_MIN) + " to " + IntToStr(EXPRESSIV_THRESHOLD_MAX) +
                    ": " + IntToStr(threshold));
}

void setExpressivThresholdInRec(TExpressivThresholdsRec& record, int32_t algorithm,
                                int32_t threshold) {
  // Both checks come before the write, so a refused call leaves the record as it was. With both
  // arguments bad, the threshold is the one reported.
  checkExpressivThreshold(threshold);
  int i = thresholdIndexOf(algorithm);
  if (i < 0) throw Exception("(setExpressivThresholdInRec) Invalid Expressiv Algorithm ID.");
  record.thresholds[size_t(i)] = threshold;
}

int32_t getExpressivThresholdInRec(const TExpressivThresholdsRec& record, int32_t algorithm) {
  // EXP_NOT_DETECTED raises here just like an unknown number. The stored value is returned without
  // a range test, so a freshly initialised record gives 0.
  int i = thresholdIndexOf(algorithm);
  if (i < 0) throw Exception("(getExpressivThresholdInRec) Invalid Expressiv Algorithm ID.");
  return record.thresholds[size_t(i)];
}
