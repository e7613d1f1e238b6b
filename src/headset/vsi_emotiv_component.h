#pragma once
// TVSI_EmotivComponent: the component that forms and frames drop on themselves to hear the
// headset. Its stable hidden window is subscribed to the EmoState publisher's lines (1225) and
// to the gyro calibration helper's zone changes (1226); it keeps the lines of its engine and
// user and turns them into its vsi_On... events: one per line kind, the training sub-events,
// the engine-ready event, custom events, Cognitiv field and inactivity events, gyro inactivity,
// head shakes and nods through retrigger filters, triple blinks through the detector, and the
// entered, exited and stabilized events of the head-position zones.
// Threads: the GUI thread only: lines and zone changes arrive as posted messages on the stable
// window, the timers tick there. It never calls the engine and never blocks; a handler's error
// propagates out of the message handler to the application.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/system/needs_global_initialization.h"
#include "headset/emo_lines.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper_interfaces.h"
#include "plat/messages.h"
#include "rtl/guid.h"
#include "vcl/controls.h"

class TVSI_EmotivComponent;
class TVSI_EmoExpressivComponent;
class TEmotivTripleBlinkDetector;
class TRetriggerFilterCollection;
class TTimer;

using TEmoComp_OnEmoLineProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoLine>& intfEmoLine, bool& allow)>;
using TEmoComp_OnEmoGyroLineProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoGyroLine>& intfEmoGyroLine, bool& allow)>;
using TEmoComp_OnEmoProfileLineProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoProfileLine>& intfEmoProfileLine, bool& allow)>;
using TEmoComp_OnEmoStateLineProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoStateLine>& intfEmoStateLine, bool& allow)>;
using TEmoComp_OnEmoTrainingLineProc =
    std::function<void(TVSI_EmotivComponent* Sender,
                       const IPtr<IEmoTrainingLine>& intfEmoTrainingLine, bool& allow)>;
using TEmoComp_OnProfileChangedProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoProfileChangedLine>& intfEmoProfileChangedLine,
    const std::string& oldProfileUserName, const std::string& newProfileUserName)>;
using TEmoComp_OnCustomEventLineProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoCustomEventLine>& intfEmoCustomEventLine,
    uint8_t emoCustomEvent)>;
using TEmoComp_OnCognitivFieldProc =
    std::function<void(TVSI_EmotivComponent* Sender, TDateTime timestamp,
                       int32_t cognitivActionID, double cognitivPower, bool isCognitivActive)>;
using TEmoComp_OnCognitivInactivityProc = std::function<void(
    TVSI_EmotivComponent* Sender, TDateTime timestampOfLastReport, int32_t lastCognitivActionID,
    double lastCognitivPower, bool isCognitivActive)>;
using TEmoComp_OnGyroInactivityProc =
    std::function<void(TVSI_EmotivComponent* Sender, double thresholdValueForInactivity)>;
using TEmoComp_OnHeadshakeYesNoProc = std::function<void(TVSI_EmotivComponent* Sender)>;
using TEmoComp_OnTripleBlinkProc = std::function<void(
    TVSI_EmotivComponent* Sender, const IPtr<IEmoStateLine>& intfEmoStateLine)>;
using TEmoComp_OnGyroZone =
    std::function<void(TVSI_EmotivComponent* Sender,
                       const IPtr<IEmoGyroZoneEntered>& intfEmoGyroZoneEntered, bool& allow)>;

inline constexpr int32_t EMO_COMPONENT_DEFAULT_COGNITIV_INACTIVITY_MS = 300;
inline constexpr int32_t EMO_COMPONENT_DEFAULT_GYRO_INACTIVITY_MS = 1000;
inline constexpr int32_t EMO_COMPONENT_HEADSHAKE_RETRIGGER_MS = 1000;

// The last Cognitiv report of an EmoState line whose power was not zero.
struct TEmoCognitivReport {
  TDateTime timestamp = 0;
  int32_t action = COG_NEUTRAL;
  double power = 0;
  bool isActive = false;
};

class TVSI_EmotivComponent : public TCustomControl,
                             public virtual INeedsGlobalInitialization,
                             public virtual IShutdownNotification {
 public:
  RTL_CLASS_NAME(TVSI_EmotivComponent, TCustomControl)
  // Makes the timers and the triple-blink detector; engine and user IDs -1 (every one).
  explicit TVSI_EmotivComponent(TComponent* AOwner);
  ~TVSI_EmotivComponent() override;

  // --- published ---
  bool vsi_SharedRetriggerFilterCollection = false;
  int32_t vsi_engineID = -1;
  int32_t vsi_userID = -1;
  int32_t vsi_CognitivInactivityMS = 0;  // 0 at load: 300 ms
  int32_t vsi_GyroInactivityMS = 0;      // 0 at load: 1000 ms
  bool vsi_Trace = false;
  // The publisher the component is bound to (nil until activated).
  IPtr<IEmoStatePublisher> vsi_intfEmoLinePubliser() const { return publisher_; }
  // Always raises: the component finds the publisher itself.
  void setIntfEmoLinePublisher(const IPtr<IEmoStatePublisher>& value);

  TEmoComp_OnEmoLineProc vsi_OnEmoLineProc;
  TEmoComp_OnEmoGyroLineProc vsi_OnEmoGyroLineProc;
  TEmoComp_OnEmoProfileLineProc vsi_OnEmoProfileLineProc;
  TEmoComp_OnEmoStateLineProc vsi_OnEmoStateLineProc;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingLineProc;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingStartedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingSucceededEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingFailedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingCompletedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingDataErasedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingRejectedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingResetEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingAutoSamplingNeutralCompletedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingSignatureUpdatedEvent;
  TEmoComp_OnEmoTrainingLineProc vsi_OnEmoTrainingActionDetailsEvent;
  TEmoComp_OnProfileChangedProc vsi_OnEmoProfileChangedEvent;
  TEmoComp_OnCustomEventLineProc vsi_OnEmoCustomEvent;
  TEmoComp_OnCognitivFieldProc vsi_OnEmoCognitivFieldEvent;
  TEmoComp_OnCognitivInactivityProc vsi_OnEmoCognitivInactivityProc;
  TEmoComp_OnGyroInactivityProc vsi_OnEmoGyroInactivityProc;
  TEmoComp_OnHeadshakeYesNoProc vsi_OnHeadshakeYES;
  TEmoComp_OnHeadshakeYesNoProc vsi_OnHeadshakeNO;
  TEmoComp_OnTripleBlinkProc vsi_OnTripleBlink;
  TEmoComp_OnEmoProfileLineProc vsi_OnEmotivDllIsReady;
  TEmoComp_OnGyroZone vsi_OnGyroZoneEntered;
  TEmoComp_OnGyroZone vsi_OnGyroZoneEntered_center;
  TEmoComp_OnGyroZone vsi_OnGyroZoneEntered_left;
  TEmoComp_OnGyroZone vsi_OnGyroZoneEntered_right;
  TEmoComp_OnGyroZone vsi_OnGyroZoneStabilzed;
  TEmoComp_OnGyroZone vsi_OnGyroZoneStabilized_center;
  TEmoComp_OnGyroZone vsi_OnGyroZoneStabilized_left;
  TEmoComp_OnGyroZone vsi_OnGyroZoneStabilized_right;
  TEmoComp_OnGyroZone vsi_OnGyroZoneExited;
  TEmoComp_OnGyroZone vsi_OnGyroZoneExited_center;
  TEmoComp_OnGyroZone vsi_OnGyroZoneExited_left;
  TEmoComp_OnGyroZone vsi_OnGyroZoneExited_right;

  // --- operations ---
  // True: binds the global publisher and gyro helper, subscribes the stable window to both under
  // the component's name and asks for the engine's worker (engine 0 for -1). False: unsubscribes
  // and stops the timers. While the application closes it only deactivates.
  void setActive(bool value);
  bool isActive() const { return active_; }
  // For components made at run time: names it, then Loaded and WMInitialize. A component that
  // has a name already raises.
  void initializeDynamicInstance(const std::string& name);
  void resetTripleBlinkDetector();

  bool isInitialized() override { return initialized_; }
  // Deactivates and lets go of the publisher, the gyro helper, the zones and the detector.
  void notifyShutdown() override;

  // The stable window that is subscribed (0 before Loaded).
  HWND stableWindow() const;
  TTimer* cognitivInactivityTimer() const { return cognitivTimer_.get(); }
  TTimer* gyroInactivityTimer() const { return gyroTimer_.get(); }
  TEmotivTripleBlinkDetector* tripleBlinkDetector() const { return tripleBlink_.get(); }
  TRetriggerFilterCollection* retriggerFilters() const { return retriggerFilters_; }
  const TGUID& headshakeNoFilterID() const { return headshakeNoID_; }
  const TGUID& headshakeYesFilterID() const { return headshakeYesID_; }

  // The process-wide retrigger collection of shared mode and its users (nil and 0 when none).
  static TRetriggerFilterCollection* sharedRetriggerFilterCollection();
  static int32_t sharedRetriggerFilterUsers();

  // The messages of the stable window and of the control's own window (1035, 1225, 1226).
  void WMInitialize(TMessage& message);
  void WMEmoPublishLine(TMessage& message);
  void WMEmoGyroZoneEntered(TMessage& message);

  void Loaded() override;

 protected:
  // An EmoState line's own event; the Expressiv component adds its begin and end events.
  virtual void doEmoStateLine(const IPtr<IEmoStateLine>& line, bool& allow);
  // The Cognitiv field event of an EmoState line; the Expressiv component adds its OnCog_ ones.
  virtual void doCognitivField(TDateTime timestamp, int32_t action, double power,
                               bool isCognitivActive);
  // The name the component logs under: its name, or its class name while it has none.
  std::string logName() const;

 private:
  void forwardStableMessage(TMessage& message);
  void handleLine(const IPtr<IEmoLine>& line);
  void handleHeadshakes(const IPtr<IEmoGyroLine>& line);
  void handleCognitiv(const IPtr<IEmoStateLine>& line);
  void handleTraining(const IPtr<IEmoTrainingLine>& line, bool& allow);
  void logBlinksAndLooks(const IPtr<IEmoStateLine>& line);
  void OnCognitivInactivityTimer();
  void OnGyroInactivityTimer();
  void deactivate();
  void releaseRetriggerFilters();
  void trace(const std::string& text);

  bool active_ = false;
  bool initialized_ = false;
  bool loaded_ = false;
  std::unique_ptr<TTimer> cognitivTimer_;
  std::unique_ptr<TTimer> gyroTimer_;
  std::unique_ptr<TEmotivTripleBlinkDetector> tripleBlink_;
  std::unique_ptr<TRetriggerFilterCollection> ownRetriggerFilters_;
  TRetriggerFilterCollection* retriggerFilters_ = nullptr;
  bool holdsSharedFilters_ = false;
  TGUID headshakeNoID_{};
  TGUID headshakeYesID_{};
  TEmoCognitivReport lastCognitivReport_;
  TDateTime lastSignificantGyroMove_ = 0;
  IPtr<IEmoGyroZoneEntered> lastZoneEntered_;
  IPtr<IEmoGyroZoneEntered> zoneWaitingForStabilization_;
  IPtr<IEmoStatePublisher> publisher_;
  IPtr<IEmotivCalibrateGyroHelper> gyroHelper_;
  std::unique_ptr<TWinHandleStable> stable_;
};

// Makes a TVSI_EmoExpressivComponent at run time and initializes it under the name.
TVSI_EmoExpressivComponent* createDynamicExpressivComponent(TComponent* owner,
                                                            const std::string& name);
