#pragma once
// TWizardDetails and TWizardStack: how a wizard set remembers the wizards that called others.
// A details record names one calling wizard, its assistant (a counted reference), the set's tab
// that holds its form, the form, and whether the calling step tests again on return; the stack
// holds them last in, first out, from the set's start-up to its close.
//
// GUI thread only (the set's). Neither ever touches the wizards it names.
#include <vector>

#include "shellkit/wizard_extended.h"
#include "shellkit/wizard_interfaces.h"

class TWizardDetails : public TPostMessageUserData, public virtual IWizardDetails {
 public:
  RTL_CLASS_NAME(TWizardDetails, TPostMessageUserData)
  // A nil wizard, a wizard without assistant, a nil tab or a nil form raise the designed texts.
  TWizardDetails(TJvWizardExtended* wizard, bool retryOnReturn, TCustomForm* ownerForm,
                 TTabSheet* ownerTab);

  TJvWizardExtended* getWizard() override { return wizard_; }
  TTabSheet* getOwnerTab() override { return ownerTab_; }
  TCustomForm* getOwnerForm() override { return ownerForm_; }
  bool isRetryOnReturn() override { return retryOnReturn_; }
  void getAssistant(IPtr<IWizardAssistant>& assistant) override { assistant = assistant_; }

 protected:
  ~TWizardDetails() override = default;

 private:
  TJvWizardExtended* wizard_;
  IPtr<IWizardAssistant> assistant_;
  TTabSheet* ownerTab_;
  TCustomForm* ownerForm_;
  bool retryOnReturn_;
};

using TDynamicWizardDetailsIntfArray = std::vector<IPtr<IWizardDetails>>;

class TWizardStack {
 public:
  void push(TJvWizardExtended* wizard, TTabSheet* ownerTab, IPtr<IWizardDetails>& details,
            bool retryOnReturn, TCustomForm* ownerForm);
  // The last entry, removed; empty details when the stack is empty.
  void pop(IPtr<IWizardDetails>& details);
  bool isEmpty() const { return entries_.empty(); }
  int count() const { return int(entries_.size()); }

 private:
  TDynamicWizardDetailsIntfArray entries_;
};
