#pragma once
// The time-interval repeat event: recognises N separate "on" events (lines for which the event
// test holds, each followed by a line for which it does not) within a time window, measured on
// the lines' creation times, and reports at most once per minimum gap. It keeps the last N "on"
// lines; after creation or a reset N + 1 separate "on" events are needed for the first report
// (the last N of them within the window). The triple-blink detector is its form with N = 3 and
// the blink-or-wink test.
// Diagnostics go to the component log under the class name; the data log is written only when
// the ini switches it on (TEmotivDataLog), into the file of the owner's component name.
// Threads: the GUI thread only; no locks; nothing here waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "plat/thread_checker.h"
#include "rtl/object.h"

class TEmotivDataLog;

// The event test: whether a line is an "on" of the event.
using TEmoEventTestFunc = std::function<bool(const IPtr<IPostMessageUserData>& line)>;

class TEmotivTimeIntervalRepeatEvent : public TObject {
 public:
  RTL_CLASS_NAME(TEmotivTimeIntervalRepeatEvent, TObject)
  // repeatCount 2..100, windowMs >= 1, minimumGapMs >= 0, a test; otherwise raises.
  // dataLogName: the component name whose data log file this instance writes ("" takes the
  // class name).
  TEmotivTimeIntervalRepeatEvent(int32_t repeatCount, int32_t windowMs, int32_t minimumGapMs,
                                 TEmoEventTestFunc eventTest, const std::string& dataLogName = "");
  ~TEmotivTimeIntervalRepeatEvent() override;

  // True when the line completes a repeat event that is reported now. A nil line raises.
  bool submitNewEmoLine(const IPtr<IPostMessageUserData>& line);
  // Empties every slot (the waiting-for-off flag and the last report stay).
  void reset();

  int32_t repeatCount() const { return int32_t(slots_.size()); }
  int32_t windowMs() const { return windowMs_; }
  int32_t minimumGapMs() const { return minimumGapMs_; }
  const std::string& getID() const { return id_; }
  // The component name whose data log file this instance writes; takes effect while nothing has
  // been logged yet (an owner learns its name after it made the detector).
  void setDataLogName(const std::string& name) { dataLogName_ = name; }
  // The data log in use (looked up at the first log text); nil while switched off.
  TEmotivDataLog* dataLog() const { return dataLog_.get(); }

 private:
  bool isTimeIntervalRepeatEvent() const;
  void logLine(const std::string& text, const char* separator = " -> ");

  TDynamicPostMessageUserDataIntfArray slots_;
  int32_t windowMs_;
  int32_t minimumGapMs_;
  TEmoEventTestFunc eventTest_;
  bool waitingForOff_ = false;
  TDateTime lastReport_ = 0;
  TDateTime lastLineCreation_ = 0;
  std::string id_;
  std::string dataLogName_;
  bool dataLogLookedUp_ = false;
  std::shared_ptr<TEmotivDataLog> dataLog_;

 protected:
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TEmotivTripleBlinkDetector : public TEmotivTimeIntervalRepeatEvent {
 public:
  RTL_CLASS_NAME(TEmotivTripleBlinkDetector, TEmotivTimeIntervalRepeatEvent)
  TEmotivTripleBlinkDetector(int32_t windowMs, int32_t minimumGapMs,
                             const std::string& dataLogName = "");
  // An EmoState line whose blink, wink left or wink right equals 1. A nil line or another kind
  // raises.
  static bool isDesiredEmotivEvent(const IPtr<IPostMessageUserData>& line);
};

// The window and gap of the triple-blink detectors of the subscriber component and the gyro
// menu form.
inline constexpr int32_t TRIPLE_BLINK_WINDOW_MS = 1000;
inline constexpr int32_t TRIPLE_BLINK_MINIMUM_GAP_MS = 900;
