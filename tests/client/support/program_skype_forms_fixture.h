#pragma once
// The fixture of the client forms' checks against client stand-ins in their own processes: the
// Skype link's stand-in fixture with the program's own Skype forms (the global data module and
// the Skype request result manager's form, as the program makes them) attached to one account's
// client, named with skypeInstance as the program's command line names it.
#include <string>

#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/support/standin_link_fixture.h"

namespace clienttest {

class ProgramSkypeFormsTest : public skypetest::StandinLinkTest {
 protected:
  // Makes the program's Skype forms, waits for their first tick, attaches them to the
  // account's running stand-in.
  void attachProgramFormsTo(hubtest::SkypeStandinProcess& standin);
  // Frees the forms and the link's services (before StandinLinkTest::TearDown).
  void freeProgramForms();

  TdatamGlobal* datam_ = nullptr;
  TfrmRequestResultManagerForSkype* skypeForm_ = nullptr;
};

}  // namespace clienttest
