/*
 * Builds the objects that carry single headset events and gives access to their contents. Each
 * line kind passes its engine and user IDs through the TEmoLine constructor, which refuses bad
 * ones, and then keeps its own copy of the event's fields. For EmoState lines, fieldRef maps a
 * field number to a place in that copy and a storage kind, and the variant getter and setter both
 * convert by that kind. The remaining functions answer questions about fields and lines: value
 * ranges, whether an Affectiv algorithm is active, whether a gyro move matters.
 */
#include "headset/emo_lines.h"

#include <atomic>
#include <cstdlib>

#include "rtl/exception.h"

namespace {

// Shared by the gyro lines of the whole process; being atomic, it hands out separate numbers even
// when lines are made on different threads.
std::atomic<int32_t> gyroLineCounter{0};

// The kind decides which type the untyped pointer is cast back to: Ext is a double, Int and UInt
// are 32-bit integers, Flag is a bool and Qualities is the contact quality list.
enum class FieldKind { Ext, Int, UInt, Flag, Qualities };
// The pointer leads into the record given to fieldRef, so it must not be kept longer than that
// record.
struct FieldRef {
  FieldKind kind;
  void* p;
};

// Where a field lives in the record and how it travels as a variant; -1 when none.
FieldRef fieldRef(TEmoStateFields& f, int field, const char* method) {
  using K = FieldKind;
  // A new field needs a row here, and its kind must match the member's real type: the void pointer
  // hides a mismatch from the compiler, and the getter and setter would then access the memory as
  // the wrong type. An unknown number raises with the calling method's name.
  switch (field) {
    case emofldTimeFromStart: return {K::Ext, &f.timeFromStart};
    case emofldUserID: return {K::Int, &f.userID};
    case emofldWirelessSignalStatus: return {K::Int, &f.wirelessSignalStatus};
    case emofldBlink: return {K::UInt, &f.blink};
    case emofldWinkLeft: return {K::UInt, &f.winkLeft};
    case emofldWinkRight: return {K::UInt, &f.winkRight};
    case emofldLookLeft: return {K::UInt, &f.lookLeft};
    case emofldLookRight: return {K::UInt, &f.lookRight};
    case emofldNeutral: return {K::Ext, &f.neutral};
    case emofldEyebrow: return {K::Ext, &f.eyebrow};
    case emofldFurrow: return {K::Ext, &f.furrow};
    case emofldSmile: return {K::Ext, &f.smile};
    case emofldClench: return {K::Ext, &f.clench};
    case emofldSmirkLeft: return {K::Ext, &f.smirkLeft};
    case emofldSmirkRight: return {K::Ext, &f.smirkRight};
    case emofldLaugh: return {K::Ext, &f.laugh};
    case emofldShortTermExcitement: return {K::Ext, &f.shortTermExcitement};
    case emofldLongTermExcitement: return {K::Ext, &f.longTermExcitement};
    case emofldEngagementBoredom: return {K::Ext, &f.engagementBoredom};
    case emofldFrustration: return {K::Ext, &f.frustration};
    case emofldMeditation: return {K::Ext, &f.meditation};
    case emofldCognitivAction: return {K::Int, &f.cognitivAction};
    case emofldCognitivPower: return {K::Ext, &f.cognitivPower};
    case emofldLookUp: return {K::UInt, &f.lookUp};
    case emofldLookDown: return {K::UInt, &f.lookDown};
    case emofldLeftEyelid: return {K::Ext, &f.leftEyelid};
    case emofldRightEyelid: return {K::Ext, &f.rightEyelid};
    case emofldEyesLocationX: return {K::Ext, &f.eyesLocationX};
    case emofldEyesLocationY: return {K::Ext, &f.eyesLocationY};
    case emofldIsNeutralActive: return {K::Flag, &f.isNeutralActive};
    case emofldIsBlinkActive: return {K::Flag, &f.isBlinkActive};
    case emofldIsWinkLeftActive: return {K::Flag, &f.isWinkLeftActive};
    case emofldIsWinkRightActive: return {K::Flag, &f.isWinkRightActive};
    case emofldIsEyebrowActive: return {K::Flag, &f.isEyebrowActive};
    case emofldIsHoriEyeActive: return {K::Flag, &f.isHoriEyeActive};
    case emofldIsFurrowActive: return {K::Flag, &f.isFurrowActive};
    case emofldIsSmileActive: return {K::Flag, &f.isSmileActive};
    case emofldIsClenchActive: return {K::Flag, &f.isClenchActive};
    case emofldIsLaughActive: return {K::Flag, &f.isLaughActive};
    case emofldIsSmirkLeftActive: return {K::Flag, &f.isSmirkLeftActive};
    case emofldIsSmirkRightActive: return {K::Flag, &f.isSmirkRightActive};
    case emofldIsActiveAffExcitement: return {K::Flag, &f.isActiveAffExcitement};
    case emofldIsActiveAffMeditation: return {K::Flag, &f.isActiveAffMeditation};
    case emofldIsActiveAffFrustration: return {K::Flag, &f.isActiveAffFrustration};
    case emofldIsActiveAffEngageBored: return {K::Flag, &f.isActiveAffEngageBored};
    case emofldIsActiveCognitiv: return {K::Flag, &f.isActiveCognitiv};
    case emofldBatteryStrength: return {K::UInt, &f.batteryStrength};
    case emofldBatteryStrengthMax: return {K::UInt, &f.batteryStrengthMax};
    case emofldAryContactQuality: return {K::Qualities, &f.aryContactQuality};
    default: throw Exception(std::string("(") + method + ") Invalid TEmoStateFieldEnum value.");
  }
}

void fitContactQualities(TDynamicEEGContactQuality& qualities) {
  // A longer list is cut and a shorter one is filled up with EEG_CQ_NO_SIGNAL; entries already
  // within the length keep their values.
  qualities.resize(kContactQualityChannels, EEG_CQ_NO_SIGNAL);
}

}  // namespace

void initEmoStateFields(TEmoStateFields& fields) { fields = TEmoStateFields{}; }

TEmoFieldMinMax defaultEmoFieldMinMax(int field) {
  // These ranges rest on the order of the enum, so moving or inserting a field between the end
  // points changes its answer without any compile error.
  const bool unitField = (field >= emofldBlink && field <= emofldRightEyelid) ||
                         (field >= emofldIsNeutralActive && field <= emofldIsActiveCognitiv);
  const bool signedField = field == emofldEyesLocationX || field == emofldEyesLocationY;
  const bool excluded = field == emofldTimeFromStart || field == emofldUserID ||
                        field == emofldWirelessSignalStatus || field == emofldBatteryStrength ||
                        field == emofldBatteryStrengthMax || field == emofldAryContactQuality;
  // This comes before the range tests, so an excluded field raises even if its number lies inside
  // one of the ranges.
  if (excluded)
    throw Exception(
        "(emoStateFieldsEnumToMinMax) This field should not be used for pattern recognition "
        "purposes.  Field ID: " +
        emoStateFieldIDToString(field) + "\r\n");
  if (!unitField && !signedField)
    throw Exception("(emoStateFieldsEnumToMinMax) Invalid TEmoStateFieldEnum value.");
  TEmoFieldMinMax result;
  // An eye location runs from -1 to 1 and so has range 2; the other accepted fields run from 0 to
  // 1 with range 1.
  result.minimum = signedField ? -1 : 0;
  result.maximum = 1;
  if (result.maximum <= result.minimum)
    throw Exception(
        "(emoStateFieldsEnumToMinMax) Invalid min/max values.  The maximum is less than or "
        "equal to the minimum. Field ID: " +
        emoStateFieldIDToString(field) + "\r\n");
  result.range = result.maximum - result.minimum;
  return result;
}

// These checks run before any derived part is built, so no line of any kind exists with a bad ID.
// Engine IDs run from 0 to EMOTIV_ENGINE_POOL_SIZE - 1, while EMOTIV_MAX_USER_ID itself is still
// accepted.
TEmoLine::TEmoLine(int32_t engineID, uint32_t userID)
    : TPostMessageUserData("TEmoLine"), engineID_(engineID), userID_(userID) {
  if (engineID < 0) throw Exception("(TEmoLine.Create) The Emotiv engine ID is negative.");
  if (engineID >= EMOTIV_ENGINE_POOL_SIZE)
    throw Exception("(TEmoLine.Create) The Emotiv engine ID is invalid.");
  if (userID > uint32_t(EMOTIV_MAX_USER_ID))
    throw Exception("(TEmoLine.Create) The Emotiv User ID is invalid.");
}

TEmoStateLine::TEmoStateLine(int32_t engineID, const TEmoStateFields& fields, TDateTime timestamp,
                             uint32_t userID)
    : TEmoLine(engineID, userID), fields_(fields), timestamp_(timestamp) {
  // A zero date/time counts as not set, which is also the value a default TDateTime member has
  // elsewhere in this program.
  if (timestamp == 0) throw Exception("(TEmoStateLine.Create) The system date/time is 0.");
  // Only the line's own copy is fitted; the caller's record keeps its length. Readers can then
  // rely on kContactQualityChannels entries.
  fitContactQualities(fields_.aryContactQuality);
}

Variant TEmoStateLine::getEmoStateField(int field) {
  const FieldRef ref = fieldRef(fields_, field, "getEmoStateField");
  switch (ref.kind) {
    case FieldKind::Ext: return Variant(*static_cast<double*>(ref.p));
    case FieldKind::Int: return Variant(int(*static_cast<int32_t*>(ref.p)));
    case FieldKind::UInt: return Variant((unsigned int)(*static_cast<uint32_t*>(ref.p)));
    // Flags travel as the integers 1 and 0, so callers that read fields as numbers can treat them
    // like any other value.
    case FieldKind::Flag: return Variant(int(*static_cast<bool*>(ref.p) ? 1 : 0));
    case FieldKind::Qualities: {
      const auto& q = *static_cast<TDynamicEEGContactQuality*>(ref.p);
      // Variant array bounds are inclusive, hence size - 1 as the upper one; the index equals the
      // position in the list.
      Variant array = VarArrayCreate(0, int(q.size()) - 1, varInteger);
      for (size_t i = 0; i < q.size(); ++i) VarArrayPut(array, Variant(int(q[i])), int(i));
      return array;
    }
  }
  // Each kind has returned by now; this only gives the function a result after the switch.
  return Variant();
}

void TEmoStateLine::setEmoStateField(int field, const Variant& value) {
  const FieldRef ref = fieldRef(fields_, field, "setEmoStateField");
  switch (ref.kind) {
    case FieldKind::Ext: *static_cast<double*>(ref.p) = value.AsDouble(); break;
    case FieldKind::Int: *static_cast<int32_t*>(ref.p) = value.AsInteger(); break;
    // Reading 64 bits first leaves room for the upper half of the unsigned range, such as
    // 3000000000, which a signed 32-bit integer can't hold.
    case FieldKind::UInt: *static_cast<uint32_t*>(ref.p) = uint32_t(value.AsInt64()); break;
    case FieldKind::Flag: *static_cast<bool*>(ref.p) = value.AsInt64() != 0; break;
    case FieldKind::Qualities: {
      auto& q = *static_cast<TDynamicEEGContactQuality*>(ref.p);
      // The bounds come from the array itself, so one that starts at 1 loads as well as one that
      // starts at 0.
      const int low = VarArrayLowBound(value, 1), high = VarArrayHighBound(value, 1);
      q.clear();
      for (int i = low; i <= high; ++i)
        q.push_back(EE_EEG_ContactQuality_enum(VarArrayGet(value, i).AsInteger()));
      // Restores the fixed length after a load: an array of three values sets the first three
      // channels and leaves the rest at no signal.
      fitContactQualities(q);
      break;
    }
  }
}

Variant TEmoStateLine::getCognitivActionPower(int32_t action) {
  // A line holds one current action with one power. If that is COG_ROTATE_CLOCKWISE at 0.6, asking
  // for it gives 0.6 and asking for COG_ROTATE_COUNTER_CLOCKWISE gives 0. While Cognitiv is
  // inactive the answer is 0 for each action, whatever power is stored.
  if (fields_.isActiveCognitiv && fields_.cognitivAction == action)
    return Variant(fields_.cognitivPower);
  return Variant(0);
}

TEmoFieldMinMax TEmoStateLine::emoStateFieldsEnumToMinMax(int field) {
  return defaultEmoFieldMinMax(field);
}

TEmoTrainingLine::TEmoTrainingLine(int32_t engineID, const TEmoTrainingFields& fields,
                                   uint32_t userID)
    : TEmoLine(engineID, userID), fields_(fields) {}

TEmoProfileLine::TEmoProfileLine(int32_t engineID, const TEmoProfileFields& fields, uint32_t userID)
    : TEmoLine(engineID, userID), fields_(fields) {}

// The event time is the moment this object is built, not a time handed in by the caller.
TEmoCustomEventLine::TEmoCustomEventLine(int32_t engineID, uint8_t customEventID, uint32_t userID)
    : TEmoLine(engineID, userID), customEventID_(customEventID), eventTime_(Now()) {}

// The base constructor runs first, so a line refused for its IDs uses up no sequence number.
TEmoGyroLine::TEmoGyroLine(int32_t engineID, const std::string& author,
                           const TEmoGyroFields& fields, uint32_t userID)
    : TEmoLine(engineID, userID),
      fields_(fields),
      sequenceNumber_(gyroLineCounter.fetch_add(1)),
      author_(author) {}

void TEmoGyroLine::setAuthor(const std::string& author) {
  // The author can be set once: a line made with an empty author takes one later, and after that a
  // second call raises, even with the same name.
  if (!author_.empty())
    throw Exception("(TEmoGyroLine.setAuthor) The author field already has a value.");
  author_ = author;
}

TEmoProfileChangedLine::TEmoProfileChangedLine(int32_t engineID, uint32_t userID,
                                               const std::string& oldProfile,
                                               const std::string& newProfile)
    : TEmoLine(engineID, userID),
      eventTime_(Now()),
      oldProfile_(oldProfile),
      newProfile_(newProfile) {}

bool isAffectivField(int field) {
  // Tests by enum order, whereas isAffectivAlgoActive lists its fields one by one. A new Affectiv
  // field has to be placed within this range and also added there, or that function raises for it.
  return field >= emofldShortTermExcitement && field <= emofldMeditation;
}

bool isAffectivAlgoActive(int field, const IPtr<IEmoStateLine>& line) {
  if (!line) throw Exception("(isAffectivAlgoActive) The IEmoStateLine object is unassigned.");
  TEmoStateFields f;
  line->getEmoStateFields(f);
  switch (field) {
    // Both excitement fields depend on the same algorithm and so share one flag.
    case emofldShortTermExcitement:
    case emofldLongTermExcitement: return f.isActiveAffExcitement;
    case emofldEngagementBoredom: return f.isActiveAffEngageBored;
    case emofldFrustration: return f.isActiveAffFrustration;
    case emofldMeditation: return f.isActiveAffMeditation;
    default: throw Exception("(isAffectivAlgoActive) Field ID is not an Affectiv field.");
  }
}

bool isGyroMoveSignificant(const IPtr<IEmoGyroLine>& line) {
  // A nil line raises instead of counting as no movement, so a caller can't mistake a missing line
  // for a head at rest.
  if (!line) throw Exception("(isGyroMoveSignificant) The IEmoGyroLine object is unassigned.");
  TEmoGyroFields f;
  line->getGyroFields(f);
  return isGyroDeltaSignificant(f.deltaX, f.deltaY);
}
