// Controls, windowed controls, frames and forms: the parent tree beside the owner tree, windows
// made on request, showing, layout, user actions, focus, start-up on first show, closing and
// modal showing.
#include "vcl/forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/controls.h"

namespace {

constexpr UINT WM_APPSTARTUP = WM_USER + 9;  // 1033
constexpr UINT WM_FRAMESTARTUP = 1035;

using Log = std::vector<std::string>;

// A windowless control that records what reaches it.
class TProbeControl : public TGraphicControl {
 public:
  // Every handler writes a short text to the shared log, so a test can compare both the events and
  // their order. The log is borrowed and must outlive the control.
  TProbeControl(TComponent* owner, Log* log) : TGraphicControl(owner), log_(log) {
    OnClick = [this](TObject*) { log_->push_back("click"); };
    OnDblClick = [this](TObject*) { log_->push_back("dblclick"); };
    OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      // Reads as button, shift state, position: "down 0 8 10,5" is button 0 with shift state 8 at
      // x 10, y 5.
      log_->push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " +
                      std::to_string(x) + "," + std::to_string(y));
    };
    // The position is left out, so a release outside the control logs the same text as one inside.
    OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int, int) {
      log_->push_back("up " + std::to_string(b) + " " + std::to_string(s));
    };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
      log_->push_back("key " + std::to_string(key));
    };
    OnKeyPress = [this](TObject*, char& key) { log_->push_back(std::string("press ") + key); };
  }
  RTL_CLASS_NAME(TProbeControl, TGraphicControl)
  Log* log_;
};

// A windowed control that adds nothing but its class name, for tests that need a parent or
// something to focus.
class TProbePanel : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  RTL_CLASS_NAME(TProbePanel, TCustomControl)
};

class TframeSettings : public TFrame {
 public:
  // The name goes into the log entry, which is how a test tells the frames apart.
  TframeSettings(TComponent* owner, const std::string& name, Log* log) : TFrame(owner), log_(log) {
    SetName(name);
    SetMessageHandler(WM_FRAMESTARTUP, &TframeSettings::WMFrameStartUp);
  }
  RTL_CLASS_NAME(TframeSettings, TFrame)
  void WMFrameStartUp(TMessage& m) {
    log_->push_back("frame " + Name() + " " + std::to_string(m.WParam));
  }
  Log* log_;
};

// Posts the frame start-up message to every frame below `c`, in tree order.
void postFrameStartUpToTree(TControl* c, WPARAM wp) {
  // A control without a window has no handle to post to and no children to visit, so the descent
  // ends there.
  auto* w = dynamic_cast<TWinControl*>(c);
  if (!w) return;
  // Posted before the children are visited, so a frame gets its message ahead of the frames inside
  // it. Asking for Handle also makes the window if it does not exist yet.
  if (dynamic_cast<TCustomFrame*>(w)) PostMessage(w->Handle(), WM_FRAMESTARTUP, wp, 0);
  for (int i = 0; i < w->ControlCount(); ++i) postFrameStartUpToTree(w->Controls(i), wp);
}

// A form built the way the system builds them: everything made in the constructor with the form
// as owner; start-up on the first show through the posted 1033.
class TfrmMain : public TForm {
 public:
  // The order of the SetParent calls fixes the order of the children, on which the start-up order
  // depends: pnlTop before frameB, and lblStatus before frameInner.
  explicit TfrmMain(TComponent* owner, Log* log) : TForm(owner), log_(log) {
    SetName("frmMain");
    SetCaption("Main window");
    OnShow = EventOf(this, &TfrmMain::FormShow);
    SetMessageHandler(WM_APPSTARTUP, &TfrmMain::WMAppStartup);

    pnlTop = new TProbePanel(this);
    pnlTop->SetName("pnlTop");
    pnlTop->SetParent(this);
    frameA = new TframeSettings(this, "frameA", log);
    frameA->SetParent(pnlTop);
    // Owned by the form, parented in the frame: the two trees part here.
    lblStatus = new TProbeControl(this, log);
    lblStatus->SetName("lblStatus");
    lblStatus->SetParent(frameA);
    // A frame's own frame.
    frameInner = new TframeSettings(frameA, "frameInner", log);
    frameInner->SetParent(frameA);
    frameB = new TframeSettings(this, "frameB", log);
    frameB->SetParent(this);
  }
  RTL_CLASS_NAME(TfrmMain, TForm)

  void FormShow(TObject*) {
    ++shows;
    // Posted rather than called, so start-up runs from the message loop after the show has
    // finished. Several shows before that post several messages.
    if (!started) PostMessage(Handle(), WM_APPSTARTUP, 0, 0);
  }
  void WMAppStartup(TMessage&) {
    // Drops the surplus messages when the form was shown more than once before the first of them
    // ran.
    if (started) return;
    started = true;
    ++startups;
    log_->push_back("form startup");
    postFrameStartUpToTree(this, 0);
  }

  // Plain pointers into the component tree, which frees the controls. They dangle once a control
  // or its parent has been freed.
  TProbePanel* pnlTop;
  TframeSettings* frameA;
  TframeSettings* frameInner;
  TframeSettings* frameB;
  TProbeControl* lblStatus;
  bool started = false;
  int shows = 0;
  int startups = 0;
  Log* log_;
};

// Counts living instances, so a test can tell when a form is really destroyed without touching the
// freed object. Tests set the counter to 0 before they use it.
class TCountedForm : public TForm {
 public:
  explicit TCountedForm(TComponent* owner) : TForm(owner) { ++alive; }
  ~TCountedForm() override { --alive; }
  RTL_CLASS_NAME(TCountedForm, TForm)
  static inline int alive = 0;
};

class FormsTest : public ::testing::Test {
 protected:
  // Reset before and after each test, so forms, the active form or queued messages of one test do
  // not reach the next.
  void SetUp() override { vcl::resetApplication(); }
  void TearDown() override {
    vcl::resetApplication();
    // The observer is shared by all controls and may hold references to a test's local variables,
    // so it must not outlive the test.
    TControl::PropertyObserver() = nullptr;
  }
  // Lets timers run on virtual time, without real waiting.
  hubtest::VirtualTime clock_;
  // A member, so it still exists when TearDown resets the application and controls that point to
  // it may be freed.
  Log log;
};

// ---- Parent tree and owner tree ----

TEST_F(FormsTest, ParentAndOwnerTreesDivergeAndStayConsistent) {
  auto* form = new TfrmMain(Application, &log);
  EXPECT_EQ(form->FindComponent("lblStatus"), form->lblStatus);
  EXPECT_EQ(form->lblStatus->Parent(), form->frameA);
  EXPECT_EQ(form->frameA->FindComponent("frameInner"), form->frameInner);
  // FindComponent looks at directly owned components. frameInner belongs to frameA, so the form
  // does not find it, although it does contain it as a control.
  EXPECT_EQ(form->FindComponent("frameInner"), nullptr);
  ASSERT_EQ(form->ControlCount(), 2);
  EXPECT_EQ(form->Controls(0), form->pnlTop);
  EXPECT_EQ(form->Controls(1), form->frameB);
  ASSERT_EQ(form->frameA->ControlCount(), 2);
  EXPECT_EQ(form->frameA->Controls(0), form->lblStatus);
  EXPECT_TRUE(form->ContainsControl(form->frameInner));
  EXPECT_FALSE(form->frameB->ContainsControl(form->lblStatus));
  // The lookup by name ignores case.
  EXPECT_EQ(form->pnlTop->FindChildControl("FRAMEA"), form->frameA);
  EXPECT_EQ(GetParentForm(form->lblStatus), form);

  // Freeing the frame frees what it parents, whoever owns it.
  int owned = form->ComponentCount();
  form->frameA->Free();
  EXPECT_EQ(form->FindComponent("lblStatus"), nullptr);
  EXPECT_EQ(form->FindComponent("frameA"), nullptr);
  // Two entries leave the form's list: frameA, and lblStatus, which the form owned but the frame
  // parented. frameInner was on the frame's own list and was never counted here.
  EXPECT_EQ(form->ComponentCount(), owned - 2);
  EXPECT_EQ(form->pnlTop->ControlCount(), 0);
  form->Free();
}

// Deleting a control removes it from its parent's list, while clearing the parent ends only the
// parent link and leaves the owner in charge of freeing it.
TEST_F(FormsTest, FreeingAControlTakesItOutOfItsParent) {
  TForm form(nullptr);
  auto* a = new TProbeControl(&form, &log);
  auto* b = new TProbeControl(&form, &log);
  a->SetParent(&form);
  b->SetParent(&form);
  delete a;
  ASSERT_EQ(form.ControlCount(), 1);
  EXPECT_EQ(form.Controls(0), b);
  b->SetParent(nullptr);
  EXPECT_EQ(form.ControlCount(), 0);
  EXPECT_EQ(form.ComponentCount(), 1);  // still owned
}

TEST_F(FormsTest, AControlCannotBeItsOwnAncestor) {
  TForm form(nullptr);
  auto* outer = new TProbePanel(&form);
  auto* inner = new TProbePanel(&form);
  outer->SetParent(&form);
  inner->SetParent(outer);
  // Tries both a direct loop, outer in itself, and an indirect one, outer in its own child. Either
  // would make a walk up the parents endless.
  for (TWinControl* bad : {static_cast<TWinControl*>(outer), static_cast<TWinControl*>(inner)}) {
    try {
      outer->SetParent(bad);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message, "A control cannot have itself as its parent");
    }
  }
  // A refused parent leaves the old one in place.
  EXPECT_EQ(outer->Parent(), &form);
}

TEST_F(FormsTest, ChildrenOrderFollowsZOrderCalls) {
  TForm form(nullptr);
  auto* a = new TProbeControl(&form, &log);
  auto* b = new TProbeControl(&form, &log);
  auto* c = new TProbeControl(&form, &log);
  for (auto* x : {a, b, c}) x->SetParent(&form);
  a->BringToFront();
  c->SendToBack();
  // Index 0 is the back. From a, b, c, bringing a to the front gives b, c, a, and sending c to the
  // back gives c, b, a.
  EXPECT_EQ(form.Controls(0), c);
  EXPECT_EQ(form.Controls(1), b);
  EXPECT_EQ(form.Controls(2), a);
}

// ---- Showing and change reports ----

TEST_F(FormsTest, ShowingFollowsVisibleUpTheParentChain) {
  auto* form = new TfrmMain(nullptr, &log);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(form->lblStatus->Visible());
  // A control is visible by default, but it shows only when all its parents up to the form are
  // visible as well, and the form starts hidden.
  EXPECT_FALSE(form->lblStatus->Showing());
  form->Show();
  EXPECT_TRUE(form->Showing());
  EXPECT_TRUE(form->lblStatus->Showing());
  form->pnlTop->Hide();
  EXPECT_FALSE(form->frameA->Showing());
  EXPECT_FALSE(form->lblStatus->Showing());
  // Hiding the panel affects its own branch; frameB sits directly on the form and goes on showing.
  EXPECT_TRUE(form->frameB->Showing());
  form->pnlTop->Show();
  EXPECT_TRUE(form->lblStatus->Showing());
  // Out of the tree nothing shows.
  form->frameB->SetParent(nullptr);
  EXPECT_FALSE(form->frameB->Showing());
  form->Free();
}

TEST_F(FormsTest, PropertyChangesAreReportedOncePerChange) {
  TForm form(nullptr);
  auto* c = new TProbeControl(&form, &log);
  Log reports, everyControl;
  c->OnPropertyChanged = [&](TControl& sender, const char* prop) {
    EXPECT_EQ(&sender, c);
    reports.push_back(prop);
  };
  TControl::PropertyObserver() = [&](TControl&, const char* prop) { everyControl.push_back(prop); };
  c->SetCaption("Hello");
  c->SetCaption("Hello");
  EXPECT_EQ(c->Text(), "Hello");
  c->SetBounds(1, 2, 30, 40);
  // Left is already 1 from SetBounds, so nothing is reported, just as for the repeated caption.
  c->SetLeft(1);
  c->SetColor(clRed);
  c->Font().SetColor(clBlue);
  c->Font().SetStyle(fsBold | fsItalic);
  c->SetEnabled(false);
  c->SetHint("tip");
  c->SetParent(&form);
  EXPECT_EQ(reports, (Log{"Text", "Bounds", "Color", "Font", "Font", "Enabled", "Hint", "Parent"}));
  // The observer for all controls hears the same changes as the control's own handler, in the same
  // order.
  EXPECT_EQ(everyControl, reports);
  EXPECT_EQ(c->Font().Style(), fsBold | fsItalic);
  EXPECT_EQ(clBtnFace, TColor(0x8000000F));
  EXPECT_EQ(form.Color(), clBtnFace);
}

TEST_F(FormsTest, AlignLaysOutChildrenInTheParent) {
  TForm form(nullptr);
  auto* panel = new TProbePanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 100);
  // Sets the size before the parent and the alignment last, so the width or height that alignment
  // keeps is the one passed in.
  auto make = [&](TAlign a, int w, int h) {
    auto* c = new TProbeControl(&form, &log);
    c->SetBounds(0, 0, w, h);
    c->SetParent(panel);
    c->SetAlign(a);
    return c;
  };
  auto* top = make(alTop, 10, 20);
  auto* bottom = make(alBottom, 10, 15);
  auto* left = make(alLeft, 30, 10);
  auto* client = make(alClient, 1, 1);
  // In the 200 by 100 panel, the top takes rows 0 to 20 and the bottom 85 to 100, both at full
  // width. The left control gets 30 columns of the 65 rows between them, and the client control
  // gets the rest.
  EXPECT_EQ(top->BoundsRect(), (TRect{0, 0, 200, 20}));
  EXPECT_EQ(bottom->BoundsRect(), (TRect{0, 85, 200, 100}));
  EXPECT_EQ(left->BoundsRect(), (TRect{0, 20, 30, 85}));
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 20, 200, 85}));
  int resized = 0;
  client->OnResize = [&](TObject*) { ++resized; };
  panel->SetWidth(300);
  EXPECT_EQ(client->BoundsRect(), (TRect{30, 20, 300, 85}));
  // Widening the panel moves the right edge of the client control from 200 to 300 in a single
  // step, so it hears one resize.
  EXPECT_EQ(resized, 1);
  top->Hide();
  // A hidden control gives up its space, so the left control now starts at row 0.
  EXPECT_EQ(left->BoundsRect(), (TRect{0, 0, 30, 85}));
}

// ---- Windows ----

TEST_F(FormsTest, WindowsAreMadeOnFirstRequestParentFirst) {
  auto* form = new TfrmMain(nullptr, &log);
  EXPECT_FALSE(form->HandleAllocated());
  // Asking for the innermost handle makes the windows of all its parents first, since a child
  // window needs an existing parent. The sibling frameB is not on that path and gets none.
  HWND frame = form->frameInner->Handle();
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_TRUE(form->frameA->HandleAllocated());
  EXPECT_FALSE(form->frameB->HandleAllocated());
  EXPECT_EQ(GetParent(frame), form->frameA->Handle());
  EXPECT_EQ(GetParent(form->Handle()), HWND(0));
  EXPECT_EQ(GetClassNamePlat(form->Handle()), "TfrmMain");
  EXPECT_EQ(GetWindowTextPlat(form->Handle()), "Main window");
  form->SetCaption("Renamed");
  // Once the window exists, a new caption is passed on to it.
  EXPECT_EQ(GetWindowTextPlat(form->Handle()), "Renamed");
  EXPECT_EQ(form->Handle(), form->Handle());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  form->Show();
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_TRUE(IsWindowVisible(frame));
  form->Hide();
  EXPECT_FALSE(IsWindowVisible(frame));
  form->Free();
  // Uses the saved handle, because the frame object itself is gone by now.
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(FormsTest, DestroyAndRecreateWindows) {
  auto* form = new TfrmMain(nullptr, &log);
  HWND f = form->Handle();
  HWND child = form->frameA->Handle();
  // The controls stay and lose only their windows, so asking for a handle again simply makes a new
  // one.
  form->DestroyHandle();
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(form->frameA->HandleAllocated());  // went with its parent's window
  EXPECT_FALSE(IsWindow(child));
  HWND again = form->Handle();
  EXPECT_NE(again, f);
  // The recreate message (45107) gives a new window too.
  EXPECT_EQ(CM_RECREATEWND, 45107u);
  // The window that receives this message is destroyed while it is being handled, so the old
  // handle must not be used afterwards.
  SendMessage(again, CM_RECREATEWND, 0, 0);
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_NE(form->Handle(), again);
  EXPECT_FALSE(IsWindow(again));
  form->Free();
}

TEST_F(FormsTest, MessagesReachHandlersAndTheDefaultProcedure) {
  TForm form(nullptr);
  form.SetCaption("Title");
  std::vector<UINT> got;
  form.SetMessageHandler(WM_USER + 50, [&](TMessage& m) {
    got.push_back(m.Msg);
    m.Result = LRESULT(m.WParam + m.LParam);
  });
  // Perform and SendMessage run the handler at once and return its result, 2 + 3 and 4 + 5. A
  // posted message waits until ProcessMessages, so the count stays at 2 until then.
  EXPECT_EQ(form.Perform(WM_USER + 50, 2, 3), 5);
  EXPECT_EQ(SendMessage(form.Handle(), WM_USER + 50, 4, 5), 9);
  PostMessage(form.Handle(), WM_USER + 50, 0, 0);
  EXPECT_EQ(got.size(), 2u);
  Application->ProcessMessages();
  EXPECT_EQ(got.size(), 3u);
  // Unhandled: the default procedure answers texts.
  char buf[32] = {};
  // The result is the number of characters copied without the terminating zero, 5 for "Title".
  EXPECT_EQ(SendMessage(form.Handle(), WM_GETTEXT, sizeof buf, LPARAM(buf)), 5);
  EXPECT_STREQ(buf, "Title");
  SendMessage(form.Handle(), WM_SETTEXT, 0, LPARAM("From outside"));
  EXPECT_EQ(form.Caption(), "From outside");
  // Setting an empty handler removes it, and the message then falls through to the default result
  // 0.
  form.SetMessageHandler(WM_USER + 50, nullptr);
  EXPECT_FALSE(form.HasMessageHandler(WM_USER + 50));
  EXPECT_EQ(form.Perform(WM_USER + 50, 2, 3), 0);
}

// ---- Start-up on first show ----

TEST_F(FormsTest, FirstShowPostsStartUpOnceAndFramesGetTheirMessageInTreeOrder) {
  auto* form = new TfrmMain(Application, &log);
  form->Show();
  EXPECT_EQ(form->startups, 0);  // posted, not run yet
  form->Hide();
  form->Show();  // a second show before the message ran posts again: still one start-up
  EXPECT_EQ(form->shows, 2);
  Application->ProcessMessages();
  EXPECT_EQ(form->startups, 1);
  // The panel is no frame but is still searched, so frameA comes first, then frameInner inside it,
  // and frameB last.
  EXPECT_EQ(log, (Log{"form startup", "frame frameA 0", "frame frameInner 0", "frame frameB 0"}));
  form->Hide();
  form->Show();
  Application->ProcessMessages();
  EXPECT_EQ(form->shows, 3);
  // A later show still raises OnShow, but started is set by now, so nothing more is posted.
  EXPECT_EQ(form->startups, 1);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(FormsTest, EmbeddedFormShowsWithItsHost) {
  TForm host(nullptr);
  TForm embedded(nullptr);
  int shown = 0, hidden = 0;
  embedded.OnShow = [&](TObject*) { ++shown; };
  embedded.OnHide = [&](TObject*) { ++hidden; };
  embedded.SetParent(&host);
  // Only marks the embedded form as visible. Its OnShow waits until the host is shown, and its
  // OnHide follows the host in the same way.
  embedded.Show();
  EXPECT_EQ(shown, 0);  // the host is hidden
  host.Show();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(embedded.Showing());
  EXPECT_EQ(Screen->ActiveForm(), &host);  // an embedded form is never the active one
  host.Hide();
  EXPECT_EQ(hidden, 1);
  // Detached before the two stack objects are destroyed, since a parent frees the controls it
  // still holds.
  embedded.SetParent(nullptr);
}

// ---- User actions ----

TEST_F(FormsTest, ClickActsAsAUserAndIsIgnoredWhenDisabledOrHidden) {
  TForm form(nullptr);
  auto* panel = new TProbePanel(&form);
  panel->SetParent(&form);
  auto* c = new TProbeControl(&form, &log);
  c->SetBounds(0, 0, 20, 10);
  c->SetParent(panel);
  EXPECT_TRUE(c->click());
  // The press lands in the middle of the 20 by 10 control, at 10,5, and the click is raised before
  // the release is reported.
  EXPECT_EQ(log, (Log{"down 0 8 10,5", "click", "up 0 0"}));

  struct Case {
    const char* what;
    std::function<void()> set, undo;
  } cases[] = {
      {"disabled", [&] { c->SetEnabled(false); }, [&] { c->SetEnabled(true); }},
      {"invisible", [&] { c->Hide(); }, [&] { c->Show(); }},
      {"parent disabled", [&] { panel->SetEnabled(false); }, [&] { panel->SetEnabled(true); }},
      {"parent hidden", [&] { panel->Hide(); }, [&] { panel->Show(); }},
  };
  // Every case is undone after its checks, so the next one starts with everything enabled and
  // visible, and exactly one thing blocks the input.
  for (auto& k : cases) {
    SCOPED_TRACE(k.what);
    log.clear();
    k.set();
    EXPECT_FALSE(c->click());
    EXPECT_FALSE(c->keyDown(VK_SPACE));
    EXPECT_TRUE(log.empty());
    k.undo();
  }
  log.clear();
  // A release outside the control is no click.
  c->mouseDown(mbLeft, 0, 1, 1);
  // The control is 20 wide, so x 50 lies outside: the release is reported, but no click.
  c->mouseUp(mbLeft, 0, 50, 1);
  EXPECT_EQ(log, (Log{"down 0 8 1,1", "up 0 0"}));
  log.clear();
  c->dblClick();
  // The second press brings "dblclick" instead of another click, and its shift state is 72 where
  // the first had 8.
  EXPECT_EQ(log, (Log{"down 0 8 10,5", "click", "up 0 0", "dblclick", "down 0 72 10,5", "up 0 0"}));
  log.clear();
  // Window messages take the same path.
  c->Perform(WM_LBUTTONDOWN, 0x0001, (3 << 16) | 4);
  c->Perform(WM_LBUTTONUP, 0, (3 << 16) | 4);
  EXPECT_EQ(log, (Log{"down 0 8 4,3", "click", "up 0 0"}));
}

TEST_F(FormsTest, KeysGoToDialogKeysThenKeyPreviewThenTheControl) {
  TForm form(nullptr);
  auto* edit = new TProbeControl(&form, &log);
  edit->SetParent(&form);
  auto* button = new TProbePanel(&form);
  button->SetParent(&form);
  // A result other than 0 means the key was taken. Return therefore stops at the button, although
  // the edit control received the key press.
  button->SetMessageHandler(CM_DIALOGKEY, [&](TMessage& m) {
    if (m.WParam == VK_RETURN) {
      log.push_back("default button");
      m.Result = 1;
    }
  });
  edit->keyDown(VK_RETURN);
  edit->keyDown(VK_ESCAPE);  // no one takes Escape: the control gets it
  EXPECT_EQ(log, (Log{"default button", "key 27"}));
  log.clear();
  form.SetKeyPreview(true);
  form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    log.push_back("form " + std::to_string(key));
    // Setting the key to 0 ends its journey, which is why the log has "form 88" but no "key 88".
    if (key == 'X') key = 0;  // swallowed
  };
  edit->keyDown('A');
  edit->keyDown('X');
  // The form handles OnKeyDown alone, so the typed character reaches the control without a form
  // entry.
  edit->keyPress('q');
  EXPECT_EQ(log, (Log{"form 65", "key 65", "form 88", "press q"}));
}

// ---- Focus ----

TEST_F(FormsTest, FocusMovesBetweenControlsWithEnterAndExit) {
  TForm form(nullptr);
  auto* a = new TProbePanel(&form);
  auto* b = new TProbePanel(&form);
  a->SetName("a");
  b->SetName("b");
  for (auto* w : {a, b}) {
    w->SetParent(&form);
    // Binds the log by reference and the control by value, because the loop variable is gone by
    // the time the handler runs.
    w->OnEnter = [&log = log, w](TObject*) { log.push_back("enter " + w->Name()); };
    w->OnExit = [&log = log, w](TObject*) { log.push_back("exit " + w->Name()); };
  }
  try {
    a->SetFocus();
    ADD_FAILURE() << "focused on a hidden form";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "Cannot focus a disabled or invisible window");
  }
  form.Show();
  a->SetFocus();
  b->SetFocus();
  EXPECT_TRUE(b->Focused());
  EXPECT_FALSE(a->Focused());
  EXPECT_EQ(form.ActiveControl(), b);
  EXPECT_EQ(Screen->ActiveControl(), b);
  // The old control hears its exit before the new one hears its enter. The refused attempt on the
  // hidden form left no entry.
  EXPECT_EQ(log, (Log{"enter a", "exit a", "enter b"}));
  a->SetEnabled(false);
  EXPECT_FALSE(a->CanFocus());
  EXPECT_THROW(form.SetActiveControl(a), EInvalidOperation);
  // Removed before b is freed, because the handler reads the name of b itself and would add to the
  // log.
  b->OnExit = nullptr;
  b->Free();  // the focused control leaves: no active control
  EXPECT_EQ(form.ActiveControl(), nullptr);
  TProbePanel loose(nullptr);
  try {
    loose.SetName("loose");
    loose.SetFocus();
    ADD_FAILURE();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "Control 'loose' has no parent window");
  }
}

TEST_F(FormsTest, ShowingActivatesAndHidingGivesActivationBack) {
  TForm a(nullptr), b(nullptr);
  a.SetName("a");
  b.SetName("b");
  for (TForm* f : {&a, &b}) {
    f->OnActivate = [&log = log, f](TObject*) { log.push_back("activate " + f->Name()); };
    f->OnDeactivate = [&log = log, f](TObject*) { log.push_back("deactivate " + f->Name()); };
  }
  a.Show();
  b.Show();
  EXPECT_TRUE(b.Active());
  b.Hide();
  EXPECT_EQ(Screen->ActiveForm(), &a);
  b.Show();
  a.SetFocus();
  // Hiding b hands activation back to a, and showing b takes it again. Focusing the form a then
  // activates it without another Show.
  EXPECT_EQ(log, (Log{"activate a", "deactivate a", "activate b", "deactivate b", "activate a",
                      "deactivate a", "activate b", "deactivate b", "activate a"}));
}

TEST_F(FormsTest, StylesAndPositionAreState) {
  TForm form(nullptr);
  form.SetFormStyle(fsStayOnTop);
  EXPECT_EQ(form.ExStyle() & WS_EX_TOPMOST, WS_EX_TOPMOST);
  form.SetBorderStyle(bsToolWindow);
  EXPECT_EQ(form.ExStyle(), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  // Takes away the topmost bit alone; the tool window bit from the border style stays.
  form.SetFormStyle(fsNormal);
  form.SetExStyle(form.ExStyle() | WS_EX_APPWINDOW | WS_EX_NOACTIVATE);
  EXPECT_EQ(form.ExStyle(), WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_NOACTIVATE);
  EXPECT_EQ(WS_EX_APPWINDOW, 0x40000);
  EXPECT_EQ(WS_EX_NOACTIVATE, 0x8000000);
  form.SetBorderIcons(biSystemMenu);
  EXPECT_EQ(form.BorderIcons(), biSystemMenu);
  form.SetBounds(0, 0, 400, 300);
  form.SetPosition(poScreenCenter);
  Screen->SetSize(1000, 800);
  form.Show();
  // Centred by halving the free space: (1000 - 400) / 2 = 300 and (800 - 300) / 2 = 250. The
  // screen size is set after the position, so the place is worked out on showing.
  EXPECT_EQ(form.Left(), 300);
  EXPECT_EQ(form.Top(), 250);
}

// ---- Closing ----

TEST_F(FormsTest, CloseQueryCanRefuseAndOnCloseChoosesTheAction) {
  TForm form(nullptr);
  bool allow = false;
  TCloseAction chosen = caHide;
  form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
  form.OnClose = [&](TObject*, TCloseAction& action) {
    EXPECT_EQ(action, caHide);  // the default of a form that is not the main form
    action = chosen;
  };
  form.Show();
  // The query refuses, so the form stays although the chosen action would hide it.
  form.Close();
  EXPECT_TRUE(form.Visible());
  allow = true;
  chosen = caNone;
  form.Close();
  EXPECT_TRUE(form.Visible());
  chosen = caMinimize;
  form.Close();
  // A minimized form still counts as visible; only its window state changes.
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(form.WindowState(), wsMinimized);
  chosen = caHide;
  form.Close();
  EXPECT_FALSE(form.Visible());
  // WM_CLOSE closes as well.
  form.Show();
  SendMessage(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(form.Visible());
}

TEST_F(FormsTest, CaFreeFreesTheFormAfterTheCurrentMessage) {
  TCountedForm::alive = 0;
  auto* form = new TCountedForm(Application);
  form->Show();
  int destroyed = 0;
  form->OnDestroy = [&](TObject*) { ++destroyed; };
  form->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  int formsBefore = Screen->FormCount();
  // Close marks the form for release and returns. Freeing it at once would destroy the object
  // whose code is still running, so that waits for ProcessMessages.
  form->Close();
  EXPECT_EQ(TCountedForm::alive, 1);  // still there while this handler runs
  EXPECT_EQ(destroyed, 0);
  Application->ProcessMessages();
  EXPECT_EQ(TCountedForm::alive, 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Screen->FormCount(), formsBefore - 1);
  // The freed form has also left its owner, so Application will not free it a second time.
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST_F(FormsTest, OnDestroyRunsWhileTheControlsStillExist) {
  auto* form = new TfrmMain(nullptr, &log);
  std::string seen;
  // Follows two control pointers, which is valid only if OnDestroy runs before the form begins to
  // free its controls.
  form->OnDestroy = [&](TObject*) { seen = form->lblStatus->Parent()->Name(); };
  form->Free();
  EXPECT_EQ(seen, "frameA");
}

// ---- Modal showing ----

TEST_F(FormsTest, ShowModalEndsWhenAPostedMessageSetsTheResult) {
  TForm dialog(nullptr);
  constexpr UINT WM_ANSWER = WM_USER + 77;
  bool modalInside = false;
  int levelInside = 0;
  // ShowModal does not return until a result is set, so the answer is posted beforehand and
  // handled inside the modal loop.
  dialog.OnShow = [&](TObject*) { PostMessage(dialog.Handle(), WM_ANSWER, 0, 0); };
  dialog.SetMessageHandler(WM_ANSWER, [&](TMessage&) {
    modalInside = dialog.IsShowingModal() && (dialog.FormState() & fsModal);
    levelInside = Application->ModalLevel();
    dialog.SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_TRUE(modalInside);
  EXPECT_EQ(levelInside, 1);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.IsShowingModal());
  EXPECT_EQ(Application->ModalLevel(), 0);
}

TEST_F(FormsTest, ShowModalRunsTimersOnVirtualTime) {
  TForm dialog(nullptr);
  TForm other(nullptr);
  other.Show();
  bool otherEnabledInside = true;
  dialog.OnShow = [&](TObject*) { SetTimer(dialog.Handle(), 7, 5000); };
  dialog.SetMessageHandler(WM_TIMER, [&](TMessage& m) {
    if (m.WParam != 7) return;
    // The timer would repeat, so it is stopped on its first tick.
    KillTimer(dialog.Handle(), 7);
    otherEnabledInside = other.Enabled();
    dialog.SetModalResult(mrYes);
  });
  uint64_t before = GetTickCount64();
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  // With no other messages the loop moves virtual time on to the timer, so exactly 5000
  // milliseconds pass.
  EXPECT_EQ(GetTickCount64() - before, 5000u);
  EXPECT_FALSE(otherEnabledInside);  // the other forms wait for the modal one
  EXPECT_TRUE(other.Enabled());
  EXPECT_TRUE(other.Active());
}

TEST_F(FormsTest, ShowModalCloseGivesCancelAndCloseQueryCanKeepItOpen) {
  TForm dialog(nullptr);
  int attempts = 0;
  // Refuses the first attempt and allows the second. The first tick leaves the dialog open, and
  // the timer, still running, tries again.
  dialog.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++attempts >= 2; };
  dialog.OnShow = [&](TObject*) { SetTimer(dialog.Handle(), 1, 100); };
  dialog.SetMessageHandler(WM_TIMER, [&](TMessage&) {
    if (attempts >= 2) return;
    dialog.Close();  // modal: only sets mrCancel; the loop closes it
    EXPECT_EQ(dialog.ModalResult(), mrCancel);
  });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(attempts, 2);
  // The handler did not stop the timer, so it is removed here before the dialog is shown again.
  KillTimer(dialog.Handle(), 1);

  dialog.Show();
  try {
    dialog.ShowModal();
    ADD_FAILURE();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "Cannot make a visible window modal");
  }
}

TEST_F(FormsTest, AnExceptionOutOfShowModalLeavesNoModalState) {
  TForm dialog(nullptr), other(nullptr);
  other.Show();
  // Raised while the dialog is being shown, before any result could end it. The other forms must
  // be enabled again and the modal level must return to 0 on this path too.
  dialog.OnShow = [](TObject*) { throw EInvalidOperation("(TfrmX.FormShow) refused"); };
  EXPECT_THROW(dialog.ShowModal(), EInvalidOperation);
  EXPECT_FALSE(dialog.IsShowingModal());
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(other.Enabled());
  EXPECT_EQ(Application->ModalLevel(), 0);
}

TEST_F(FormsTest, ModalCaFreeReleasesTheFormAfterTheLoop) {
  TCountedForm::alive = 0;
  auto* dialog = new TCountedForm(nullptr);
  dialog->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  dialog->OnShow = [dialog](TObject*) { PostMessage(dialog->Handle(), WM_CLOSE, 0, 0); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // The form is still alive when ShowModal returns, so the caller can read its fields until the
  // next messages are processed.
  EXPECT_EQ(TCountedForm::alive, 1);
  Application->ProcessMessages();
  EXPECT_EQ(TCountedForm::alive, 0);
}

}  // namespace
