#pragma once
// TframeMessageNormDiagError: the log frame with three tabs, "Messages", "Diagnostic" and
// "Errors", each a memo, sharing one table of colouring rules. Here only what the frames that
// place it use: the attribute table, the clearing of the logs and the choice of the front tab;
// lines are appended to the memos' Lines directly.
//
// GUI thread only. It never owns the attribute table it is given.
#include "foundation/logs/extended_text_attributes.h"
#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/tab_controls.h"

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

  void clearAllLogs();
  void clearMessages();
  void showMessagesTab();

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTabSheet* addTab(const char* name, const char* caption);
  TMemo* addMemo(const char* name, TTabSheet* tab);

  TJvExtendedTextAttributes* extText_ = nullptr;  // not owned
};
