/*
 * Holds the text and panels of a status bar and draws them on its canvas. A change to a panel goes
 * to its collection, which reports "Panels" on the bar or holds the report back while an update
 * block is open. Panel positions are not stored: PanelRect adds up the widths on each call, and
 * paint asks it for each panel.
 */
#include "vcl/status_bar.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TStatusBar ----

void TStatusPanel::changed() { owner_->changed(); }

void TStatusPanel::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  changed();
}

void TStatusPanel::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  if (v == bevel_) return;
  bevel_ = v;
  changed();
}

void TStatusPanel::SetStyle(TStatusPanelStyle v) {
  if (v == style_) return;
  style_ = v;
  changed();
}

int TStatusPanel::Index() const {
  auto& v = owner_->panels_;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return int(i);
  return -1;
}

TStatusPanels::~TStatusPanels() = default;

void TStatusPanels::changed() {
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  bar_.PropertyChanged("Panels");
}

void TStatusPanels::EndUpdate() {
  // Blocks nest: two BeginUpdate calls need two EndUpdate calls, and many changes in between give
  // a single report. An EndUpdate without an open block does nothing.
  if (updating_ > 0 && --updating_ == 0 && pending_) {
    pending_ = false;
    changed();
  }
}

TStatusPanel* TStatusPanels::Add() { return Insert(Count()); }

TStatusPanel* TStatusPanels::Insert(int Index) {
  // A position out of range goes to the nearer end, where Items and Delete raise.
  Index = std::clamp(Index, 0, Count());
  // The collection owns the panel, so the pointer returned is good until Delete or Clear removes
  // it.
  panels_.insert(panels_.begin() + Index, std::unique_ptr<TStatusPanel>(new TStatusPanel(*this)));
  changed();
  return panels_[size_t(Index)].get();
}

TStatusPanel* TStatusPanels::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return panels_[size_t(Index)].get();
}

void TStatusPanels::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  panels_.erase(panels_.begin() + Index);
  changed();
}

void TStatusPanels::Clear() {
  if (panels_.empty()) return;
  panels_.clear();
  changed();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), panels_(*this) {
  SetBounds(0, 0, 185, 19);
  SetColor(clBtnFace);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool v) {
  if (v == simplePanel_) return;
  simplePanel_ = v;
  PropertyChanged("SimplePanel");
}

void TStatusBar::SetSimpleText(const std::string& v) {
  if (v == simpleText_) return;
  simpleText_ = v;
  PropertyChanged("SimpleText");
}

void TStatusBar::SetSizeGrip(bool v) {
  if (v == sizeGrip_) return;
  sizeGrip_ = v;
  PropertyChanged("SizeGrip");
}

TRect TStatusBar::PanelRect(int Index) const {
  if (Index < 0 || Index >= panels_.Count()) return {};
  int x = 0;
  for (int i = 0; i < Index; ++i) x += panels_.Items(i)->Width();
  // With two panels 50 wide and a client width of 185, the last one spans 50 to 185; max keeps the
  // right edge from falling left of x when the bar is too narrow.
  int right =
      Index == panels_.Count() - 1 ? std::max(x, ClientWidth()) : x + panels_.Items(Index)->Width();
  return {x, 0, right, ClientHeight()};
}

int TStatusBar::paint() {
  canvas_.ClearOps();
  canvas_.Font()->Assign(Font());
  canvas_.Brush()->SetStyle(bsSolid);
  canvas_.Brush()->SetColor(Color());
  if (simplePanel_) {
    canvas_.FillRect(ClientRect());
    canvas_.TextOut(2, 2, simpleText_);
    return 1;
  }
  for (int i = 0; i < panels_.Count(); ++i) {
    TStatusPanel* p = panels_.Items(i);
    TRect r = PanelRect(i);
    // An owner-draw panel without a handler is drawn as plain text.
    if (p->Style() == psOwnerDraw && OnDrawPanel) {
      OnDrawPanel(this, p, r);
    } else {
      canvas_.FillRect(r);
      canvas_.TextOut(r.Left + 2, r.Top + 2, p->Text());
    }
  }
  return panels_.Count();
}
