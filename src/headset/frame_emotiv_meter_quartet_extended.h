#pragma once
// TframeEmotivMeterQuartetExtended: four meters for the emotions happy, sad, anger and fear,
// read from the Cognitiv actions they are trained as (short-term averages of the Cognitiv
// transform), each with a threshold shared by every quartet. On every EmoState line an emotion
// at or above its threshold flashes the "Tag" LED and calls the host back (no re-arming: again
// on every line while it stays high); within the first second after formShowRetriggerCheck a
// level above half the threshold fires nothing.
// Threads: the GUI thread only (lines through the frame's headset component, the timers). It
// asks the publisher to activate trained actions; it never calls the engine itself.
#include <cstdint>
#include <memory>
#include <vector>

#include "headset/frame_emo_plimsy_meters.h"

class TEmoTransformCognitiv_hsfa;
class TEmoTransformData;
class TVSI_EmotivComponent;

inline constexpr UINT QUARTET_UPDATE_MS = 250;
inline constexpr UINT QUARTET_TAG_LED_MS = 200;
inline constexpr int32_t QUARTET_SHORT_MS = 750;
inline constexpr int32_t QUARTET_LONG_MS = 3000;

class TframeEmotivMeterQuartetExtended : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmotivMeterQuartetExtended, TFrame)
  explicit TframeEmotivMeterQuartetExtended(TComponent* AOwner);
  ~TframeEmotivMeterQuartetExtended() override;

  // --- design-time components ---
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_happy;
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_sad;
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_anger;
  TframeZMeterVerticalWithTrackbar* frameZMeterVerticalWithTrackbar_fear;
  TVSI_EmotivComponent* emoCompEMQFrame_;
  TPanel* pnlBottom;
  TLabel* lblMinActivation;
  TLabel* lblTimeInactiveMS;
  TLabel* lblTagged;
  TRoundLED* ledEmoTagged;
  TTimer* timUpdate;

  TOnEmotionTrigger onEmotionTrigger;

  void setActive(bool value);
  bool isActive() const { return active_; }
  void formShowRetriggerCheck();
  // The meter of emotion 1..4; 0 and above 4 raise.
  TframeZMeterVerticalWithTrackbar* updateMeterByEmotionID(int32_t emotionID) const;
  // One EmoState line, as the component delivers it.
  void emoStateLine(const IPtr<IEmoStateLine>& line);
  // Recomputes every quartet's colour zones and makes the others reload their thresholds.
  void updateGlobalRegistry();
  bool isTagLedLit() const;

  void WMInitialize(TMessage& message);
  void notifyShutdown() override;

  static std::vector<TframeEmotivMeterQuartetExtended*> allFrames();

 private:
  void doUpdateOneEmoQuartetMeter(int32_t emotionID, const IPtr<IEmoStateLine>& line);
  void setColorZones();
  void updateTick();
  void log(const std::string& text) const;

  bool active_ = false;
  TDateTime formShowTime_ = 0;
  TDateTime lastInactivityTime_ = 0;
  std::unique_ptr<TEmoTransformCognitiv_hsfa> cognitiv_;
  std::unique_ptr<TEmoTransformData> transform_;
  TTimer* timTagLed_ = nullptr;
};
