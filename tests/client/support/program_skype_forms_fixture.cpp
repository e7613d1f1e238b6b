#include "client/support/program_skype_forms_fixture.h"

#include <vector>

#include "common/program_skype_link.h"
#include "foundation/settings/command_line_args.h"
#include "rtl/sysutils.h"
#include "skype/skype_link_ports.h"

namespace clienttest {

void ProgramSkypeFormsTest::attachProgramFormsTo(hubtest::SkypeStandinProcess& standin) {
  setCommandLineArgumentsOverride(std::vector<std::string>{"skypeInstance=" + standin.account()});
  setSkypeLinkServices(newSkypeLinkServices());
  datam_ = Construct<TdatamGlobal>(nullptr);
  skypeForm_ = hubtest::makeSkypeRequestResultManagerForm();
  manager_ = dynamic_cast<TSkypeCommManager*>(getGlobalSkypeCommManager().get());
  ASSERT_NE(manager_, nullptr);
  (*time_)->advance(1000);  // the Skype form's first tick
  // The manager must have started and have its receive window before attaching.
  ASSERT_TRUE(waitFor([&] {
    return skypeForm_->frameSkypeCommManager1->isStarted() && manager_->getReceiveWindow() != 0;
  }));
  ASSERT_TRUE(attachTo(standin));
}

// Frees in reverse order of making, with the services last.
void ProgramSkypeFormsTest::freeProgramForms() {
  FreeAndNil(skypeForm_);
  FreeAndNil(datam_);
  setSkypeLinkServices(nullptr);
}

}  // namespace clienttest
