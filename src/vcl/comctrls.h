#pragma once
// The common controls as headless state with events: page controls and tab sheets, track
// bars, progress bars, status bars, rich edits, tree views, list views and up-down buttons.
// Changes report through PropertyChanged as the standard controls do (stdctrls.h). GUI thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/graphics.h"
#include "vcl/stdctrls.h"

class TCustomTabControl;
class TPageControl;
class TTabSheet;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TDrawTabEvent =
    std::function<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;

// ---- Tab controls ----

// The tab strip: its look, the change events and the drawing of the tabs. paint() draws each
// visible tab on Canvas (OwnerDraw: OnDrawTab, else fill and caption) and returns how many.
// Tabs are laid out in the model's font metrics: TabWidth (0: caption width + 12) along the
// strip, TabHeight (0: line height + 6) across it.
class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomTabControl, TWinControl)

  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition v);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle v);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int v);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int v);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v);

  // Rectangle of visible tab Index (empty outside) and the client area below the tabs.
  TRect TabRect(int Index) const;
  TRect DisplayRect() const;

  TCanvas* Canvas() { return &canvas_; }
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;

  int paint();

 protected:
  virtual int tabCount() const = 0;
  virtual std::string tabCaption(int Index) const = 0;
  virtual bool tabActive(int Index) const = 0;
  // OnChanging's answer (true without a handler).
  virtual bool CanChange();
  virtual void Change();
  virtual void DrawTab(int TabIndex, const TRect& Rect, bool Active);
  int stripThickness() const;

 private:
  TCanvas canvas_;
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
  int tabWidth_ = 0;
  int tabHeight_ = 0;
  bool multiLine_ = false;
  bool hotTrack_ = false;
  bool ownerDraw_ = false;
};

// A page of a page control (Align alClient in its display area). Only the active page is
// Visible; OnShow/OnHide follow its showing.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  RTL_CLASS_NAME(TTabSheet, TWinControl)

  // Setting the page control makes it the parent (and the other way round).
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* v);
  // Position among the pages; SetPageIndex moves the page.
  int PageIndex() const;
  void SetPageIndex(int v);
  // Position among the visible tabs (-1 when the tab is hidden or there is no page control).
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool v);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void ParentChanged() override;
  void ShowingChanged() override;
  void TextChanged() override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = -1;
  bool highlighted_ = false;
};

// Pages in order, the active one shown. By code (ActivePage, ActivePageIndex, TabIndex) the
// page changes without OnChanging/OnChange, to any page of the control (a page with a hidden
// tab too: it is shown while TabIndex is -1). As the user (selectPage, selectTab) only a
// visible tab can be chosen, OnChanging may refuse, OnChange follows. Hiding the active page's
// tab makes the tab that takes its place active (the one before when it was the last), or
// none. The first visible tab added to a control without an active page becomes active; freeing
// the active page activates the next one.
class TPageControl : public TCustomTabControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  RTL_CLASS_NAME(TPageControl, TCustomTabControl)

  int PageCount() const { return int(pages_.size()); }
  // Raises EListError "List index out of bounds (<i>)" outside the pages.
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int v);
  int TabIndex() const;
  void SetTabIndex(int v);
  // Visible tabs in order.
  int TabCount() const { return tabCount(); }
  TTabSheet* TabSheet(int TabIndex) const;

  // The next (or previous) page after CurPage, wrapping; with CheckTabVisible only pages with a
  // visible tab. nullptr when none.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  // Moves to the next page as Ctrl+Tab does (OnChanging, OnChange).
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

  bool selectPage(TTabSheet* Page);
  bool selectTab(int TabIndex);

 protected:
  int tabCount() const override;
  std::string tabCaption(int Index) const override;
  bool tabActive(int Index) const override;
  void AlignControls(TRect& Rect) override;

 private:
  friend class TTabSheet;
  void insertPage(TTabSheet* p);
  void removePage(TTabSheet* p);
  void tabVisibilityChanged(TTabSheet* p, int oldTabIndex);
  void changeActivePage(TTabSheet* p);
  std::vector<TTabSheet*> visibleTabs() const;

  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};

// ---- TTrackBar ----

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// Position is kept in [Min, Max]; OnChange fires whenever it changes (by code too). Setting
// Min above Max raises Max with it (and Max below Min lowers Min). A vertical bar grows
// downward: Down and PageDown add. setPosition acts as the user dragging the thumb.
class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  RTL_CLASS_NAME(TTrackBar, TWinControl)

  int Min() const { return min_; }
  void SetMin(int v);
  int Max() const { return max_; }
  void SetMax(int v);
  int Position() const { return position_; }
  void SetPosition(int v);
  TTrackBarOrientation Orientation() const { return orientation_; }
  // Swaps width and height.
  void SetOrientation(TTrackBarOrientation v);
  int Frequency() const { return frequency_; }
  void SetFrequency(int v);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle v);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark v);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int v) { lineSize_ = v; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int v) { pageSize_ = v; }
  int SelStart() const { return selStart_; }
  void SetSelStart(int v);
  int SelEnd() const { return selEnd_; }
  void SetSelEnd(int v);
  int ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int v);
  bool SliderVisible() const { return sliderVisible_; }
  void SetSliderVisible(bool v);
  bool ShowSelRange() const { return showSelRange_; }
  void SetShowSelRange(bool v);
  // Manual ticks (tsManual), sorted.
  void SetTick(int Value);
  void ClearTicks();
  const std::vector<int>& Ticks() const { return ticks_; }

  TNotifyEvent OnChange;

  bool setPosition(int v);

 protected:
  virtual void Changed();
  void KeyDown(WORD& Key, TShiftState Shift) override;

 private:
  int min_ = 0, max_ = 10, position_ = 0;
  TTrackBarOrientation orientation_ = trHorizontal;
  int frequency_ = 1;
  TTickStyle tickStyle_ = tsAuto;
  TTickMark tickMarks_ = tmBottomRight;
  int lineSize_ = 1, pageSize_ = 2;
  int selStart_ = 0, selEnd_ = 0;
  int thumbLength_ = 20;
  bool sliderVisible_ = true;
  bool showSelRange_ = true;
  std::vector<int> ticks_;
};

// ---- TProgressBar ----

enum TProgressBarOrientation { pbHorizontal, pbVertical };
enum TProgressBarStyle { pbstNormal, pbstMarquee };
enum TProgressBarState { pbsNormal, pbsError, pbsPaused };

// Position is kept in [Min, Max]. StepIt adds Step and starts over from Min when it passes Max
// (as the system control does); StepBy adds its delta, clamped. Min above Max raises
// EInvalidOperation "TProgressBar property out of range" (SetRange).
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  RTL_CLASS_NAME(TProgressBar, TWinControl)

  int Min() const { return min_; }
  void SetMin(int v) { SetRange(v, max_); }
  int Max() const { return max_; }
  void SetMax(int v) { SetRange(min_, v); }
  void SetRange(int AMin, int AMax);
  int Position() const { return position_; }
  void SetPosition(int v);
  int Step() const { return step_; }
  void SetStep(int v) { step_ = v; }
  void StepIt();
  void StepBy(int Delta);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool v);
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation v);
  TProgressBarStyle Style() const { return style_; }
  void SetStyle(TProgressBarStyle v);
  TProgressBarState State() const { return state_; }
  void SetState(TProgressBarState v);
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor v);
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor v);
  int MarqueeInterval() const { return marqueeInterval_; }
  void SetMarqueeInterval(int v) { marqueeInterval_ = v; }

 private:
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
  bool smooth_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
  TProgressBarStyle style_ = pbstNormal;
  TProgressBarState state_ = pbsNormal;
  TColor barColor_ = clDefault;
  TColor backgroundColor_ = clDefault;
  int marqueeInterval_ = 10;
};

// ---- TStatusBar ----

class TStatusBar;
class TStatusPanels;

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, class TStatusPanel* Panel, const TRect& Rect)>;

class TStatusPanel : public TObject {
 public:
  RTL_CLASS_NAME(TStatusPanel, TObject)
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel v);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle v);
  int Index() const;

 private:
  friend class TStatusPanels;
  explicit TStatusPanel(TStatusPanels& owner) : owner_(&owner) {}
  void changed();
  TStatusPanels* owner_;
  std::string text_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
  TStatusPanelStyle style_ = psText;
};

// The panels of a status bar, owned by it; every change reports "Panels" on the bar.
class TStatusPanels : public TObject {
 public:
  explicit TStatusPanels(TStatusBar& bar) : bar_(bar) {}
  TStatusPanels(const TStatusPanels&) = delete;
  TStatusPanels& operator=(const TStatusPanels&) = delete;
  ~TStatusPanels() override;
  RTL_CLASS_NAME(TStatusPanels, TObject)

  TStatusPanel* Add();
  TStatusPanel* Insert(int Index);
  int Count() const { return int(panels_.size()); }
  // Raises EListError "List index out of bounds (<i>)".
  TStatusPanel* Items(int Index) const;
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  void Delete(int Index);
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

 private:
  friend class TStatusPanel;
  void changed();
  TStatusBar& bar_;
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
  int updating_ = 0;
  bool pending_ = false;
};

// Aligned to the bottom by default. With SimplePanel it shows SimpleText only, else its
// panels; the text colour is the Font's. paint() draws on Canvas (owner-draw panels through
// OnDrawPanel); the last panel reaches the right edge.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;
  RTL_CLASS_NAME(TStatusBar, TWinControl)

  TStatusPanels* Panels() { return &panels_; }
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool v);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& v);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool v);
  bool AutoHint() const { return autoHint_; }
  void SetAutoHint(bool v) { autoHint_ = v; }
  // The rectangle of panel Index (empty outside).
  TRect PanelRect(int Index) const;

  TCanvas* Canvas() { return &canvas_; }
  TDrawPanelEvent OnDrawPanel;
  TNotifyEvent OnHint;

  int paint();

 private:
  TStatusPanels panels_;
  TCanvas canvas_;
  bool simplePanel_ = false;
  std::string simpleText_;
  bool sizeGrip_ = true;
  bool autoHint_ = false;
};

// ---- TRichEdit ----

class TCustomRichEdit;

// One set of character attributes.
struct TTextAttributesData {
  TColor Color = clWindowText;
  std::string Name = "Tahoma";
  int Size = 8;
  TFontStyles Style = 0;
  friend bool operator==(const TTextAttributesData&, const TTextAttributesData&) = default;
};

// A run of equally formatted characters of one line (Start is the column).
struct TRichEditRun {
  int Start = 0;
  int Length = 0;
  TTextAttributesData Attributes;
};

enum TAttributeType { atSelected, atDefaultText };
enum TNumberingStyle { nsNone, nsBullet };

// A rich edit's SelAttributes or DefAttributes: reading gives the attributes of the selection's
// first character (see TCustomRichEdit); setting one attribute changes only that attribute of
// every selected character.
class TTextAttributes : public TObject {
 public:
  TTextAttributes(TCustomRichEdit& owner, TAttributeType type) : owner_(owner), type_(type) {}
  TTextAttributes(const TTextAttributes&) = delete;
  TTextAttributes& operator=(const TTextAttributes&) = delete;
  RTL_CLASS_NAME(TTextAttributes, TObject)

  TColor Color() const { return data().Color; }
  void SetColor(TColor v);
  std::string Name() const { return data().Name; }
  void SetName(const std::string& v);
  int Size() const { return data().Size; }
  void SetSize(int v);
  TFontStyles Style() const { return data().Style; }
  void SetStyle(TFontStyles v);
  void Assign(const TFont& Source);
  void Assign(const TTextAttributes& Source);
  void AssignTo(TFont& Dest) const;
  TTextAttributesData data() const;

 private:
  void change(const std::function<void(TTextAttributesData&)>& f);
  TCustomRichEdit& owner_;
  TAttributeType type_;
};

// Paragraph attributes of the selected lines (reading: the first selected line's).
class TParaAttributes : public TObject {
 public:
  explicit TParaAttributes(TCustomRichEdit& owner) : owner_(owner) {}
  TParaAttributes(const TParaAttributes&) = delete;
  TParaAttributes& operator=(const TParaAttributes&) = delete;
  RTL_CLASS_NAME(TParaAttributes, TObject)

  TAlignment Alignment() const;
  void SetAlignment(TAlignment v);
  int FirstIndent() const;
  void SetFirstIndent(int v);
  int LeftIndent() const;
  void SetLeftIndent(int v);
  int RightIndent() const;
  void SetRightIndent(int v);
  TNumberingStyle Numbering() const;
  void SetNumbering(TNumberingStyle v);

 private:
  TCustomRichEdit& owner_;
};

using TSearchTypes = unsigned;
inline constexpr TSearchTypes stWholeWord = 1;
inline constexpr TSearchTypes stMatchCase = 2;

// A memo whose characters carry attributes, kept as data. Text put in as a whole (Text,
// Clear, Lines->Text) takes DefAttributes. Text put in at a point (SelText, typing, Lines
// changes) takes: the attributes set through SelAttributes while the caret stood there with
// nothing selected; else those of the first replaced character; else of the character before
// (a line break counts); else of the text's end. Setting SelAttributes with a selection
// formats the selected characters (the line breaks inside included). Every formatting change
// reports "Attributes".
class TCustomRichEdit : public TCustomMemo {
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;
  RTL_CLASS_NAME(TCustomRichEdit, TCustomMemo)

  TTextAttributes* SelAttributes() { return &selAttributes_; }
  void SetSelAttributes(const TTextAttributes& v) { selAttributes_.Assign(v); }
  TTextAttributes* DefAttributes() { return &defAttributes_; }
  void SetDefAttributes(const TTextAttributes& v) { defAttributes_.Assign(v); }
  TParaAttributes* Paragraph() { return &paragraph_; }
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool v);

  // The runs of line Line (an empty line: one run of length 0 with its line end's attributes);
  // raises EListError "List index out of bounds (<i>)" outside 0 .. LineCount() - 1.
  std::vector<TRichEditRun> lineAttributes(int Line) const;
  // The attributes of the character at Pos (a line break's own, or the text end's).
  TTextAttributesData charAttributes(int Pos) const;
  // Position of SearchStr in [StartPos, StartPos + Length), or -1.
  int FindText(const std::string& SearchStr, int StartPos, int Length, TSearchTypes Options) const;

  TNotifyEvent OnSelectionChange;

 protected:
  friend class TTextAttributes;
  friend class TParaAttributes;
  uint16_t insertAttr(int start, int len) const override;
  uint16_t defaultAttr() const override;
  void storedReplace(int start, int len, std::string_view s) override;
  void storedAssign(std::string_view s) override;
  void caretMoved() override;
  void defaultsChanged();

  uint16_t intern(const TTextAttributesData& d) const;
  uint16_t attrAt(int pos) const;
  const TTextAttributesData& attrData(uint16_t i) const { return table_[i]; }
  // Applies change to the selected characters, or to the pending insertion attributes.
  void formatSelection(const std::function<void(TTextAttributesData&)>& change);
  TTextAttributesData selectionAttributes() const;
  void paraRange(int& first, int& last) const;
  const Para& firstPara() const;
  void formatParagraphs(const std::function<void(Para&)>& change);

 private:
  mutable std::vector<TTextAttributesData> table_;
  TTextAttributesData defAttrs_;
  bool pending_ = false;
  int pendingPos_ = 0;
  uint16_t pendingAttr_ = 0;
  TTextAttributes selAttributes_{*this, atSelected};
  TTextAttributes defAttributes_{*this, atDefaultText};
  TParaAttributes paragraph_{*this};
  bool plainText_ = false;
  int lastSelStart_ = 0, lastSelLength_ = 0;
};

class TRichEdit : public TCustomRichEdit {
 public:
  explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
  RTL_CLASS_NAME(TRichEdit, TCustomRichEdit)
};

// ---- TTreeView ----

class TTreeNodes;
class TTreeView;

class TTreeNode : public TObject {
 public:
  ~TTreeNode() override;
  RTL_CLASS_NAME(TTreeNode, TObject)

  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int v) { selectedIndex_ = v; }

  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int Index) const;  // raises EListError out of range
  TTreeNode* operator[](int Index) const { return Item(Index); }
  bool HasChildren() const { return !children_.empty(); }
  int Index() const;          // among its siblings
  int Level() const;          // 0 for a root
  int AbsoluteIndex() const;  // position in the whole tree, top down
  TTreeNode* getFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next node top down (children first), nullptr after the last.
  TTreeNode* GetNext() const;

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool v);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool Selected() const;
  void SetSelected(bool v);
  TTreeNodes* Owner() const { return owner_; }
  TTreeView* TreeView() const;

  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}
  std::vector<std::unique_ptr<TTreeNode>>& siblings() const;

  TTreeNodes* owner_;
  TTreeNode* parent_;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  std::string text_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool expanded_ = false;
};

// The nodes of a tree view, owned by it. Count and Item count every node top down.
class TTreeNodes : public TObject {
 public:
  explicit TTreeNodes(TTreeView& view) : view_(view) {}
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;
  ~TTreeNodes() override;
  RTL_CLASS_NAME(TTreeNodes, TObject)

  // A new last sibling of Sibling (a root when Sibling is nullptr).
  TTreeNode* Add(TTreeNode* Sibling, const std::string& S);
  TTreeNode* AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr);
  // A new first sibling of Sibling.
  TTreeNode* AddFirst(TTreeNode* Sibling, const std::string& S);
  // A new last child of Parent (a root when Parent is nullptr).
  TTreeNode* AddChild(TTreeNode* Parent, const std::string& S);
  TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr);
  TTreeNode* AddChildFirst(TTreeNode* Parent, const std::string& S);
  // A new node just before Sibling (at the end of the roots when nullptr).
  TTreeNode* Insert(TTreeNode* Sibling, const std::string& S);

  void Delete(TTreeNode* Node);
  void Clear();
  int Count() const { return count_; }
  TTreeNode* Item(int Index) const;  // raises EListError out of range
  TTreeNode* operator[](int Index) const { return Item(Index); }
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  TTreeView* Owner() const { return &view_; }
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

 private:
  friend class TTreeNode;
  TTreeNode* insertAt(TTreeNode* parent, int index, const std::string& S, void* Ptr);
  std::vector<std::unique_ptr<TTreeNode>>& listOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
  void changed();
  void removing(TTreeNode* node);

  TTreeView& view_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int count_ = 0;
  int updating_ = 0;
  bool clearing_ = false;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// Selecting a node, by code or by the user, asks OnChanging (which may refuse) and then fires
// OnChange, as the system control notifies both. Deleting the selected node selects its next
// sibling, else the previous one, else its parent (OnChange only); Clear leaves no selection
// and fires nothing.
class TTreeView : public TWinControl {
 public:
  explicit TTreeView(TComponent* AOwner);
  ~TTreeView() override;
  RTL_CLASS_NAME(TTreeView, TWinControl)

  TTreeNodes* Items() { return &items_; }
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* Node);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool v);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool v);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool v) { autoExpand_ = v; }
  void FullExpand();
  void FullCollapse();

  TTVChangedEvent OnChange;
  TTVChangingEvent OnChanging;
  TTVExpandedEvent OnExpanded;
  TTVExpandedEvent OnCollapsed;
  TTVExpandedEvent OnDeletion;

  bool selectNode(TTreeNode* Node);

 private:
  friend class TTreeNodes;
  friend class TTreeNode;
  void nodeRemoving(TTreeNode* node, bool clearing);
  TTreeNodes items_;
  TTreeNode* selected_ = nullptr;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool showButtons_ = true;
  bool rowSelect_ = false;
  bool autoExpand_ = false;
};

// ---- TListView ----

class TListItems;
class TListView;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };

class TListItem : public TObject {
 public:
  ~TListItem() override;
  RTL_CLASS_NAME(TListItem, TObject)

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  TStrings* SubItems() { return &subItems_; }
  void* Data() const { return data_; }
  void SetData(void* v) { data_ = v; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool Selected() const { return selected_; }
  void SetSelected(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Focused() const { return focused_; }
  void SetFocused(bool v);
  int Index() const;
  TListItems* Owner() const { return owner_; }
  void Delete();

 private:
  friend class TListItems;
  friend class TListView;
  explicit TListItem(TListItems* owner);
  TListItems* owner_;
  std::string caption_;
  TStringList subItems_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  bool selected_ = false;
  bool checked_ = false;
  bool focused_ = false;
};

class TListItems : public TObject {
 public:
  explicit TListItems(TListView& view) : view_(view) {}
  TListItems(const TListItems&) = delete;
  TListItems& operator=(const TListItems&) = delete;
  ~TListItems() override;
  RTL_CLASS_NAME(TListItems, TObject)

  TListItem* Add();
  TListItem* Insert(int Index);
  int Count() const { return int(items_.size()); }
  TListItem* Item(int Index) const;  // raises EListError out of range
  TListItem* operator[](int Index) const { return Item(Index); }
  int IndexOf(const TListItem* Item) const;
  void Delete(int Index);
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  TListView* Owner() const { return &view_; }

 private:
  friend class TListItem;
  friend class TListView;
  void changed();
  TListView& view_;
  std::vector<std::unique_ptr<TListItem>> items_;
  int updating_ = 0;
  bool clearing_ = false;
};

class TListColumn : public TObject {
 public:
  RTL_CLASS_NAME(TListColumn, TObject)
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  int Index() const;

 private:
  friend class TListColumns;
  explicit TListColumn(TListView& view) : view_(view) {}
  TListView& view_;
  std::string caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = false;
};

class TListColumns : public TObject {
 public:
  explicit TListColumns(TListView& view) : view_(view) {}
  TListColumns(const TListColumns&) = delete;
  TListColumns& operator=(const TListColumns&) = delete;
  RTL_CLASS_NAME(TListColumns, TObject)
  TListColumn* Add();
  int Count() const { return int(columns_.size()); }
  TListColumn* Items(int Index) const;
  TListColumn* operator[](int Index) const { return Items(Index); }
  void Delete(int Index);
  void Clear();

 private:
  friend class TListColumn;
  TListView& view_;
  std::vector<std::unique_ptr<TListColumn>> columns_;
};

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;

// Items and columns. Every change of an item's selection, by code or by the user, fires
// OnSelectItem (the item, its new state) and OnChange (ctState); without MultiSelect selecting
// one item deselects the other first. Caption changes fire OnChange (ctText).
class TListView : public TWinControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;
  RTL_CLASS_NAME(TListView, TWinControl)

  TListColumns* Columns() { return &columns_; }
  TListItems* Items() { return &items_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle v);
  // The first selected item (nullptr: none); setting selects only that one.
  TListItem* Selected() const;
  void SetSelected(TListItem* Item);
  int ItemIndex() const;
  void SetItemIndex(int v);
  TListItem* ItemFocused() const;
  int SelCount() const;
  void ClearSelection();
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool v);
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; }
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool v);

  TLVSelectItemEvent OnSelectItem;
  TLVChangeEvent OnChange;

  // As the user: a click on the item (with ssCtrl on a MultiSelect view it toggles the item);
  // fires OnClick after the selection events.
  bool selectItem(int Index, TShiftState Shift = 0);

 private:
  friend class TListItem;
  friend class TListItems;
  void itemSelecting(TListItem* item, bool v);
  void itemChanged(TListItem* item, TItemChange change);
  TListColumns columns_;
  TListItems items_;
  TViewStyle viewStyle_ = vsIcon;
  bool multiSelect_ = false;
  bool rowSelect_ = false;
  bool gridLines_ = false;
  bool checkboxes_ = false;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool showColumnHeaders_ = true;
};

// ---- TUpDown ----

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };
enum TUDAlignButton { udLeft, udRight };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// Up-down buttons. Position stays in [Min, Max] (Wrap: passing an end goes to the other);
// the Associate's text shows the position (with "," thousands when Thousands). clickButton
// acts as the user: OnChanging may refuse, then the position moves by Increment and OnClick
// (the up-down's own event) fires.
class TUpDown : public TWinControl {
 public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;
  RTL_CLASS_NAME(TUpDown, TWinControl)

  int Min() const { return min_; }
  void SetMin(int v);
  int Max() const { return max_; }
  void SetMax(int v);
  int Position() const { return position_; }
  void SetPosition(int v);
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool v) { wrap_ = v; }
  bool Thousands() const { return thousands_; }
  void SetThousands(bool v);
  bool ArrowKeys() const { return arrowKeys_; }
  void SetArrowKeys(bool v) { arrowKeys_ = v; }
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation v);
  TUDAlignButton AlignButton() const { return alignButton_; }
  void SetAlignButton(TUDAlignButton v);
  TWinControl* Associate() const { return associate_; }
  void SetAssociate(TWinControl* v);

  TUDClickEvent OnClick;  // the up-down's own click event (hides TControl::OnClick)
  TUDChangingEvent OnChanging;

  bool clickButton(TUDBtnType Button);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void updateAssociate();
  int min_ = 0, max_ = 100, position_ = 0, increment_ = 1;
  bool wrap_ = false;
  bool thousands_ = true;
  bool arrowKeys_ = true;
  TUDOrientation orientation_ = udVertical;
  TUDAlignButton alignButton_ = udRight;
  TWinControl* associate_ = nullptr;
};
