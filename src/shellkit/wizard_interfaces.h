#pragma once
// The wizard framework's contracts: IWizardAssistant (what a wizard form asks of the assistant
// that runs its steps), IWizardSet (the form that embeds wizard forms in its tabs and lets them
// switch to and call each other), IWizardSetMember (a wizard form that wants to hear when its
// tab is entered or left) and IWizardDetails (one wizard that called another, kept on the set's
// stack).
//
// GUI thread only, every operation of every implementation; none may block or pump messages
// except where a dialog is the designed answer (the assistant's step-order warning box).
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "plat/types.h"
#include "rtl/interfaces.h"
#include "vcl/wizard.h"

class TCustomForm;
class TJvWizardExtended;
class TTabSheet;

class IWizardAssistant : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IWizardAssistant, "{A22E1175-FA32-424C-812C-E1D3CB36656B}")
  virtual bool isEmbedded() = 0;
  virtual HWND getCCJExecutorHandle() = 0;
  virtual void setCCJExecutorHandle(HWND handle) = 0;
  virtual TCustomForm* getDestinationWizard() = 0;
  virtual void setDestinationWizard(TCustomForm* form) = 0;
  virtual void callWizard(TCustomForm* callingForm, TCustomForm* destinationForm,
                          bool retryOnReturn) = 0;
  virtual void switchToWizard(TCustomForm* form) = 0;
  virtual void initialize(bool automaticMode) = 0;
  virtual void startTest() = 0;
  virtual void retryStep() = 0;
  virtual void clearStatusFromActivePage() = 0;
  virtual void restartWizard() = 0;
  virtual void stepCompletedWithError(const IPtr<IErrorObject>& error, bool showDetails) = 0;
  virtual void stepCompletedWithSuccess(TJvWizardCustomPage* destinationPage) = 0;
  virtual void addCustomTab(TJvWizardCustomPage* page, const std::string& tabName,
                            TWizIntPageCompletionStatus kind) = 0;
};

class IWizardDetails : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IWizardDetails, "{C9BDFADF-3538-47D8-85A1-3F9109E7F80F}")
  virtual TJvWizardExtended* getWizard() = 0;
  virtual TTabSheet* getOwnerTab() = 0;
  virtual TCustomForm* getOwnerForm() = 0;
  virtual bool isRetryOnReturn() = 0;
  virtual void getAssistant(IPtr<IWizardAssistant>& assistant) = 0;
};

class IWizardSet : public virtual IInterface {
 public:
  RTL_INTERFACE(IWizardSet, "{385B3848-CDF9-4592-8E4C-1670FF7C7004}")
  virtual int getHeight() = 0;
  virtual int getWidth() = 0;
  virtual void callWizard(TCustomForm* callingForm, TCustomForm* destinationForm,
                          IPtr<IWizardDetails>& details, bool retryOnReturn) = 0;
  virtual void switchToWizard(TCustomForm* form) = 0;
  virtual void wizardRequestsExit(int modalResult, TCustomForm* form) = 0;
};

class IWizardSetMember : public virtual IInterface {
 public:
  RTL_INTERFACE(IWizardSetMember, "{E67B06BF-5CAF-4907-A9CB-6EAA69E25009}")
  virtual void enterWizardSet() = 0;
  virtual void leaveWizardSet() = 0;
};
