// Jobs from the command tables: a package for a CCJ command becomes the job its definition,
// parameter and variable rows describe; a static value is the definition's template, a value
// from the package or an internal variable is data.
#include "robot/ccj_from_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/messages.h"
#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/ccj_package_builder.h"
#include "robot/ccj_pyscript.h"
#include "robot/ccj_runpgm.h"
#include "robot/support/job_tables_fixture.h"
#include "robot/support/python_install.h"

namespace {

using jobtables::JobTables;

IPtr<ICustomCommandPackage> package(const std::string& command,
                                    const std::vector<std::string>& parameters = {}) {
  IPtr<ICCJPackageBuilder> builder(new TCCJPackageBuilder());
  return builder->buildCCJPackage(command, parameters);
}

// "name=value" of each pair, with "(t)" after a template.
std::vector<std::string> texts(const TDynamicNameVariantPairArray& pairs) {
  std::vector<std::string> out;
  for (const TNameVariantPair& pair : pairs)
    out.push_back(pair.name + "=" + VarToStr(pair.value) + (pair.isTemplate ? "(t)" : ""));
  return out;
}

class JobsFromTables : public JobTables {
 protected:
  IPtr<ICustomCommandJob> build(const IPtr<ICustomCommandPackage>& p, int32_t timeOut = 0) {
    return buildCCJFromPackage(*tables, *repository, p, timeOut, 0, "SCRIPT_NAME_NULL",
                               "COMMAND_BLOCK_NAME_NULL", "AUTHOR_NAME_NULL");
  }
};

}  // namespace

TEST_F(JobsFromTables, ADrivePackageBecomesTheHttpJobOfItsDefinition) {
  IPtr<ICustomCommandPackage> drive = package("move_forward", {buildSpeedDynamicParm(3)});
  drive->setCmdPkgSummaryResults(true);
  IPtr<ICustomCommandJob> job = build(drive);
  IPtr<ICustomCommandJob_http> http;
  ASSERT_TRUE(Supports<ICustomCommandJob_http>(job.get(), http));
  EXPECT_EQ(http->getUrl(), "[$IP_ADDRESS$]:[$PORT_NUMBER$]/rev.cgi");
  EXPECT_EQ(http->getRequestType(), mhrtPost);
  EXPECT_EQ(http->getUserName(), "[$USER_NAME$]");
  EXPECT_EQ(http->getPassword(), "[$PASSWORD$]");
  EXPECT_EQ(job->getTimeOutSeconds(), 15);
  EXPECT_EQ(texts(*job->getInputParameters()),
            (std::vector<std::string>{"Cmd=nav(t)", "action=18(t)", "drive=1(t)", "speed=3"}));
  EXPECT_TRUE(job->getOutputVariables()->empty());
  EXPECT_TRUE(job->getIsMasterScriptJob());
  EXPECT_FALSE(job->getCallsOtherKinetroveCommands());
  EXPECT_EQ(job->getRepeatCount(), -1);
  EXPECT_TRUE(job->isRepeatForever());
  EXPECT_TRUE(job->getSummaryResults());
  const TCustomCommandJobKeyFields keys = job->getCustomCommandJobKeyFields();
  EXPECT_EQ(keys.threadIdWhoCreatedMe, GetCurrentThreadId());
  EXPECT_EQ(keys.robotName, "ROVIO_V1");
  EXPECT_EQ(keys.commandName, "move_forward");
  EXPECT_EQ(keys.authorDisplayAsName, "AUTHOR_NAME_NULL");
  EXPECT_EQ(keys.scriptName, "SCRIPT_NAME_NULL");
  EXPECT_EQ(keys.commandBlockName, "COMMAND_BLOCK_NAME_NULL");

  // A time-out given replaces the definition's; the package's summary flag is copied.
  drive->setCmdPkgSummaryResults(false);
  IPtr<ICustomCommandJob> again = build(drive, 4);
  EXPECT_EQ(again->getTimeOutSeconds(), 4);
  EXPECT_FALSE(again->getSummaryResults());
  EXPECT_EQ(again->getRepeatCount(), -1);
  // get_report is sent once.
  EXPECT_EQ(build(package("get_report"))->getRepeatCount(), 1);
}

TEST_F(JobsFromTables, RemoteValuesAreCarriedAsDataNeverAsTemplates) {
  for (const std::string value : {"5&action=18", "[$PASSWORD$]", "caf\xE9 \x80"}) {
    SCOPED_TRACE(value);
    IPtr<ICustomCommandJob> job = build(package("move_forward", {"speed=" + value}));
    const TNameVariantPair& speed = job->getInputParameters()->back();
    EXPECT_EQ(speed.name, "speed");
    EXPECT_EQ(VarToStr(speed.value), value);
    EXPECT_FALSE(speed.isTemplate);
    EXPECT_EQ(job->getInputParameters()->size(), 4u);  // one parameter, nothing injected
  }
}

TEST_F(JobsFromTables, AProgramJobTakesItsDefinitionInternalValuesAndOutputVariables) {
  IPtr<ICustomCommandJob> job = build(package("run_tool", {"level=high"}));
  IPtr<ICustomCommandJob_runpgm> program;
  ASSERT_TRUE(Supports<ICustomCommandJob_runpgm>(job.get(), program));
  EXPECT_EQ(program->getApplicationFileName(), "C:\\tools\\run.exe");
  EXPECT_EQ(job->getTimeOutSeconds(), 20);
  EXPECT_TRUE(job->getIsMasterScriptJob());
  EXPECT_FALSE(job->getCallsOtherKinetroveCommands());
  EXPECT_EQ(job->getRepeatCount(), 1);
  // Static and dynamic in table order, the internal value last; it is data.
  EXPECT_EQ(texts(*job->getInputParameters()),
            (std::vector<std::string>{"mode=fast(t)", "level=high", "speed=5"}));
  std::vector<std::string> outputs;
  for (const TNameVariantPair& pair : *job->getOutputVariables()) {
    outputs.push_back(pair.name);
    EXPECT_TRUE(VarIsEmpty(pair.value)) << pair.name;
  }
  EXPECT_EQ(outputs, (std::vector<std::string>{"result", "exit_code"}));
  // A shipped turn by angle reads the turn speed from the internal variables.
  EXPECT_EQ(texts(*build(package("rotate_left_90_degrees"))->getInputParameters()).back(),
            "speed=5");
}

TEST_F(JobsFromTables, ParameterRowsThatDoNotFitAreRefused) {
  // "Static" is not "static": the row is not taken and the count tells.
  EXPECT_EQ(raisedMessage([&] { build(package("static_case")); }),
            "(getInputParametersForCommand) The number of parameters found(0) does not match the "
            "number expected: 1");
  // Every missing dynamic parameter is named, in row order, joined by blanks.
  EXPECT_EQ(raisedMessage([&] { build(package("three_dynamic", {"b=1"})); }),
            "(getInputParametersForCommand) The following dynamic parameters are missing: a c");
  EXPECT_EQ(raisedMessage([&] { build(package("move_forward")); }),
            "(getInputParametersForCommand) The following dynamic parameters are missing: speed");
  // A package field that no row names is not a parameter.
  EXPECT_EQ(build(package("move_forward", {"speed=2", "action=99"}))->getInputParameters()->size(),
            4u);
  EXPECT_EQ(
      raisedMessage([] { getInputParametersForCommand(nullptr); }),
      "(getInputParametersForCommand) The custom command package interface object is unassigned.");
  // An internal parameter whose variable is gone.
  ASSERT_TRUE(frmD->jvdsetInternalVariables->FindByCsvKey("default,speed", true));
  frmD->jvdsetInternalVariables->Delete();
  EXPECT_EQ(raisedMessage([&] { build(package("run_tool", {"level=1"})); }),
            "(getInputParametersForCommand) :Unable to find the *Internal Variable* named: "
            "default,speed\r\nPerhaps it is marked as \"filtered\"?");
}

TEST_F(JobsFromTables, OnlyCustomCommandJobsOfAKnownKindAreBuilt) {
  EXPECT_EQ(raisedMessage([&] { build(nullptr); }),
            "(buildCCJFromPackage) The command package interface object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { build(package("fly")); }),
            "(buildCCJFromPackage) Invalid command name: fly");
  EXPECT_EQ(raisedMessage([&] { build(package("beep")); }),
            "(genericCommandTypeToRunJobDelegate) Not implemented yet since revamp to HUBRION.");
  // A Python command becomes the Python job of its module, with its definition's time-out (the
  // module is looked for on the interpreter's path, which the program's main starts).
  pytest::pythonSiteFolder();
  IPtr<ICustomCommandJob> wave = build(package("py_wave"));
  IPtr<ICustomCommandJob_pyscript> python;
  ASSERT_TRUE(Supports<ICustomCommandJob_pyscript>(wave.get(), python));
  EXPECT_EQ(python->getModuleName(), "py_wave");
  EXPECT_EQ(wave->getTimeOutSeconds(), 30);
  EXPECT_NE(python->getPythonScript().find("kinetroveCommand()"), std::string::npos);

  // Hand-made tables: a LEGACY command, a CCJ command without details, an unknown kind.
  IPtr<TRobosapienCommands> own = TRobosapienCommands::createEmpty("ROVIO_V1", "own-codes.txt");
  TCommandGroupDetails group;
  group.name = "G";
  group.numberOfColumns = 1;
  group.columnHeaderLabels = {"One"};
  own->addGroup(group);
  auto command = [&](const char* name, TCommandStyle style, const char* type) {
    TCommandDetails details;
    details.name = name;
    details.groupName = "G";
    details.groupColumnNumber = 0;
    details.style = style;
    details.ccjType = type;
    own->addCommand(details);
  };
  command("wave_arm", csLegacy, "");
  command("move_forward", csCCJ, "HTTP");
  command("stop", csCCJ, "TELEPORT");
  own->sortCommands();
  IPtr<TAuxCommandDetailsRepository> none(new TAuxCommandDetailsRepository());
  auto buildOwn = [&](IAuxCommandDetailsRepository& details, const char* name) {
    buildCCJFromPackage(*own, details, package(name, {"speed=1"}), 0, 0, "", "", "");
  };
  EXPECT_EQ(raisedMessage([&] { buildOwn(*none, "wave_arm"); }),
            "(buildCCJFromPackage) The command is not a custom command job.  Command name found: "
            "wave_arm");
  EXPECT_EQ(raisedMessage([&] { buildOwn(*none, "move_forward"); }),
            "(buildCCJFromPackage) The following command should have exactly one command "
            "definition record but does not: move_forward");
  EXPECT_EQ(raisedMessage([&] { buildOwn(*repository, "stop"); }),
            "(buildCCJFromPackage) Unknown custom command job type: TELEPORT");
}
