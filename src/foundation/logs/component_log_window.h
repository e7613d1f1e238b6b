#pragma once
// TfrmComponentLogs: the program's component-log window, reduced to what the library needs. On
// creation its stable hidden window (WinHandleStable1_) becomes the component-log window; each
// line posted there (message 1039) goes to the combined log (unless it carries the combined-log
// marker) and to its component's log, and error lines enter the "Have Errors" list. The logs
// are kept as string lists. GUI thread only; lines come from any thread as posted messages.
#include <cstdint>
#include <string>

#include "plat/types.h"
#include "rtl/strings.h"
#include "vcl/component.h"
#include "vcl/forms.h"

class TWinHandleStable;

// One log with a list per kind: Messages (0), Diagnostic (1), Errors (2). Each keeps at most
// kMaxLines lines before a new one is added.
class TComponentLogFrame : public TComponent {
 public:
  RTL_CLASS_NAME(TComponentLogFrame, TComponent)
  static constexpr int kMaxLines = 2000;
  explicit TComponentLogFrame(TComponent* AOwner) : TComponent(AOwner) {}

  // Kinds other than 1 and 2 go to Messages.
  void addMessage(const std::string& text, uint8_t kind);
  void clearAllLogs();

  TStringList memoMessages;
  TStringList memoDiagnosticMessages;
  TStringList memoErrorMessages;
};

class TfrmComponentLogs : public TForm {
 public:
  RTL_CLASS_NAME(TfrmComponentLogs, TForm)
  // Makes the stable window the program's component-log window.
  explicit TfrmComponentLogs(TComponent* AOwner);
  ~TfrmComponentLogs() override;
  void BeforeDestruction() override;

  // The caption of the combined log, as entered in the "Have Errors" list.
  static constexpr const char* kCombinedCaption = "Combined";

  // The log frame of a component (named component name + "_ndeFrame"), nullptr before its
  // first line.
  TComponentLogFrame* findComponentLogFrame(const std::string& componentName) const;

  TWinHandleStable* WinHandleStable1_ = nullptr;
  TComponentLogFrame* frameMessageNormDiagError_combined = nullptr;
  // "ALL": component names in sorted order, each with its frame (not owned).
  TStringList comboComponentList;
  // "Have Errors": the captions of the logs that received an error line, sorted, each once.
  TStringList comboComponentList_errors;
  // "Add Timestamp To Log Messages" (on) and "All Logs" (off: "Combined Only").
  bool chkTimestamp = true;
  bool radAllLogs = false;

 protected:
  void WinHandleStable1_WndProc(TMessage& message);

 private:
  void detachLogWindow();
  void addLineToFrame(TComponentLogFrame* frame, const std::string& prefix,
                      const std::string& message, const std::string& timeText, uint8_t kind);
  void enterErrorEntry(const std::string& caption);

  HWND logWindow_ = 0;
};
