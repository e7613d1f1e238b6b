#pragma once
// TframeMessageNormDiagError: the log frame with three tabs, "Messages", "Diagnostic" and
// "Errors", each a memo, sharing one table of colouring rules: lines by kind (0 Messages,
// 1 Diagnostic, 2 Errors), clearing with its notification, the choice of the front tab and the
// text of all three logs.
//
// GUI thread only. It never owns the attribute table it is given.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/logs/extended_text_attributes.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"

class TframeMessageNormDiagError;

// OnLogsCleared: the frame, its parent tab sheet and which logs were cleared (1 Messages,
// 2 Diagnostic, 4 Errors; 7 all).
using TLogsClearedEvent =
    std::function<void(TframeMessageNormDiagError* frame, TTabSheet* parentTab, int32_t mask)>;

class TframeMessageNormDiagError : public TFrame {
 public:
  // Made with its three tabs empty and the Messages tab in front.
  explicit TframeMessageNormDiagError(TComponent* AOwner);
  RTL_CLASS_NAME(TframeMessageNormDiagError, TFrame)

  TPageControl* pagMain;
  TTabSheet* tabMessages;
  TTabSheet* tabDiagnostic;
  TTabSheet* tabErrors;
  TMemo* memoMessages;
  TMemo* memoDiagnosticMessages;
  TMemo* memoErrorMessages;

  // The three tabs use this table; nil raises.
  void setExtText_all(TJvExtendedTextAttributes* attributes);
  TJvExtendedTextAttributes* getExtText() const { return extText_; }

  // Kind 0, 1 or 2; any other raises.
  void addMessage(const std::string& text, int32_t type);
  void addNormalMessage(const std::string& text);
  void addDiagnosticMessage(const std::string& text);
  void addErrorMessage(const std::string& text);

  void clearAllLogs();
  void clearMessages();
  void clearDiagnostic();
  void clearErrors();
  void showMessagesTab();
  void showDiagnosticTab();
  void showErrorsTab();

  // The three logs as text: the DIAGNOSTIC, ERROR and MESSAGES blocks.
  std::string getAllLogsText();

  TLogsClearedEvent OnLogsCleared;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTabSheet* addTab(const char* name, const char* caption);
  TMemo* addMemo(const char* name, TTabSheet* tab);
  void logsCleared(int32_t mask);

  TJvExtendedTextAttributes* extText_ = nullptr;  // not owned
};
