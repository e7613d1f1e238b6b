#pragma once
// TVSI_EmoExpressivComponent: the subscriber component with begin and end events per facial
// expression field (blink, winks, looks, neutral, brow raise, furrow, smile, clench, smirks,
// laugh), found by comparing each EmoState line with the previous one against the field's
// threshold, and one event per Cognitiv action (OnCog_PUSH and its kin) after the Cognitiv
// field event. Handlers receive the previous and the current value as they are (an extended
// field's power as a fraction).
// Threads: the GUI thread only, as its base.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "headset/vsi_emotiv_component.h"

using TEmoComp_OnExpressivEventProc_integer =
    std::function<void(TVSI_EmotivComponent* Sender, const IPtr<IEmoStateLine>& intfEmoStateLine,
                       int32_t ePreviousValue, int32_t eCurrentValue, bool& allow)>;
using TEmoComp_OnExpressivEventProc_extended =
    std::function<void(TVSI_EmotivComponent* Sender, const IPtr<IEmoStateLine>& intfEmoStateLine,
                       double iPreviousValue, double iCurrentValue, bool& allow)>;

inline constexpr int32_t EXPRESSIV_INTEGER_THRESHOLD = 1;
inline constexpr double EXPRESSIV_EXTENDED_THRESHOLD = 0.1;

struct TEmoExpEventProcPair_integer {
  TEmoStateFieldsEnum field;
  int32_t threshold;
  TEmoComp_OnExpressivEventProc_integer* beginEvent;  // the component's property, or nil
  TEmoComp_OnExpressivEventProc_integer* endEvent;
};
struct TEmoExpEventProcPair_extended {
  TEmoStateFieldsEnum field;
  double threshold;
  TEmoComp_OnExpressivEventProc_extended* beginEvent;
  TEmoComp_OnExpressivEventProc_extended* endEvent;
};
using TDynamicEmoExpEventProcPairArray_integer = std::vector<TEmoExpEventProcPair_integer>;
using TDynamicEmoExpEventProcPairArray_extended = std::vector<TEmoExpEventProcPair_extended>;
using TDynamicCognitivFieldProcArray = std::array<TEmoComp_OnCognitivFieldProc, kCognitivActionCount>;

class TVSI_EmoExpressivComponent : public TVSI_EmotivComponent {
 public:
  RTL_CLASS_NAME(TVSI_EmoExpressivComponent, TVSI_EmotivComponent)
  explicit TVSI_EmoExpressivComponent(TComponent* AOwner);

  TEmoComp_OnExpressivEventProc_integer OnExp_Blink, OnExp_WinkLeft, OnExp_WinkRight;
  TEmoComp_OnExpressivEventProc_integer OnExp_LookLeft_begin, OnExp_LookLeft_end;
  TEmoComp_OnExpressivEventProc_integer OnExp_LookRight_begin, OnExp_LookRight_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_Neutral_begin, OnExp_Neutral_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_RaiseBrow_begin, OnExp_Raisebrow_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_FurrowBrow_begin, OnExp_FurrowBrow_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_Smile_begin, OnExp_Smile_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_Clench_begin, OnExp_Clench_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_SmirkLeft_begin, OnExp_SmirkLeft_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_SmirkRight_begin, OnExp_SmirkRight_end;
  TEmoComp_OnExpressivEventProc_extended OnExp_Laugh_begin, OnExp_Laugh_end;
  bool trace = false;  // kept for the form files; nothing reads it

  // The OnCog_ handler of a Cognitiv action, by the action's bit value; a value that maps
  // outside the 14 actions raises.
  TEmoComp_OnCognitivFieldProc& OnCog(int32_t actionBit);
  TEmoComp_OnCognitivFieldProc& OnCog_NEUTRAL() { return OnCog(COG_NEUTRAL); }
  TEmoComp_OnCognitivFieldProc& OnCog_PUSH() { return OnCog(COG_PUSH); }
  TEmoComp_OnCognitivFieldProc& OnCog_PULL() { return OnCog(COG_PULL); }
  TEmoComp_OnCognitivFieldProc& OnCog_LIFT() { return OnCog(COG_LIFT); }
  TEmoComp_OnCognitivFieldProc& OnCog_DROP() { return OnCog(COG_DROP); }
  TEmoComp_OnCognitivFieldProc& OnCog_LEFT() { return OnCog(COG_LEFT); }
  TEmoComp_OnCognitivFieldProc& OnCog_RIGHT() { return OnCog(COG_RIGHT); }
  TEmoComp_OnCognitivFieldProc& OnCog_ROTATE_LEFT() { return OnCog(COG_ROTATE_LEFT); }
  TEmoComp_OnCognitivFieldProc& OnCog_ROTATE_RIGHT() { return OnCog(COG_ROTATE_RIGHT); }
  TEmoComp_OnCognitivFieldProc& OnCog_ROTATE_CLOCKWISE() { return OnCog(COG_ROTATE_CLOCKWISE); }
  TEmoComp_OnCognitivFieldProc& OnCog_ROTATE_COUNTER_CLOCKWISE() {
    return OnCog(COG_ROTATE_COUNTER_CLOCKWISE);
  }
  TEmoComp_OnCognitivFieldProc& OnCog_ROTATE_FORWARDS() { return OnCog(COG_ROTATE_FORWARDS); }
  TEmoComp_OnCognitivFieldProc& OnCog_ROTATE_REVERSE() { return OnCog(COG_ROTATE_REVERSE); }
  TEmoComp_OnCognitivFieldProc& OnCog_DISAPPEAR() { return OnCog(COG_DISAPPEAR); }

  // Also builds the event pairs.
  void Loaded() override;
  // Also lets go of the previous EmoState line.
  void notifyShutdown() override;

  const TDynamicEmoExpEventProcPairArray_integer& integerPairs() const { return integerPairs_; }
  const TDynamicEmoExpEventProcPairArray_extended& extendedPairs() const { return extendedPairs_; }

 protected:
  void doEmoStateLine(const IPtr<IEmoStateLine>& line, bool& allow) override;
  void doCognitivField(TDateTime timestamp, int32_t action, double power,
                       bool isCognitivActive) override;

 private:
  static int cogActPropNdxToRealIndex(int32_t actionBit);
  void addEventPair_integer(TEmoStateFieldsEnum field, TEmoComp_OnExpressivEventProc_integer* begin,
                            TEmoComp_OnExpressivEventProc_integer* end);
  void addEventPair_extended(TEmoStateFieldsEnum field,
                             TEmoComp_OnExpressivEventProc_extended* begin,
                             TEmoComp_OnExpressivEventProc_extended* end);
  void buildEventPairs();
  void runFieldTests(const IPtr<IEmoStateLine>& line, bool begin, bool& allow);

  TDynamicEmoExpEventProcPairArray_integer integerPairs_;
  TDynamicEmoExpEventProcPairArray_extended extendedPairs_;
  // The 13 fields in the order they are examined: true for an integer pair's index.
  std::vector<std::pair<bool, size_t>> fieldOrder_;
  TDynamicCognitivFieldProcArray onCog_;
  IPtr<IEmoStateLine> previousLine_;
};
