#pragma once
// The sensor maps: TframeEmotivSensorMap shows the headset's 16 electrodes on the small head
// picture "graphics/sensor-mini-map.bmp" of the settings folder, each a round dot coloured by its
// last contact quality (fill and outline), so that a user can reseat a badly placed sensor; the
// two reference electrodes are drawn good as soon as any other sensor reports some signal.
// TframeEmotivSensorMap2_ wraps the map with the "Wireless Signal" and "Battery Power" bars. Both
// subscribe their window to the headset publisher at their frame start-up and repaint on every
// EmoState line (message 1225).
//
// The picture is the background image; the electrodes are round dots of their own (TRoundLED)
// placed over it at the locations of buildSensorMap, so whatever draws
// the model draws them as coloured circles from their positions and colours.
//
// GUI thread only: lines arrive as posted messages. It never calls the engine; every failure is
// an exception with its designed text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/round_led.h"
#include "shellkit/peak_meter.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/label.h"

// The map's background picture under the settings folder.
inline constexpr const char* SENSOR_MAP_BITMAP_FILE = "graphics/sensor-mini-map.bmp";

// The fill and outline colours of a contact quality (0 no signal .. 4 good); any other value
// raises "(contactQualityToColor) Invalid contact quality.".
TColor contactQualityToColor(int32_t quality);
TColor contactQualityToOutlineColor(int32_t quality);
// The quality each location of a map is drawn with for a quality array: an electrode's own entry
// (indices 0, 1 and 2 are never drawn); the references good (4) when any entry from index 3 on is
// above 0, else no signal. An entry missing from a short array counts as no signal.
int32_t sensorMapDrawnQuality(const TSensorMapLocation& location,
                              const TDynamicEEGContactQuality& qualities);

// The matching location; an empty list raises "(findSensorMapLocationByContactID) The sensor map
// location array is empty.", no match "(findSensorMapLocationByContactID) Unable to find the
// correct sensor map location record." (and the same with findSensorMapLocationByName).
const TSensorMapLocation& findSensorMapLocationByContactID(
    const TDynamicSensorMapLocationArray& locations, int32_t contactID);
const TSensorMapLocation& findSensorMapLocationByName(
    const TDynamicSensorMapLocationArray& locations, const std::string& name);

// A frame's window subscribed to the publisher (kept, so that the same one is left) and left.
void subscribeSensorMapWindow(IPtr<IEmoStatePublisher>& held, HWND window, const std::string& name);
void unsubscribeSensorMapWindow(IPtr<IEmoStatePublisher>& held, HWND window);

class TframeEmotivSensorMap : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmotivSensorMap, TFrame)
  explicit TframeEmotivSensorMap(TComponent* AOwner);
  ~TframeEmotivSensorMap() override;

  // --- design-time components ---
  TImage* Image1;  // the background picture, stretched over the frame

  // Frame start-up (0x40B): subscribes the window, loads the picture (missing: "(TframeEmotivSensorMap.
  // WMInitialize) Could not find the sensor bitmap file: " + path, the map stays empty), builds the
  // locations and their electrodes, shows the picture and paints an all-zero quality array.
  void WMInitialize(TMessage& message);
  // Paints one quality array (kept as the last one): every electrode in its quality's colours.
  void paintContactQualities(const TDynamicEEGContactQuality& qualities);
  // Unsubscribes the window and lets the picture go.
  void notifyShutdown() override;

  const TDynamicEEGContactQuality& lastContactQualities() const { return lastQualities_; }
  const TDynamicSensorMapLocationArray& locations() const { return locations_; }
  // The electrode drawn for a location name (nil before the start-up built them).
  TRoundLED* electrode(const std::string& name) const;
  const TBitmap* backgroundBitmap() const { return bitmap_.get(); }
  bool isSubscribed() const { return publisher_ != nullptr; }

 private:
  void WMEmoPublishLine(TMessage& message);
  void buildElectrodes();
  void placeElectrodes();

  std::unique_ptr<TBitmap> bitmap_;
  TDynamicSensorMapLocationArray locations_;
  std::vector<TRoundLED*> electrodes_;  // in the order of locations_
  TDynamicEEGContactQuality lastQualities_ = newContactQualityArray();
  IPtr<IEmoStatePublisher> publisher_;  // the one subscribed to
};

class TframeEmotivSensorMap2_ : public TFrame, public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TframeEmotivSensorMap2_, TFrame)
  explicit TframeEmotivSensorMap2_(TComponent* AOwner);
  ~TframeEmotivSensorMap2_() override;

  // --- design-time components ---
  TframeEmotivSensorMap* frameEmotivSensorMap1;
  TLabel* lblWirelessSignal;
  TLabel* lblBatteryPower;
  TPeakMeter* meterWirelessSignal;  // 0..100
  TPeakMeter* meterBatteryPower;    // 0..100
  TCheckBox* chkActive;             // "Act", hidden at design

  // The client's wrapper neither shows nor checks "Act" at start-up, nor clears it at shutdown.
  bool vsi_ShowActiveCheckBox = true;

  // A copy of the inner map's last quality array.
  TDynamicEEGContactQuality getContactQualities() const;
  // Frame start-up (0x40B, once): subscribes the window, shows and checks "Act".
  void WMInitialize(TMessage& message);
  void notifyShutdown() override;

  // The meters' readings for a line's fields: 0, 25 or 100 for the signal status 0, 1, 2 (another
  // raises "(TframeEmotivSensorMapPlus.WMEmoPublishLine) Invalid wireless signal strength ID.");
  // trunc(level / max x 100), 0 when the maximum is 0.
  static int32_t wirelessSignalToMeter(int32_t status);
  static int32_t batteryToMeter(uint32_t level, uint32_t maximum);

 private:
  void WMEmoPublishLine(TMessage& message);

  bool started_ = false;
  IPtr<IEmoStatePublisher> publisher_;  // the one subscribed to
};
