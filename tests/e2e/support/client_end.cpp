/*
 * Brings up the client's forms inside the test process, waits for each stage of their start-up,
 * and takes them down again. start() runs the stages in a fixed order and hands each wait to the
 * caller's runner, which keeps the thread's work going meanwhile. A stage that runs out of time
 * puts its reason in `why` and leaves the forms made so far in the members, for the destructor to
 * deal with. The Skype link services, the application object and the closing flag belong to the
 * whole process, so the destructor resets them as well.
 */
#include "e2e/support/client_end.h"

#include <vector>

#include "client/curqs_form.h"
#include "client/dataset_manager_remlink.h"
#include "client/remlink_logic_form.h"
#include "client/remlink_true_main_form.h"
#include "client/support/global_curqs_form.h"
#include "client/support/mini_nav_ports.h"
#include "common/program_skype_link.h"
#include "crossthread/global_initialization.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "plat/files.h"
#include "requests/request_table.h"
#include "requests/support/rqs_test_helpers.h"
#include "rtl/sysutils.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_link_ports.h"
#include "vcl/application.h"

namespace e2etest {

namespace {

const std::string kChainEnd = "(TfrmMain.WMGlobalInitComplete) 7.";

// Giving rfind position 0 lets it match only at the start of a line, so text after the prefix is
// ignored.
bool traced(const std::vector<std::string>& trace, const std::string& start) {
  for (const std::string& line : trace)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

}  // namespace

bool ClientEnd::start(const std::string& account, const std::string& server, std::string& why) {
  // Settings can't be saved while their folder is missing, so it is made before any form exists.
  ForceDirectories(getSettingsFolder());
  setCommandLineArgumentsOverride(std::vector<std::string>{"skypeInstance=" + account});
  // As the program block: the Skype link's services go down before the forms are made.
  setSkypeLinkServices(newSkypeLinkServices());
  main = Construct<TfrmRemlinkTrueMain>(nullptr);
  logic = Construct<TfrmMain>(nullptr);
  main->setLogicForm(logic);
  rrm = hubtest::makeSkypeRequestResultManagerForm();
  logic->setSkypeRequestResultManagerForm(rrm);
  frmD_remlink = Construct<TfrmD_remlink>(nullptr);
  curqs = clienttest::makeGlobalCURQSForm();
  datam = Construct<TdatamGlobal>(nullptr);
  main->Show();
  if (!runUntil([&] { return traced(logic->trace(), kChainEnd); }, 30000)) {
    why = "the client's start chain did not end";
    return false;
  }
  // The end of the start chain does not prove the attachment, so it is awaited separately. The
  // manager is fetched only once it is known to be assigned.
  if (!runUntil(
          [&] {
            return isGlobalSkypeCommManagerAssigned() &&
                   getGlobalSkypeCommManager()->hasSkypeAPIWindow();
          },
          20000)) {
    why = "the client did not attach to its Skype stand-in";
    return false;
  }
  // A server already in the list is not added twice: the last wait below needs exactly one entry.
  if (!frmD_remlink->isRemoteServer(server)) frmD_remlink->AddRemoteServer(server, false);
  nav = new TfrmMiniNav(nullptr);
  // The ports and the list reader are set before Show(), so the screen's start-up already finds
  // them.
  nav->setPorts(mininavtest::miniNavTestPorts());
  nav->serverList().readServerNames = [] { return frmD_remlink->getRemoteServerNames(); };
  nav->Show();
  if (!runUntil([&] { return nav->started(); }, 10000)) {
    why = "the driving screen did not start";
    return false;
  }
  nav->serverList().refreshServerList();
  if (!runUntil(
          [&] { return nav->lstServerNames->Items()->Count() == 1 && nav->cmdConnect->Enabled(); },
          20000)) {
    why = "the server list was not shown";
    return false;
  }
  return true;
}

ClientEnd::~ClientEnd() {
  // The condition never holds and the time is 0, so each call just gives the runner one more turn
  // for pending work; the false result is expected.
  for (int i = 0; i < 8; ++i) runUntil([] { return false; }, 0);
  if (nav) {
    nav->setProgramShuttingDown(true);
    nav->Free();
    nav = nullptr;
  }
  // Steps still running go before the forms whose managers they hold.
  const IPtr<IRequestTable> table = getGlobalRequestTable();
  for (const std::string& id : rqstest::listedIDs(table)) table->delete_(id);
  // Both tests of the members cover a start() that failed early or was never called.
  if (logic) logic->shutDownForm();
  FreeAndNil(rrm);
  FreeAndNil(logic);
  FreeAndNil(main);
  FreeAndNil(datam);
  // The headset objects the driving screen's start-up made.
  finalizeGlobalEmotivObjects();
  finalizeGlobalInitializationObject();
  vcl::resetApplication();
  setSkypeLinkServices(nullptr);
  applicationClosing = false;
}

// An empty `start` matches the first line, if the memo has one.
std::string ClientEnd::lineStarting(TMemo* memo, const std::string& start) {
  for (int i = 0; i < memo->Lines()->Count(); ++i)
    if (memo->Lines()->Strings(i).rfind(start, 0) == 0) return memo->Lines()->Strings(i);
  return "";
}

// The last line gets its "\n" too: lines "a" and "b" give "a\nb\n", an empty memo gives "".
std::string ClientEnd::text(TMemo* memo) {
  std::string out;
  for (int i = 0; i < memo->Lines()->Count(); ++i) out += memo->Lines()->Strings(i) + "\n";
  return out;
}

}  // namespace e2etest
