// The application object: forms made through CreateForm, the main form, Run and its end, the
// message pumps, and every exception of a dispatched handler reaching OnException.
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/known_folders.h"
#include "plat/messages.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using Log = std::vector<std::string>;

class TfrmFirst;
TfrmFirst* frmFirst = nullptr;

class TfrmFirst : public TForm {
 public:
  explicit TfrmFirst(TComponent* owner) : TForm(owner) {
    SetName("frmFirst");
    constructed = true;
    OnCreate = [this](TObject*) {
      createdAfterConstruction = constructed;
      referenceSetInOnCreate = frmFirst == this;
      ++creates;
    };
  }
  RTL_CLASS_NAME(TfrmFirst, TForm)
  bool constructed = false;
  bool createdAfterConstruction = false;
  bool referenceSetInOnCreate = false;
  int creates = 0;
};

class TfrmSecond : public TForm {
 public:
  explicit TfrmSecond(TComponent* owner) : TForm(owner) { SetName("frmSecond"); }
  RTL_CLASS_NAME(TfrmSecond, TForm)
};

class TBrokenForm : public TForm {
 public:
  explicit TBrokenForm(TComponent* owner) : TForm(owner) { throw EComponentError("no resources"); }
};

struct Caught {
  TObject* sender;
  std::string cls;
  std::string message;
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { vcl::resetApplication(); }
  void TearDown() override {
    vcl::resetApplication();
    frmFirst = nullptr;
  }
  void catchAll() {
    Application->OnException = [this](TObject* sender, const Exception& e) {
      caught.push_back({sender, e.ClassName(), e.Message});
    };
  }
  hubtest::VirtualTime clock_;
  std::vector<Caught> caught;
};

TEST_F(ApplicationTest, CreateFormMakesTheFirstFormTheMainFormAndRunsOnCreateAfterConstruction) {
  TfrmSecond* second = nullptr;
  Application->CreateForm(frmFirst);
  Application->CreateForm(second);
  ASSERT_NE(frmFirst, nullptr);
  EXPECT_EQ(Application->MainForm(), frmFirst);
  EXPECT_EQ(frmFirst->Owner(), static_cast<TComponent*>(Application));
  EXPECT_TRUE(frmFirst->createdAfterConstruction);
  EXPECT_TRUE(frmFirst->referenceSetInOnCreate);
  EXPECT_EQ(frmFirst->creates, 1);
  ASSERT_EQ(Application->FormCount(), 2);
  EXPECT_EQ(Application->Forms(0), frmFirst);
  EXPECT_EQ(Application->Forms(1), second);
  EXPECT_EQ(Application->FindComponent("FRMSECOND"), second);
  EXPECT_FALSE(frmFirst->Visible());  // CreateForm does not show

  TBrokenForm* broken = reinterpret_cast<TBrokenForm*>(1);
  EXPECT_THROW(Application->CreateForm(broken), EComponentError);
  EXPECT_EQ(broken, nullptr);
  EXPECT_EQ(Application->FormCount(), 2);
}

TEST_F(ApplicationTest, ResetFreesTheFormsAndStartsAFreshApplication) {
  Application->CreateForm(frmFirst);
  frmFirst->Show();
  int destroyed = 0;
  frmFirst->OnDestroy = [&](TObject*) { ++destroyed; };
  vcl::resetApplication();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(vcl::applicationInstance(), nullptr);
  EXPECT_EQ(Screen->FormCount(), 0);
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);  // a fresh one, made on use
  EXPECT_FALSE(Application->Terminated());
  // A stray quit of the last test does not end the next one.
  PostQuitMessage(9);
  vcl::resetApplication();
  Application->ProcessMessages();
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(ApplicationTest, DataModulesAreCreatedLikeFormsButNeverTheMainForm) {
  struct TdmData : TDataModule {
    explicit TdmData(TComponent* o) : TDataModule(o) { SetName("dmData"); }
  };
  Log events;
  TdmData* dm = nullptr;
  Application->CreateForm(dm);
  Application->CreateForm(frmFirst);
  EXPECT_EQ(Application->MainForm(), frmFirst);
  ASSERT_EQ(Screen->DataModuleCount(), 1);
  EXPECT_EQ(Screen->DataModules(0), dm);
  dm->OnDestroy = [&](TObject*) { events.push_back("dm destroy"); };
  frmFirst->OnDestroy = [&](TObject*) { events.push_back("form destroy"); };
  vcl::resetApplication();
  // Freed in reverse creation order, each with its OnDestroy.
  EXPECT_EQ(events, (Log{"form destroy", "dm destroy"}));
  EXPECT_EQ(Screen->DataModuleCount(), 0);
}

TEST_F(ApplicationTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  Application->CreateForm(frmFirst);
  int shown = 0;
  frmFirst->OnShow = [&](TObject*) {
    ++shown;
    PostMessage(frmFirst->Handle(), WM_CLOSE, 0, 0);
  };
  bool closed = false;
  frmFirst->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_NE(vcl::applicationInstance()->MainForm(),
            nullptr);  // closing the main form ends, not frees
}

TEST_F(ApplicationTest, RunReturnsTheExitCodeOfTheQuitMessage) {
  Application->CreateForm(frmFirst);
  frmFirst->OnShow = [](TObject*) { SetTimer(frmFirst->Handle(), 1, 2000); };
  frmFirst->SetMessageHandler(WM_TIMER, [](TMessage&) { PostQuitMessage(3); });
  uint64_t before = GetTickCount64();
  EXPECT_EQ(Application->Run(), 3);
  EXPECT_EQ(Application->ExitCode(), 3);
  EXPECT_EQ(GetTickCount64() - before, 2000u);
}

TEST_F(ApplicationTest, FreeingTheMainFormEndsRun) {
  Application->CreateForm(frmFirst);
  TfrmSecond* second = nullptr;
  Application->CreateForm(second);
  frmFirst->OnShow = [](TObject*) { frmFirst->Release(); };
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Application->FormCount(), 1);
  frmFirst = nullptr;
}

TEST_F(ApplicationTest, RunWithoutAMainFormReturnsAtOnce) {
  Application->SetExitCode(4);
  EXPECT_EQ(Application->Run(), 4);
}

TEST_F(ApplicationTest, TerminateEndsANestedModalLoopAndThenRun) {
  Application->CreateForm(frmFirst);
  TfrmSecond* dialog = nullptr;
  Application->CreateForm(dialog);
  int modal = -1;
  frmFirst->OnShow = [&](TObject*) { PostMessage(frmFirst->Handle(), WM_USER + 1, 0, 0); };
  frmFirst->SetMessageHandler(WM_USER + 1, [&](TMessage&) { modal = dialog->ShowModal(); });
  dialog->OnShow = [&](TObject*) { SetTimer(dialog->Handle(), 1, 10); };
  dialog->SetMessageHandler(WM_TIMER, [&](TMessage&) {
    KillTimer(dialog->Handle(), 1);
    Application->Terminate();
  });
  EXPECT_EQ(Application->Run(), 0);
  EXPECT_EQ(modal, mrCancel);
  EXPECT_EQ(Application->ModalLevel(), 0);
}

TEST_F(ApplicationTest, NestedModalLoopsCountTheirLevel) {
  TForm outer(nullptr), inner(nullptr);
  std::vector<int> levels;
  int begins = 0, ends = 0;
  Application->OnModalBegin = [&](TObject*) { ++begins; };
  Application->OnModalEnd = [&](TObject*) { ++ends; };
  outer.OnShow = [&](TObject*) { PostMessage(outer.Handle(), WM_USER + 1, 0, 0); };
  outer.SetMessageHandler(WM_USER + 1, [&](TMessage&) {
    levels.push_back(Application->ModalLevel());
    inner.ShowModal();
    outer.SetModalResult(mrOk);
  });
  inner.OnShow = [&](TObject*) { PostMessage(inner.Handle(), WM_USER + 2, 0, 0); };
  inner.SetMessageHandler(WM_USER + 2, [&](TMessage&) {
    levels.push_back(Application->ModalLevel());
    inner.SetModalResult(mrNo);
  });
  EXPECT_EQ(outer.ShowModal(), mrOk);
  EXPECT_EQ(levels, (std::vector<int>{1, 2}));
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

// ---- Exceptions ----

TEST_F(ApplicationTest, ExceptionsOfPostedMessageHandlersReachOnException) {
  catchAll();
  TForm form(nullptr);
  form.SetMessageHandler(WM_USER + 5, [](TMessage& m) {
    if (m.WParam == 0) throw EConvertError("(TfrmMain.WMThing) bad value");
    if (m.WParam == 1) throw std::runtime_error("plain failure");
    if (m.WParam == 2) Abort();
    throw 42;
  });
  for (WPARAM i = 0; i < 4; ++i) PostMessage(form.Handle(), WM_USER + 5, i, 0);
  Application->ProcessMessages();
  ASSERT_EQ(caught.size(), 3u);  // the abort is dropped quietly
  EXPECT_EQ(caught[0].sender, &form);
  EXPECT_EQ(caught[0].cls, "EConvertError");
  EXPECT_EQ(caught[0].message, "(TfrmMain.WMThing) bad value");
  EXPECT_EQ(caught[1].cls, "Exception");  // wrapped
  EXPECT_EQ(caught[1].message, "plain failure");
  EXPECT_EQ(caught[2].message, "Unknown exception");
}

TEST_F(ApplicationTest, ExceptionsOfTimerHandlersReachOnExceptionInEveryLoop) {
  catchAll();
  Application->CreateForm(frmFirst);
  int ticks = 0;
  frmFirst->OnShow = [](TObject*) { SetTimer(frmFirst->Handle(), 1, 1000); };
  frmFirst->SetMessageHandler(WM_TIMER, [&](TMessage&) {
    if (++ticks == 3) {
      KillTimer(frmFirst->Handle(), 1);
      Application->Terminate();
    }
    throw EInvalidOperation("tick " + std::to_string(ticks));
  });
  Application->Run();
  ASSERT_EQ(caught.size(), 3u);
  EXPECT_EQ(caught[2].message, "tick 3");
  EXPECT_EQ(caught[0].sender, frmFirst);
}

TEST_F(ApplicationTest, ExceptionsOfThreadTimerProceduresAndPlatPumpsReachOnException) {
  catchAll();
  static int fired;
  fired = 0;
  UINT_PTR id = SetTimer(0, 0, 500, [](HWND, UINT, UINT_PTR, DWORD) {
    ++fired;
    throw EAccessViolation("timer proc failed");
  });
  clock_->advance(500);  // the clock pumps through plat: its handler is the application's
  KillTimer(0, id);
  EXPECT_EQ(fired, 1);
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0].sender, static_cast<TObject*>(Application));
  EXPECT_EQ(caught[0].message, "timer proc failed");

  // plat's own pump, used by waits that must keep windows alive.
  TForm form(nullptr);
  form.SetMessageHandler(WM_USER + 3, [](TMessage&) { throw EAbort("quiet"); });
  form.SetMessageHandler(WM_USER + 4, [](TMessage&) { throw EListError("loud"); });
  PostMessage(form.Handle(), WM_USER + 3, 0, 0);
  PostMessage(form.Handle(), WM_USER + 4, 0, 0);
  plat::ProcessPendingMessages();
  ASSERT_EQ(caught.size(), 2u);
  EXPECT_EQ(caught[1].message, "loud");
}

TEST_F(ApplicationTest, ExceptionsOfOnCreateGoToTheApplication) {
  catchAll();
  struct TFailingCreate : TForm {
    explicit TFailingCreate(TComponent* o) : TForm(o) {
      OnCreate = [](TObject*) { throw EFOpenError("Cannot open file \"x.ini\""); };
    }
  };
  TFailingCreate* f = nullptr;
  Application->CreateForm(f);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(caught.size(), 1u);
  EXPECT_EQ(caught[0].sender, f);
  EXPECT_EQ(caught[0].cls, "EFOpenError");
}

TEST_F(ApplicationTest, WithoutOnExceptionTheExceptionDialogShowsIt) {
  vcl::ScopedDialogScript dialogs;
  Application->SetTitle("Hubrion Test");
  EXPECT_EQ(vcl::applicationTitle(), "Hubrion Test");
  dialogs.expect("Hubrion Test").kind(vcl::DialogKind::Exception).withText("(TX.y) went wrong");
  TForm form(nullptr);
  form.SetMessageHandler(WM_USER + 1, [](TMessage&) { throw Exception("(TX.y) went wrong"); });
  form.SetMessageHandler(WM_USER + 2, [](TMessage&) { throw EAbort("Operation aborted"); });
  PostMessage(form.Handle(), WM_USER + 2, 0, 0);  // no dialog for the abort family
  PostMessage(form.Handle(), WM_USER + 1, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(dialogs.shown().size(), 1u);

  // The hook takes the dialog's place.
  std::vector<std::string> hooked;
  Application->OnShowException = [&](const Exception& e) { hooked.push_back(e.Message); };
  PostMessage(form.Handle(), WM_USER + 1, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(hooked, (std::vector<std::string>{"(TX.y) went wrong"}));
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(ApplicationTest, AFailingOnExceptionIsShownNotLost) {
  std::vector<std::string> shown;
  Application->OnShowException = [&](const Exception& e) { shown.push_back(e.Message); };
  Application->OnException = [](TObject*, const Exception&) { throw Exception("handler broke"); };
  TForm form(nullptr);
  form.SetMessageHandler(WM_USER + 1, [](TMessage&) { throw Exception("first"); });
  PostMessage(form.Handle(), WM_USER + 1, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(shown, (std::vector<std::string>{"handler broke"}));
}

// ---- Pumps ----

TEST_F(ApplicationTest, ProcessMessagesDispatchesWhatIsPendingAndTakesAQuit) {
  TForm form(nullptr);
  std::vector<WPARAM> got;
  form.SetMessageHandler(WM_USER + 1, [&](TMessage& m) { got.push_back(m.WParam); });
  for (WPARAM i = 1; i <= 3; ++i) PostMessage(form.Handle(), WM_USER + 1, i, 0);
  Application->ProcessMessages();
  EXPECT_EQ(got, (std::vector<WPARAM>{1, 2, 3}));
  EXPECT_FALSE(Application->Terminated());
  PostQuitMessage(6);
  Application->ProcessMessages();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 6);
}

TEST_F(ApplicationTest, OnMessageSeesEachMessageBeforeDispatchAndMayTakeIt) {
  TForm form(nullptr);
  int dispatched = 0;
  form.SetMessageHandler(WM_USER + 1, [&](TMessage&) { ++dispatched; });
  std::vector<WPARAM> seen;
  Application->OnMessage = [&](MSG& m, bool& handled) {
    if (m.message != WM_USER + 1) return;
    seen.push_back(m.wParam);
    handled = m.wParam == 2;
  };
  PostMessage(form.Handle(), WM_USER + 1, 1, 0);
  PostMessage(form.Handle(), WM_USER + 1, 2, 0);
  Application->ProcessMessages();
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(dispatched, 1);
}

TEST_F(ApplicationTest, TitleExeNameAndHandle) {
  EXPECT_EQ(Application->ExeName(), plat::exeName());
  Application->SetTitle("Remlink");
  EXPECT_EQ(Application->Title(), "Remlink");
  HWND h = Application->Handle();
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(Application->Handle(), h);
  vcl::resetApplication();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_NE(vcl::applicationTitle(), "Remlink");
}

}  // namespace

namespace {

// A modal form driven the way tests drive them: a handler runs inside the nested loop, asks the
// user through a message box that the script answers, and ends the form with the answer.
TEST_F(ApplicationTest, AModalFormIsAnsweredFromAScript) {
  vcl::ScopedDialogScript script;
  script->expect("Confirm").withText("Delete the robot?").answer(mrYes);
  TfrmSecond* form = nullptr;
  Application->CreateForm(form);
  TModalResult asked = mrNone;
  Application->OnModalBegin = [&](TObject*) {
    plat::QueueOnMainThread([&] {
      EXPECT_TRUE(form->Visible());
      asked = MessageDlg("Delete the robot?", mtConfirmation, mbYesNo, 0);
      form->SetModalResult(asked == mrYes ? mrOk : mrCancel);
    });
  };
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(asked, mrYes);
  EXPECT_FALSE(form->Visible());
  ASSERT_EQ(script->shown().size(), 1u);
}

}  // namespace
