#pragma once
// TframeMessageNormDiagError: the log frame with three tabs, "Messages", "Diagnostic" and
// "Errors", each a rich edit sharing one table of colouring rules: lines by kind (0 Messages,
// 1 Diagnostic, 2 Errors; errors are never coloured), each tab trimmed to 2000 lines before a new
// one, clearing with its notification, the front tab, the pretty stack of the current line, the
// copy of the front tab to the clipboard and the text of all three logs. findAllNDEFrames finds
// the frames placed on a tab sheet.
//
// GUI thread only. It never owns the attribute table it is given.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/logs/extended_text_attributes.h"
#include "foundation/logs/rich_edit_exttext.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/tab_controls.h"

class TframeMessageNormDiagError;
using TDynamicFrameMessageNormDiagErrorArray = std::vector<TframeMessageNormDiagError*>;

// The lines each tab keeps before a new one is added.
inline constexpr int32_t NDE_MAX_LOG_LINES = 2000;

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
  TJvRichEdit_exttext* memoMessages;
  TJvRichEdit_exttext* memoDiagnosticMessages;
  TJvRichEdit_exttext* memoErrorMessages;
  TPanel* panelButtons;
  TButton* cmdClearLog;         // "Clear Log": the tab in front
  TButton* cmdClearAllLogs;     // "Clear All Logs"
  TButton* cmdPrettyStack;      // "STK"
  TButton* cmdCopyToClipboard;  // "Copy To Clipboard": the front tab's text, the tab kept

  // The three tabs use this table; nil raises.
  void setExtText_all(TJvExtendedTextAttributes* attributes);
  TJvExtendedTextAttributes* getExtText() const { return extText_; }

  // Kind 0, 1 or 2; any other raises.
  void addMessage(const std::string& text, int32_t type);
  void addNormalMessage(const std::string& text);
  void addDiagnosticMessage(const std::string& text);
  void addErrorMessage(const std::string& text);
  // Removes lines from the top while the edit holds more than maxLines (below 1 raises), then
  // adds the line, coloured when useExtAttr. A nil edit raises.
  void doAddLine(TJvRichEdit_exttext* richEdit, const std::string& text, bool useExtAttr,
                 int32_t maxLines);

  void clearAllLogs();
  void clearMessages();
  void clearDiagnostic();
  void clearErrors();
  void showMessagesTab();
  void showDiagnosticTab();
  void showErrorsTab();

  // The three logs as text: the DIAGNOSTIC, ERROR and MESSAGES blocks.
  std::string getAllLogsText();

  // The frame's parent, which must be a tab sheet (raises otherwise).
  TTabSheet* getParentTab() const;
  // The rich edit of the tab in front.
  TJvRichEdit_exttext* getFrontMost() const;

  // The buttons.
  void cmdClearLogClick(TObject* Sender);
  void cmdClearAllLogsClick(TObject* Sender);
  void cmdPrettyStackClick(TObject* Sender);
  void cmdCopyToClipboardClick(TObject* Sender);

  // Unassigned by default; it needs the frame placed on a tab sheet.
  TLogsClearedEvent OnLogsCleared;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TTabSheet* addTab(const char* name, const char* caption);
  TJvRichEdit_exttext* addMemo(const char* name, TTabSheet* tab);
  TButton* addButton(const char* name, const char* caption,
                     void (TframeMessageNormDiagError::*click)(TObject*));
  void logsCleared(int32_t mask);

  TJvExtendedTextAttributes* extText_ = nullptr;  // not owned
};

// Every message frame placed anywhere on the control (a tab sheet, a page control, a form), in
// control order (none for nil).
TDynamicFrameMessageNormDiagErrorArray findAllNDEFrames(TWinControl* parent);
