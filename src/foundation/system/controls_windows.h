#pragma once
// Helpers over the component model and the window system: searches of the owner and parent
// trees by class, class name or interface; names of controls by their owners or parents;
// window titles, classes and the first top-level window of a kind; conveniences for trackbars,
// memo logs, list boxes, check list boxes, timers and forms.
//
// The owner tree (TComponent::Components) and the parent tree (TWinControl::Controls) are
// different trees: the searches say which one they walk. Results are arrays without duplicates
// in the order found. Errors raise Exception with the "(function) ..." texts. GUI thread only,
// except getWindowTitle, getWindowClassName, findWindowByTitlePrefixAndClassName and
// getWindowTextTimeout, which any thread may call.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/text_splitting.h"
#include "plat/types.h"
#include "rtl/guid.h"
#include "rtl/object.h"
#include "vcl/forms.h"

class TComponent;
class TControl;
class TWinControl;
class TCustomForm;
class TTrackBar;
class TCustomMemo;
class TCustomRichEdit;
class TCustomListBox;
class TCheckListBox;
class TTimer;
class TTabSheet;

// A class as a value, as the class library's class references: classOf<TEdit>(). An object
// matches when it is of the class or derives from it.
class TClassRef {
 public:
  template <class T>
  static TClassRef of() {
    return TClassRef(&isA<T>);
  }
  bool matches(const TObject* obj) const { return obj && test_(obj); }
  friend bool operator==(const TClassRef& a, const TClassRef& b) { return a.test_ == b.test_; }

 private:
  using Test = bool (*)(const TObject*);
  explicit TClassRef(Test t) : test_(t) {}
  template <class T>
  static bool isA(const TObject* obj) {
    return dynamic_cast<const T*>(obj) != nullptr;
  }
  Test test_;
};

template <class T>
TClassRef classOf() {
  return TClassRef::of<T>();
}

using TDynamicObjectArray = std::vector<TObject*>;
using TDynamicClassArray = std::vector<TClassRef>;
using TDynamicGUIDArray = std::vector<TGUID>;

// --- searches ---

bool isObjectInArray(const TObject* obj, const TDynamicObjectArray& objects);
// The parent and its descendant controls (depth first, in child order) whose ClassName() is
// exactly className.
TDynamicObjectArray findAllChildControlsByClassName(TWinControl* parent,
                                                    std::string_view className);
// The parent and its descendant controls of the class (or derived); the array form collects
// for each class in turn.
TDynamicObjectArray findAllChildControls(TWinControl* parent, const TClassRef& cls);
TDynamicObjectArray findAllChildControls(TWinControl* parent, const TDynamicClassArray& classes);
// Appends control when it matches cls and is not in results yet.
void addResultIfValid(TControl* control, const TClassRef& cls, TDynamicObjectArray& results);
// The components directly owned by parent (not its child controls) that match cls.
TDynamicObjectArray findChildComponents(TComponent* parent, const TClassRef& cls);
// The first of findAllChildControls, or nullptr; with unique, more than one raises.
TObject* findChildControlByClassType(TWinControl* parent, const TClassRef& cls, bool unique);
// Over every component the application owns: a windowed control's tree (for each class in
// turn), and for a form also its directly owned components matching any class.
TDynamicObjectArray findAllComponentsAndControlsByTypeExtended(const TDynamicClassArray& classes);
// The same with implementing one of the interfaces.
TDynamicObjectArray findAllComponentsAndControlsByTypeExtended(
    const TDynamicGUIDArray& interfaceIDs);
TDynamicObjectArray findAllComponentsAndControlsByType(const TClassRef& cls);
TDynamicObjectArray findAllComponentsAndControlsByInterface(const TGUID& interfaceID);

// --- names, parents and windows ---

// The nearest owner of component (owners, not parents; the component itself not included)
// that matches cls; nullptr when none.
TComponent* findOwnerOfClass(const TComponent* component, const TClassRef& cls);
// The nearest owner that is a form; nullptr when none.
TCustomForm* getParentForm(const TComponent* component);
// Walking up from component (a windowed control's parent, another component's owner), the
// nearest windowed control whose ClassName() is exactly className; nullptr when none.
TWinControl* findParentByClassName(const TComponent* component, std::string_view className);
// The owners' names up to and including the first form, outermost first, joined by ".".
// Without a form: raises when mustReachForm, else the names of all owners.
std::string buildWinControlOwnerChain(const TComponent* frame, bool mustReachForm);
// The same along parents.
std::string buildWinControlAncestorChain(const TControl* control, bool mustReachForm);
// The ancestor chain + "." + the control's name (the name alone when the chain is empty).
std::string buildWinControlPath(const TControl* control, bool mustReachForm);
// Visible and its window is visible (asks for the window).
bool IsWinControlVisible(TWinControl* control);
bool isWinControlParentFormShowing(const TComponent* component);
// At most 1023 characters.
std::string getWindowTitle(HWND handle);
std::string getWindowClassName(HWND handle);
// The first top-level window of the desktop (enumeration order) whose title begins with
// prefix (without regard to case) and whose class name is exactly className; 0 when none.
HWND findWindowByTitlePrefixAndClassName(std::string_view prefix, std::string_view className);
// Asks the window for its text with a time-out (abort if hung, block). Returns the number of
// characters copied (0 when the request failed); text is set only when it succeeded; timedOut
// tells a time-out (error 1460) from other failures.
int getWindowTextTimeout(HWND handle, UINT timeoutMs, bool& timedOut, std::string& text);
// Sends CM_RECREATEWND (45107) to the control's window.
void recreateWindow(TWinControl* control);
// Posts WM_SIZE with the control's width (low word) and height (high word).
void postResizeMessage(TWinControl* control);

// --- controls ---

int invertTrackbarPosition(const TTrackBar* trackbar);
double trackbarPositionToRatio(const TTrackBar* trackbar);
void ratioToTrackbarPosition(TTrackBar* trackbar, double ratio);
double trackBarToFraction(const TTrackBar* trackbar);
// Deletes lines from the top until at most maximum remain.
void trimMemoLog(TCustomMemo* memo, int maximum);
void trimJvMemoLog(TCustomMemo* memo, int maximum);
void trimRichEditLog(TCustomRichEdit* richEdit, int maximum);
// Trims to maximum, then adds the line (maximum + 1 lines after).
void addToMemoLog(TCustomMemo* memo, const std::string& line, int maximum);
void addToJvMemoLog(TCustomMemo* memo, const std::string& line, int maximum);
void addToRichEditLog(TCustomRichEdit* richEdit, const std::string& line, int maximum);
// Formatting rectangle: the client rectangle less margin left and right and 2 top and bottom.
// A rich edit is a memo here: the same call serves it.
void setMemoMargins_horizontal(TCustomMemo* memo, int margin);
void stringArrayToListBox(const TDynamicStringArray& strings, TCustomListBox* listBox);
bool isListBoxIndexValid(const TCustomListBox* listBox, int index);
bool isListBoxSelectionValid(const TCustomListBox* listBox);
// The selected line; "" without a valid selection.
std::string getListBoxSelectedText(const TCustomListBox* listBox);
// Items, check states, sorting and the selected index.
void copyCheckListBox(const TCheckListBox* source, TCheckListBox* destination);
// Both sorted; equal counts, texts (without regard to case) and check states.
bool equalJvCheckListBoxes(const TCheckListBox* a, const TCheckListBox* b);
void timerRestart(TTimer* timer);
// Fills the control's parent less margin on every side.
void resizeControlToOwner(TControl* control, int margin);
bool isComponentLoadingOrDesigning(const TComponent* component);
bool isComponentDesigning(const TComponent* component);

// --- forms ---

// Into or out of the topmost band (WS_EX_TOPMOST); nothing else changes.
void alwaysOnTop(TCustomForm* form, bool onTop);
// Greys the Close item of the form's system menu (reported as "SystemMenu").
void disableCloseButton(TCustomForm* form);
// Whether disableCloseButton greyed the form's Close item (for its window: a new window after
// a recreate has it back, as a new system menu would).
bool isCloseButtonDisabled(TCustomForm* form);
bool isShowingModal(const TCustomForm* form);

// A form and the window state saved for it.
struct TFormWindowState {
  TCustomForm* form = nullptr;
  TWindowState windowState = wsNormal;
};
using TDynamicFormWindowStateArray = std::vector<TFormWindowState>;
// Restores the saved window state of every listed form except exceptForm.
void showAllOpenForms(const TDynamicFormWindowStateArray& formStates,
                      const TCustomForm* exceptForm);
// Embeds the form in the tab sheet (parent, alClient when asked, no border, shown), then posts
// WM_SHOWWINDOW (1) to the form and processes pending messages.
void makeFormAChildOf(TCustomForm* form, TTabSheet* tabSheet, bool alignClient);
// One line-down scroll request (EM_LINESCROLL 1) per line.
void scrollMemoToEnd(TCustomMemo* memo);
// False after a warning when an edit directly owned by frame is empty after trimming.
bool getAllFieldsHaveValues(TComponent* frame);
// The text between BEGIN and END banners naming the control, for a debug report.
std::string wrapInControlBanner(const TComponent* control, const std::string& text);
