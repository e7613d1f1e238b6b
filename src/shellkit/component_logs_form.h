#pragma once
// TfrmComponentLogs: the window in which every component of the program shows its log lines.
// Its stable hidden window (WinHandleStable1_) becomes the program's component-log window on
// creation; each line posted there (message 1039) goes to the "Combined" tab with the
// component's name in braces (unless its text begins with the combined-log marker, which is cut
// off) and to the component's own tab, made at its first line at the end of pagMain. Each tab
// holds a message frame with Messages, Diagnostic and Errors. Component tabs are found through
// a map from the trimmed component name, so any name gets its tab; the tab is named "tab" + name
// and its frame name + "_ndeFrame" where the name allows it. The "ALL" list leads to every tab,
// "Have Errors" to the tabs that received an error line until their Errors are cleared. "Save To
// File" writes getLogContents_all to a chosen text file.
//
// GUI thread only; lines come from any thread as posted messages and are dropped once the
// application closes. It never reads a line from another thread's memory.
#include <map>
#include <string>
#include <vector>

#include "foundation/logs/extended_text_attributes.h"
#include "foundation/logs/frame_message_norm_diag_error.h"
#include "plat/types.h"
#include "shellkit/shell_form.h"
#include "vcl/graphics.h"

class TButton;
class TCheckBox;
class TComboBox;
class TCustomComboBox;
class TGroupBox;
class TPageControl;
class TPanel;
class TRadioButton;
class TTabSheet;
class TWinHandleStable;
class TframeHelpInstructionsLite;

class TfrmComponentLogs : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmComponentLogs, TShellForm)
  // Makes the stable window the program's component-log window.
  explicit TfrmComponentLogs(TComponent* AOwner);
  ~TfrmComponentLogs() override;
  void BeforeDestruction() override;

  // The caption of the combined tab, as entered in the "Have Errors" list.
  static constexpr const char* kCombinedCaption = "Combined";
  // Its entry in the "ALL" list.
  static constexpr const char* kCombinedEntry = "COMBINED LOGS";

  // The frame of a component (by its trimmed name); nullptr before its first line.
  TframeMessageNormDiagError* findComponentLogFrame(const std::string& componentName) const;

  // The text of every tab with a message frame, framed by the BEGIN and END lines.
  std::string getLogContents_all();

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TGroupBox* grpComponentLists = nullptr;
  // "ALL" and "Have Errors": sorted display names, each with its tab sheet.
  TComboBox* comboComponentList = nullptr;
  TComboBox* comboComponentList_errors = nullptr;
  TPageControl* pagMain = nullptr;
  TTabSheet* tabCombinedLogs = nullptr;
  TframeMessageNormDiagError* frameMessageNormDiagError_combined = nullptr;
  TPanel* pnlBottom = nullptr;
  TCheckBox* chkTimestamp = nullptr;
  TRadioButton* radCombinedOnly = nullptr;
  TRadioButton* radAllLogs = nullptr;
  TButton* btnSaveToFile = nullptr;
  TButton* btnClearAllLogs = nullptr;
  // Left without effect: the playback window is not part of this system.
  TButton* btnPlaybackLog = nullptr;
  TWinHandleStable* WinHandleStable1_ = nullptr;
  // The colouring table of every frame of the form.
  TJvExtendedTextAttributes* extText_complogs = nullptr;

 protected:
  void startUpForm() override;
  void WinHandleStable1_WndProc(TMessage& message);

 private:
  void detachLogWindow();
  void fillColouringTable();
  TframeMessageNormDiagError* addComponentTab(const std::string& name);
  void addLineToFrame(TframeMessageNormDiagError* frame, const std::string& prefix,
                      const std::string& message, const std::string& timeText, int32_t kind);
  void logsCleared(TframeMessageNormDiagError* frame, TTabSheet* parentTab, int32_t mask);
  void doSelectTab(TCustomComboBox* list, bool showErrors);
  TframeMessageNormDiagError* getNDEFrame(TTabSheet* tab);

  void comboComponentListSelect(TObject* Sender);
  void comboComponentList_errorsSelect(TObject* Sender);
  void btnSaveToFileClick(TObject* Sender);
  void btnClearAllLogsClick(TObject* Sender);

  HWND logWindow_ = 0;
  // Trimmed component name -> its frame (owned by the form).
  std::map<std::string, TframeMessageNormDiagError*> frames_;
};
