#pragma once
// The wizard forms the server makes at start-up and never shows: the two template wizards
// TfrmDummyWizard ("DUMMY WIZARD", one step page with its step sub-pages frame) and
// TfrmDummyWizard2 ("DUMMY WIZARD (plain form)", a wizard without pages and a step sub-pages
// frame filling it), which show the layout every wizard form follows, and the audio-input
// configuration wizard TfrmWizardConfigure_quillax ("Configuration Wizard"), whose audio-input
// page is marked non-standard (it has no step sub-pages frame and its work is not present). Their
// wizards get assistants like every other.
//
// GUI thread only. None of them does work of its own.
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_pages.h"
#include "vcl/extctrls.h"

// The wizard of a template form: a 42-high bar, the captions every wizard form shows, no route
// map, the assistant's automatic behaviours off.
void setUpTemplateWizard(TJvWizardExtended* wizard);

class TfrmDummyWizard : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmDummyWizard, TShellForm)
  explicit TfrmDummyWizard(TComponent* AOwner);

  TJvWizardExtended* JvWizardExtended1;
  TWizardStepPage JvWizardInteriorPage1;
};

class TfrmDummyWizard2 : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmDummyWizard2, TShellForm)
  explicit TfrmDummyWizard2(TComponent* AOwner);

  TJvWizardExtended* JvWizardExtended1;
  TframeWizardStepSubPages* frameWizardStepSubPages1;
};

class TfrmWizardConfigure_quillax : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWizardConfigure_quillax, TShellForm)
  explicit TfrmWizardConfigure_quillax(TComponent* AOwner);
  ~TfrmWizardConfigure_quillax() override;

  TPanel* pnlMain;
  TJvWizardExtended* wizConfigure;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizpageWelcome;
  TframeHelpInstructionsLite* frameHelpWelcome;
  TJvWizardInteriorPage* wizpageSelectAudioInput;
  TPanel* pnlWorkArea;
  TframeHelpInstructionsLite* frameHelpSelectAudioInput;
  TPanel* pnlGetHelp;

 protected:
  void closeForm(bool wasStarted) override;

 private:
  HWND hiddenWindow_ = 0;
};
