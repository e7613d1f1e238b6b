#pragma once
// Menus as headless state: TMenuItem trees under a main or pop-up menu. Items are components
// (usually owned by the form) and also children of their parent item, in order; freeing an
// item frees its children. Every change of an item is reported to its menu's OnChange and to
// TMenuItem::PropertyObserver(), so a renderer can follow the menus. GUI thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exception.h"
#include "vcl/controls.h"

class TCustomForm;
class TMenu;

RTL_DECLARE_EXCEPTION(EMenuError, Exception)

// Key plus modifier bits.
using TShortCut = WORD;
inline constexpr TShortCut scNone = 0;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+S", "Shift+Ctrl+F2", "Alt+Del"...; TextToShortCut reads the same forms (0 if unknown).
std::string ShortCutToText(TShortCut ShortCut);
TShortCut TextToShortCut(std::string_view Text);
// The caption without its accelerator marks ("&File" -> "File", "&&" -> "&").
std::string StripHotkey(std::string_view Text);

inline constexpr const char* cLineCaption = "-";

using TMenuChangeEvent =
    std::function<void(TObject* Sender, class TMenuItem* Source, bool Rebuild)>;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  RTL_CLASS_NAME(TMenuItem, TComponent)

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  // Checking a RadioItem unchecks the radio items of the same GroupIndex under its parent.
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool v);
  BYTE GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(BYTE v);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  // A separator (Caption "-").
  bool IsLine() const { return caption_ == cLineCaption; }

  // Children in order. Add/Insert raise EMenuError "Menu inserted twice" for an item that has a
  // parent, Insert/Delete "Menu index out of range"; Delete and Remove take the item out
  // without freeing it; Clear frees every child.
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int Index) const;
  TMenuItem* operator[](int Index) const { return Items(Index); }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Delete(int Index);
  void Remove(TMenuItem* Item);
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  // The child whose caption without accelerator marks equals ACaption (without regard to case).
  TMenuItem* Find(std::string_view ACaption) const;
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
  void SetMenuIndex(int v);
  TMenu* GetParentMenu() const;

  // Runs the item: nothing when disabled; AutoCheck toggles Checked (a radio item is checked),
  // then OnClick. (As the class library does, Visible is not asked.)
  virtual void Click();
  // As the user: only a visible, enabled item under visible, enabled parents, not a separator.
  bool click();

  TNotifyEvent OnClick;

  static std::function<void(TMenuItem& Item, const char* Property)>& PropertyObserver();

 private:
  friend class TMenu;
  void changed(const char* property, bool rebuild = false);
  void turnSiblingsOff();

  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool radioItem_ = false;
  BYTE groupIndex_ = 0;
  TShortCut shortCut_ = 0;
  std::string hint_;
  bool default_ = false;
  bool autoCheck_ = false;
  int imageIndex_ = -1;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  RTL_CLASS_NAME(TMenu, TComponent)

  // The root item; the menu's items are its children.
  TMenuItem* Items() const { return items_; }
  // Finds a visible, enabled item (under visible, enabled parents) with this shortcut and
  // clicks it; false when none.
  bool IsShortCut(WORD Key, TShiftState Shift);
  // Every item of the menu, top down.
  std::vector<TMenuItem*> AllItems() const;

  TMenuChangeEvent OnChange;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TMenuItem* items_;
};

// A form's main menu: the form is its owner (the form keeps no menu property of its own).
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
  RTL_CLASS_NAME(TMainMenu, TMenu)
  TCustomForm* Form() const;
  bool AutoMerge() const { return autoMerge_; }
  void SetAutoMerge(bool v) { autoMerge_ = v; }

 private:
  bool autoMerge_ = false;
};

// The first main menu the form owns (nullptr: none).
TMainMenu* GetFormMenu(const TCustomForm* Form);

enum TPopupAlignment { paLeft, paRight, paCenter };

// Popup shows the menu at a screen point: PopupPoint is kept and OnPopup runs (a renderer would
// open it there); a test then clicks an item.
class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
  ~TPopupMenu() override;
  RTL_CLASS_NAME(TPopupMenu, TMenu)

  void Popup(int X, int Y);
  TPoint PopupPoint() const { return popupPoint_; }
  // The control whose menu was popped up last (cleared when it is freed).
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* v);
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool v) { autoPopup_ = v; }
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment v) { alignment_ = v; }

  TNotifyEvent OnPopup;

  // As the user: a right click on the control pops its menu up at the click (its centre).
  bool popupFor(TControl* Control);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TPoint popupPoint_;
  TComponent* popupComponent_ = nullptr;
  bool autoPopup_ = true;
  TPopupAlignment alignment_ = paLeft;
};

// An item of parent's menu made by owner: named, captioned, and running action when clicked
// (none: an item without action). The GUI thread only.
TMenuItem* addMenuItem(TComponent* owner, TMenuItem* parent, const std::string& name,
                       const std::string& caption, std::function<void()> action = nullptr);
