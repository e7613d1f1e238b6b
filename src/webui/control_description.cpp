/*
 * Turns live controls and menus into JSON for the page by walking the model and appending to the
 * caller's JsonText. describeControl writes one control's identity, common properties and state,
 * then calls itself for the children, so a form yields its whole tree in one pass. describeState
 * picks a branch by dynamic_cast and asks the registered describers when no branch fits. Controls
 * refer to one another by ControlIds numbers, which are handed out as objects are met, so
 * describing can create numbers. The describer list is the one piece of state kept between calls.
 */
#include "webui/control_description.h"

#include <vector>

#include "vcl/buttons.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/stdctrls.h"
#include "vcl/wizard.h"

namespace webui {

namespace {

// The page's palette of the system colours (indexes as Windows numbers them).
const char* systemColor(int index) {
  // An index without a case, such as 10 to 12, falls to the light grey after the switch, so the
  // page gets a colour it can use for it too.
  switch (index) {
    case 0: return "#c8c8c8";
    case 1: return "#3a6ea5";
    case 2: return "#0a246a";
    case 3: return "#808080";
    case 4: return "#f0f0f0";
    case 5: return "#ffffff";
    case 6: return "#000000";
    case 7: return "#000000";
    case 8: return "#000000";
    case 9: return "#ffffff";
    case 13: return "#3399ff";
    case 14: return "#ffffff";
    case 15: return "#f0f0f0";
    case 16: return "#a0a0a0";
    case 17: return "#6d6d6d";
    case 18: return "#000000";
    case 23: return "#000000";
    case 24: return "#ffffe1";
  }
  return "#f0f0f0";
}

// Writes a font as a nested object under key. Control fonts and rich text runs both come through
// here, so the page reads the same members for either. The style is a bit set and each flag is
// tested by itself: bold with italic gives two members that are true.
void fontObject(JsonText& out, std::string_view key, const std::string& name, int size,
                TColor color, TFontStyles style) {
  out.beginObject(key)
      .text("name", name)
      .number("size", size)
      .text("color", cssColor(color))
      .boolean("bold", style & fsBold)
      .boolean("italic", style & fsItalic)
      .boolean("underline", style & fsUnderline)
      .boolean("strikeOut", style & fsStrikeOut)
      .endObject();
}

// An empty list still writes an empty array, so the member is there for the page in either case.
void strings(JsonText& out, std::string_view key, const TStrings& s) {
  out.beginArray(key);
  for (int i = 0; i < s.Count(); ++i) out.text(s.Strings(i));
  out.endArray();
}

// Writes node and its later siblings, each with its children nested inside it. A null node, which
// is what a leaf has for a first child, gives an empty array and ends the recursion.
void treeNodes(JsonText& out, TTreeNode* node) {
  out.beginArray("nodes");
  for (; node; node = node->getNextSibling()) {
    // The index counts over the whole tree, not among siblings: a root A with child B, followed by
    // a root C, gives 0, 1 and 2. The page sends this number back to select a node.
    out.beginObject()
        .text("text", node->Text())
        .number("index", node->AbsoluteIndex())
        .boolean("expanded", node->Expanded())
        .boolean("selected", node->Selected());
    // The node's object is still open here, which is what puts the children inside their parent.
    treeNodes(out, node->getFirstChild());
    out.endObject();
  }
  out.endArray();
}

// A function-local static is built on first use, so a describer can be added even while other
// globals are being initialised. Nothing locks the list; it relies on its callers sharing one
// thread.
std::vector<StateDescriber>& describers() {
  static std::vector<StateDescriber> list;
  return list;
}

void range(JsonText& out, int min, int max, int position) {
  out.number("min", min).number("max", max).number("position", position);
}

void editState(TCustomEdit& e, JsonText& out) {
  out.boolean("readOnly", e.ReadOnly())
      .number("maxLength", e.MaxLength())
      .boolean("password", e.PasswordChar() != 0)
      .number("selStart", e.SelStart())
      .number("selLength", e.SelLength());
}

void richLines(TCustomRichEdit& r, JsonText& out) {
  // One array a line, holding one object a run: a line with a bold word and a plain rest gives two
  // objects, whose texts are cut from that line.
  out.beginArray("rich");
  const TStrings& lines = *r.Lines();
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string line = lines.Strings(i);
    out.beginArray();
    for (const TRichEditRun& run : r.lineAttributes(i)) {
      const auto& a = run.Attributes;
      // Start and Length count within this line, not within the whole text. substr throws when
      // Start lies past the line's end, so the runs must belong to the same index i as the text.
      out.beginObject().text("text", line.substr(size_t(run.Start), size_t(run.Length)));
      fontObject(out, "font", a.Name, a.Size, a.Color, a.Style);
      out.text("back", cssColor(a.BackColor)).endObject();
    }
    out.endArray();
  }
  out.endArray();
}

}  // namespace

// An ordinary TColor keeps red in its lowest byte and blue in its third, the reverse of the page's
// order. 0x00A56E3A splits into r 3a, g 6e and b a5, and gives "#3a6ea5".
std::string cssColor(TColor color) {
  // The VCL's special values have bits above the three colour bytes, so they are compared whole
  // before the mask test and the split; later on they would come out as some colour.
  if (color == clNone) return "transparent";
  if (color == clDefault) return "";
  if (color & clSystemColor) return systemColor(color & 0xFF);
  static const char* const kHex = "0123456789abcdef";
  const unsigned r = unsigned(color) & 0xFF, g = (unsigned(color) >> 8) & 0xFF,
                 b = (unsigned(color) >> 16) & 0xFF;
  std::string s = "#";
  for (unsigned v : {r, g, b}) {
    // The high half goes first and is written even when it is zero, so each channel keeps two
    // digits: 5 gives "05".
    s += kHex[v >> 4];
    s += kHex[v & 15];
  }
  return s;
}

// The property is chosen by its model name and written under key, so the same code serves a full
// description and a single change. The result tells whether a member was written.
bool describeCommonProperty(TControl& c, std::string_view p, JsonText& out, std::string_view key) {
  if (p == "Bounds") {
    out.beginArray(key).number(c.Left()).number(c.Top()).number(c.Width()).number(c.Height());
    out.endArray();
  } else if (p == "Text") {
    out.text(key, c.Text());
  } else if (p == "Visible") {
    out.boolean(key, c.Visible());
  } else if (p == "Enabled") {
    out.boolean(key, c.Enabled());
  } else if (p == "Hint") {
    out.text(key, c.Hint());
  } else if (p == "ShowHint") {
    out.boolean(key, c.ShowHint());
  } else if (p == "Color") {
    out.text(key, cssColor(c.Color()));
  } else if (p == "Font") {
    const TFont& f = c.Font();
    fontObject(out, key, f.Name(), f.Size(), f.Color(), f.Style());
  } else if (p == "Align") {
    // Enumerations go out as their ordinal numbers, here and in describeState, so reordering an
    // enumerator changes what the page receives.
    out.number(key, int(c.Align()));
  } else if (p == "Cursor") {
    out.number(key, c.Cursor());
  } else if (p == "TabOrder" || p == "TabStop") {
    auto* w = dynamic_cast<TWinControl*>(&c);
    // A control without a window has no tab order. Leaving before anything is written keeps the
    // promise that false means no output.
    if (!w) return false;
    if (p == "TabOrder")
      out.number(key, w->TabOrder());
    else
      out.boolean(key, w->TabStop());
  } else {
    return false;
  }
  return true;
}

// Only the first branch that fits runs, so a derived kind has to stand above the kind it derives
// from. A new branch placed below its own base would never be reached.
void describeState(TControl& c, ControlIds& ids, JsonText& out) {
  out.beginObject("state");
  // A rich edit is also a memo and a memo is also an edit. With the edit tested first, both would
  // lose their lines.
  if (auto* r = dynamic_cast<TCustomRichEdit*>(&c)) {
    editState(*r, out);
    richLines(*r, out);
  } else if (auto* m = dynamic_cast<TCustomMemo*>(&c)) {
    editState(*m, out);
    strings(out, "lines", *m->Lines());
  } else if (auto* e = dynamic_cast<TCustomEdit*>(&c)) {
    editState(*e, out);
  } else if (auto* cb = dynamic_cast<TCustomComboBox*>(&c)) {
    strings(out, "items", *cb->Items());
    // Only these two styles let the user type into the box; a combo box of another style is told
    // as not editable.
    out.number("itemIndex", cb->ItemIndex())
        .boolean("editable", cb->Style() == csDropDown || cb->Style() == csSimple)
        .boolean("droppedDown", cb->DroppedDown());
  } else if (auto* clb = dynamic_cast<TCheckListBox*>(&c)) {
    // Tested before the plain list box, its base, so the check marks are not lost. "checked" has
    // one 0 or 1 for each item, in item order.
    strings(out, "items", *clb->Items());
    out.number("itemIndex", clb->ItemIndex()).beginArray("checked");
    for (int i = 0; i < clb->Count(); ++i) out.number(clb->Checked(i) ? 1 : 0);
    out.endArray();
  } else if (auto* lb = dynamic_cast<TCustomListBox*>(&c)) {
    strings(out, "items", *lb->Items());
    out.number("itemIndex", lb->ItemIndex()).boolean("multiSelect", lb->MultiSelect());
    // Holds the indexes of the selected rows, not a flag for each: with the second and third of
    // three rows selected it is [1, 2].
    out.beginArray("selected");
    for (int i = 0; i < lb->Count(); ++i)
      if (lb->Selected(i)) out.number(i);
    out.endArray();
  } else if (auto* chk = dynamic_cast<TCustomCheckBox*>(&c)) {
    out.boolean("checked", chk->Checked()).number("checkState", int(chk->State()));
  } else if (auto* rb = dynamic_cast<TRadioButton*>(&c)) {
    out.boolean("checked", rb->Checked());
  } else if (auto* bb = dynamic_cast<TBitBtn*>(&c)) {
    // A TBitBtn is a TButton too and has to be met first, or its kind would not be written.
    out.boolean("default", bb->Default())
        .boolean("cancel", bb->Cancel())
        .number("modalResult", bb->ModalResult())
        .number("bitBtnKind", int(bb->Kind()));
  } else if (auto* b = dynamic_cast<TButton*>(&c)) {
    out.boolean("default", b->Default())
        .boolean("cancel", b->Cancel())
        .number("modalResult", b->ModalResult());
  } else if (auto* sb = dynamic_cast<TSpeedButton*>(&c)) {
    out.boolean("down", sb->Down())
        .number("groupIndex", sb->GroupIndex())
        .boolean("flat", sb->Flat());
  } else if (auto* rg = dynamic_cast<TCustomRadioGroup*>(&c)) {
    strings(out, "items", *rg->Items());
    out.number("itemIndex", rg->ItemIndex()).number("columns", rg->Columns());
  } else if (auto* tb = dynamic_cast<TTrackBar*>(&c)) {
    range(out, tb->Min(), tb->Max(), tb->Position());
    out.boolean("vertical", tb->Orientation() == trVertical)
        .number("frequency", tb->Frequency())
        .number("selStart", tb->SelStart())
        .number("selEnd", tb->SelEnd());
  } else if (auto* pb = dynamic_cast<TProgressBar*>(&c)) {
    range(out, pb->Min(), pb->Max(), pb->Position());
    out.boolean("vertical", pb->Orientation() == pbVertical)
        .text("barColor", cssColor(pb->BarColor()));
  } else if (auto* scb = dynamic_cast<TScrollBar*>(&c)) {
    range(out, scb->Min(), scb->Max(), scb->Position());
    out.boolean("vertical", scb->Kind() == sbVertical).number("pageSize", scb->PageSize());
  } else if (auto* ud = dynamic_cast<TUpDown*>(&c)) {
    range(out, ud->Min(), ud->Max(), ud->Position());
    out.number("increment", ud->Increment());
  } else if (auto* pc = dynamic_cast<TPageControl*>(&c)) {
    // Numbers start at 1, so 0 can stand for no active page.
    out.number("activePage", pc->ActivePage() ? ids.of(pc->ActivePage()) : 0);
    out.beginArray("tabs");
    for (int i = 0; i < pc->PageCount(); ++i) {
      TTabSheet* s = pc->Pages(i);
      // ids.of may give the sheet its number here, before the sheet itself is described as a
      // child; describeControl then gets the same number, which lets the page match tabs with
      // children.
      out.beginObject()
          .number("page", ids.of(s))
          .text("caption", s->Caption())
          .boolean("tabVisible", s->TabVisible())
          .endObject();
    }
    out.endArray();
  } else if (auto* ts = dynamic_cast<TTabSheet*>(&c)) {
    out.number("pageIndex", ts->PageIndex()).boolean("tabVisible", ts->TabVisible());
  } else if (auto* st = dynamic_cast<TStatusBar*>(&c)) {
    out.boolean("simplePanel", st->SimplePanel()).text("simpleText", st->SimpleText());
    out.beginArray("panels");
    TStatusPanels& panels = *st->Panels();
    for (int i = 0; i < panels.Count(); ++i)
      out.beginObject()
          .text("text", panels[i]->Text())
          .number("width", panels[i]->Width())
          .number("alignment", int(panels[i]->Alignment()))
          .endObject();
    out.endArray();
  } else if (auto* tv = dynamic_cast<TTreeView*>(&c)) {
    // -1 stands for no selection, since 0 is the index of the first node.
    out.number("selected", tv->Selected() ? tv->Selected()->AbsoluteIndex() : -1);
    treeNodes(out, tv->Items()->GetFirstNode());
  } else if (auto* lv = dynamic_cast<TListView*>(&c)) {
    out.number("viewStyle", int(lv->ViewStyle()))
        .boolean("checkboxes", lv->Checkboxes())
        .boolean("multiSelect", lv->MultiSelect())
        .number("itemIndex", lv->ItemIndex());
    out.beginArray("columns");
    TListColumns& cols = *lv->Columns();
    for (int i = 0; i < cols.Count(); ++i)
      out.beginObject()
          .text("caption", cols[i]->Caption())
          .number("width", cols[i]->Width())
          .endObject();
    out.endArray().beginArray("items");
    TListItems& items = *lv->Items();
    for (int i = 0; i < items.Count(); ++i) {
      // Sub-items are a list of their own beside the caption, so they fill the columns after the
      // first in a report view.
      TListItem* it = items[i];
      out.beginObject().text("caption", it->Caption());
      strings(out, "subItems", *it->SubItems());
      out.boolean("selected", it->Selected()).boolean("checked", it->Checked()).endObject();
    }
    out.endArray();
  } else if (auto* img = dynamic_cast<TImage*>(&c)) {
    TPicture* pic = img->Picture();
    // Only the picture's size is written here, not its pixels.
    out.number("pictureWidth", pic->Width())
        .number("pictureHeight", pic->Height())
        .boolean("stretch", img->Stretch())
        .boolean("center", img->Center())
        .boolean("proportional", img->Proportional());
  } else if (auto* pn = dynamic_cast<TCustomPanel*>(&c)) {
    out.number("alignment", int(pn->Alignment()))
        .number("bevelOuter", int(pn->BevelOuter()))
        .number("bevelInner", int(pn->BevelInner()))
        .boolean("showCaption", pn->ShowCaption());
  } else if (auto* lbl = dynamic_cast<TCustomLabel*>(&c)) {
    out.number("alignment", int(lbl->Alignment()))
        .boolean("wordWrap", lbl->WordWrap())
        .boolean("transparent", lbl->Transparent())
        .number("focusControl", lbl->FocusControl() ? ids.of(lbl->FocusControl()) : 0);
  } else if (auto* bv = dynamic_cast<TBevel*>(&c)) {
    out.number("shape", int(bv->Shape())).number("style", int(bv->Style()));
  } else if (auto* wp = dynamic_cast<TJvWizardCustomPage*>(&c)) {
    // The header the page draws above its children's room.
    const TJvWizardPageHeader& h = wp->Header();
    out.beginObject("header")
        .boolean("visible", h.Visible())
        .number("height", h.Height())
        .text("title", h.Title().Text())
        .text("subtitle", h.Subtitle().Text())
        .text("color", cssColor(h.Color()))
        .boolean("divider", h.ShowDivider())
        .endObject();
  } else if (auto* map = dynamic_cast<TJvWizardRouteMapControl*>(&c)) {
    // One node a page, in page order, the active one marked; a node list's rows where its
    // clicks land.
    out.number("activeNode", map->PageIndex()).boolean("clickable", map->AllowClickableNodes());
    // Only a node list has rows, so other route maps go without these two members.
    if (auto* rows = dynamic_cast<TJvWizardRouteMapNodes*>(map))
      out.number("itemsTop", rows->ItemsTop()).number("itemHeight", rows->ItemHeight());
    out.beginArray("routeNodes");
    for (int i = 0; i < map->PageCount(); ++i) {
      TJvWizardCustomPage* page = map->Pages(i);
      out.beginObject()
          .text("caption", page->Caption())
          .boolean("enabled", page->Enabled())
          .boolean("jump", page->EnableJumpToPage())
          .endObject();
    }
    out.endArray();
  } else if (auto* f = dynamic_cast<TCustomForm*>(&c)) {
    out.boolean("modal", f->IsShowingModal())
        .boolean("active", f->Active())
        .number("borderStyle", int(f->BorderStyle()))
        .number("windowState", int(f->WindowState()))
        .number("activeControl", f->ActiveControl() ? ids.of(f->ActiveControl()) : 0);
  } else {
    // The first describer that returns true ends the search. The loop runs over the shared list
    // itself, so a describer must not add or clear describers while it is being asked.
    for (const StateDescriber& d : describers())
      if (d(c, out)) break;
  }
  // The object is closed on every path, so a control that no branch or describer takes gets an
  // empty "state".
  out.endObject();
}

void addStateDescriber(StateDescriber describer) { describers().push_back(std::move(describer)); }

void clearStateDescribers() { describers().clear(); }

// The root itself is not written, only what lies under it. A main menu's invisible root and an
// ordinary item can therefore both be passed.
void describeMenuItems(TMenuItem& root, ControlIds& ids, JsonText& out) {
  out.beginArray("menu");
  for (int i = 0; i < root.Count(); ++i) {
    TMenuItem* m = root.Items(i);
    out.beginObject()
        .number("id", ids.of(m))
        .text("name", m->Name())
        .text("caption", m->Caption())
        .boolean("visible", m->Visible())
        .boolean("enabled", m->Enabled())
        .boolean("checked", m->Checked())
        .boolean("radio", m->RadioItem())
        .boolean("line", m->IsLine())
        .text("shortCut", m->ShortCut() ? ShortCutToText(m->ShortCut()) : "")
        .text("hint", m->Hint());
    // Each item carries its submenu as a "menu" array of its own. An item without one gets an
    // empty array, and that ends the recursion.
    describeMenuItems(*m, ids, out);
    out.endObject();
  }
  out.endArray();
}

// The standard kind a control of a kind of its own is drawn as (a kit's check box is a check
// box), most derived first; "" when its own kind is one of them or it derives from none.
std::string standardBaseOf(const TControl& c) {
  static const char* const kKinds[] = {
      "TCheckListBox", "TListBox",    "TRichEdit",     "TMemo",     "TMaskEdit",    "TEdit",
      "TComboBox",     "TCheckBox",   "TRadioButton",  "TBitBtn",   "TSpeedButton", "TButton",
      "TTrackBar",     "TScrollBar",  "TProgressBar",  "TUpDown",   "TRadioGroup",  "TGroupBox",
      "TPageControl",  "TTabSheet",   "TTreeView",     "TListView", "TStatusBar",   "TLabel",
      "TImage",        "TBevel",      "TPanel"};
  const std::string own = c.ClassName();
  // The first name that fits settles the answer. A TBitBtn stops at its own name and gives "", so
  // it never goes on to TButton, while a class derived from TCheckBox gives "TCheckBox".
  for (const char* k : kKinds)
    if (c.InheritsFromName(k)) return own == k ? std::string() : std::string(k);
  return {};
}

// The number is taken before the children are visited, so in a first description a parent's number
// is lower than those of children not yet numbered. An empty key makes the object an array
// element, as the recursive call below needs.
void describeControl(TControl& c, ControlIds& ids, JsonText& out, std::string_view key) {
  out.beginObject(key).number("id", ids.of(&c)).text("kind", c.ClassName()).text("name", c.Name());
  if (const std::string base = standardBaseOf(c); !base.empty()) out.text("base", base);
  // "Cursor" is left out of this list although describeCommonProperty knows it, so a full
  // description does not carry it.
  for (const char* p : {"Bounds", "Text", "Visible", "Enabled", "Hint", "ShowHint", "Color", "Font",
                        "Align", "TabOrder", "TabStop"}) {
    std::string name(p);
    // Lowers the first letter to get the member's name: "ShowHint" becomes "showHint". This relies
    // on each name in the list starting with a capital.
    name[0] = char(name[0] - 'A' + 'a');
    // The result is dropped on purpose: for a control without a window the two tab members are
    // simply absent.
    describeCommonProperty(c, p, out, name);
  }
  describeState(c, ids, out);
  if (auto* f = dynamic_cast<TCustomForm*>(&c)) {
    // The menu is a member of the form's object, beside "state" and not in it, and is absent when
    // the form has none.
    if (TMainMenu* menu = mainMenuOf(*f)) describeMenuItems(*menu->Items(), ids, out);
  }
  if (auto* w = dynamic_cast<TWinControl*>(&c)) {
    // Written for windowed controls even when empty, so a missing "children" marks a control that
    // cannot hold any.
    out.beginArray("children");
    for (int i = 0; i < w->ControlCount(); ++i) describeControl(*w->Controls(i), ids, out);
    out.endArray();
  }
  out.endObject();
}

}  // namespace webui
