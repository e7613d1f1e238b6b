#pragma once
// Status bars and their panels: simple text or panels, drawn on the bar's canvas.
// GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- TStatusBar ----

class TStatusBar;
class TStatusPanels;

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

using TDrawPanelEvent =
    std::function<void(TStatusBar* StatusBar, class TStatusPanel* Panel, const TRect& Rect)>;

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
