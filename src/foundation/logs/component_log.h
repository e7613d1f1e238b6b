#pragma once
// The component log: a component posts one line of its log, with its name and a kind, to the
// program's one component-log window (message 1039, wParam 3, a TComponentLogMessage). Any
// thread may post. Logging never raises because of the window: without a component-log window
// (early start-up, the movie maker, tests) or when the post fails, the line goes to the debug
// output instead.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "plat/types.h"
#include "rtl/datetime.h"

inline constexpr uint8_t COMPONENT_LOG_KIND_NORMAL = 0;
inline constexpr uint8_t COMPONENT_LOG_KIND_DIAGNOSTIC = 1;
inline constexpr uint8_t COMPONENT_LOG_KIND_ERROR = 2;

// A message text that begins with it is shown only under its component, without the marker.
inline constexpr const char* COMBINED_LOG_MARKER = "{C675D09C-8C71-4511-9013-435C21574C7B}";
// The component name under which the media chains log.
inline constexpr const char* DIRECTSHOW_COMPONENT_NAME = "DIRECTSHOW";

class IComponentLogMessage : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IComponentLogMessage, "{2045B840-23D7-4A63-A661-FE6B877D04BA}")
  virtual std::string getMessage() = 0;
  virtual void setMessage(const std::string& message) = 0;
  virtual uint8_t getKind() = 0;
  virtual std::string getComponentName() = 0;
  virtual TDateTime getTimestamp() = 0;
  // The timestamp as "hh:nn:ss:zzz".
  virtual std::string getTimeText() = 0;
};

// One log line. It travels to one receiver at a time, so its fields need no lock.
class TComponentLogMessage : public TPostMessageUserData, public virtual IComponentLogMessage {
 public:
  RTL_CLASS_NAME(TComponentLogMessage, TPostMessageUserData)
  // The component name is trimmed; empty raises. The timestamp is now.
  TComponentLogMessage(const std::string& message, const std::string& componentName, uint8_t kind);

  std::string getMessage() override { return message_; }
  void setMessage(const std::string& message) override { message_ = message; }
  uint8_t getKind() override { return kind_; }
  std::string getComponentName() override { return componentName_; }
  TDateTime getTimestamp() override { return timestamp_; }
  std::string getTimeText() override;

 protected:
  ~TComponentLogMessage() override = default;

 private:
  std::string message_;
  uint8_t kind_;
  std::string componentName_;
  TDateTime timestamp_;
};

// The component-log window: 0 until the component-log form sets its stable window. Any thread
// may read it.
HWND getComponentLogWindowHandle();
void setComponentLogWindowHandle(HWND window);
// Sets it back to 0 only while it is still `window` (a newer log window keeps its place).
void clearComponentLogWindowHandle(HWND window);

// Posts one line. A message that is empty after trimming raises, and so does an empty component
// name; a missing or vanished log window does not (the line goes to the debug output).
void postComponentLogMessage(const std::string& message, uint8_t kind,
                             const std::string& componentName);
void postComponentDiagnosticMessage(const std::string& message, const std::string& componentName);
void postComponentErrorMessage(const std::string& message, const std::string& componentName);
