/*
 * Builds three wizard forms in their constructors and gives their wizards the same bar, captions
 * and behaviour through setUpTemplateWizard. The two dummy forms get theirs from templateWizard,
 * which lets it fill the form; the configuration form makes its own with newWizard inside a panel.
 * That form also holds a hidden window, created at the end of its constructor and released by
 * closeForm.
 */
#include "shellkit/template_wizards.h"

#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

void setUpTemplateWizard(TJvWizardExtended* wizard) {
  wizard->SetButtonBarHeight(42);
  wizard->ButtonBack()->SetCaption("< &Back");
  wizard->ButtonNext()->SetCaption("&Next >");
  wizard->ButtonFinish()->SetCaption("&Finish");
  // In a form shown modally, a button's modal result closes the form and becomes the result of
  // ShowModal.
  wizard->ButtonFinish()->SetModalResult(mrOk);
  wizard->ButtonCancel()->SetCaption("Cancel");
  wizard->ButtonCancel()->SetModalResult(mrCancel);
  wizard->ButtonRetry()->SetCaption("&Retry");
  wizard->vsi_AutoSwitchPageOnSuccess = false;
  wizard->vsi_AlwaysRequireSuccessBeforePageChange = false;
  wizard->vsi_AutomaticMode = false;
}

namespace {
// The form is both owner and parent: it frees the wizard and also displays it.
TJvWizardExtended* templateWizard(TShellForm* form, const std::string& name) {
  auto* wizard = newNamedChild<TJvWizardExtended>(form, form, name);
  wizard->SetAlign(alClient);
  setUpTemplateWizard(wizard);
  return wizard;
}
}  // namespace

TfrmDummyWizard::TfrmDummyWizard(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmDummyWizard");
  SetCaption("DUMMY WIZARD");
  restorePositionAtStartUp_ = true;
  JvWizardExtended1 = templateWizard(this, "JvWizardExtended1");
  JvWizardInteriorPage1 = addStepPage(JvWizardExtended1, "JvWizardInteriorPage1", "Title",
                                      "Subtitle", false, 0, false);
}

TfrmDummyWizard2::TfrmDummyWizard2(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmDummyWizard2");
  SetCaption("DUMMY WIZARD (plain form)");
  restorePositionAtStartUp_ = true;
  JvWizardExtended1 = templateWizard(this, "JvWizardExtended1");
  // Placed in the wizard itself, because this form makes no page that could hold it.
  frameWizardStepSubPages1 =
      newNamedChild<TframeWizardStepSubPages>(this, JvWizardExtended1, "frameWizardStepSubPages1");
  frameWizardStepSubPages1->SetAlign(alClient);
}

TfrmWizardConfigure_quillax::TfrmWizardConfigure_quillax(TComponent* AOwner)
    : TShellForm(AOwner) {
  SetName("frmWizardConfigure_quillax");
  SetCaption("Configuration Wizard");
  SetColor(clWhite);
  SetPosition(poDesktopCenter);
  restorePositionAtStartUp_ = true;
  pnlMain = addControl<TPanel>(this, "pnlMain");
  pnlMain->SetAlign(alClient);
  pnlMain->SetCaption("");
  // routeMap is passed by address, so that newWizard can set the field.
  wizConfigure = newWizard(this, pnlMain, "wizConfigure", &routeMap);
  setUpTemplateWizard(wizConfigure);
  wizpageWelcome = addWelcomePage(wizConfigure, "wizpageWelcome", "Welcome", "");
  wizpageWelcome->Watermark().SetVisible(false);
  frameHelpWelcome = addControl<TframeHelpInstructionsLite>(wizpageWelcome, "frameHelpWelcome");
  frameHelpWelcome->SetAlign(alClient);
  // Its work (listing and choosing the audio input device) is not present: no step.
  wizpageSelectAudioInput =
      addPlainPage(wizConfigure, "wizpageSelectAudioInput", "Select Audio Input", "");
  // Within the page, the bottom-aligned panel takes its strip first and the client-aligned help
  // frame gets the space that is left.
  pnlWorkArea = addControl<TPanel>(wizpageSelectAudioInput, "pnlWorkArea");
  pnlWorkArea->SetAlign(alBottom);
  pnlWorkArea->SetCaption("");
  frameHelpSelectAudioInput =
      addControl<TframeHelpInstructionsLite>(wizpageSelectAudioInput, "frameHelpSelectAudioInput");
  frameHelpSelectAudioInput->SetAlign(alClient);
  // A child of pnlMain and not of a page, so it does not change with the current page.
  pnlGetHelp = addControl<TPanel>(pnlMain, "pnlGetHelp");
  pnlGetHelp->SetAlign(alBottom);
  pnlGetHelp->SetCaption("");
  pnlGetHelp->SetColor(TColor(0xF0FBFF));
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
  // The handler answers every message with 0. A window from AllocateHWnd is not a component, so
  // the form does not free it by ownership; the handle is kept for closeForm.
  hiddenWindow_ = AllocateHWnd([](TMessage& m) { m.Result = 0; });
}

// In a destructor the virtual call reaches this class's own closeForm, so the window is also
// released when no close routine has run.
TfrmWizardConfigure_quillax::~TfrmWizardConfigure_quillax() { closeForm(false); }

// May run at a close and again from the destructor; the zeroed handle makes the later call return
// at once.
void TfrmWizardConfigure_quillax::closeForm(bool) {
  if (!hiddenWindow_) return;
  DeallocateHWnd(hiddenWindow_);
  hiddenWindow_ = 0;
}
