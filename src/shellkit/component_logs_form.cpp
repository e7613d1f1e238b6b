/*
 * Collects log lines posted from components and shows them on a combined tab and on one tab per
 * component, made when its first line arrives. The constructor publishes a window handle; a line
 * posted there reaches WinHandleStable1_WndProc, which passes it to the frames through
 * addLineToFrame. frames_ finds a component's frame by name, while the two combo boxes carry the
 * tab sheets as item objects, so a selection leads straight to its page. startUpForm has to run
 * after construction to list the combined tab and connect its clearing event.
 */
#include "shellkit/component_logs_form.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/file_prompts.h"
#include "shellkit/help_frames.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/group_box.h"
#include "vcl/status_bar.h"
#include "vcl/tab_controls.h"

namespace {

const char* const kWndProc = "(TfrmComponentLogs.WinHandleStable1_WndProc) ";

// Enters the display name once, with its tab.
void enterTab(TCustomComboBox* list, const std::string& displayName, TTabSheet* tab) {
  if (list->Items()->IndexOf(displayName) < 0) list->Items()->AddObject(displayName, tab);
}

// Names the component when the name is an identifier no other component of the owner has;
// otherwise it stays unnamed.
void nameWherePossible(TComponent* owner, TComponent* component, const std::string& name) {
  if (IsValidIdent(name) && !owner->FindComponent(name)) component->SetName(name);
}

}  // namespace

TfrmComponentLogs::TfrmComponentLogs(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmComponentLogs");
  SetCaption("Component Logs");
  SetPosition(poMainFormCenter);
  restorePositionAtStartUp_ = true;

  // Made and filled before any log frame exists, because this one object is handed to the combined
  // frame and to each component's frame.
  extText_complogs = new TJvExtendedTextAttributes(this);
  extText_complogs->SetName("extText_complogs");
  fillColouringTable();

  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);

  grpComponentLists = addControl<TGroupBox>(this, "grpComponentLists");
  grpComponentLists->SetAlign(alTop);
  grpComponentLists->SetCaption("Component Lists");
  comboComponentList = addControl<TComboBox>(grpComponentLists, "comboComponentList");
  comboComponentList_errors = addControl<TComboBox>(grpComponentLists, "comboComponentList_errors");
  for (TComboBox* list : {comboComponentList, comboComponentList_errors}) {
    list->SetStyle(csDropDownList);
    // Sorting moves entries as names arrive, so an item's index says nothing about its page; the
    // tab attached to the item does.
    list->SetSorted(true);
    list->SetDropDownCount(40);
    list->Clear();
  }
  comboComponentList->SetHint("ALL");
  comboComponentList_errors->SetHint("Have Errors");
  comboComponentList->OnSelect = EventOf(this, &TfrmComponentLogs::comboComponentListSelect);
  comboComponentList_errors->OnSelect =
      EventOf(this, &TfrmComponentLogs::comboComponentList_errorsSelect);

  pnlBottom = addControl<TPanel>(this, "pnlBottom");
  pnlBottom->SetAlign(alBottom);
  pnlBottom->SetCaption("");
  chkTimestamp = addControl<TCheckBox>(pnlBottom, "chkTimestamp");
  chkTimestamp->SetCaption("Add Timestamp To Log Messages");
  chkTimestamp->SetChecked(true);
  radCombinedOnly = addControl<TRadioButton>(pnlBottom, "radCombinedOnly");
  radCombinedOnly->SetCaption("Combined Only");
  radAllLogs = addControl<TRadioButton>(pnlBottom, "radAllLogs");
  radAllLogs->SetCaption("All Logs");
  // Both radio buttons share pnlBottom as parent, so ticking this one leaves the other unticked.
  radCombinedOnly->SetChecked(true);
  btnSaveToFile = addControl<TButton>(pnlBottom, "btnSaveToFile");
  btnSaveToFile->SetCaption("Save To File");
  btnSaveToFile->OnClick = EventOf(this, &TfrmComponentLogs::btnSaveToFileClick);
  btnClearAllLogs = addControl<TButton>(pnlBottom, "btnClearAllLogs");
  btnClearAllLogs->SetCaption("Clear All Logs for ALL Tabs");
  btnClearAllLogs->OnClick = EventOf(this, &TfrmComponentLogs::btnClearAllLogsClick);
  btnPlaybackLog = addControl<TButton>(pnlBottom, "btnPlaybackLog");
  btnPlaybackLog->SetCaption("PLAYBACK LOG");

  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  tabCombinedLogs = new TTabSheet(this);
  tabCombinedLogs->SetName("tabCombinedLogs");
  tabCombinedLogs->SetPageControl(pagMain);
  tabCombinedLogs->SetCaption(kCombinedCaption);
  frameMessageNormDiagError_combined =
      addControl<TframeMessageNormDiagError>(tabCombinedLogs, "frameMessageNormDiagError_combined");
  frameMessageNormDiagError_combined->SetAlign(alClient);
  frameMessageNormDiagError_combined->setExtText_all(extText_complogs);

  WinHandleStable1_ = new TWinHandleStable(this);
  WinHandleStable1_->SetName("WinHandleStable1_");
  // The handler is attached before the handle is published below, since lines may be posted as
  // soon as components know the handle.
  WinHandleStable1_->OnWndProc = [this](TMessage& m) { WinHandleStable1_WndProc(m); };
  logWindow_ = WinHandleStable1_->winHandle_stable();
  setComponentLogWindowHandle(logWindow_);
}

// Covers a destruction in which BeforeDestruction did not run; after a normal one logWindow_ is
// already 0 and the call returns at once.
TfrmComponentLogs::~TfrmComponentLogs() { detachLogWindow(); }

// Detaches while the form and its controls are still whole, before the base class starts its own
// shutdown, so that no line reaches a half-destroyed form.
void TfrmComponentLogs::BeforeDestruction() {
  detachLogWindow();
  TShellForm::BeforeDestruction();
}

// Withdraws the published handle first, then zeroes logWindow_ so that a second call does nothing,
// and finally removes the handler, so messages already queued no longer enter this form.
void TfrmComponentLogs::detachLogWindow() {
  if (logWindow_ == 0) return;
  clearComponentLogWindowHandle(logWindow_);
  logWindow_ = 0;
  if (WinHandleStable1_) WinHandleStable1_->OnWndProc = nullptr;
}

// Copies the rows into the shared attribute object by index, row i to slot i. The array is sized
// by EXT_TEXT_ATTRIBUTE_SLOTS, so raising that constant without adding rows would leave null
// source pointers in the new slots.
void TfrmComponentLogs::fillColouringTable() {
  struct Slot {
    const char* source;
    TColor color;
    int size;
    TFontStyles style;
    TColor back;
  };
  static const Slot slots[EXT_TEXT_ATTRIBUTE_SLOTS] = {
      {"RESULT_RETURNED_BY_STEP", clBlue, 8, 0, clWhite},
      {"processFailure", clRed, 8, 0, clSilver},
      {"Execute", clOlive, 10, fsItalic, clSilver},
      {"Failed", clMaroon, 8, fsBold | fsItalic, clSilver},
      {"TimeOut", clWhite, 8, 0, clMaroon},
      {"STATE MACHINE COMPLETED", RGB(51, 153, 0), 8, fsBold | fsItalic, clSilver},
      {"Triggering step execution.  Bookmark", clBlue, 8, 0, clSilver},
      {"LATE DELIVERY FROM ZIREDU", clOlive, 8, fsBold | fsItalic, clWhite},
      {"TErrorObject", clWindowText, 8, 0, RGB(255, 153, 153)},
      {"", clWindowText, 8, 0, clWhite},
  };
  extText_complogs->delimiter = ":";
  for (int i = 0; i < EXT_TEXT_ATTRIBUTE_SLOTS; ++i) {
    extText_complogs->font_src[size_t(i)] = slots[i].source;
    extText_complogs->font_backcolor[size_t(i)] = slots[i].back;
    TFont* font = extText_complogs->GetFont(i);
    font->SetColor(slots[i].color);
    font->SetSize(slots[i].size);
    font->SetStyle(slots[i].style);
  }
}

// Finishes what the constructor leaves open: before this runs, the combined tab is missing from
// the component list and clearing its logs does not reach logsCleared.
void TfrmComponentLogs::startUpForm() {
  enterTab(comboComponentList, kCombinedEntry, tabCombinedLogs);
  frameMessageNormDiagError_combined->pagMain->SetTabPosition(tpLeft);
  frameMessageNormDiagError_combined->OnLogsCleared = [this](TframeMessageNormDiagError* frame,
                                                             TTabSheet* tab, int32_t mask) {
    logsCleared(frame, tab, mask);
  };
  frameMessageNormDiagError_combined->showDiagnosticTab();
  OutputDebugString("EXITING WMStartup for: " + Name());
}

// Trims the name as the message handler does, so " Recorder " finds the frame stored as
// "Recorder". A name without a frame gives null, which the handler takes as the signal to make
// one.
TframeMessageNormDiagError* TfrmComponentLogs::findComponentLogFrame(
    const std::string& componentName) const {
  const auto it = frames_.find(Trim(componentName));
  return it == frames_.end() ? nullptr : it->second;
}

// Expects a name that is already trimmed and not yet in frames_: the lookup trims its argument, so
// a key stored with outer blanks would not be found again. The frame is fully set up before it is
// registered, and later lines for the name reuse it.
TframeMessageNormDiagError* TfrmComponentLogs::addComponentTab(const std::string& name) {
  auto* tab = new TTabSheet(this);
  // A component called "Movie Maker" would give "tabMovie Maker", which is no identifier, so its
  // tab stays unnamed; the caption and the frames_ key still carry the full name.
  nameWherePossible(this, tab, "tab" + name);
  tab->SetPageControl(pagMain);
  tab->SetCaption(name);
  // The form owns the frame although the tab displays it, so FindComponent on the form can see the
  // frame's name.
  auto* frame = new TframeMessageNormDiagError(this);
  nameWherePossible(this, frame, name + "_ndeFrame");
  frame->SetParent(tab);
  frame->SetAlign(alClient);
  frame->setExtText_all(extText_complogs);
  frame->showDiagnosticTab();
  frame->OnLogsCleared = [this](TframeMessageNormDiagError* f, TTabSheet* t, int32_t mask) {
    logsCleared(f, t, mask);
  };
  frames_[name] = frame;
  enterTab(comboComponentList, name, tab);
  return frame;
}

void TfrmComponentLogs::addLineToFrame(TframeMessageNormDiagError* frame, const std::string& prefix,
                                       const std::string& message, const std::string& timeText,
                                       int32_t kind) {
  // With "Combined Only", a line "Started" from Recorder at 12:00:01 reads "{Recorder}12:00:01 -
  // Started" on the combined tab and plain "Started" on its own. "All Logs" makes the second
  // "12:00:01 - Started". The prefix belongs to the stamp, so with the box unticked both read
  // "Started".
  const bool stamped = chkTimestamp->Checked() &&
                       (radAllLogs->Checked() || frame == frameMessageNormDiagError_combined);
  frame->addMessage(stamped ? prefix + timeText + " - " + message : message, kind);
}

// Handles one posted line in a fixed order: take over the object, write to the combined tab, check
// the name, find or make the component's tab, write there, and list the tab under errors if
// needed. While the application is closing, it only takes the object back.
void TfrmComponentLogs::WinHandleStable1_WndProc(TMessage& message) {
  if (message.Msg != WM_COMPONENT_LOG_MESSAGE) return;
  message.Result = 1;
  if (isApplicationClosing()) {
    // Take the carried reference back; the line is dropped.
    if (message.WParam == POSTED_WPARAM_INTERFACE && message.LParam != 0) {
      IPtr<IPostMessageUserData> dropped;
      doPostedMessageToUserDataIntf(message.LParam, dropped);
    }
    return;
  }
  const IPtr<IComponentLogMessage> line = takePostedInterface<IComponentLogMessage>(
      message, WM_COMPONENT_LOG_MESSAGE,
      std::string(kWndProc) + "Received an unassigned post message user data object.",
      std::string(kWndProc) +
          "Received a post message user data object that was not a component log message "
          "object.");

  const std::string name = Trim(line->getComponentName());
  const std::string marker = COMBINED_LOG_MARKER;
  const int32_t kind = line->getKind();
  const std::string timeText = line->getTimeText();
  // A line starting with the marker skips the combined tab. The marker is cut from the line
  // itself, so the component's tab below shows the text without it. A message shorter than the
  // marker simply compares unequal.
  if (line->getMessage().compare(0, marker.size(), marker) == 0) {
    line->setMessage(line->getMessage().substr(marker.size()));
  } else {
    addLineToFrame(frameMessageNormDiagError_combined, "{" + name + "}", line->getMessage(),
                   timeText, kind);
  }
  if (kind == COMPONENT_LOG_KIND_ERROR)
    enterTab(comboComponentList_errors, kCombinedCaption, tabCombinedLogs);
  // Checked only after the combined tab has been served, so an unmarked line without a component
  // name is still shown there before this raises.
  if (name.empty())
    throw Exception(std::string(kWndProc) + "The provided component name is empty.");

  TframeMessageNormDiagError* frame = findComponentLogFrame(name);
  if (!frame) {
    // Reached only when frames_ has no such frame, so a component already bearing this name is
    // something else; raising here comes before any tab is made.
    if (FindComponent(name + "_ndeFrame"))
      throw Exception(std::string(kWndProc) + "The component named(" + name +
                      " is not a component log form (NDE).");
    frame = addComponentTab(name);
  }
  addLineToFrame(frame, "", line->getMessage(), timeText, kind);
  if (kind == COMPONENT_LOG_KIND_ERROR) {
    // The parent is the tab sheet that addComponentTab gave the frame, and its caption is the
    // component's name, so both lists show the same text for it.
    auto* tab = dynamic_cast<TTabSheet*>(frame->Parent());
    enterTab(comboComponentList_errors, tab->Caption(), tab);
  }
}

// Takes the tab out of the error list, but only when the mask contains the bit of value 4: a mask
// of 6 passes, a mask of 3 returns at once. The entry comes back with the next error line, through
// enterTab.
void TfrmComponentLogs::logsCleared(TframeMessageNormDiagError*, TTabSheet* parentTab,
                                    int32_t mask) {
  if ((mask & 4) == 0 || !parentTab) return;
  TStrings* entries = comboComponentList_errors->Items();
  // Runs backwards because Delete moves the later entries down by one; counting upwards would skip
  // the entry after each deletion.
  for (int i = entries->Count() - 1; i >= 0; --i)
    if (entries->Objects(i) == parentTab) entries->Delete(i);
}

// Gives the first frame found on the tab and raises when there is none, so callers need no null
// check.
TframeMessageNormDiagError* TfrmComponentLogs::getNDEFrame(TTabSheet* tab) {
  const TDynamicFrameMessageNormDiagErrorArray frames = findAllNDEFrames(tab);
  if (frames.empty())
    throw Exception("(TfrmComponentLogs.getNDEFrame) The tab sheet named(" + tab->Name() +
                    ") does not contain an NDE frame.");
  return frames.front();
}

// Opens the page attached to the selected item and then the frame's errors or diagnostic tab,
// depending on which list was used. An index below 0 means that nothing is selected, and it raises
// before the items are touched.
void TfrmComponentLogs::doSelectTab(TCustomComboBox* list, bool showErrors) {
  const int index = list->ItemIndex();
  if (index < 0)
    throw Exception(
        "(TfrmComponentLogs.doSelectTab) No item is currently selected in the combo list box "
        "named: " +
        list->Name());
  // The item object is the tab sheet stored by enterTab; the cast gives null for an entry without
  // one.
  auto* tab = dynamic_cast<TTabSheet*>(list->Items()->Objects(index));
  if (!tab)
    throw Exception(
        "(TfrmComponentLogs.doSelectTab) No tab sheet associated with the component name(" +
        (*list->Items())[index] + ") is unassigned.");
  pagMain->SetActivePage(tab);
  TframeMessageNormDiagError* frame = getNDEFrame(tab);
  if (showErrors) {
    frame->showErrorsTab();
  } else {
    frame->showDiagnosticTab();
  }
}

void TfrmComponentLogs::comboComponentListSelect(TObject*) {
  doSelectTab(comboComponentList, false);
}

void TfrmComponentLogs::comboComponentList_errorsSelect(TObject*) {
  doSelectTab(comboComponentList_errors, true);
}

// Joins the logs of the pages in tab order between a BEGIN and an END line, each under a heading
// with its tab's caption. Pages without a log frame are left out, and a page with more than one
// raises, so no partial text is returned.
std::string TfrmComponentLogs::getLogContents_all() {
  const std::string className = "TfrmComponentLogs";
  std::string out = "============================= ~~~BEGIN: " + className +
                    " ========================" + CRLF + CRLF +
                    "    Date: " + FormatDateTime("ddddd hh:nn:ss", Now()) + CRLF + CRLF;
  for (int i = 0; i < pagMain->PageCount(); ++i) {
    TTabSheet* tab = pagMain->Pages(i);
    const TDynamicFrameMessageNormDiagErrorArray frames = findAllNDEFrames(tab);
    if (frames.empty()) continue;
    if (frames.size() > 1)
      throw Exception(
          "(TfrmComponentLogs.getLogContents_all::doOneTab) There is more than one NDE frame on "
          "this tab: " +
          tab->Caption());
    out += "----------------------- TframeMessageNormDiagError: " + tab->Caption() +
           std::string("----------------------- ") + CRLF + frames.front()->getAllLogsText() + CRLF;
  }
  out += "============================= ~~~END: " + className + " ========================" + CRLF;
  return out;
}

void TfrmComponentLogs::btnSaveToFileClick(TObject*) {
  std::string fileName;
  // Cancelling the prompt leaves before any log text is gathered.
  if (!promptForSaveFileName(Handle(), "txt", "*.txt", fileName, "Save all logs", "c:\\temp"))
    return;
  if (!plat::writeWholeFile(fileName, getLogContents_all()))
    throw Exception("(TfrmComponentLogs.btnSaveToFileClick) The log file could not be written: " +
                    fileName);
}

void TfrmComponentLogs::btnClearAllLogsClick(TObject*) {
  // Any answer but Yes, including closing the dialog, keeps the logs.
  if (MessageDlg("Are you sure you want to clear ALL the logs?", mtConfirmation,
                 TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
    return;
  // Searching from pagMain covers the combined frame as well as the components' frames. The error
  // list is not touched here: its entries go through logsCleared when a frame reports its
  // clearing.
  for (TframeMessageNormDiagError* frame : findAllNDEFrames(pagMain)) frame->clearAllLogs();
}
