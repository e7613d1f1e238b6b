/*
 * Receives posted headset lines and gyro zone messages and turns them into handler calls. Loaded
 * makes the stable window that setActive subscribes, and WMInitialize sets up the head-shake
 * filters that lines need. Lines pass from WMEmoPublishLine through the engine and user filters of
 * handleLine to a branch per line kind, where a handler can clear allow to stop later steps. Two
 * timers report Cognitiv and gyro inactivity, and the gyro one also declares an entered zone
 * stabilized. Components in shared mode use one process-wide filter collection, counted by its
 * users.
 */
#include "headset/vsi_emotiv_component.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/enumeration_texts.h"
#include "foundation/text/numbers_dates.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/retrigger_filter.h"
#include "headset/time_interval_repeat_event.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "vcl/timer.h"

namespace {

const char* const kPublishLine = "(TVSI_EmotivComponent.WMEmoPublishLine) ";
const char* const kZoneEntered = "(TVSI_EmotivComponent.WMEmoGyroZoneEntered) ";

// The process-wide head-shake filters of shared mode.
struct SharedRetriggerFilters {
  // Exists only while users is above 0: the first component to initialize makes it together with
  // the two IDs, and the last one to release drops it.
  std::unique_ptr<TRetriggerFilterCollection> collection;
  int32_t users = 0;
  TGUID noID{};
  TGUID yesID{};
};
SharedRetriggerFilters& shared() {
  static SharedRetriggerFilters filters;
  return filters;
}

TGUID newGUID() {
  TGUID guid;
  createGUID(guid);
  return guid;
}

// "Timer_" and the letters and digits of a new GUID.
std::string newTimerName() {
  // Component names in the VCL must be identifiers, so the prefix supplies a leading letter and
  // the loop drops the punctuation of the GUID text.
  std::string name = "Timer_";
  for (char c : createGUID())
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name += c;
  return name;
}

// Runs the zone's own event of a zone record: left, center or right.
void fireZoneOwnEvent(TVSI_EmotivComponent* self, const IPtr<IEmoGyroZoneEntered>& zone,
                      const TEmoComp_OnGyroZone& left, const TEmoComp_OnGyroZone& center,
                      const TEmoComp_OnGyroZone& right, bool& allow, const char* where) {
  const TEmoComp_OnGyroZone* event = nullptr;
  switch (zone->getZoneType()) {
    // Raises even when no handler is assigned, so a record without a real zone does not pass
    // unnoticed.
    case GYRO_ZONE_NONE: throw Exception(std::string(where) + "The zone type was none.");
    case GYRO_ZONE_LEFT: event = &left; break;
    case GYRO_ZONE_CENTER: event = &center; break;
    case GYRO_ZONE_RIGHT: event = &right; break;
    default: throw Exception(std::string(where) + "Invalid zone type.");
  }
  if (*event) (*event)(self, zone, allow);
}

// A debug trace of the zone handler: always on, to the debugger output.
void zoneTrace(const std::string& componentName, const std::string& text) {
  std::string name = componentName;
  if (name.size() < 30) name.insert(0, 30 - name.size(), ' ');
  OutputDebugString("[" + formatTimeOfDay(true, Now()) + "] - (" + name +
                    "::TVSI_EmotivComponent.WMEmoGyroZoneEntered) " + text + ".");
}

}  // namespace

TVSI_EmotivComponent::TVSI_EmotivComponent(TComponent* AOwner) : TCustomControl(AOwner) {
  if (!HasState(csDesigning)) {
    // No owner is given because the unique_ptr alone frees the timer. At design time neither the
    // timers nor the detector exist, hence the null tests in other methods.
    cognitivTimer_ = std::make_unique<TTimer>(nullptr);
    cognitivTimer_->SetEnabled(false);
    cognitivTimer_->SetName(newTimerName());
    cognitivTimer_->OnTimer = [this](TObject*) { OnCognitivInactivityTimer(); };
    gyroTimer_ = std::make_unique<TTimer>(nullptr);
    gyroTimer_->SetEnabled(false);
    gyroTimer_->SetName(newTimerName());
    gyroTimer_->OnTimer = [this](TObject*) { OnGyroInactivityTimer(); };
    tripleBlink_ =
        std::make_unique<TEmotivTripleBlinkDetector>(TRIPLE_BLINK_WINDOW_MS,
                                                     TRIPLE_BLINK_MINIMUM_GAP_MS);
    initialized_ = true;
  }
  // The control's own window handles the same messages that forwardStableMessage passes on from
  // the stable window, so both routes end in the same methods.
  SetMessageHandler(WM_FRAMESTARTUP, &TVSI_EmotivComponent::WMInitialize);
  SetMessageHandler(WM_EMO_LINE, &TVSI_EmotivComponent::WMEmoPublishLine);
  SetMessageHandler(WM_EMO_GYRO_ZONE_ENTERED, &TVSI_EmotivComponent::WMEmoGyroZoneEntered);
  // At run time the first paint hides the control.
  SetMessageHandler(WM_PAINT, TWndMethod([this](TMessage& message) {
                      if (!HasState(csDesigning) && Visible()) SetVisible(false);
                      message.Result = 0;
                    }));
}

TVSI_EmotivComponent::~TVSI_EmotivComponent() {
  // A component freed while active takes its subscriptions back first.
  if (active_) deactivate();
  releaseRetriggerFilters();
  OutputDebugString("TVSI_EmotivComponent: being destroyed: " + Name());
  if (cognitivTimer_) cognitivTimer_->SetEnabled(false);
  if (gyroTimer_) gyroTimer_->SetEnabled(false);
  // Goes last, because deactivate needs this window's handle to unsubscribe.
  stable_.reset();
}

// Clearing the flag makes a component give back its share only once, however often this is called.
// With two users the first release leaves the collection in place and the second drops it. The
// alias is cleared in both modes so that no pointer to a freed collection stays behind.
void TVSI_EmotivComponent::releaseRetriggerFilters() {
  if (holdsSharedFilters_) {
    holdsSharedFilters_ = false;
    SharedRetriggerFilters& s = shared();
    if (--s.users <= 0) {
      s.users = 0;
      s.collection.reset();
    }
  }
  retriggerFilters_ = nullptr;
  ownRetriggerFilters_.reset();
}

TRetriggerFilterCollection* TVSI_EmotivComponent::sharedRetriggerFilterCollection() {
  return shared().collection.get();
}

int32_t TVSI_EmotivComponent::sharedRetriggerFilterUsers() { return shared().users; }

void TVSI_EmotivComponent::setIntfEmoLinePublisher(const IPtr<IEmoStatePublisher>&) {
  throw Exception(
      "(TVSI_EmotivComponent.setIntfEmoLinePublisher) Setting this property is no longer "
      "required.");
}

std::string TVSI_EmotivComponent::logName() const {
  return Name().empty() ? ClassName() : Name();
}

void TVSI_EmotivComponent::trace(const std::string& text) {
  if (vsi_Trace) postComponentDiagnosticMessage(text, logName());
}

HWND TVSI_EmotivComponent::stableWindow() const {
  return stable_ ? stable_->GetwinHandle_stable() : 0;
}

void TVSI_EmotivComponent::Loaded() {
  TCustomControl::Loaded();
  if (HasState(csDesigning)) return;
  // A negative interval raises, while 0 selects the default, so a property left at 0 still gives a
  // working timer.
  if (vsi_CognitivInactivityMS < 0 || vsi_GyroInactivityMS < 0)
    throw ERangeError("(TVSI_EmotivComponent.Loaded) The inactivity interval is negative.");
  if (vsi_CognitivInactivityMS == 0)
    vsi_CognitivInactivityMS = EMO_COMPONENT_DEFAULT_COGNITIV_INACTIVITY_MS;
  if (vsi_GyroInactivityMS == 0) vsi_GyroInactivityMS = EMO_COMPONENT_DEFAULT_GYRO_INACTIVITY_MS;
  // The detector's data log goes into the file of the component's name.
  if (tripleBlink_) tripleBlink_->setDataLogName(Name());
  cognitivTimer_->SetInterval(UINT(vsi_CognitivInactivityMS));
  gyroTimer_->SetInterval(UINT(vsi_GyroInactivityMS));
  // Made once, so a second Loaded keeps the window that may already be subscribed.
  if (!stable_) {
    stable_ = std::make_unique<TWinHandleStable>(nullptr);
    stable_->SetName(Name() + "_winhandstable_");
    stable_->OnWndProc = [this](TMessage& message) { forwardStableMessage(message); };
    stable_->GetwinHandle_stable();
  }
  loaded_ = true;
}

// Subscribed messages arrive here because setActive registers the stable window, not the control's
// own; an unknown message leaves with result 0.
void TVSI_EmotivComponent::forwardStableMessage(TMessage& message) {
  switch (message.Msg) {
    case WM_FRAMESTARTUP: WMInitialize(message); break;
    case WM_EMO_LINE: WMEmoPublishLine(message); break;
    case WM_EMO_GYRO_ZONE_ENTERED: WMEmoGyroZoneEntered(message); break;
    default: message.Result = 0; return;
  }
  message.Result = 1;
}

// Does in code what form loading and the WM_FRAMESTARTUP message do for a placed component. The
// name comes first because Loaded builds the stable window's name and the data log name from it.
// Loaded is virtual, so a derived class completes its own setup too.
void TVSI_EmotivComponent::initializeDynamicInstance(const std::string& name) {
  if (!Name().empty())
    throw Exception(
        "(TVSI_EmotivComponent.initializeDynamicInstance) A component name has already been "
        "assigned.");
  SetName(name);
  Loaded();
  TMessage message{WM_FRAMESTARTUP, 0, 0, 0};
  WMInitialize(message);
}

void TVSI_EmotivComponent::WMInitialize(TMessage& message) {
  message.Result = 1;
  // A set alias means initialization has already run; without this test a repeated message would
  // count a shared user twice.
  if (HasState(csDesigning) || retriggerFilters_) return;
  if (vsi_SharedRetriggerFilterCollection) {
    SharedRetriggerFilters& s = shared();
    ++s.users;
    holdsSharedFilters_ = true;
    // The IDs are made with the collection and copied by each later user, so all of them feed the
    // same two filters.
    if (!s.collection) {
      s.noID = newGUID();
      s.yesID = newGUID();
      s.collection = std::make_unique<TRetriggerFilterCollection>();
      s.collection->add(s.noID, EMO_COMPONENT_HEADSHAKE_RETRIGGER_MS);
      s.collection->add(s.yesID, EMO_COMPONENT_HEADSHAKE_RETRIGGER_MS);
    }
    retriggerFilters_ = s.collection.get();
    headshakeNoID_ = s.noID;
    headshakeYesID_ = s.yesID;
    return;
  }
  // Private mode: fresh IDs and a collection of its own, so this component's head shakes are
  // filtered apart from those of others.
  headshakeNoID_ = newGUID();
  headshakeYesID_ = newGUID();
  ownRetriggerFilters_ = std::make_unique<TRetriggerFilterCollection>();
  ownRetriggerFilters_->add(headshakeNoID_, EMO_COMPONENT_HEADSHAKE_RETRIGGER_MS);
  ownRetriggerFilters_->add(headshakeYesID_, EMO_COMPONENT_HEADSHAKE_RETRIGGER_MS);
  retriggerFilters_ = ownRetriggerFilters_.get();
}

// --- activation ---

void TVSI_EmotivComponent::setActive(bool value) {
  if (HasState(csDesigning)) return;
  const bool before = active_;
  // Once the application is closing, a request to activate is treated as one to deactivate.
  if (isApplicationClosing()) {
    if (active_) deactivate();
  } else if (value) {
    // Both globals are fetched and checked before a member changes, so a failure here leaves the
    // component as it was.
    IPtr<IEmoStatePublisher> publisher = getGlobalEmoStatePublisher();
    if (!publisher)
      throw Exception(
          "(TVSI_EmotivComponent.setActive) The global EmoLinePublisher object is unassigned.");
    IPtr<IEmotivCalibrateGyroHelper> helper = getGlobalEmotivCalibrateGyroHelper();
    if (!helper)
      throw Exception(
          "(TVSI_EmotivComponent.setActive) The global Emotiv calibrate gyro helper object is "
          "unassigned.");
    publisher_ = publisher;
    gyroHelper_ = helper;
    if (!active_) {
      // The stable window comes from Loaded, so activating a component before that raises.
      if (!stable_)
        throw Exception("(isComponentLoadingOrDesigning) The component is unassigned.");
      const HWND window = stable_->GetwinHandle_stable();
      publisher_->subscribe(window, Name());
      gyroHelper_->subscribeToZoneChanges(window, Name());
      // A vsi_engineID of -1 lets lines of every engine through and is no engine number itself, so
      // engine 0 is requested instead.
      publisher_->getWorkerThread(vsi_engineID == -1 ? 0 : vsi_engineID);
      // Starts the countdown at once, though OnGyroInactivityTimer reports nothing until a
      // significant move has been recorded.
      timerRestart(gyroTimer_.get());
      active_ = true;
    }
  } else if (active_) {
    deactivate();
  }
  if (active_ != before) trace(std::string("STATUS CHANGE(isActive): ") + (active_ ? "true" : "false"));
}

// The window handle identifies the subscriber, so it must be the one that setActive registered.
// Stopping both timers and dropping the waiting zone keeps inactivity and stabilization events
// from firing afterwards.
void TVSI_EmotivComponent::deactivate() {
  if (stable_) {
    const HWND window = stable_->GetwinHandle_stable();
    if (publisher_) publisher_->unsubscribe(window);
    if (gyroHelper_) gyroHelper_->unsubscribeFromZoneChanges(window);
  }
  active_ = false;
  if (cognitivTimer_) cognitivTimer_->SetEnabled(false);
  if (gyroTimer_) gyroTimer_->SetEnabled(false);
  zoneWaitingForStabilization_.reset();
}

// Deactivation runs first because it still needs the publisher and the helper to unsubscribe. The
// detector is gone after this, which is why the line handling tests it before use.
void TVSI_EmotivComponent::notifyShutdown() {
  if (active_) deactivate();
  publisher_.reset();
  gyroHelper_.reset();
  lastZoneEntered_.reset();
  zoneWaitingForStabilization_.reset();
  tripleBlink_.reset();
}

void TVSI_EmotivComponent::resetTripleBlinkDetector() {
  if (tripleBlink_) tripleBlink_->reset();
}

// --- lines ---

void TVSI_EmotivComponent::WMEmoPublishLine(TMessage& message) {
  message.Result = 1;
  // The message's reference is ours whatever happens to the line.
  const IPtr<IPostMessageUserData> posted = takePostedObject(message, WM_EMO_LINE, "");
  // A line posted before deactivation can still arrive after it; it is taken from the message but
  // not handled.
  if (!active_) return;
  if (!tripleBlink_) {
    postComponentErrorMessage(std::string(kPublishLine) +
                                  "Triple blink detector object is not assigned.  Was "
                                  "WMInitialize() ever called?",
                              logName());
    return;
  }
  // handleHeadshakes uses this pointer without a test of its own, so lines must not get past here
  // before WMInitialize has run.
  if (!retriggerFilters_) {
    postComponentErrorMessage(std::string(kPublishLine) +
                                  "The retrigger filter collection alias is unassigned.  Was "
                                  "WMInitialize() ever called?",
                              logName());
    return;
  }
  if (!posted)
    throw Exception(std::string(kPublishLine) +
                    "The message data object posted to us was unassigned.");
  IPtr<IEmoLine> line;
  if (!Supports<IEmoLine>(posted.get(), line))
    throw Exception(std::string(kPublishLine) +
                    "The message data object received was not an IEmoLine object or a "
                    "descendant.");
  handleLine(line);
}

void TVSI_EmotivComponent::handleLine(const IPtr<IEmoLine>& line) {
  if (vsi_engineID != -1 && vsi_engineID != line->getEngineID()) return;
  // The sign is tested before the cast because uint32_t(-5) is 4294967291, which could equal a
  // real user ID.
  if (vsi_userID != -1 && (vsi_userID < 0 || uint32_t(vsi_userID) != line->getUserID())) return;

  bool allow = true;
  if (vsi_OnEmoLineProc) vsi_OnEmoLineProc(this, line, allow);
  if (!allow) return;

  IPtr<IEmoGyroLine> gyro;
  IPtr<IEmoCustomEventLine> custom;
  IPtr<IEmoProfileChangedLine> profileChanged;
  IPtr<IEmoProfileLine> profile;
  IPtr<IEmoStateLine> state;
  IPtr<IEmoTrainingLine> training;
  if (Supports<IEmoGyroLine>(line.get(), gyro)) {
    if (vsi_OnEmoGyroLineProc) vsi_OnEmoGyroLineProc(this, gyro, allow);
    // Not tied to allow: a handler that rejects the line must not make a moving headset look
    // inactive.
    if (isGyroMoveSignificant(gyro)) {
      timerRestart(gyroTimer_.get());
      lastSignificantGyroMove_ = gyro->getTimeStamp();
    }
    if (allow) handleHeadshakes(gyro);
  } else if (Supports<IEmoCustomEventLine>(line.get(), custom)) {
    if (vsi_OnEmoCustomEvent) vsi_OnEmoCustomEvent(this, custom, custom->getCustomEventID());
  } else if (Supports<IEmoProfileChangedLine>(line.get(), profileChanged)) {
    if (vsi_OnEmoProfileChangedEvent)
      vsi_OnEmoProfileChangedEvent(this, profileChanged, profileChanged->getOldProfile(),
                                   profileChanged->getNewProfile());
  } else if (Supports<IEmoProfileLine>(line.get(), profile)) {
    if (vsi_OnEmoProfileLineProc) vsi_OnEmoProfileLineProc(this, profile, allow);
    if (allow) {
      TEmoProfileFields fields;
      profile->getProfileFields(fields);
      if (fields.kind == emoprofEngineReady && vsi_OnEmotivDllIsReady)
        vsi_OnEmotivDllIsReady(this, profile, allow);
    }
  } else if (Supports<IEmoStateLine>(line.get(), state)) {
    logBlinksAndLooks(state);
    // Virtual, so a derived component can add its own comparison of lines here. If allow comes
    // back false, neither the Cognitiv handling nor the triple-blink detector sees this line.
    doEmoStateLine(state, allow);
    if (allow) handleCognitiv(state);
  } else if (Supports<IEmoTrainingLine>(line.get(), training)) {
    if (vsi_OnEmoTrainingLineProc) vsi_OnEmoTrainingLineProc(this, training, allow);
    if (allow) handleTraining(training, allow);
  } else {
    throw Exception(std::string(kPublishLine) +
                    "The IEmoLine object does not support any of the known descendant class "
                    "interfaces.");
  }
}

void TVSI_EmotivComponent::doEmoStateLine(const IPtr<IEmoStateLine>& line, bool& allow) {
  if (vsi_OnEmoStateLineProc) vsi_OnEmoStateLineProc(this, line, allow);
}

void TVSI_EmotivComponent::doCognitivField(TDateTime timestamp, int32_t action, double power,
                                           bool isCognitivActive) {
  if (vsi_OnEmoCognitivFieldEvent)
    vsi_OnEmoCognitivFieldEvent(this, timestamp, action, power, isCognitivActive);
}

// Posts whether or not vsi_Trace is set, and runs before the state handler, so lines which that
// handler rejects appear in the log as well.
void TVSI_EmotivComponent::logBlinksAndLooks(const IPtr<IEmoStateLine>& line) {
  TEmoStateFields f;
  line->getEmoStateFields(f);
  const std::string blinks = "Blink: " + IntToStr(int64_t(f.blink)) +
                             ", WinkLeft: " + IntToStr(int64_t(f.winkLeft)) +
                             ", WinkRight: " + IntToStr(int64_t(f.winkRight));
  const std::string time = ", time: " + FloatToStr(f.timeFromStart);
  if (f.blink > 0 || f.winkLeft > 0 || f.winkRight > 0)
    postComponentDiagnosticMessage("BLINK or WINK: " + blinks + time, logName());
  if (f.lookLeft > 0) postComponentDiagnosticMessage("LOOK Left DETECTED: " + blinks + time, logName());
  if (f.lookRight > 0)
    postComponentDiagnosticMessage("LOOK Right DETECTED: " + blinks + time, logName());
}

void TVSI_EmotivComponent::handleHeadshakes(const IPtr<IEmoGyroLine>& line) {
  struct Kind {
    bool flag;
    const TGUID& filter;
    const TEmoComp_OnHeadshakeYesNoProc& event;
    const char* detected;
    const char* fired;
  };
  // The X axis stands for NO and the Y axis for YES, and both go through the same steps below. The
  // rows refer to the component's IDs and handlers rather than copying them.
  const Kind kinds[] = {
      {line->getHeadshakeX(), headshakeNoID_, vsi_OnHeadshakeNO,
       "Headshake NO event detected (not fired yet)", "Headshake NO event FIRED"},
      {line->getHeadshakeY(), headshakeYesID_, vsi_OnHeadshakeYES,
       "Headshake YES event detected (not fired yet)", "Headshake YES event FIRED"},
  };
  for (const Kind& kind : kinds) {
    if (kind.flag) {
      // With no handler assigned the filter is not told that the event is on.
      if (!kind.event) continue;
      trace(kind.detected);
      // The filter judges by the line's own timestamp, not the clock; a shake it holds back shows
      // only as detected in the trace.
      if (retriggerFilters_->eventOn(kind.filter, line->getTimeStamp())) {
        trace(kind.fired);
        kind.event(this);
      }
    } else {
      // Each line without the flag reports off, even when no handler is assigned, so the filter
      // learns that the shake is over.
      retriggerFilters_->eventOff(kind.filter, line->getTimeStamp());
    }
  }
}

void TVSI_EmotivComponent::handleCognitiv(const IPtr<IEmoStateLine>& line) {
  TEmoStateFields f;
  line->getEmoStateFields(f);
  const TDateTime timestamp = line->getTimeStamp();
  doCognitivField(timestamp, f.cognitivAction, f.cognitivPower, f.isActiveCognitiv);
  if (isVirtuallyZero(f.cognitivPower)) {
    // A running timer means activity whose end is not yet reported, so a fall to zero reports
    // inactivity at once with the last non-zero values. Powers of 0.4, 0 and 0 give one report,
    // carrying 0.4, since the second zero finds the timer stopped.
    if (cognitivTimer_->Enabled()) {
      cognitivTimer_->SetEnabled(false);
      if (vsi_OnEmoCognitivInactivityProc)
        vsi_OnEmoCognitivInactivityProc(this, lastCognitivReport_.timestamp,
                                        lastCognitivReport_.action, lastCognitivReport_.power,
                                        lastCognitivReport_.isActive);
    }
  } else {
    lastCognitivReport_ = {timestamp, f.cognitivAction, f.cognitivPower, f.isActiveCognitiv};
    timerRestart(cognitivTimer_.get());
  }
  // The component may have been shut down by a handler.
  if (tripleBlink_ && tripleBlink_->submitNewEmoLine(IPtr<IPostMessageUserData>(line.get()))) {
    if (vsi_OnTripleBlink) vsi_OnTripleBlink(this, line);
    // The handler may have dropped the detector, so it is tested again. Emptying the slots keeps
    // these blinks from counting towards another report.
    if (tripleBlink_) tripleBlink_->reset();
  }
}

void TVSI_EmotivComponent::handleTraining(const IPtr<IEmoTrainingLine>& line, bool& allow) {
  TEmoTrainingFields fields;
  line->getTrainingFields(fields);
  // Indexed directly by the sub-event: 1 is started, 3 failed, 10 action details. The empty slot 0
  // keeps the positions aligned, and the range test must come before the lookup because that slot
  // is nil. A new sub-event needs both a row here and a wider range there.
  const TEmoComp_OnEmoTrainingLineProc* events[] = {
      nullptr,
      &vsi_OnEmoTrainingStartedEvent,
      &vsi_OnEmoTrainingSucceededEvent,
      &vsi_OnEmoTrainingFailedEvent,
      &vsi_OnEmoTrainingCompletedEvent,
      &vsi_OnEmoTrainingDataErasedEvent,
      &vsi_OnEmoTrainingRejectedEvent,
      &vsi_OnEmoTrainingResetEvent,
      &vsi_OnEmoTrainingAutoSamplingNeutralCompletedEvent,
      &vsi_OnEmoTrainingSignatureUpdatedEvent,
      &vsi_OnEmoTrainingActionDetailsEvent,
  };
  if (fields.subEvent < 1 || fields.subEvent > 10)
    throw Exception(std::string(kPublishLine) +
                    "The sub-event type for the IEmoTrainingLine is one we don't know how to "
                    "handle.");
  const TEmoComp_OnEmoTrainingLineProc& event = *events[fields.subEvent];
  if (event) event(this, line, allow);
}

// --- timers ---

void TVSI_EmotivComponent::OnCognitivInactivityTimer() {
  if (isApplicationClosing()) return;
  if (vsi_CognitivInactivityMS <= 0)
    throw Exception(
        "(TVSI_EmotivComponent.OnCognitivInactivityTimer) The Cognitiv Inactivity interval is "
        "less than or equal to 0.");
  // Stopped before the handler runs, so one pause gives one report; the next non-zero power in
  // handleCognitiv starts it again.
  cognitivTimer_->SetEnabled(false);
  if (lastCognitivReport_.timestamp > 0 && vsi_OnEmoCognitivInactivityProc)
    vsi_OnEmoCognitivInactivityProc(this, lastCognitivReport_.timestamp,
                                    lastCognitivReport_.action, lastCognitivReport_.power,
                                    lastCognitivReport_.isActive);
}

void TVSI_EmotivComponent::OnGyroInactivityTimer() {
  if (isApplicationClosing()) return;
  if (vsi_GyroInactivityMS < 1)
    throw Exception(
        "(TVSI_EmotivComponent.OnGyroInactivityTimer) The Gyro Inactivity interval is less than "
        "or equal to 0.");
  // Stopped first: a handler's error must not leave it ticking.
  gyroTimer_->SetEnabled(false);
  // No significant move has been recorded yet, so nothing is reported and a waiting zone is kept
  // for a later run.
  if (lastSignificantGyroMove_ <= 0) return;
  if (vsi_OnEmoGyroInactivityProc) vsi_OnEmoGyroInactivityProc(this, 0);
  if (!zoneWaitingForStabilization_) return;
  // A local reference, because a handler that deactivates the component clears the member.
  const IPtr<IEmoGyroZoneEntered> zone = zoneWaitingForStabilization_;
  bool allow = true;
  if (vsi_OnGyroZoneStabilzed) vsi_OnGyroZoneStabilzed(this, zone, allow);
  if (allow)
    fireZoneOwnEvent(this, zone, vsi_OnGyroZoneStabilized_left, vsi_OnGyroZoneStabilized_center,
                     vsi_OnGyroZoneStabilized_right, allow,
                     "(TVSI_EmotivComponent.OnGyroInactivityTimer) ");
  zoneWaitingForStabilization_.reset();
  // A rejected zone is forgotten, so the next zone message fires no exit events for it.
  if (!allow) lastZoneEntered_.reset();
}

// --- zones ---

void TVSI_EmotivComponent::WMEmoGyroZoneEntered(TMessage& message) {
  message.Result = 1;
  const IPtr<IEmoGyroZoneEntered> zone = takePostedInterface<IEmoGyroZoneEntered>(
      message, WM_EMO_GYRO_ZONE_ENTERED,
      std::string(kZoneEntered) + "The message data object posted to us was unassigned.",
      std::string(kZoneEntered) +
          "The message data object received was not an TVSI_EmotivComponent.WMEmoGyroZoneEntered "
          "object or a descendant.");
  bool allow = true;
  // Exit events of the old zone come before entry events of the new one, and only if the type
  // differs; a repeat of the same type fires just the entry events.
  if (lastZoneEntered_) {
    const IPtr<IEmoGyroZoneEntered> old = lastZoneEntered_;
    if (old->getZoneType() != zone->getZoneType()) {
      zoneTrace(Name(), "Exiting zone(" + zoneTypeToStringEnum(old->getZoneType()) +
                            "), entering zone: " + zoneTypeToStringEnum(zone->getZoneType()));
      if (vsi_OnGyroZoneExited) vsi_OnGyroZoneExited(this, old, allow);
      if (allow)
        fireZoneOwnEvent(this, old, vsi_OnGyroZoneExited_left, vsi_OnGyroZoneExited_center,
                         vsi_OnGyroZoneExited_right, allow, kZoneEntered);
    }
    lastZoneEntered_.reset();
  }
  zoneTrace(Name(), "Zone entered: " + zoneTypeToStringEnum(zone->getZoneType()));
  // The allow flag carries over from the exit handlers: if one cleared it, this handler still
  // runs, but unless it sets allow again the side-specific event is skipped and the zone is not
  // remembered.
  if (vsi_OnGyroZoneEntered) vsi_OnGyroZoneEntered(this, zone, allow);
  if (allow)
    fireZoneOwnEvent(this, zone, vsi_OnGyroZoneEntered_left, vsi_OnGyroZoneEntered_center,
                     vsi_OnGyroZoneEntered_right, allow, kZoneEntered);
  if (allow) {
    // The zone is kept twice for two purposes: lastZoneEntered_ for the exit events of the next
    // change, the other for the stabilized events that the gyro timer fires once significant
    // movement has paused.
    lastZoneEntered_ = zone;
    zoneWaitingForStabilization_ = zone;
  }
}

// On failure the new component is freed before the error goes on, so the owner is not left with a
// half-initialized one. Activating the result is left to the caller.
TVSI_EmoExpressivComponent* createDynamicExpressivComponent(TComponent* owner,
                                                            const std::string& name) {
  auto* component = new TVSI_EmoExpressivComponent(owner);
  try {
    component->initializeDynamicInstance(name);
  } catch (...) {
    component->Free();
    throw;
  }
  return component;
}
