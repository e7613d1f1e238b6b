/*
 * Sets up what the web face's fixture tests start from. AllKinds builds a form with its controls
 * and menu; FaceTest starts the face, shows that form, connects a page and keeps the first message
 * the page gets as the snapshot. A test then acts through changesAfter, which returns the changes
 * the page was told of, and idOf turns a control's name into the id the snapshot gave it. Waiting
 * is done by pumping the message loop, so nothing arrives unless one of these methods or the test
 * pumps.
 */
#include "webui/support/face_fixture.h"

#include "vcl/application.h"

namespace webuitest {

namespace {

// The form owns the control whatever its parent is, so freeing the form frees the control too. The
// size is 60 by 20; a control that needs another size is changed afterwards, as listBox is.
template <class T>
T* make(TForm* form, TWinControl* parent, const char* name, int left, int top) {
  T* c = new T(form);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, 60, 20);
  return c;
}

}  // namespace

AllKinds::AllKinds() {
  form = Construct<TForm>(nullptr);
  form->SetName("frmAll");
  // A lone 0x80 byte is not valid UTF-8, so this caption cannot go into JSON unchanged; the
  // label's 0xe9 below is the same case.
  form->SetCaption("All kinds \x80");
  form->SetBounds(10, 20, 640, 480);
  label = make<TLabel>(form, form, "lblName", 4, 4);
  label->SetCaption("&Name \xe9");
  button = make<TButton>(form, form, "btnConnect", 70, 4);
  button->SetCaption("Connect!");
  bitBtn = make<TBitBtn>(form, form, "bbtOk", 140, 4);
  speedButton = make<TSpeedButton>(form, form, "sbtForward", 210, 4);
  speedButton->SetCaption("Move Forward");
  checkBox = make<TCheckBox>(form, form, "chkLog", 280, 4);
  radioButton = make<TRadioButton>(form, form, "rbA", 350, 4);
  edit = make<TEdit>(form, form, "edtHost", 4, 30);
  edit->SetText("robot");
  maskEdit = make<TMaskEdit>(form, form, "medPort", 70, 30);
  memo = make<TMemo>(form, form, "memLog", 140, 30);
  memo->Lines()->Add("one");
  memo->Lines()->Add("two");
  richEdit = make<TRichEdit>(form, form, "reHelp", 210, 30);
  richEdit->SetText("Help");
  listBox = make<TListBox>(form, form, "lbUsers", 280, 30);
  listBox->SetHeight(60);  // both items in view: choosing one does not scroll
  listBox->Items()->Add("ann");
  listBox->Items()->Add("bob");
  checkListBox = make<TCheckListBox>(form, form, "clbOptions", 350, 30);
  checkListBox->Items()->Add("x");
  checkListBox->Items()->Add("y");
  comboBox = make<TComboBox>(form, form, "cbRobot", 4, 60);
  comboBox->Items()->Add("Rovio 1");
  comboBox->Items()->Add("Rovio 2");
  groupBox = make<TGroupBox>(form, form, "gbGroup", 70, 60);
  radioGroup = make<TRadioGroup>(form, form, "rgSpeed", 140, 60);
  radioGroup->Items()->Add("slow");
  radioGroup->Items()->Add("fast");
  scrollBar = make<TScrollBar>(form, form, "sbScroll", 210, 60);
  panel = make<TPanel>(form, form, "pnlVideo", 280, 60);
  // The parent is the panel while the owner stays the form, so a search by name has to go below
  // the form's own children to find it.
  image = make<TImage>(form, panel, "imgVideo", 0, 0);
  paintBox = make<TPaintBox>(form, form, "pbPaint", 350, 60);
  bevel = make<TBevel>(form, form, "bvlLine", 4, 90);
  pageControl = make<TPageControl>(form, form, "pgcPages", 70, 90);
  sheet1 = make<TTabSheet>(form, pageControl, "tsOne", 0, 0);
  sheet1->SetPageControl(pageControl);
  sheet1->SetCaption("One");
  sheet2 = make<TTabSheet>(form, pageControl, "tsTwo", 0, 0);
  sheet2->SetPageControl(pageControl);
  sheet2->SetCaption("Two");
  trackBar = make<TTrackBar>(form, form, "tbSpeed", 140, 90);
  progressBar = make<TProgressBar>(form, form, "pbLevel", 210, 90);
  statusBar = make<TStatusBar>(form, form, "sbStatus", 280, 90);
  statusBar->Panels()->Add()->SetText("Ready");
  treeView = make<TTreeView>(form, form, "tvTree", 350, 90);
  TTreeNode* root = treeView->Items()->Add(nullptr, "root");
  treeView->Items()->AddChild(root, "leaf");
  listView = make<TListView>(form, form, "lvList", 4, 120);
  listView->Columns()->Add()->SetCaption("Name");
  listView->Items()->Add()->SetCaption("first");
  listView->Items()->Add()->SetCaption("second");
  upDown = make<TUpDown>(form, form, "udCount", 70, 120);
  scrollBox = make<TScrollBox>(form, form, "sbxBox", 140, 120);
  menu = new TMainMenu(form);
  menu->SetName("mnuMain");
  fileMenu = new TMenuItem(form);
  fileMenu->SetName("mniFile");
  fileMenu->SetCaption("&File");
  menu->Items()->Add(fileMenu);
  exitItem = new TMenuItem(form);
  exitItem->SetName("mniExit");
  exitItem->SetCaption("E&xit");
  fileMenu->Add(exitItem);
}

// Freeing the form also frees the controls and menu it owns, so the other pointers are dead from
// here on.
AllKinds::~AllKinds() { FreeAndNil(form); }

// The face starts before the form is shown and the page connects after it, so the form is already
// there when the snapshot is made. Clearing the page at the end leaves later messages as the only
// ones a test sees.
void FaceTest::SetUp() {
  face_ = std::make_unique<webui::WebFace>();
  face_->start();
  all_ = std::make_unique<AllKinds>();
  all_->form->Show();
  page_ = connect();
  ASSERT_FALSE(page_->texts.empty());
  snapshot_ = page_->texts.front();
  page_->clear();
}

// Undoes SetUp in reverse: the page goes before the form and the face it talks to, and the
// application is reset last.
void FaceTest::TearDown() {
  page_.reset();
  all_.reset();
  face_.reset();
  vcl::resetApplication();
}

std::unique_ptr<PageClient> FaceTest::connect() {
  auto page = std::make_unique<PageClient>(face_->server().port());
  page->upgrade("/ws?token=" + face_->server().token());
  hubtest::pumpUntil([&] { return !page->texts.empty(); });
  hubtest::pumpUntilIdle();
  return page;
}

// Earlier messages are dropped first, so the result holds what came after act() began. It is empty
// when the page was told of no change.
std::vector<nlohmann::json> FaceTest::changesAfter(PageClient& page,
                                                   const std::function<void()>& act) {
  page.clear();
  act();
  hubtest::pumpUntil([&] { return !page.changes().empty(); });
  hubtest::pumpUntilIdle();
  hubtest::pumpUntil([] { return false; });  // whatever else is on its way
  return page.changes();
}

// Looks in the snapshot taken in SetUp, not in the live form: a control added or renamed since
// then gives 0, as an unknown name does.
int FaceTest::idOf(const std::string& name) {
  auto c = findControl(snapshot_, name);
  return c.is_null() ? 0 : c["id"].get<int>();
}

}  // namespace webuitest
