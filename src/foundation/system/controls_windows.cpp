/*
 * Searches, names and adjusts the application's components, controls and windows through free
 * functions. The class and interface searches feed walkControls, which follows the parent tree,
 * into addUnique, which drops repeats; searchApplication runs them over what the application owns
 * and adds a pass over each form's own components. Name chains are gathered from the inside out
 * and turned round by joinReversed, and the log helpers share doTrimMemoLog. Failed checks raise
 * through raiseError. The one state kept between calls is the mutex-guarded set of window handles
 * behind disableCloseButton and isCloseButtonDisabled.
 */
#include "foundation/system/controls_windows.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "foundation/text/numbers_dates.h"
#include "foundation/text/vocabulary.h"
#include "plat/desktop.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"
#include "vcl/comctrls.h"
#include "vcl/component.h"
#include "vcl/controls.h"
#include "vcl/dialogs.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace {

constexpr size_t kMaxWindowText = 1023;

[[noreturn]] void raiseError(const std::string& message) { throw Exception(message); }

// Objects are compared by pointer. The linear search keeps the order in which they were found, at
// a cost that grows with the number of results.
void addUnique(TObject* obj, TDynamicObjectArray& results) {
  if (!isObjectInArray(obj, results)) results.push_back(obj);
}

// Depth first over the parent tree below (and with) control.
template <class Fn>
void walkControls(TControl* control, const Fn& visit) {
  visit(control);
  // Only windowed controls can hold children. The child list is read live while visit runs, so a
  // visitor must not add, remove or reorder controls; the visitors here only append to a result
  // array.
  if (auto* win = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < win->ControlCount(); ++i) walkControls(win->Controls(i), visit);
}

// An object that is not a component never matches, nor does one whose GetInterface succeeds but
// leaves the pointer null. An empty ID list matches nothing.
bool implementsAny(TObject* obj, const TDynamicGUIDArray& interfaceIDs) {
  auto* component = dynamic_cast<TComponent*>(obj);
  if (!component) return false;
  for (const TGUID& iid : interfaceIDs) {
    void* p = nullptr;
    if (component->GetInterface(iid, &p) && p) return true;
  }
  return false;
}

// The application's components: each windowed control's tree checked with matchesTree, and a
// form's own components checked with matchesOwned. The tree pass runs once per criterion.
template <class TreePass, class OwnedMatch>
TDynamicObjectArray searchApplication(const TreePass& treePass, const OwnedMatch& ownedMatch) {
  TDynamicObjectArray results;
  TApplication* app = vcl::applicationInstance();
  if (!app) return results;
  for (int i = 0; i < app->ComponentCount(); ++i) {
    TComponent* c = app->Components(i);
    if (auto* win = dynamic_cast<TWinControl*>(c)) treePass(win, results);
    // A form is a windowed control too, so it gets both passes. The tree pass finds what is placed
    // on it; this one adds what it owns without being its parent, such as timers. A control found
    // by both is listed once, at its first position.
    if (auto* form = dynamic_cast<TCustomForm*>(c))
      for (int k = 0; k < form->ComponentCount(); ++k) {
        TComponent* owned = form->Components(k);
        if (ownedMatch(owned)) addUnique(owned, results);
      }
  }
  return results;
}

std::string cut(std::string s, size_t maxLen) {
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

// The names come innermost first: Panel1, Form1 gives "Form1.Panel1". An unnamed level still gets
// its dot, so Edit1, an empty name and Form1 give "Form1..Edit1".
std::string joinReversed(const std::vector<std::string>& names) {
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty() || it != names.rbegin()) out += ".";
    out += *it;
  }
  return out;
}

void doTrimMemoLog(TStrings* lines, int maximum, const char* message) {
  if (maximum < 1) raiseError(message);
  // Nothing to delete means no update bracket, so a log within its limit is left untouched.
  if (lines->Count() <= maximum) return;
  lines->BeginUpdate();
  try {
    while (lines->Count() > maximum) lines->Delete(0);
  } catch (...) {
    // EndUpdate has to match BeginUpdate on the failure path too, or the control would stay in its
    // updating state after the exception.
    lines->EndUpdate();
    throw;
  }
  lines->EndUpdate();
}

constexpr const char* kMemoTrimError =
    "(doTrimMemoLog) The maximum number of log lines was less than 1.";
constexpr const char* kRichTrimError =
    "(trimRichEditLog) The maximum number of log lines was less than 1.";

void requireMemo(const TCustomMemo* memo, const char* function) {
  if (!memo) raiseError(std::string("(") + function + ") The memo control is unassigned.");
}

// Trackbar ranges are integers: "virtually zero" is an empty range.
double trackbarRange(const TTrackBar* trackbar) {
  // Max is widened to double before the subtraction, so extreme limits cannot overflow an int.
  return double(trackbar->Max()) - trackbar->Min();
}

// Windows whose Close item disableCloseButton greyed (handles are never reused).
std::mutex& closeDisabledMutex() {
  static std::mutex m;
  return m;
}
std::set<HWND>& closeDisabledWindows() {
  static std::set<HWND> s;
  return s;
}

}  // namespace

// --- searches ---

bool isObjectInArray(const TObject* obj, const TDynamicObjectArray& objects) {
  return std::find(objects.begin(), objects.end(), obj) != objects.end();
}

TDynamicObjectArray findAllChildControlsByClassName(TWinControl* parent,
                                                    std::string_view className) {
  if (!parent) raiseError("(findAllChildControlsByClassName) The parent control is nil.");
  TDynamicObjectArray results;
  walkControls(parent, [&](TControl* c) {
    if (c->ClassName() == className) addUnique(c, results);
  });
  return results;
}

void addResultIfValid(TControl* control, const TClassRef& cls, TDynamicObjectArray& results) {
  if (!control) raiseError("(addResultIfValid) The control is unassigned.");
  if (cls.matches(control)) addUnique(control, results);
}

TDynamicObjectArray findAllChildControls(TWinControl* parent, const TClassRef& cls) {
  return findAllChildControls(parent, TDynamicClassArray{cls});
}

// One full walk per class, so the results are grouped in the order of the classes: asking for
// edits, then buttons, over Button1, Edit1 gives Edit1, Button1. An object matching two classes
// keeps its first place. An empty class list gives an empty result.
TDynamicObjectArray findAllChildControls(TWinControl* parent, const TDynamicClassArray& classes) {
  if (!parent) raiseError("(findAllChildControls) The parent control is unassigned.");
  TDynamicObjectArray results;
  for (const TClassRef& cls : classes)
    walkControls(parent, [&](TControl* c) { addResultIfValid(c, cls, results); });
  return results;
}

TDynamicObjectArray findChildComponents(TComponent* parent, const TClassRef& cls) {
  if (!parent) raiseError("(findChildComponents) The parent control is unassigned.");
  TDynamicObjectArray results;
  for (int i = 0; i < parent->ComponentCount(); ++i) {
    TComponent* c = parent->Components(i);
    if (cls.matches(c)) addUnique(c, results);
  }
  return results;
}

// The walk starts with the parent itself, so a parent of the requested class is the first hit, and
// with unique it counts towards the limit of one.
TObject* findChildControlByClassType(TWinControl* parent, const TClassRef& cls, bool unique) {
  if (!parent) raiseError("(findChildControlByClassType) The parent control is unassigned.");
  TDynamicObjectArray found = findAllChildControls(parent, cls);
  if (unique && found.size() > 1)
    raiseError(
        "(findChildControlByClassType) More than one object of the given class type was found.");
  return found.empty() ? nullptr : found.front();
}

// For each application component the tree matches come first, grouped by class; a form's owned
// components follow in ownership order, each tested against all the classes at once.
TDynamicObjectArray findAllComponentsAndControlsByTypeExtended(const TDynamicClassArray& classes) {
  if (classes.empty())
    raiseError("(findAllComponentsAndControlsByTypeExtended) No class types provided.");
  return searchApplication(
      [&](TWinControl* win, TDynamicObjectArray& results) {
        for (const TClassRef& cls : classes)
          walkControls(win, [&](TControl* c) { addResultIfValid(c, cls, results); });
      },
      [&](TComponent* c) {
        return std::any_of(classes.begin(), classes.end(),
                           [&](const TClassRef& k) { return k.matches(c); });
      });
}

TDynamicObjectArray findAllComponentsAndControlsByTypeExtended(
    const TDynamicGUIDArray& interfaceIDs) {
  if (interfaceIDs.empty())
    raiseError("(findAllComponentsAndControlsByTypeExtended) No class types provided.");
  return searchApplication(
      [&](TWinControl* win, TDynamicObjectArray& results) {
        for (const TGUID& iid : interfaceIDs)
          walkControls(win, [&](TControl* c) {
            // Testing one ID per walk keeps the results grouped by interface, as the class version
            // groups them by class.
            if (implementsAny(c, {iid})) addUnique(c, results);
          });
      },
      [&](TComponent* c) { return implementsAny(c, interfaceIDs); });
}

TDynamicObjectArray findAllComponentsAndControlsByType(const TClassRef& cls) {
  return findAllComponentsAndControlsByTypeExtended(TDynamicClassArray{cls});
}

TDynamicObjectArray findAllComponentsAndControlsByInterface(const TGUID& interfaceID) {
  return findAllComponentsAndControlsByTypeExtended(TDynamicGUIDArray{interfaceID});
}

// --- names, parents and windows ---

TComponent* findOwnerOfClass(const TComponent* component, const TClassRef& cls) {
  for (TComponent* c = component ? component->Owner() : nullptr; c; c = c->Owner())
    if (cls.matches(c)) return c;
  return nullptr;
}

TCustomForm* getParentForm(const TComponent* component) {
  // The cast needs no check of its own: matches has already confirmed with dynamic_cast that the
  // owner is a TCustomForm. Because owners are followed, the result can differ from the form the
  // component is displayed on, and a form passed in is not its own answer.
  return static_cast<TCustomForm*>(findOwnerOfClass(component, classOf<TCustomForm>()));
}

TWinControl* findParentByClassName(const TComponent* component, std::string_view className) {
  // A windowed control without a parent ends the climb even if it has an owner. A control without
  // a window goes up through its owner, not through the parent it is drawn on.
  auto up = [](const TComponent* c) -> TComponent* {
    if (auto* win = dynamic_cast<const TWinControl*>(c)) return win->Parent();
    return c->Owner();
  };
  for (TComponent* c = component ? up(component) : nullptr; c; c = up(c))
    if (auto* win = dynamic_cast<TWinControl*>(c); win && win->ClassName() == className) return win;
  return nullptr;
}

// The climb starts at the owner, so frame's own name is not in the chain, and a frame that is
// itself a form does not count as reaching one. A null frame gives "" or, with mustReachForm,
// raises with an empty name in the message.
std::string buildWinControlOwnerChain(const TComponent* frame, bool mustReachForm) {
  std::vector<std::string> names;
  bool reached = false;
  for (TComponent* c = frame ? frame->Owner() : nullptr; c; c = c->Owner()) {
    names.push_back(c->Name());
    // Stopping here keeps whatever owns the form, such as the application, out of the chain.
    if (dynamic_cast<TCustomForm*>(c)) {
      reached = true;
      break;
    }
  }
  if (!reached && mustReachForm)
    raiseError(
        "(buildWinControlOwnerChain) Unable to find the parent form for the TComponent named: " +
        (frame ? frame->Name() : std::string()));
  return joinReversed(names);
}

std::string buildWinControlAncestorChain(const TControl* control, bool mustReachForm) {
  std::vector<std::string> names;
  bool reached = false;
  for (TWinControl* c = control ? control->Parent() : nullptr; c; c = c->Parent()) {
    names.push_back(c->Name());
    // The first form ends the chain even when it is embedded in another one: for a control on a
    // form placed by makeFormAChildOf, the chain begins at that inner form, not at the host.
    if (dynamic_cast<TCustomForm*>(c)) {
      reached = true;
      break;
    }
  }
  if (!reached && mustReachForm)
    raiseError(
        "(buildWinControlAncestorChain) Unable to find the parent form for the TWinControl "
        "named: " +
        (control ? control->Name() : std::string()));
  return joinReversed(names);
}

// Chain "Form1.Panel1" and control Edit1 give "Form1.Panel1.Edit1". A top-level form has no
// parent, so its path is its name alone, but with mustReachForm it raises, since the search for a
// form starts above the control.
std::string buildWinControlPath(const TControl* control, bool mustReachForm) {
  std::string chain = buildWinControlAncestorChain(control, mustReachForm);
  std::string name = control ? control->Name() : std::string();
  return chain.empty() ? name : chain + "." + name;
}

bool IsWinControlVisible(TWinControl* control) {
  if (!control) raiseError("(IsWinControlVisible) The windowed control is unassigned.");
  // The flag is tested first, so a hidden control is not asked for its window. IsWindowVisible
  // also takes the parent windows into account, so a control on a hidden page is reported as not
  // visible.
  return control->Visible() && IsWindowVisible(control->Handle()) != FALSE;
}

bool isWinControlParentFormShowing(const TComponent* component) {
  if (!component) raiseError("(isWinControlParentFormShowing) The windowed control is unassigned.");
  TCustomForm* form = getParentForm(component);
  // The form is found through owners, so a component without an owning form gives false, not an
  // error.
  return form && form->Showing();
}

std::string getWindowTitle(HWND handle) {
  if (handle == 0) raiseError("(getWindowTitle) The window handle is 0.");
  return cut(GetWindowTextPlat(handle), kMaxWindowText);
}

std::string getWindowClassName(HWND handle) {
  if (handle == 0) raiseError("(getWindowClassName) The window handle is zero.");
  return cut(GetClassNamePlat(handle), kMaxWindowText);
}

HWND findWindowByTitlePrefixAndClassName(std::string_view prefix, std::string_view className) {
  if (prefix.empty()) raiseError("(findWindowByTitlePrefixAndClassName) The prefix is empty.");
  if (className.empty())
    raiseError("(findWindowByTitlePrefixAndClassName) The class name is empty.");
  HWND found = 0;
  const std::string upperPrefix = AnsiUpperCase(prefix);
  EnumWindows(
      [&](HWND h, LPARAM) -> BOOL {
        std::string title = cut(GetWindowTextPlat(h), kMaxWindowText);
        // A title shorter than the prefix cannot match. Otherwise just its first prefix.size()
        // characters are compared in upper case: "note" finds "Notepad". Since titles are cut to
        // kMaxWindowText, a longer prefix finds nothing.
        if (title.size() < prefix.size()) return TRUE;
        if (AnsiUpperCase(std::string_view(title).substr(0, prefix.size())) != upperPrefix)
          return TRUE;
        if (cut(GetClassNamePlat(h), kMaxWindowText) != className) return TRUE;
        found = h;
        // FALSE ends the enumeration, which makes the first match the result; TRUE above moves on
        // to the next window.
        return FALSE;
      },
      0);
  return found;
}

int getWindowTextTimeout(HWND handle, UINT timeoutMs, bool& timedOut, std::string& text) {
  constexpr size_t kBufferSize = 1000;
  timedOut = false;
  char buffer[kBufferSize] = {};
  DWORD_PTR copied = 0;
  // Clears any earlier error code, so that the time-out test below cannot pick up one left by a
  // previous call.
  SetLastError(0);
  // The count given with WM_GETTEXT includes the terminating null, so 999 allows up to 998
  // characters of text.
  LRESULT ok = SendMessageTimeout(handle, WM_GETTEXT, kBufferSize - 1, LPARAM(buffer),
                                  SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs, &copied);
  if (ok != 0) {
    // The count comes from the other window's reply and is limited to the buffer: a reply of 5000
    // is read as 999 characters. A window with an empty title also returns 0, but as a success
    // that sets text to "".
    size_t n = std::min<size_t>(copied, kBufferSize - 1);
    text.assign(buffer, n);
    return int(n);
  }
  // Every supported system is past the version that reports time-outs as 1460.
  if (GetLastError() == ERROR_TIMEOUT) timedOut = true;
  return 0;
}

void recreateWindow(TWinControl* control) {
  if (!control) raiseError("(recreateWindow) The windowed control is unassigned.");
  SendMessage(control->Handle(), CM_RECREATEWND, 0, 0);
}

void postResizeMessage(TWinControl* control) {
  if (!control) raiseError("(postResizeMessage) The windowed control is unassigned.");
  // Each dimension is cut to 16 bits so that the width cannot spill into the height. A control 300
  // wide and 200 high gives 200 * 65536 + 300 = 13107500.
  const DWORD size = (DWORD(WORD(control->Height())) << 16) | WORD(control->Width());
  PostMessage(control->Handle(), WM_SIZE, 0, LPARAM(size));
}

// --- controls ---

int invertTrackbarPosition(const TTrackBar* trackbar) {
  // Mirrors a trackbar that counts from 1: with Max 10, position 1 gives 10 and 10 gives 1. The
  // result stays in range only when Min is 1.
  return (trackbar->Max() + 1) - trackbar->Position();
}

double trackbarPositionToRatio(const TTrackBar* trackbar) {
  const double range = trackbarRange(trackbar);
  if (isVirtuallyZero(range))
    raiseError(
        "(trackbarPositionToRatio) The trackbar range is virtually zero (zero divide protection).");
  // The double range forces a real division: Min 10, Max 30 and Position 15 give 5 / 20 = 0.25.
  return (trackbar->Position() - trackbar->Min()) / range;
}

void ratioToTrackbarPosition(TTrackBar* trackbar, double ratio) {
  // Written as a negated range test so that NaN, which fails every comparison, is refused as well.
  // Halves go to the even position: ratio 0.5 over 0 to 5 is 2.5 and sets 2, over 0 to 7 it is 3.5
  // and sets 4.
  if (!(ratio >= 0.0 && ratio <= 1.0))
    raiseError("(ratioToTrackbarPosition) Invalid ratio: " + FloatToStr(ratio));
  const double range = trackbarRange(trackbar);
  if (isVirtuallyZero(range))
    raiseError(
        "(ratioToTrackbarPosition) The trackbar range is virtually zero (zero divide protection).");
  // Round half to even, as the runtime's Round.
  trackbar->SetPosition(int(std::nearbyint(ratio * range + trackbar->Min())));
}

double trackBarToFraction(const TTrackBar* trackbar) {
  // Stricter than trackbarPositionToRatio, which stops only an empty range: a Min above Max is
  // refused here too. For valid limits both give the same value.
  if (trackbar->Min() >= trackbar->Max())
    raiseError(
        "(trackBarToFraction) The trackbar's minimum value is greater than or equal to it's "
        "maximum.");
  return (trackbar->Position() - trackbar->Min()) / trackbarRange(trackbar);
}

void trimMemoLog(TCustomMemo* memo, int maximum) {
  requireMemo(memo, "trimMemoLog");
  doTrimMemoLog(memo->Lines(), maximum, kMemoTrimError);
}

void trimJvMemoLog(TCustomMemo* memo, int maximum) {
  requireMemo(memo, "trimJvMemoLog");
  doTrimMemoLog(memo->Lines(), maximum, kMemoTrimError);
}

void trimRichEditLog(TCustomRichEdit* richEdit, int maximum) {
  requireMemo(richEdit, "trimRichEditLog");
  doTrimMemoLog(richEdit->Lines(), maximum, kRichTrimError);
}

void addToMemoLog(TCustomMemo* memo, const std::string& line, int maximum) {
  // Trimming first also rejects a null memo and a maximum below 1 before the memo is used for the
  // new line.
  trimMemoLog(memo, maximum);
  memo->Lines()->Add(line);
}

void addToJvMemoLog(TCustomMemo* memo, const std::string& line, int maximum) {
  trimJvMemoLog(memo, maximum);
  memo->Lines()->Add(line);
}

void addToRichEditLog(TCustomRichEdit* richEdit, const std::string& line, int maximum) {
  trimRichEditLog(richEdit, maximum);
  richEdit->Lines()->Add(line);
}

void setMemoMargins_horizontal(TCustomMemo* memo, int margin) {
  if (!memo) raiseError("(setMemoMargins_horizontal) The memo control is unassigned.");
  TRect r = memo->ClientRect();
  r.Left += margin;
  r.Right -= margin;
  r.Top += 2;
  r.Bottom -= 2;
  // EM_SETRECT receives the address of the local rectangle, which works because Perform returns
  // only after the message is handled. A client area of 200 by 100 with margin 10 gives left 10,
  // right 190, top 2, bottom 98.
  memo->Perform(EM_SETRECT, 0, LPARAM(&r));
}

void stringArrayToListBox(const TDynamicStringArray& strings, TCustomListBox* listBox) {
  if (!listBox) raiseError("(stringArrayToListBox) The listbox object is unassigned.");
  TStrings* items = listBox->Items();
  items->BeginUpdate();
  items->Clear();
  for (const std::string& s : strings) items->Add(s);
  items->EndUpdate();
}

bool isListBoxIndexValid(const TCustomListBox* listBox, int index) {
  if (!listBox) raiseError("(isListBoxIndexValid) The listbox object is unassigned.");
  return index >= 0 && index < listBox->Items()->Count();
}

bool isListBoxSelectionValid(const TCustomListBox* listBox) {
  if (!listBox) raiseError("(isListBoxIndexValid) The listbox object is unassigned.");
  // With nothing selected ItemIndex is -1, which the range test turns into false.
  return isListBoxIndexValid(listBox, listBox->ItemIndex());
}

std::string getListBoxSelectedText(const TCustomListBox* listBox) {
  // A null list box still raises, through the validity check. An empty result can also be a
  // selected line that is itself empty.
  if (!isListBoxSelectionValid(listBox)) return "";
  return listBox->Items()->Get(listBox->ItemIndex());
}

void copyCheckListBox(const TCheckListBox* source, TCheckListBox* destination) {
  if (!source || !destination) raiseError("(copyCheckListBox) The check list box is unassigned.");
  // Copying a box onto itself would clear the items before they are read.
  if (source == destination) return;
  // Sorting must be off while filling: a sorted list would place each added item by its text, and
  // the states, copied by index below, would land on the wrong items.
  destination->SetSorted(false);
  TStrings* items = destination->Items();
  items->BeginUpdate();
  items->Clear();
  for (int i = 0; i < source->Items()->Count(); ++i) items->Add(source->Items()->Get(i));
  items->EndUpdate();
  for (int i = 0; i < source->Items()->Count(); ++i) destination->SetState(i, source->State(i));
  // Both are in the source's order now, so sorting keeps the states with their items.
  destination->SetSorted(source->Sorted());
  // Set last, because clearing the items and changing the sorting can both disturb the selection.
  destination->SetItemIndex(source->ItemIndex());
}

bool equalJvCheckListBoxes(const TCheckListBox* a, const TCheckListBox* b) {
  if (!a || !b) raiseError("(equalJvCheckListBoxes) The check list box is unassigned.");
  // Items are compared position by position, so the same entries in a different order would count
  // as unequal; requiring sorted boxes rules that out.
  if (!a->Sorted() || !b->Sorted())
    raiseError("(equalJvCheckListBoxes) Both check list boxes must be sorted.");
  const int n = a->Items()->Count();
  if (n != b->Items()->Count()) return false;
  for (int i = 0; i < n; ++i) {
    if (AnsiCompareText(a->Items()->Get(i), b->Items()->Get(i)) != 0) return false;
    if (a->State(i) != b->State(i)) return false;
  }
  return true;
}

void timerRestart(TTimer* timer) {
  if (!timer) raiseError("(timerRestart) The Timer object is unassigned.");
  // Enabling a timer that already runs changes nothing, so it is switched off first to make the
  // interval start anew. A stopped timer is running afterwards.
  timer->SetEnabled(false);
  timer->SetEnabled(true);
}

void resizeControlToOwner(TControl* control, int margin) {
  if (!control || !control->Parent()) raiseError("(resizeControlToOwner) The owner is unassigned.");
  if (margin < 0) raiseError("(resizeControlToOwner) The margin value is negative.");
  TWinControl* parent = control->Parent();
  // The size comes from the parent's client area, not the owner's. For 200 by 100 and margin 10
  // the control gets 180 by 80 at (10, 10); with margin 60 the height would be -20 and becomes 0.
  control->SetBounds(margin, margin, std::max(0, parent->ClientWidth() - 2 * margin),
                     std::max(0, parent->ClientHeight() - 2 * margin));
}

// True while properties are still being read from the form's stream, or in the form designer, when
// run-time behaviour is usually held back.
bool isComponentLoadingOrDesigning(const TComponent* component) {
  if (!component) raiseError("(isComponentLoadingOrDesigning) The component is unassigned.");
  return component->HasState(csLoading) || component->HasState(csDesigning);
}

bool isComponentDesigning(const TComponent* component) {
  if (!component) raiseError("(isComponentLoadingOrDesigning) The component is unassigned.");
  return component->HasState(csDesigning);
}

// --- forms ---

void alwaysOnTop(TCustomForm* form, bool onTop) {
  if (!form) raiseError("(alwaysOnTop) The form is not assigned.");
  const int style = form->ExStyle();
  form->SetExStyle(onTop ? (style | WS_EX_TOPMOST) : (style & ~WS_EX_TOPMOST));
}

void disableCloseButton(TCustomForm* form) {
  if (!form) raiseError("(disableCloseButton) The form is unassigned.");
  const HWND h = form->Handle();
  {
    std::lock_guard lk(closeDisabledMutex());
    // A handle already in the set means the item is greyed, so no second notification is sent. The
    // inner block releases the mutex before PropertyChanged: a listener calling
    // isCloseButtonDisabled on this thread would otherwise block on the lock.
    if (!closeDisabledWindows().insert(h).second) return;
  }
  form->PropertyChanged("SystemMenu");
}

bool isCloseButtonDisabled(TCustomForm* form) {
  // Checked before Handle(), so that asking the question does not create a window.
  if (!form || !form->HandleAllocated()) return false;
  std::lock_guard lk(closeDisabledMutex());
  return closeDisabledWindows().count(form->Handle()) != 0;
}

bool isShowingModal(const TCustomForm* form) { return form && form->IsShowingModal(); }

void showAllOpenForms(const TDynamicFormWindowStateArray& formStates,
                      const TCustomForm* exceptForm) {
  // Entries without a form are skipped. The array holds plain pointers, so every listed form must
  // still exist when this runs.
  for (const TFormWindowState& entry : formStates)
    if (entry.form && entry.form != exceptForm) entry.form->SetWindowState(entry.windowState);
}

void makeFormAChildOf(TCustomForm* form, TTabSheet* tabSheet, bool alignClient) {
  if (!form) raiseError("(makeFormAChildOf) The candidate child form is unassigned.");
  if (!tabSheet) raiseError("(makeFormAChildOf) The candidate parent form is unassigned.");
  // A form already in this tab sheet keeps its alignment and border, so alignClient has no effect
  // on a repeated call. Show comes last, so the form first appears with its final parent and
  // border.
  if (form->Parent() != tabSheet) {
    form->SetParent(tabSheet);
    if (alignClient) form->SetAlign(alClient);
    form->SetBorderStyle(bsNone);
    form->Show();
  }
  PostMessage(form->Handle(), WM_SHOWWINDOW, 1, 0);
  // Runs whatever handlers are pending before returning, so callers must expect other code to have
  // run, including code that changes this form.
  Application->ProcessMessages();
}

void scrollMemoToEnd(TCustomMemo* memo) {
  if (!memo) raiseError("(scrollMemoToEnd) The memo control is unassigned.");
  const int lines = memo->Lines()->Count();
  // As many one-line steps as there are lines reach the end from any starting position; the
  // control ignores steps past its last line.
  for (int i = 0; i < lines; ++i) memo->Perform(EM_LINESCROLL, 0, 1);
}

bool getAllFieldsHaveValues(TComponent* frame) {
  if (!frame) raiseError("(getAllFieldsHaveValues) The owner component is not assigned.");
  for (int i = 0; i < frame->ComponentCount(); ++i) {
    auto* edit = dynamic_cast<TEdit*>(frame->Components(i));
    // Text of blanks alone counts as empty. The first empty edit ends the check, so the user sees
    // one warning however many fields are blank.
    if (edit && Trim(edit->Text()).empty()) {
      MessageDlg("All fields must contain valid values.  Please go back and recheck your entries.",
                 mtWarning, TMsgDlgButtons{mbOK}, 0);
      return false;
    }
  }
  return true;
}

std::string wrapInControlBanner(const TComponent* control, const std::string& text) {
  if (!control) raiseError("(wrapInControlBanner) The control is unassigned.");
  const std::string owner = control->Owner() ? control->Owner()->Name() : std::string("(none)");
  // An edit Edit1 owned by Form1 gives "Form1-> TEdit::Edit1"; without an owner the first part is
  // "(none)".
  const std::string banner = owner + "-> " + control->ClassName() + "::" + control->Name();
  return std::string(CRLF) + "============================= ~~~BEGIN: " + banner +
         " ========================" + CRLF + CRLF + text + CRLF + CRLF +
         "============================= ~~~END: " + banner + " ========================" + CRLF;
}
