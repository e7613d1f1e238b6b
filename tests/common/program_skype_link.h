#pragma once
// The Skype link as the programs' mains make it, for the tests and benches that build the same
// objects without a main: the link's services handed down, the global data module, and the
// Skype request result manager's form, whose result manager is handed down as the global Skype
// request step manager; its comm manager frame makes the process's comm manager. A test that
// makes the form alone makes it with makeSkypeRequestResultManagerForm.
//
// Threads: the test's (or bench's) own thread, which is the GUI thread of the forms.
#include "requests/global_skype_rrm.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_link_ports.h"
#include "vcl/component.h"

namespace hubtest {

// The form made and its result manager handed down as the global Skype request step manager,
// as the programs' mains do; the form lets go of it when it goes.
inline TfrmRequestResultManagerForSkype* makeSkypeRequestResultManagerForm() {
  auto* form = Construct<TfrmRequestResultManagerForSkype>(nullptr);
  setGlobalSkypeRequestStepManager(form->getRequestResultManager());
  return form;
}

struct ProgramSkypeLink {
  TdatamGlobal* datam = nullptr;
  TfrmRequestResultManagerForSkype* form = nullptr;
  // The comm manager the form's frame made; null when it is not a TSkypeCommManager.
  TSkypeCommManager* manager = nullptr;

  // The services, the data module and the form, in the programs' order. The form's timer starts
  // the frame at its first tick (the caller runs the clock it is on).
  void make() {
    setSkypeLinkServices(newSkypeLinkServices());
    datam = Construct<TdatamGlobal>(nullptr);
    form = makeSkypeRequestResultManagerForm();
    manager = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
  }
  // The frame started and the comm manager's receive window made.
  bool started() const {
    return form && manager && form->frameSkypeCommManager1->isStarted() &&
           manager->getReceiveWindow() != 0;
  }
  // The form and the data module freed, the services taken back; the comm manager stays for
  // the caller to finalize after what it posted was taken.
  void free() {
    FreeAndNil(form);
    FreeAndNil(datam);
    manager = nullptr;
    setSkypeLinkServices(nullptr);
  }
};

}  // namespace hubtest
