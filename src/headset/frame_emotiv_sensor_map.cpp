/*
 * Colours a dot for each headset sensor by contact quality and shows signal and battery levels
 * beneath the map. Each frame subscribes its own window to the publisher at start-up, so the map
 * and the wrapper around it receive every line separately and read different fields of it. The
 * handlers share takeStateLine, which turns the posted message into a line or nil. Subscriptions
 * are held in publisher_ and end at shutdown or, failing that, in the destructor.
 */
#include "headset/frame_emotiv_sensor_map.h"

#include <algorithm>

#include "foundation/messaging/posted_objects.h"
#include "foundation/settings/app_settings.h"
#include "headset/emo_lines.h"
#include "headset/emo_state_publisher.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "shellkit/web_colors.h"
#include "vcl/application.h"
#include "vcl/named_child.h"

namespace {

constexpr const char* kPublishLine = "(TframeEmotivSensorMapPlus.WMEmoPublishLine) ";
// The picture's own size: the electrodes' locations are in its pixels.
constexpr int kMapWidth = 125;
// Both sizes are also the divisors in placeElectrodes, so they must match the pixel space of the
// locations and not the frame's current size.
constexpr int kMapHeight = 140;
// Serves both as the lowest sensor ID with an entry of its own and as the start of the scan for
// the reference electrodes.
constexpr int kFirstDrawnIndex = 3;

struct QualityColors {
  TColor fill;
  TColor outline;
};

// Fill and outline come from one switch, so the two public colour functions accept the same values
// and raise the same error.
QualityColors qualityColors(int32_t quality) {
  switch (quality) {
    case EEG_CQ_NO_SIGNAL:
      return {clBlack, clBlack};
    case EEG_CQ_VERY_BAD:
      return {TColor(255), webColorNameToColor("darkred")};
    case EEG_CQ_POOR:
      return {webColorNameToColor("orange"), webColorNameToColor("darkorange")};
    case EEG_CQ_FAIR:
      return {TColor(65535), TColor(65501)};
    case EEG_CQ_GOOD:
      return {TColor(65280), TColor(32768)};
    default:
      throw Exception("(contactQualityToColor) Invalid contact quality.");
  }
}

// The references are known by name, not by ID, so these strings must match the names in the
// location list.
bool isReferenceElectrode(const TSensorMapLocation& location) {
  return location.name == "ED_REF_1" || location.name == "ED_REF_2";
}

// Returns a reference into the caller's array, valid only while that array lives unchanged; do not
// pass a temporary and keep the result. With several matches the first wins. The where text puts
// the public function's name into the error.
template <class Match>
const TSensorMapLocation& findLocation(const TDynamicSensorMapLocationArray& locations,
                                       const char* where, Match match) {
  if (locations.empty())
    throw Exception(std::string("(") + where + ") The sensor map location array is empty.");
  const auto it = std::find_if(locations.begin(), locations.end(), match);
  if (it == locations.end())
    throw Exception(std::string("(") + where +
                    ") Unable to find the correct sensor map location record.");
  return *it;
}

// The EmoState line a posted headset line is, or nil (the text is the handler's own).
IPtr<IEmoStateLine> takeStateLine(TMessage& message) {
  message.Result = 1;
  // The object is taken from the message before the Terminated test, so a line that arrives while
  // the application is ending is still collected and released.
  const IPtr<IPostMessageUserData> posted = takePostedObject(message, WM_EMO_LINE, "");
  if (Application->Terminated()) return nullptr;
  if (!posted)
    throw Exception(std::string(kPublishLine) +
                    "The message data object posted to us was unassigned.");
  IPtr<IEmoStateLine> line;
  // A posted object that is no EmoState line leaves the pointer nil, and the handlers then ignore
  // the message without an error.
  Supports<IEmoStateLine>(posted.get(), line);
  return line;
}

}  // namespace

TColor contactQualityToColor(int32_t quality) { return qualityColors(quality).fill; }

TColor contactQualityToOutlineColor(int32_t quality) { return qualityColors(quality).outline; }

// For a quality array of {0, 0, 0, 0, 2}, the sensor with ID 4 is drawn with 2, the one with ID 3
// with no signal, and both references as good because entry 4 is above 0.
int32_t sensorMapDrawnQuality(const TSensorMapLocation& location,
                              const TDynamicEEGContactQuality& qualities) {
  if (isReferenceElectrode(location)) {
    for (size_t i = kFirstDrawnIndex; i < qualities.size(); ++i)
      if (qualities[i] > EEG_CQ_NO_SIGNAL) return EEG_CQ_GOOD;
    return EEG_CQ_NO_SIGNAL;
  }
  // The lower bound is tested first, so a negative ID never reaches the conversion to size_t,
  // where it would become a huge index.
  if (location.sensorID < kFirstDrawnIndex || size_t(location.sensorID) >= qualities.size())
    return EEG_CQ_NO_SIGNAL;
  return qualities[size_t(location.sensorID)];
}

const TSensorMapLocation& findSensorMapLocationByContactID(
    const TDynamicSensorMapLocationArray& locations, int32_t contactID) {
  return findLocation(locations, "findSensorMapLocationByContactID",
                      [contactID](const TSensorMapLocation& l) { return l.sensorID == contactID; });
}

const TSensorMapLocation& findSensorMapLocationByName(
    const TDynamicSensorMapLocationArray& locations, const std::string& name) {
  return findLocation(locations, "findSensorMapLocationByName",
                      [&name](const TSensorMapLocation& l) { return l.name == name; });
}

// Does nothing when a publisher is already held, so a repeated start-up message does not subscribe
// the window twice.
void subscribeSensorMapWindow(IPtr<IEmoStatePublisher>& held, HWND window,
                              const std::string& name) {
  if (held) return;
  held = getGlobalEmoStatePublisher();
  held->subscribe(window, name);
}

// Clearing the held pointer makes a second call harmless: the destructor calls this again after
// notifyShutdown has done so.
void unsubscribeSensorMapWindow(IPtr<IEmoStatePublisher>& held, HWND window) {
  if (!held) return;
  held->unsubscribe(window);
  held.reset();
}

// --- TframeEmotivSensorMap ---

TframeEmotivSensorMap::TframeEmotivSensorMap(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, kMapWidth, kMapHeight);
  Image1 = newNamedChild<TImage>(this, this, "Image1");
  Image1->SetAlign(alClient);
  Image1->SetStretch(true);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmotivSensorMap::WMInitialize);
  SetMessageHandler(WM_EMO_LINE, &TframeEmotivSensorMap::WMEmoPublishLine);
  // Set after SetBounds, and placeElectrodes copes with empty lists, so a resize before start-up
  // moves nothing.
  OnResize = [this](TObject*) { placeElectrodes(); };
}

TframeEmotivSensorMap::~TframeEmotivSensorMap() { unsubscribeSensorMapWindow(publisher_, Handle()); }

void TframeEmotivSensorMap::WMInitialize(TMessage& message) {
  message.Result = 1;
  bitmap_ = std::make_unique<TBitmap>();
  // The subscription comes before the file check. If the picture is missing, the exception leaves
  // the window subscribed with no locations, and later lines only update the stored qualities.
  subscribeSensorMapWindow(publisher_, Handle(), Name());
  const std::string path = getSettingsFolder() + SENSOR_MAP_BITMAP_FILE;
  if (!FileExists(path))
    throw Exception("(TframeEmotivSensorMap.WMInitialize) Could not find the sensor bitmap file: " +
                    path);
  bitmap_->LoadFromFile(path);
  // The order matters: the electrodes are made from the locations, and painting needs both.
  locations_ = buildSensorMap();
  buildElectrodes();
  Image1->Picture()->Assign(bitmap_.get());
  paintContactQualities(newContactQualityArray());
}

void TframeEmotivSensorMap::buildElectrodes() {
  // Start-up may run more than once here. The old dots are freed first because the new ones take
  // the same component names under the same owner, where names must be unique.
  for (TRoundLED* e : electrodes_) e->Free();
  electrodes_.clear();
  for (const TSensorMapLocation& location : locations_) {
    auto* e = newNamedChild<TRoundLED>(this, this, "led" + location.name);
    e->SetHint(location.name);
    electrodes_.push_back(e);
  }
  placeElectrodes();
}

// The locations are the picture's pixels; the picture is stretched over the frame.
void TframeEmotivSensorMap::placeElectrodes() {
  for (size_t i = 0; i < electrodes_.size() && i < locations_.size(); ++i) {
    const TSensorMapLocation& l = locations_[i];
    // Multiplying before dividing keeps the integer result accurate: at a frame width of 250, x =
    // 10 becomes 10 * 250 / 125 = 20.
    const auto sx = [this](int x) { return x * Width() / kMapWidth; };
    const auto sy = [this](int y) { return y * Height() / kMapHeight; };
    // The size is the difference of the two scaled edges, so rounding cannot shift the right or
    // bottom edge. At least 1 pixel is kept, however small the frame gets.
    electrodes_[i]->SetBounds(sx(l.X1), sy(l.Y1), std::max(1, sx(l.X2) - sx(l.X1)),
                              std::max(1, sy(l.Y2) - sy(l.Y1)));
  }
}

void TframeEmotivSensorMap::paintContactQualities(const TDynamicEEGContactQuality& qualities) {
  // Every colour is known before anything changes: a bad value paints nothing.
  std::vector<QualityColors> colors;
  for (const TSensorMapLocation& location : locations_)
    colors.push_back(qualityColors(sensorMapDrawnQuality(location, qualities)));
  lastQualities_ = qualities;
  // colors has one entry per location and buildElectrodes makes one dot per location, so the index
  // stays in range; keep the two lists in step.
  for (size_t i = 0; i < electrodes_.size(); ++i)
    electrodes_[i]->setColors(colors[i].fill, colors[i].outline);
}

TRoundLED* TframeEmotivSensorMap::electrode(const std::string& name) const {
  for (size_t i = 0; i < locations_.size() && i < electrodes_.size(); ++i)
    if (locations_[i].name == name) return electrodes_[i];
  return nullptr;
}

// A contact quality outside the known range raises from paintContactQualities, leaving the
// previous colours and the stored array as they were.
void TframeEmotivSensorMap::WMEmoPublishLine(TMessage& message) {
  const IPtr<IEmoStateLine> line = takeStateLine(message);
  if (!line) return;
  TEmoStateFields fields;
  line->getEmoStateFields(fields);
  paintContactQualities(fields.aryContactQuality);
}

void TframeEmotivSensorMap::notifyShutdown() {
  unsubscribeSensorMapWindow(publisher_, Handle());
  bitmap_.reset();
}

// --- TframeEmotivSensorMap2_ ---

TframeEmotivSensorMap2_::TframeEmotivSensorMap2_(TComponent* AOwner) : TFrame(AOwner) {
  // The extra 8 pixels are a margin of 4 on either side of the map; the extra 96 hold the two
  // meter rows and the check box.
  SetBounds(0, 0, kMapWidth + 8, kMapHeight + 96);
  frameEmotivSensorMap1 =
      newNamedChild<TframeEmotivSensorMap>(this, this, "frameEmotivSensorMap1");
  frameEmotivSensorMap1->SetBounds(4, 4, kMapWidth, kMapHeight);
  // Creates a caption with its bar directly below and stores both through the reference
  // parameters, which are the frame's own fields. A row takes 32 pixels and the tops are 36 apart,
  // leaving a gap of 4.
  const auto meterRow = [this](const std::string& labelName, const std::string& caption,
                               const std::string& meterName, int top, TLabel*& label,
                               TPeakMeter*& meter) {
    label = newNamedChild<TLabel>(this, this, labelName);
    label->SetCaption(caption);
    label->SetBounds(4, top, kMapWidth, 15);
    meter = newNamedChild<TPeakMeter>(this, this, meterName);
    meter->SetRange(0, 100);
    meter->SetBounds(4, top + 16, kMapWidth, 16);
  };
  meterRow("lblWirelessSignal", "Wireless Signal", "meterWirelessSignal", kMapHeight + 8,
           lblWirelessSignal, meterWirelessSignal);
  meterRow("lblBatteryPower", "Battery Power", "meterBatteryPower", kMapHeight + 44,
           lblBatteryPower, meterBatteryPower);
  chkActive = newNamedChild<TCheckBox>(this, this, "chkActive");
  chkActive->SetCaption("Act");
  chkActive->SetBounds(4, kMapHeight + 78, 44, 17);
  chkActive->SetVisible(false);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeEmotivSensorMap2_::WMInitialize);
  SetMessageHandler(WM_EMO_LINE, &TframeEmotivSensorMap2_::WMEmoPublishLine);
}

TframeEmotivSensorMap2_::~TframeEmotivSensorMap2_() {
  unsubscribeSensorMapWindow(publisher_, Handle());
}

TDynamicEEGContactQuality TframeEmotivSensorMap2_::getContactQualities() const {
  return frameEmotivSensorMap1->lastContactQualities();
}

void TframeEmotivSensorMap2_::WMInitialize(TMessage& message) {
  message.Result = 1;
  // A repeated message is acknowledged but changes nothing, so a box the user has unchecked is not
  // checked again. The flag is not cleared at shutdown, so the frame starts only once in its life.
  if (started_) return;
  started_ = true;
  subscribeSensorMapWindow(publisher_, Handle(), Name());
  if (vsi_ShowActiveCheckBox) {
    chkActive->SetVisible(true);
    chkActive->SetChecked(true);
  }
}

int32_t TframeEmotivSensorMap2_::wirelessSignalToMeter(int32_t status) {
  switch (status) {
    case 0:
      return 0;
    case 1:
      return 25;
    case 2:
      return 100;
    default:
      throw Exception(std::string(kPublishLine) + "Invalid wireless signal strength ID.");
  }
}

// The division is done in double, since whole numbers would give 0 for any level below the
// maximum. The fraction is then cut: 2 of 3 gives 66.
int32_t TframeEmotivSensorMap2_::batteryToMeter(uint32_t level, uint32_t maximum) {
  if (maximum == 0) return 0;
  return int32_t(double(level) / double(maximum) * 100.0);
}

void TframeEmotivSensorMap2_::WMEmoPublishLine(TMessage& message) {
  const IPtr<IEmoStateLine> line = takeStateLine(message);
  if (!line) return;
  TEmoStateFields fields;
  line->getEmoStateFields(fields);
  // The signal is converted first; an unknown status raises here, so neither bar moves for that
  // line.
  meterWirelessSignal->SetPosition(wirelessSignalToMeter(fields.wirelessSignalStatus));
  meterBatteryPower->SetPosition(batteryToMeter(fields.batteryStrength, fields.batteryStrengthMax));
}

// Only this frame's own subscription ends here; the inner map has its own notifyShutdown. The box
// is cleared under the same condition that showed it.
void TframeEmotivSensorMap2_::notifyShutdown() {
  unsubscribeSensorMapWindow(publisher_, Handle());
  if (vsi_ShowActiveCheckBox) chkActive->SetChecked(false);
}
