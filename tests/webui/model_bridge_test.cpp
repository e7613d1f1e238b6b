#include "webui/model_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>

#include "common/fn_thread.h"
#include "common/real_time.h"
#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/wizard.h"
#include "webui/control_description.h"
#include "webui/support/face_fixture.h"
#include "webui/support/raw_page.h"
#include "webui/web_dialog_service.h"

namespace {

using nlohmann::json;
using webuitest::FaceTest;
using webuitest::findControl;

class ModelBridgeTest : public FaceTest {};

// What every control tells, and what its kind adds.
TEST_F(ModelBridgeTest, TheSnapshotTellsEveryPropertyOfEveryKind) {
  ASSERT_EQ(snapshot_["t"], "snapshot");
  ASSERT_EQ(snapshot_["forms"].size(), 1u);
  const json& form = snapshot_["forms"][0];
  EXPECT_EQ(form["name"], "frmAll");
  EXPECT_EQ(form["text"], "All kinds \xe2\x82\xac");  // 0x80 is the euro sign
  EXPECT_EQ(form["bounds"], json::parse("[10,20,640,480]"));
  EXPECT_EQ(form["state"]["modal"], false);
  ASSERT_EQ(form["menu"].size(), 1u);
  EXPECT_EQ(form["menu"][0]["caption"], "&File");
  EXPECT_EQ(form["menu"][0]["menu"][0]["name"], "mniExit");

  struct Kind {
    const char* name;
    const char* kind;
    std::vector<const char*> state;
  };
  const Kind kinds[] = {
      {"lblName", "TLabel", {"alignment", "wordWrap", "transparent", "focusControl"}},
      {"btnConnect", "TButton", {"default", "cancel", "modalResult"}},
      {"bbtOk", "TBitBtn", {"default", "cancel", "modalResult", "bitBtnKind"}},
      {"sbtForward", "TSpeedButton", {"down", "groupIndex", "flat"}},
      {"chkLog", "TCheckBox", {"checked", "checkState"}},
      {"rbA", "TRadioButton", {"checked"}},
      {"edtHost", "TEdit", {"readOnly", "maxLength", "password", "selStart", "selLength"}},
      {"medPort", "TMaskEdit", {"readOnly", "maxLength", "password"}},
      {"memLog", "TMemo", {"readOnly", "lines", "selStart"}},
      {"reHelp", "TRichEdit", {"readOnly", "rich"}},
      {"lbUsers", "TListBox", {"items", "itemIndex", "multiSelect", "selected"}},
      {"clbOptions", "TCheckListBox", {"items", "itemIndex", "checked"}},
      {"cbRobot", "TComboBox", {"items", "itemIndex", "editable", "droppedDown"}},
      {"gbGroup", "TGroupBox", {}},
      {"rgSpeed", "TRadioGroup", {"items", "itemIndex", "columns"}},
      {"sbScroll", "TScrollBar", {"min", "max", "position", "vertical", "pageSize"}},
      {"pnlVideo", "TPanel", {"alignment", "bevelOuter", "bevelInner", "showCaption"}},
      {"imgVideo", "TImage", {"pictureWidth", "pictureHeight", "stretch", "center"}},
      {"pbPaint", "TPaintBox", {}},
      {"bvlLine", "TBevel", {"shape", "style"}},
      {"pgcPages", "TPageControl", {"activePage", "tabs"}},
      {"tsOne", "TTabSheet", {"pageIndex", "tabVisible"}},
      {"tbSpeed", "TTrackBar", {"min", "max", "position", "vertical", "selStart", "selEnd"}},
      {"pbLevel", "TProgressBar", {"min", "max", "position", "vertical", "barColor"}},
      {"sbStatus", "TStatusBar", {"simplePanel", "simpleText", "panels"}},
      {"tvTree", "TTreeView", {"selected", "nodes"}},
      {"lvList", "TListView", {"viewStyle", "checkboxes", "columns", "items", "itemIndex"}},
      {"udCount", "TUpDown", {"min", "max", "position", "increment"}},
      {"sbxBox", "TScrollBox", {}},
  };
  const char* common[] = {"id",   "kind",     "name",  "bounds", "text",  "visible", "enabled",
                          "hint", "showHint", "color", "font",   "align", "state"};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const json c = findControl(form, k.name);
    ASSERT_TRUE(c.is_object());
    EXPECT_EQ(c["kind"], k.kind);
    for (const char* p : common) EXPECT_TRUE(c.contains(p)) << p;
    for (const char* p : {"name", "size", "color", "bold", "italic", "underline"})
      EXPECT_TRUE(c["font"].contains(p)) << "font " << p;
    EXPECT_EQ(c["bounds"].size(), 4u);
    for (const char* p : k.state) EXPECT_TRUE(c["state"].contains(p)) << "state " << p;
  }
  // Windowed controls tell their tab order and children; graphic ones neither.
  EXPECT_TRUE(findControl(form, "edtHost").contains("tabOrder"));
  EXPECT_FALSE(findControl(form, "lblName").contains("tabOrder"));
  EXPECT_EQ(findControl(form, "pnlVideo")["children"][0]["name"], "imgVideo");
  // Kind-specific values, as the model holds them.
  EXPECT_EQ(findControl(form, "lblName")["text"], "&Name \xc3\xa9");
  EXPECT_EQ(findControl(form, "memLog")["state"]["lines"], json::parse(R"(["one","two"])"));
  EXPECT_EQ(findControl(form, "lbUsers")["state"]["items"], json::parse(R"(["ann","bob"])"));
  EXPECT_EQ(findControl(form, "tvTree")["state"]["nodes"][0]["nodes"][0]["text"], "leaf");
  EXPECT_EQ(findControl(form, "lvList")["state"]["items"][1]["caption"], "second");
  EXPECT_EQ(findControl(form, "pgcPages")["state"]["tabs"][1]["caption"], "Two");
  EXPECT_EQ(findControl(form, "sbStatus")["state"]["panels"][0]["text"], "Ready");
  EXPECT_EQ(findControl(form, "reHelp")["state"]["rich"][0][0]["text"], "Help");
  EXPECT_EQ(findControl(form, "btnConnect")["color"], "#f0f0f0");  // clBtnFace
}

TEST_F(ModelBridgeTest, OnlyShowingFormsAreInTheSnapshotAndShowingOneSendsIt) {
  TForm* other = Construct<TForm>(nullptr);
  other->SetName("frmOther");
  auto page = connect();
  EXPECT_EQ(page->texts.front()["forms"].size(), 1u);
  auto changes = changesAfter(*page, [&] { other->Show(); });
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["p"], "Showing");
  EXPECT_EQ(changes[0]["v"], true);
  EXPECT_EQ(changes[0]["form"]["name"], "frmOther");
  changes = changesAfter(*page, [&] { other->Hide(); });
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["v"], false);
  // A control freed while its form shows is told as gone.
  const int id = changes[0]["id"];
  changes = changesAfter(*page, [&] { delete all_->bevel; });
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["p"], "Destroyed");
  EXPECT_NE(changes[0]["id"], id);
  FreeAndNil(other);
}

struct PropertyCase {
  const char* what;
  const char* control;
  std::function<void(webuitest::AllKinds&)> change;
  // As the model reports them, in order: "Property" of the control, or "control.Property".
  std::vector<std::string> properties;
  std::function<bool(const json&)> told;  // the control's first change as the page got it
};

// A label that sizes itself tells its new bounds too: that is a change of its own.
TEST_F(ModelBridgeTest, EachPropertyChangeGivesExactlyOneChange) {
  auto v = [](json expected) { return [expected](const json& c) { return c["v"] == expected; }; };
  auto state = [](const char* key, json expected) {
    return [key, expected](const json& c) { return c["state"][key] == expected; };
  };
  const PropertyCase cases[] = {
      {"bounds",
       "btnConnect",
       [](auto& a) { a.button->SetBounds(1, 2, 3, 4); },
       {"Bounds"},
       v(json::parse("[1,2,3,4]"))},
      {"caption",
       "btnConnect",
       [](auto& a) { a.button->SetCaption("Go \x80"); },
       {"Text"},
       v("Go \xe2\x82\xac")},
      {"visible", "lblName", [](auto& a) { a.label->SetVisible(false); }, {"Visible"}, v(false)},
      {"enabled", "edtHost", [](auto& a) { a.edit->SetEnabled(false); }, {"Enabled"}, v(false)},
      {"hint", "edtHost", [](auto& a) { a.edit->SetHint("the host"); }, {"Hint"}, v("the host")},
      {"show hint", "edtHost", [](auto& a) { a.edit->SetShowHint(true); }, {"ShowHint"}, v(true)},
      {"colour", "pnlVideo", [](auto& a) { a.panel->SetColor(clRed); }, {"Color"}, v("#ff0000")},
      {"font",
       "pnlVideo",
       [](auto& a) { a.panel->Font().SetStyle(fsBold); },
       {"Font"},
       [](const json& c) { return c["v"]["bold"] == true; }},
      {"text of an edit", "edtHost", [](auto& a) { a.edit->SetText("host"); }, {"Text"}, v("host")},
      {"checked",
       "chkLog",
       [](auto& a) { a.checkBox->SetChecked(true); },
       {"State"},
       state("checked", true)},
      {"item index",
       "lbUsers",
       [](auto& a) { a.listBox->SetItemIndex(1); },
       {"ItemIndex"},
       state("itemIndex", 1)},
      // The choice sets the combo box's text too: two properties, two changes.
      {"combo item",
       "cbRobot",
       [](auto& a) { a.comboBox->SetItemIndex(1); },
       {"ItemIndex", "Text"},
       state("itemIndex", 1)},
      {"position",
       "tbSpeed",
       [](auto& a) { a.trackBar->SetPosition(3); },
       {"Position"},
       state("position", 3)},
      {"progress",
       "pbLevel",
       [](auto& a) { a.progressBar->SetPosition(40); },
       {"Position"},
       state("position", 40)},
      // The sheets show and hide, the one shown is aligned, then the control tells its page.
      {"active page",
       "pgcPages",
       [](auto& a) { a.pageControl->SetActivePageIndex(1); },
       {"tsTwo.Visible", "tsTwo.Bounds", "tsOne.Visible", "ActivePage"},
       [](const json& c) { return c["state"]["activePage"] != 0; }},
      {"status text",
       "sbStatus",
       [](auto& a) { (*a.statusBar->Panels())[0]->SetText("Busy"); },
       {"Panels"},
       [](const json& c) { return c["state"]["panels"][0]["text"] == "Busy"; }},
      {"tree selection",
       "tvTree",
       [](auto& a) { a.treeView->SetSelected(a.treeView->Items()->GetFirstNode()); },
       {"Selected"},
       state("selected", 0)},
      {"list view item",
       "lvList",
       [](auto& a) { (*a.listView->Items())[0]->SetCaption("1st"); },
       {"Items"},
       [](const json& c) { return c["state"]["items"][0]["caption"] == "1st"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto changes = changesAfter(*page_, [&] { c.change(*all_); });
    std::string got;
    for (const auto& ch : changes) got += ch.dump() + "\n";
    ASSERT_EQ(changes.size(), c.properties.size()) << got;
    const json* own = nullptr;
    for (size_t i = 0; i < changes.size(); ++i) {
      const std::string& expected = c.properties[i];
      const size_t dot = expected.find('.');
      const std::string control = dot == std::string::npos ? c.control : expected.substr(0, dot);
      EXPECT_EQ(changes[i]["id"], idOf(control)) << expected;
      EXPECT_EQ(changes[i]["p"], expected.substr(dot == std::string::npos ? 0 : dot + 1));
      if (control == c.control && !own) own = &changes[i];
    }
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(c.told(*own)) << got;
  }
}

TEST_F(ModelBridgeTest, AMenuItemsChangeSendsTheFormsMenu) {
  const auto changes = changesAfter(*page_, [&] { all_->exitItem->SetEnabled(false); });
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["p"], "Menu");
  EXPECT_EQ(changes[0]["id"], idOf("frmAll"));
  EXPECT_EQ(changes[0]["menu"][0]["menu"][0]["enabled"], false);
}

TEST_F(ModelBridgeTest, ChangesOfOnePassGoAsOneMessage) {
  page_->clear();
  all_->edit->SetText("a");
  all_->button->SetEnabled(false);
  all_->edit->SetText("b");
  all_->button->SetCaption("c");
  hubtest::pumpUntil([&] { return !page_->texts.empty(); });
  hubtest::pumpUntil([] { return false; });
  ASSERT_EQ(page_->texts.size(), 1u);
  // A text is told once, as it stands at the end of the pass, in the place of its first change.
  const json& changes = page_->texts[0]["changes"];
  ASSERT_EQ(changes.size(), 3u) << changes.dump();
  EXPECT_EQ(changes[0]["id"], idOf("edtHost"));
  EXPECT_EQ(changes[0]["v"], "b");
  EXPECT_EQ(changes[1]["p"], "Enabled");
  EXPECT_EQ(changes[2]["v"], "c");
}

// A memo that gets line after line in one pass of the loop (a log filling while the program is
// busy) is described once for the page, not once per line.
TEST_F(ModelBridgeTest, AMemoFilledLineByLineInOnePassIsDescribedOnce) {
  page_->clear();
  for (int i = 0; i < 300; ++i) all_->memo->Lines()->Add("line " + std::to_string(i));
  hubtest::pumpUntil([&] { return !page_->texts.empty(); });
  hubtest::pumpUntil([] { return false; });
  size_t ofMemo = 0;
  const json* last = nullptr;
  for (const auto& text : page_->texts)
    for (const auto& c : text["changes"])
      if (c["id"] == idOf(all_->memo->Name())) {
        ++ofMemo;
        last = &c;
      }
  ASSERT_NE(last, nullptr);
  EXPECT_LE(ofMemo, 3u);  // its text and its state (lines, caret), each once
  std::string all;
  for (const auto& text : page_->texts) all += text.dump();
  EXPECT_NE(all.find("line 299"), std::string::npos);
  size_t copies = 0;
  for (size_t at = all.find("line 298"); at != std::string::npos; at = all.find("line 298", at + 1))
    ++copies;
  EXPECT_LE(copies, 2u);  // in its text and in its lines, once each
}

// A long log is told at most ten times a second, however often a line comes: the page gets the
// first change at once, the next ones together once 100 ms have passed, as they stand then.
TEST_F(ModelBridgeTest, ALongLogIsToldAtMostTenTimesASecondAndItsLastLineComes) {
  // "Long" made small (a few kilobytes), so that what goes to the page fits the sockets' buffers.
  face_->server().limits.largeDescriptionBytes = 2048;
  EXPECT_EQ(face_->server().limits.largeDescriptionMs, 100u);
  std::string line(100, 'x');
  for (int i = 0; i < 30; ++i) all_->memo->Lines()->Add(line);  // over 2 KB described
  hubtest::pumpUntil([&] { return false; });
  time_->advance(200);  // the fill was told, and long ago
  page_->clear();
  auto linesTold = [&] {
    std::string all;
    for (const auto& text : page_->texts) all += text.dump();
    return all;
  };
  all_->memo->Lines()->Add("first");
  hubtest::pumpUntil([&] { return linesTold().find("first") != std::string::npos; });
  ASSERT_NE(linesTold().find("first"), std::string::npos);  // at once: nothing told just before
  for (int i = 0; i < 20; ++i) {
    all_->memo->Lines()->Add("next " + std::to_string(i));
    hubtest::pumpUntil([&] { return false; });
  }
  EXPECT_EQ(linesTold().find("next 19"), std::string::npos);  // held back: no time has passed
  time_->advance(100);
  hubtest::pumpUntil([&] { return linesTold().find("next 19") != std::string::npos; });
  EXPECT_NE(linesTold().find("next 19"), std::string::npos);
  EXPECT_EQ(linesTold().find("next 18\""), linesTold().rfind("next 18\""));  // not once per line
}

// A page that connects between two changes of a text in one pass gets the newer one: its
// snapshot held the older.
TEST_F(ModelBridgeTest, APageConnectingBetweenTwoChangesOfATextGetsTheNewer) {
  all_->edit->SetText("before");
  auto late = connect();  // its snapshot: "before" (the flush ran while it connected)
  late->clear();
  page_->clear();
  all_->edit->SetText("one");
  auto later = connect();
  all_->edit->SetText("two");
  hubtest::pumpUntil([&] { return !later->texts.empty() && !page_->texts.empty(); });
  hubtest::pumpUntil([] { return false; });
  for (auto* page : {page_.get(), late.get(), later.get()}) {
    std::string got;
    for (const auto& text : page->texts) got += text.dump();
    EXPECT_NE(got.find("\"two\""), std::string::npos) << got;
  }
}

// Input as the page sends it, and the handler that must run.
struct InputCase {
  const char* what;
  const char* control;
  json message;  // without t and id
  std::function<void(webuitest::AllKinds&, std::vector<std::string>&)> hook;
  std::vector<std::string> events;
};

TEST_F(ModelBridgeTest, EachKindOfInputReachesItsHandlerOnTheGuiThread) {
  const DWORD gui = GetCurrentThreadId();
  auto note = [gui](std::vector<std::string>& log, std::string what) {
    log.push_back(GetCurrentThreadId() == gui ? what : what + " off the GUI thread");
  };
  const InputCase cases[] = {
      {"mouse down on a drive button",
       "sbtForward",
       {{"e", "mousedown"}, {"button", 0}, {"x", 5}, {"y", 6}},
       [&](auto& a, auto& log) {
         a.speedButton->OnMouseDown = [&, note](TObject*, TMouseButton b, TShiftState, int x,
                                                int y) {
           note(log,
                "down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
         };
         a.speedButton->OnMouseUp = [&, note](TObject*, TMouseButton, TShiftState, int, int) {
           note(log, "up");
         };
       },
       {"down 0 5,6"}},
      {"a click from the keyboard",
       "btnConnect",
       {{"e", "click"}},
       [&](auto& a, auto& log) { a.button->OnClick = [&, note](TObject*) { note(log, "click"); }; },
       {"click"}},
      {"a double click",
       "pnlVideo",
       {{"e", "dblclick"}},
       [&](auto& a, auto& log) {
         a.panel->OnDblClick = [&, note](TObject*) { note(log, "dblclick"); };
       },
       {"dblclick"}},
      {"a key down",
       "edtHost",
       {{"e", "keydown"}, {"key", VK_RETURN}, {"shift", 4}},
       [&](auto& a, auto& log) {
         a.edit->OnKeyDown = [&, note](TObject*, WORD& k, TShiftState s) {
           note(log, "key " + std::to_string(k) + " " + std::to_string(s));
         };
       },
       {"key 13 4"}},
      {"a key up",
       "pnlVideo",
       {{"e", "keyup"}, {"key", VK_UP}},
       [&](auto& a, auto& log) {
         a.panel->OnKeyUp = [&, note](TObject*, WORD& k, TShiftState) {
           note(log, "keyup " + std::to_string(k));
         };
       },
       {"keyup 38"}},
      {"a key press",
       "pnlVideo",
       {{"e", "keypress"}, {"text", "w"}},
       [&](auto& a, auto& log) {
         a.panel->OnKeyPress = [&, note](TObject*, char& k) {
           note(log, std::string("press ") + k);
         };
       },
       {"press w"}},
      {"text edited, above 0x7F",
       "edtHost",
       {{"e", "text"}, {"text", "caf\xc3\xa9 \xe2\x82\xac"}},
       [&](auto& a, auto& log) {
         a.edit->OnChange = [&, note, e = a.edit](TObject*) { note(log, "change " + e->Text()); };
       },
       {"change caf\xe9 \x80"}},
      {"a list box selection",
       "lbUsers",
       {{"e", "select"}, {"index", 1}},
       [&](auto& a, auto& log) {
         a.listBox->OnClick = [&, note, l = a.listBox](TObject*) {
           note(log, "select " + std::to_string(l->ItemIndex()));
         };
       },
       {"select 1"}},
      {"a combo box selection",
       "cbRobot",
       {{"e", "select"}, {"index", 1}},
       [&](auto& a, auto& log) {
         a.comboBox->OnSelect = [&, note, c = a.comboBox](TObject*) {
           note(log, "select " + c->Text());
         };
       },
       {"select Rovio 2"}},
      {"a tree node chosen",
       "tvTree",
       {{"e", "select"}, {"index", 1}},
       [&](auto& a, auto& log) {
         a.treeView->OnChange = [&, note](TObject*, TTreeNode* n) {
           note(log, "node " + n->Text());
         };
       },
       {"node leaf"}},
      {"a list view item chosen",
       "lvList",
       {{"e", "select"}, {"index", 1}},
       [&](auto& a, auto& log) {
         a.listView->OnSelectItem = [&, note](TObject*, TListItem* i, bool s) {
           if (s) note(log, "item " + i->Caption());
         };
       },
       {"item second"}},
      {"a check box checked",
       "chkLog",
       {{"e", "check"}, {"value", 1}},
       [&](auto& a, auto& log) {
         a.checkBox->OnClick = [&, note, c = a.checkBox](TObject*) {
           note(log, c->Checked() ? "checked" : "unchecked");
         };
       },
       {"checked"}},
      {"a track bar dragged",
       "tbSpeed",
       {{"e", "position"}, {"value", 7}},
       [&](auto& a, auto& log) {
         a.trackBar->OnChange = [&, note, t = a.trackBar](TObject*) {
           note(log, "position " + std::to_string(t->Position()));
         };
       },
       {"position 7"}},
      {"a page chosen",
       "pgcPages",
       {{"e", "page"}, {"index", 1}},
       [&](auto& a, auto& log) {
         a.pageControl->OnChange = [&, note, p = a.pageControl](TObject*) {
           note(log, "page " + std::to_string(p->ActivePageIndex()));
         };
       },
       {"page 1"}},
      {"the focus taken",
       "cbRobot",
       {{"e", "focus"}},
       [&](auto& a, auto& log) {
         a.comboBox->OnEnter = [&, note](TObject*) { note(log, "enter"); };
       },
       {"enter"}},
      {"the form closed",
       "frmAll",
       {{"e", "close"}},
       [&](auto& a, auto& log) {
         a.form->OnClose = [&, note](TObject*, TCloseAction& action) {
           note(log, "close");
           action = caNone;
         };
       },
       {"close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    c.hook(*all_, log);
    json m = c.message;
    m["t"] = "input";
    m["id"] = idOf(c.control);
    page_->sendJson(m);
    hubtest::pumpUntil([&] { return !log.empty(); });
    hubtest::pumpUntil([] { return false; });
    EXPECT_EQ(log, c.events);
  }
  EXPECT_EQ(face_->bridge().unusedInputs(), 0);
}

TEST_F(ModelBridgeTest, ADriveButtonsPressAndReleaseRunItsDownAndUpHandlersInTurn) {
  std::vector<std::string> log;
  all_->speedButton->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    log.push_back("move_forward");
  };
  all_->speedButton->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
    log.push_back("clear");
  };
  const int id = idOf("sbtForward");
  page_->sendJson({{"t", "input"}, {"id", id}, {"e", "mousedown"}});
  hubtest::pumpUntil([&] { return log.size() == 1; });
  EXPECT_EQ(log, std::vector<std::string>{"move_forward"});  // held: no release yet
  page_->sendJson({{"t", "input"}, {"id", id}, {"e", "mouseup"}});
  hubtest::pumpUntil([&] { return log.size() == 2; });
  EXPECT_EQ(log, (std::vector<std::string>{"move_forward", "clear"}));
}

TEST_F(ModelBridgeTest, AMenuItemChosenInThePageRunsItsClick) {
  int clicks = 0;
  all_->exitItem->OnClick = [&](TObject*) { ++clicks; };
  auto menu = snapshot_["forms"][0]["menu"][0]["menu"][0];
  page_->sendJson({{"t", "menu"}, {"id", menu["id"]}});
  hubtest::pumpUntil([&] { return clicks == 1; });
  EXPECT_EQ(clicks, 1);
}

TEST_F(ModelBridgeTest, InputForNoLiveControlIsDroppedAndCounted) {
  const int id = idOf("bvlLine");
  delete all_->bevel;
  page_->sendJson({{"t", "input"}, {"id", id}, {"e", "click"}});
  page_->sendJson({{"t", "input"}, {"id", 99999}, {"e", "click"}});
  page_->sendJson({{"t", "input"}, {"id", idOf("btnConnect")}, {"e", "no such event"}});
  page_->sendText("not json");
  hubtest::pumpUntil([&] { return face_->bridge().unusedInputs() == 4; });
  EXPECT_EQ(face_->bridge().unusedInputs(), 4);
}

// A tab's index is its sheet's place among all the sheets the page was told of: with a hidden
// sheet in front, the second tab shown opens the sheet it shows.
TEST_F(ModelBridgeTest, ATabClickedOpensThatTabWhenASheetInFrontIsHidden) {
  auto* third = new TTabSheet(all_->form);
  third->SetName("tsThree");
  third->SetCaption("Three");
  third->SetPageControl(all_->pageControl);
  all_->sheet1->SetTabVisible(false);
  all_->pageControl->SetActivePage(all_->sheet2);
  hubtest::pumpUntilIdle();
  auto page = connect();
  const json tabs = findControl(page->texts.front(), "pgcPages")["state"]["tabs"];
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0]["tabVisible"], false);
  const int pages = findControl(page->texts.front(), "pgcPages")["id"];
  // The page sends the index of the tab's entry in "tabs": Three is entry 2.
  page->sendJson({{"t", "input"}, {"id", pages}, {"e", "page"}, {"index", 2}});
  hubtest::pumpUntil([&] { return all_->pageControl->ActivePage() == third; });
  EXPECT_EQ(all_->pageControl->ActivePage(), third);
  page->sendJson({{"t", "input"}, {"id", pages}, {"e", "page"}, {"index", 1}});
  hubtest::pumpUntil([&] { return all_->pageControl->ActivePage() == all_->sheet2; });
  EXPECT_EQ(all_->pageControl->ActivePage(), all_->sheet2);
  // The hidden sheet's entry, and one past the end, are refused.
  const int64_t before = face_->bridge().unusedInputs();
  page->sendJson({{"t", "input"}, {"id", pages}, {"e", "page"}, {"index", 0}});
  page->sendJson({{"t", "input"}, {"id", pages}, {"e", "page"}, {"index", 3}});
  hubtest::pumpUntil([&] { return face_->bridge().unusedInputs() == before + 2; });
  EXPECT_EQ(face_->bridge().unusedInputs(), before + 2);
  EXPECT_EQ(all_->pageControl->ActivePage(), all_->sheet2);
}

// Tabs added to a page control that shows (a log monitor filling its tabs from a table): the
// page knows each new sheet before the control's tabs that name it come, so every tab can be
// drawn with its sheet; the tabs it gets last are the control's tabs as they stand.
TEST_F(ModelBridgeTest, TabsAddedToAShowingPageControlComeAfterTheirSheets) {
  const int pages = idOf("pgcPages");
  const auto changes = changesAfter(*page_, [&] {
    all_->pageControl->SetActivePage(all_->sheet2);  // the control's state changes first
    for (const char* name : {"tsThree", "tsFour"}) {
      TTabSheet* tab = newTabSheet(all_->form, all_->pageControl, name, name + 2);
      auto* inner = new TLabel(all_->form);
      inner->SetParent(tab);
    }
    all_->pageControl->SetActivePage(all_->sheet1);
  });
  // The page's view, change by change: the controls it knows, and each tabs list must name
  // only those.
  std::set<int> known;
  std::function<void(const json&)> learn = [&](const json& c) {
    known.insert(c["id"].get<int>());
    for (const json& k : c.value("children", json::array())) learn(k);
  };
  learn(findControl(snapshot_, "pgcPages"));
  json lastTabs;
  for (const json& c : changes) {
    if (c["p"] == "Parent" && c.contains("control")) learn(c["control"]);
    if (c["id"] == pages && c.contains("state")) {
      for (const json& t : c["state"]["tabs"])
        EXPECT_TRUE(known.count(t["page"].get<int>())) << "a tab names a sheet not yet told: "
                                                        << c.dump();
      lastTabs = c["state"]["tabs"];
    }
  }
  ASSERT_EQ(lastTabs.size(), 4u);
  EXPECT_EQ(lastTabs[3]["caption"], "Four");
}

// Input reaches only what a person could reach: a form that was shown and hidden, the main form's
// menu and close box behind a modal form, and another button while a message box waits all
// refuse it (counted), and a dialog takes only the answers it offers.
TEST_F(ModelBridgeTest, InputOnlyWhereAPersonCouldGiveIt) {
  const auto sendClick = [&](webuitest::PageClient& page, int id) {
    page.sendJson({{"t", "input"}, {"id", id}, {"e", "click"}});
  };
  const auto refusedAfter = [&](const std::function<void()>& send) {
    const int64_t before = face_->bridge().unusedInputs();
    send();
    hubtest::pumpUntil([&] { return face_->bridge().unusedInputs() > before; });
    hubtest::pumpUntil([] { return false; });
    return face_->bridge().unusedInputs() - before;
  };

  // A form shown and hidden again: its button is out of reach.
  TForm* other = Construct<TForm>(nullptr);
  other->SetName("frmOther");
  auto* otherButton = new TButton(other);
  otherButton->SetName("btnOther");
  otherButton->SetParent(other);
  int otherClicks = 0;
  otherButton->OnClick = [&](TObject*) { ++otherClicks; };
  other->Show();
  auto page = connect();
  const int otherId = findControl(page->texts.front(), "btnOther")["id"];
  other->Hide();
  hubtest::pumpUntilIdle();
  EXPECT_EQ(refusedAfter([&] { sendClick(*page, otherId); }), 1);
  EXPECT_EQ(otherClicks, 0);
  other->Show();  // shown again, it is reachable again
  hubtest::pumpUntilIdle();
  sendClick(*page, otherId);
  hubtest::pumpUntil([&] { return otherClicks == 1; });
  EXPECT_EQ(otherClicks, 1);
  other->Hide();

  // Behind a modal form: the main form's menu item and close box, and its check box, refuse;
  // the modal form's own button, pressed after them, ends it. The page does it all while the
  // modal loop runs.
  TForm* modal = Construct<TForm>(nullptr);
  modal->SetName("frmAsk");
  auto* ok = new TButton(modal);
  ok->SetName("btnOk");
  ok->SetParent(modal);
  ok->SetModalResult(mrOk);
  int menuClicks = 0, closes = 0;
  all_->exitItem->OnClick = [&](TObject*) { ++menuClicks; };
  all_->form->OnClose = [&](TObject*, TCloseAction& a) {
    ++closes;
    a = caNone;
  };
  const int exitId = snapshot_["forms"][0]["menu"][0]["menu"][0]["id"];
  page->onText = [&](const json& m) {
    if (m["t"] != "changes") return;
    for (const auto& c : m["changes"])
      if (c["p"] == "Showing" && c["v"] == true && c["form"]["name"] == "frmAsk") {
        page->sendJson({{"t", "menu"}, {"id", exitId}});
        page->sendJson({{"t", "input"}, {"id", idOf("frmAll")}, {"e", "close"}});
        sendClick(*page, idOf("chkLog"));
        sendClick(*page, c["form"]["children"][0]["id"]);
      }
  };
  std::vector<int> results;
  all_->button->OnClick = [&](TObject*) { results.push_back(modal->ShowModal()); };
  int64_t before = face_->bridge().unusedInputs();
  sendClick(*page, idOf("btnConnect"));
  hubtest::pumpUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<int>{mrOk});
  EXPECT_EQ(face_->bridge().unusedInputs() - before, 3);
  EXPECT_EQ(menuClicks, 0);
  EXPECT_EQ(closes, 0);
  // After it the main form takes its menu again.
  page->onText = nullptr;
  page->sendJson({{"t", "menu"}, {"id", exitId}});
  hubtest::pumpUntil([&] { return menuClicks == 1; });
  EXPECT_EQ(menuClicks, 1);

  // While an OK-only message box is open: another button of the form does not run its handler
  // inside the box's loop, and "Yes" is no answer the box offers; its OK is. The page sends the
  // click and both answers as soon as the box shows, one message at a time or all three in one
  // read of the connection (a loaded page's frames come together, and the box's answer is then
  // read before the click would run).
  int reentered = 0;
  all_->bitBtn->OnClick = [&](TObject*) { ++reentered; };
  std::vector<int> boxResults;
  all_->button->OnClick = [&](TObject*) {
    boxResults.push_back(vcl::applicationMessageBox("Saved.", "Hubrion", MB_OK));
  };
  for (const bool oneRead : {false, true}) {
    SCOPED_TRACE(oneRead ? "in one read" : "one at a time");
    reentered = 0;
    boxResults.clear();
    page->onText = [&](const json& m) {
      if (m["t"] != "dialog") return;
      const int box = m["dialog"]["id"];
      const std::vector<json> sent{{{"t", "input"}, {"id", idOf("bbtOk")}, {"e", "click"}},
                                   {{"t", "dialog"}, {"id", box}, {"result", IDYES}},
                                   {{"t", "dialog"}, {"id", box}, {"result", IDOK}}};
      static const uint8_t mask[4] = {0x11, 0x22, 0x33, 0x44};
      std::string together;
      for (const json& j : sent)
        if (oneRead)
          together += webui::webSocketFrame(webui::WsOpcode::Text, j.dump(), mask);
        else
          page->sendJson(j);
      if (oneRead) page->sendRaw(together);
    };
    before = face_->bridge().unusedInputs();
    sendClick(*page, idOf("btnConnect"));
    hubtest::pumpUntil([&] { return !boxResults.empty(); });
    hubtest::pumpUntil([] { return false; });
    EXPECT_EQ(boxResults, std::vector<int>{IDOK});
    EXPECT_EQ(face_->bridge().unusedInputs() - before, 2);
    EXPECT_EQ(reentered, 0);
    // The box gone, the other button is reachable again.
    page->onText = nullptr;
    sendClick(*page, idOf("bbtOk"));
    hubtest::pumpUntil([&] { return reentered == 1; });
    EXPECT_EQ(reentered, 1);
  }
  page->onText = nullptr;
  FreeAndNil(modal);
  FreeAndNil(other);
}

// A page that stops reading for 60 s while 4 000 changes happen: what waits unsent for it stays
// under the bound (4 MiB), its changes are dropped, and when it reads again it gets one fresh
// snapshot that holds the last change. The page that reads gets every change.
TEST_F(ModelBridgeTest, APageThatStopsReadingStaysUnderTheBoundAndGetsASnapshotWhenItReads) {
  webui::WebServer& server = face_->server();
  EXPECT_EQ(server.limits.pageBufferBytes, 4u << 20);
  server.limits.drainTimeoutMs = 120000;  // longer than the freeze: this page is kept
  webuitest::RawPage frozen(server.port(), 4096);
  frozen.upgrade("/ws?token=" + server.token());
  const auto serve = [&](const std::function<bool()>& cond) {
    return hubtest::eventually(
        [&] {
          plat::ProcessPendingMessages();
          frozen.readAvailable();
          return cond();
        },
        60000);
  };
  ASSERT_TRUE(serve([&] { return !frozen.messages.empty(); }));
  ASSERT_EQ(server.webSockets().size(), 2u);
  webui::WebConnection* connection = server.webSockets()[1];
  const size_t before = frozen.messages.size();
  page_->keepTexts = false;
  const int64_t textsBefore = page_->textsReceived;
  size_t mostUnsent = 0;
  for (int i = 0; i < 4000; ++i) {
    all_->memo->SetText(std::string(8000, char('a' + i % 26)) + " change " + std::to_string(i));
    hubtest::pumpUntilIdle();
    mostUnsent = std::max(mostUnsent, connection->unsentBytes());
    time_->advance(15);
  }
  EXPECT_LE(mostUnsent, server.limits.pageBufferBytes);
  EXPECT_GT(mostUnsent, 0u);
  EXPECT_GE(face_->bridge().droppedForSnapshot(), 1);
  EXPECT_EQ(frozen.messages.size(), before);  // it read nothing meanwhile
  EXPECT_EQ(page_->textsReceived - textsBefore, 4000);
  EXPECT_FALSE(server.webSockets().empty());
  // It reads again: the bytes that waited, then the snapshot with the memo's last text.
  const auto lastSnapshot = [&]() -> json {
    for (auto it = frozen.messages.rbegin(); it != frozen.messages.rend(); ++it) {
      if (it->opcode != webui::WsOpcode::Text) continue;
      json m = json::parse(it->data, nullptr, false);
      if (m.is_object() && m["t"] == "snapshot") return m;
    }
    return nullptr;
  };
  ASSERT_TRUE(serve([&] {
    const json snap = lastSnapshot();
    return !snap.is_null() && frozen.messages.size() > before + 1 &&
           findControl(snap, "memLog")["text"].get<std::string>().ends_with(" change 3999");
  }));
  // Nothing after the snapshot but what changed since (nothing did).
  EXPECT_EQ(frozen.messages.back().opcode, webui::WsOpcode::Text);
  EXPECT_EQ(json::parse(frozen.messages.back().data)["t"], "snapshot");
}

// A page that answers every dialog with `result` and presses a modal form's button.
void answerDialogs(webuitest::PageClient& page, int result, std::vector<json>& shown) {
  page.onText = [&page, result, &shown](const json& m) {
    if (m["t"] == "dialog") {
      shown.push_back(m["dialog"]);
      page.sendJson({{"t", "dialog"}, {"id", m["dialog"]["id"]}, {"result", result}});
    }
  };
}

TEST_F(ModelBridgeTest, AMessageBoxRaisedByAHandlerShowsInThePageAndItsButtonAnswers) {
  std::vector<json> shown;
  answerDialogs(*page_, mrNo, shown);
  std::vector<int> results;
  all_->button->OnClick = [&](TObject*) {
    results.push_back(MessageDlg("Drive on? \x80", mtConfirmation, mbYesNo, 0));
  };
  page_->sendJson({{"t", "input"}, {"id", idOf("btnConnect")}, {"e", "click"}});
  hubtest::pumpUntil([&] { return !results.empty(); });
  ASSERT_EQ(results, std::vector<int>{mrNo});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["kind"], "message dialog");
  EXPECT_EQ(shown[0]["text"], "Drive on? \xe2\x82\xac");
  EXPECT_EQ(shown[0]["buttons"], json::parse(R"([{"result":6,"caption":"Yes"},
                                                  {"result":7,"caption":"No"}])"));
  // The page is told the box is gone (it may be on its way still when ShowModal returned).
  auto done = [&] {
    for (const auto& t : page_->texts)
      if (t["t"] == "dialogDone" && t["id"] == shown[0]["id"]) return true;
    return false;
  };
  EXPECT_TRUE(hubtest::pumpUntil(done));
}

TEST_F(ModelBridgeTest, APromptsTextComesBackWithItsOk) {
  std::vector<json> shown;
  page_->onText = [&](const json& m) {
    if (m["t"] != "dialog") return;
    shown.push_back(m["dialog"]);
    page_->sendJson(
        {{"t", "dialog"}, {"id", m["dialog"]["id"]}, {"result", mrOk}, {"value", "r\xc3\xa9mi"}});
  };
  std::string value = "start";
  bool ok = false;
  all_->button->OnClick = [&](TObject*) { ok = InputQuery("Name", "Your name:", value); };
  page_->sendJson({{"t", "input"}, {"id", idOf("btnConnect")}, {"e", "click"}});
  hubtest::pumpUntil([&] { return ok; });
  EXPECT_TRUE(ok);
  EXPECT_EQ(value, "r\xe9mi");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["value"], "start");
}

TEST_F(ModelBridgeTest, AModalFormShowsInThePageAndItsButtonEndsShowModal) {
  TForm* dialog = Construct<TForm>(nullptr);
  dialog->SetName("frmAsk");
  auto* ok = new TButton(dialog);
  ok->SetName("btnOk");
  ok->SetParent(dialog);
  ok->SetBounds(10, 10, 75, 25);
  ok->SetModalResult(mrOk);
  std::vector<int> results;
  all_->button->OnClick = [&](TObject*) { results.push_back(dialog->ShowModal()); };
  bool wasModal = false;
  page_->onText = [&](const json& m) {
    if (m["t"] != "changes") return;
    for (const auto& c : m["changes"])
      if (c["p"] == "Showing" && c["v"] == true && c["form"]["name"] == "frmAsk") {
        wasModal = c["form"]["state"]["modal"] == true;
        const int id = c["form"]["children"][0]["id"];
        page_->sendJson({{"t", "input"}, {"id", id}, {"e", "mousedown"}});
        page_->sendJson({{"t", "input"}, {"id", id}, {"e", "mouseup"}});
      }
  };
  page_->sendJson({{"t", "input"}, {"id", idOf("btnConnect")}, {"e", "click"}});
  hubtest::pumpUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<int>{mrOk});
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(dialog->Visible());
  FreeAndNil(dialog);
}

TEST_F(ModelBridgeTest, ADialogOpenWhenAPageConnectsIsInItsSnapshot) {
  std::unique_ptr<webuitest::PageClient> late;
  std::vector<int> results;
  all_->button->OnClick = [&](TObject*) {
    results.push_back(
        vcl::applicationMessageBox("Saved.", "Hubrion", MB_OKCANCEL | MB_ICONINFORMATION));
  };
  std::vector<json> seen;
  page_->onText = [&](const json& m) {
    if (m["t"] != "dialog" || late) return;
    // A second page connects while the box is open: it sees the box and answers it.
    late = std::make_unique<webuitest::PageClient>(face_->server().port());
    late->onText = [&](const json& s) {
      if (s["t"] != "snapshot") return;
      seen = s["dialogs"].get<std::vector<json>>();
      if (!seen.empty())
        late->sendJson({{"t", "dialog"}, {"id", seen[0]["id"]}, {"result", IDCANCEL}});
    };
    late->upgrade("/ws?token=" + face_->server().token());
  };
  page_->sendJson({{"t", "input"}, {"id", idOf("btnConnect")}, {"e", "click"}});
  hubtest::pumpUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, std::vector<int>{IDCANCEL});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["caption"], "Hubrion");
  EXPECT_EQ(seen[0]["icon"], "information");
}

// Another thread's dialog is shown by the GUI thread, and the thread waits for the page's answer.
TEST_F(ModelBridgeTest, AnotherThreadsDialogWaitsForThePagesAnswer) {
  std::vector<json> shown;
  answerDialogs(*page_, IDRETRY, shown);
  std::atomic<int> result{0};
  hubtest::TFnThread worker(
      [&] { result = vcl::applicationMessageBox("Lost the robot.", "Hubrion", MB_RETRYCANCEL); });
  worker.Start();
  hubtest::pumpUntil([&] { return result.load() != 0; });
  worker.WaitFor();
  EXPECT_EQ(result.load(), IDRETRY);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["text"], "Lost the robot.");
}

// Gone with the face, the dialogs of a program go back to the service before it.
TEST_F(ModelBridgeTest, TheFaceInstallsItsDialogServiceWhileItLives) {
  auto before = vcl::dialogs();
  EXPECT_NE(dynamic_cast<webui::WebDialogService*>(before.get()), nullptr);
  page_.reset();
  face_.reset();
  EXPECT_EQ(dynamic_cast<webui::WebDialogService*>(vcl::dialogs().get()), nullptr);
  // A call now is answered at once by the service before it.
  EXPECT_EQ(vcl::applicationMessageBox("x", "y", MB_OKCANCEL), IDOK);
}

// A kind from above the layer, as the UI kit's meters are.
class TTestMeter : public TGraphicControl {
 public:
  explicit TTestMeter(TComponent* owner) : TGraphicControl(owner) {}
  RTL_CLASS_NAME(TTestMeter, TGraphicControl)
  int Position() const { return position_; }
  void SetPosition(int v) {
    position_ = v;
    PropertyChanged("Position");
  }

 private:
  int position_ = 0;
};

// A kind of the program's own tells the standard kind it derives from, which the page draws it
// as; a standard kind tells none.
class TOwnCheckBox : public TCheckBox {
 public:
  using TCheckBox::TCheckBox;
  RTL_CLASS_NAME(TOwnCheckBox, TCheckBox)
};

TEST_F(ModelBridgeTest, AKindOfItsOwnTellsTheStandardKindItDerivesFrom) {
  auto* own = new TOwnCheckBox(all_->form);
  own->SetName("chkOwn");
  own->SetParent(all_->form);
  auto page = connect();
  const json snapshot = page->texts.front();
  EXPECT_EQ(findControl(snapshot, "chkOwn")["kind"], "TOwnCheckBox");
  EXPECT_EQ(findControl(snapshot, "chkOwn")["base"], "TCheckBox");
  EXPECT_EQ(findControl(snapshot, "chkOwn")["state"]["checked"], false);
  EXPECT_FALSE(findControl(snapshot, "chkLog").contains("base"));
}

// A wizard's route map tells one node per page, the active one marked, and its rows (the browser
// suite sees the mark follow the pages); a page tells its header.
TEST_F(ModelBridgeTest, AWizardsRouteMapTellsItsNodesAndTheActiveOne) {
  auto* wizard = new TJvWizard(all_->form);
  wizard->SetName("wizProbe");
  wizard->SetParent(all_->form);
  auto* map = new TJvWizardRouteMapNodes(all_->form);
  map->SetName("wizProbeRouteMap");
  map->SetParent(wizard);
  for (const char* caption : {"Welcome", "A Step", "Done"}) {
    auto* p = new TJvWizardInteriorPage(all_->form);
    p->SetName(std::string("wizPage") + (caption[0] == 'A' ? "Step" : caption));
    p->SetCaption(caption);
    p->Header().Title().SetText(caption);
    p->SetWizard(wizard);
  }
  wizard->Pages(2)->SetEnabled(false);
  wizard->SetActivePageIndex(0);
  auto page = connect();
  const json told = findControl(page->texts.front(), "wizProbeRouteMap")["state"];
  EXPECT_EQ(told["activeNode"], 0);
  EXPECT_EQ(told["itemsTop"], 8);
  EXPECT_EQ(told["itemHeight"], 25);
  ASSERT_EQ(told["routeNodes"].size(), 3u);
  EXPECT_EQ(told["routeNodes"][1]["caption"], "A Step");
  EXPECT_EQ(told["routeNodes"][2]["enabled"], false);
  EXPECT_EQ(findControl(page->texts.front(), "wizPageStep")["state"]["header"]["title"], "A Step");
}

TEST_F(ModelBridgeTest, AKindFromAboveTheLayerIsToldByTheDescriberTheProgramAdds) {
  struct Cleared {
    ~Cleared() { webui::clearStateDescribers(); }
  } cleared;
  webui::addStateDescriber([](TControl& c, webui::JsonText& out) {
    auto* m = dynamic_cast<TTestMeter*>(&c);
    if (!m) return false;
    out.number("min", 0).number("max", 100).number("position", m->Position());
    return true;
  });
  auto* meter = new TTestMeter(all_->form);
  meter->SetName("pmLevel");
  meter->SetParent(all_->form);
  meter->SetPosition(10);
  auto page = connect();
  const json snapshot = page->texts.front();
  const json told = findControl(snapshot, "pmLevel");
  EXPECT_EQ(told["kind"], "TTestMeter");
  EXPECT_EQ(told["state"], json::parse(R"({"min":0,"max":100,"position":10})"));
  const auto changes = changesAfter(*page, [&] { meter->SetPosition(55); });
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0]["state"]["position"], 55);
  // Kinds the describer does not take keep an empty state.
  EXPECT_EQ(findControl(snapshot, "gbGroup")["state"], json::object());
}

}  // namespace
