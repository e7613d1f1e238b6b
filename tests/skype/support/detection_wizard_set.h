#pragma once
// The Skype detection wizard in the one "Wizards" window as the server's first run shows it, for
// the wizard's test and its bench: the detection wizard of the server's account with the launch
// and manual authorization wizards it calls, linked into the set, the set the process's wizard
// set form, every wizard initialised, the set shown on the detection wizard. close() (or the
// end) kills the client the wizard started (its own process, not a harness's), takes the set
// form back and frees the forms; the caller closes them before its comm manager goes.
//
// Threads: the test's (or bench's) own thread, the forms' GUI thread.
#include <signal.h>

#include "shellkit/wizard_assistant.h"
#include "skype/skype_detection_wizards.h"
#include "skype/wizard_set_form.h"

namespace skypetest {

struct DetectionWizardSet {
  TfrmWizardSet1* set = nullptr;
  TfrmWizardSkypeDetection* detection = nullptr;
  TfrmWizardLaunchSkype* launch = nullptr;
  TfrmManualSkypeAuthorization* manual = nullptr;

  DetectionWizardSet() = default;
  DetectionWizardSet(const DetectionWizardSet&) = delete;
  DetectionWizardSet& operator=(const DetectionWizardSet&) = delete;
  ~DetectionWizardSet() { close(); }

  // The wizards made, linked and shown; the caller waits until the wizard is initialised.
  void show() {
    set = new TfrmWizardSet1(nullptr);
    detection = new TfrmWizardSkypeDetection(nullptr, {"SKYPE_NAME_FOR_HUBRION", true});
    launch = new TfrmWizardLaunchSkype(nullptr);
    manual = new TfrmManualSkypeAuthorization(nullptr);
    detection->setCalledWizards(launch, manual);
    set->linkEmbeddedForm(set->embedSkypeDetection, detection);
    set->linkEmbeddedForm(set->embedSkypeLaunch, launch);
    set->linkEmbeddedForm(set->embedSkypeAuthorization, manual);
    setWizardSetForm(set);
    for (TComponent* f : {static_cast<TComponent*>(detection), static_cast<TComponent*>(launch),
                          static_cast<TComponent*>(manual)})
      initializeAllWizards(f);
    showWizard(detection, false);
  }

  void close() {
    if (detection && detection->prcSkype->ProcessID())
      ::kill(pid_t(detection->prcSkype->ProcessID()), SIGKILL);
    setWizardSetForm(nullptr);
    delete set;
    delete detection;
    delete launch;
    delete manual;
    set = nullptr;
    detection = nullptr;
    launch = nullptr;
    manual = nullptr;
  }
};

}  // namespace skypetest
