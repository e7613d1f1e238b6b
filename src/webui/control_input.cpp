/*
 * Runs an InputEvent on a control by comparing the event's name and calling the model method that
 * acts as a user would. applyInput does the simple events itself and leaves selection, checks and
 * positions to helpers that find the control's kind by dynamic_cast. An unknown name, or a kind
 * without that input, gives false.
 */
#include "webui/control_input.h"

#include "vcl/buttons.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace webui {

namespace {

bool select(TControl& c, const InputEvent& e) {
  if (auto* cb = dynamic_cast<TCustomComboBox*>(&c)) return cb->selectItem(e.index);
  if (auto* lb = dynamic_cast<TCustomListBox*>(&c)) return lb->selectItem(e.index, e.shift);
  if (auto* rg = dynamic_cast<TCustomRadioGroup*>(&c)) return rg->selectItem(e.index);
  if (auto* lv = dynamic_cast<TListView*>(&c)) return lv->selectItem(e.index, e.shift);
  if (auto* tv = dynamic_cast<TTreeView*>(&c)) {
    TTreeNodes& nodes = *tv->Items();
    // This is the absolute index, counted over all levels of the tree, so it is held against the
    // count of all nodes.
    if (e.index < 0 || e.index >= nodes.Count()) return false;
    return tv->selectNode(nodes[e.index]);
  }
  return false;
}

bool check(TControl& c, const InputEvent& e) {
  if (auto* clb = dynamic_cast<TCheckListBox*>(&c)) {
    if (e.index < 0 || e.index >= clb->Count()) return false;
    // The row is flipped and value is not looked at; a check box, below, takes its new state from
    // value.
    return clb->toggleCheck(e.index);
  }
  if (auto* cb = dynamic_cast<TCustomCheckBox*>(&c)) return cb->check(e.value != 0);
  if (auto* rb = dynamic_cast<TRadioButton*>(&c)) return rb->check();
  return false;
}

bool position(TControl& c, const InputEvent& e) {
  if (auto* tb = dynamic_cast<TTrackBar*>(&c)) return tb->dragThumb(e.value);
  if (auto* sb = dynamic_cast<TScrollBar*>(&c)) {
    // A drag of the thumb: tracking positions, then the end of the scroll.
    return sb->scroll(scTrack, e.value) && sb->scroll(scPosition, e.value);
  }
  // Only the sign counts: 5 is one click up, 0 or less one click down.
  if (auto* ud = dynamic_cast<TUpDown*>(&c)) return ud->clickButton(e.value > 0 ? btNext : btPrev);
  return false;
}

TPoint where(const TControl& c, const InputEvent& e) {
  // One negative coordinate is enough to choose the centre: a control of 80 by 25 gives (40, 12).
  if (e.x < 0 || e.y < 0) return {c.Width() / 2, c.Height() / 2};
  return {e.x, e.y};
}

}  // namespace

bool applyInput(TControl& c, const InputEvent& e) {
  const std::string& ev = e.event;
  if (ev == "click") return c.click();
  if (ev == "dblclick") return c.dblClick();
  if (ev == "mousedown" || ev == "mouseup") {
    const TPoint p = where(c, e);
    const auto button = TMouseButton(e.button == 1 ? mbRight : e.button == 2 ? mbMiddle : mbLeft);
    return ev == "mousedown" ? c.mouseDown(button, e.shift, p.X, p.Y)
                             : c.mouseUp(button, e.shift, p.X, p.Y);
  }
  if (ev == "keydown") return c.keyDown(e.key, e.shift);
  if (ev == "keyup") return c.keyUp(e.key, e.shift);
  // The size test comes first, so text[0] is read only when there is exactly one character.
  if (ev == "keypress") return e.text.size() == 1 && c.keyPress(e.text[0]);
  if (ev == "text") {
    if (auto* ed = dynamic_cast<TCustomEdit*>(&c)) return ed->pasteText(e.text);
    if (auto* cb = dynamic_cast<TCustomComboBox*>(&c)) return cb->pasteText(e.text);
    return false;
  }
  if (ev == "select") return select(c, e);
  if (ev == "check") return check(c, e);
  if (ev == "position") return position(c, e);
  if (ev == "page") {
    // The index counts every sheet, as the state's "tabs" lists them (hidden ones too): a
    // hidden sheet's tab cannot be chosen.
    auto* pc = dynamic_cast<TPageControl*>(&c);
    return pc && e.index >= 0 && e.index < pc->PageCount() && pc->selectPage(pc->Pages(e.index));
  }
  if (ev == "focus") {
    auto* w = dynamic_cast<TWinControl*>(&c);
    // The VCL's SetFocus raises for a control that cannot take the focus, hence the question
    // first.
    if (!w || !w->CanFocus()) return false;
    if (!w->Focused()) w->SetFocus();
    return true;
  }
  if (ev == "close") {
    auto* f = dynamic_cast<TCustomForm*>(&c);
    if (!f || !f->Showing()) return false;
    // True means the close was asked for; the form's own close query may still refuse it.
    f->Close();
    return true;
  }
  return false;
}

}  // namespace webui
