// The delegate of generic jobs on the robot's internal variables: set or change each output
// variable, clamped to its MIN and MAX, saved to the table at once.
#include "robot/internal_variables_delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/support/job_tables_fixture.h"

namespace {

class RecordingController : public TInterfacedObject, public virtual ICustomCommandJobController {
 public:
  void customCommandJobCompleted(const IPtr<ICustomCommandJob>& job) override {
    completed.push_back(job);
  }
  std::vector<IPtr<ICustomCommandJob>> completed;
};

const char* const kNotFound =
    "(TInternalVariablesDelegate.runJob::selectInternalVariable) :Unable to find the *internal "
    "variable* named: default,";

class InternalVariables : public jobtables::JobTables {
 protected:
  void SetUp() override {
    JobTables::SetUp();
    delegate = new TInternalVariablesDelegate();
    controller = new RecordingController();
  }

  std::string valueOf(const std::string& name) {
    if (!frmD->jvdsetInternalVariables->FindByCsvKey("default," + name, true)) return "(none)";
    return frmD->jvdsetInternalVariables->FieldByName("VALUE")->AsString();
  }

  // A generic job: command and value as its input parameters, one output variable per name.
  IPtr<ICustomCommandJob> job(const std::string& command, const Variant& value,
                              const std::vector<std::string>& targets) {
    IPtr<ICustomCommandJob> j(new TCustomCommandJob_generic("SET_VARIABLE", delegate, true, false));
    j->getInputParameters()->push_back({"commandName", Variant(command), ""});
    j->getInputParameters()->push_back({"Value", value, ""});
    for (const std::string& target : targets)
      j->getOutputVariables()->push_back({target, Variant(), ""});
    return j;
  }

  std::vector<std::string> outputsOf(ICustomCommandJob& j) {
    std::vector<std::string> texts;
    for (const TNameVariantPair& pair : *j.getOutputVariables())
      texts.push_back(pair.name + "=" + VarToStr(pair.value));
    return texts;
  }

  void run(const IPtr<ICustomCommandJob>& j) {
    delegate->runJob(j, IPtr<ICustomCommandJobController>(controller));
  }

  IPtr<TInternalVariablesDelegate> delegate;
  IPtr<RecordingController> controller;
};

}  // namespace

TEST_F(InternalVariables, ChangesAreNumbersOrNamesClampedAndSaved) {
  struct Case {
    const char* variable;
    const char* delta;
    const char* result;
  } cases[] = {
      {"level", "5", "6"},      // 3 + 5 above MAX 6
      {"level", "-10", "0"},    // below MIN 0
      {"speed", "-1", "4"},     // a signed delta is a number, not a name
      {"level", "0.5", "3.5"},  // so is a decimal one
      {"level", "step", "5"},   // a text that is not a number names a variable
      {"step", "2.5e-1", "2.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " by " + c.delta);
    openDataStore();  // the values as the tables hold them
    const std::string before = valueOf(c.variable);
    EXPECT_EQ(VarToStr(delegate->doChangeVariableBy(c.variable, Variant(c.delta))), c.result);
    EXPECT_EQ(valueOf(c.variable), c.result);
    // Saved: a data store opened afresh reads the new value; then the table is put back.
    openDataStore();
    EXPECT_EQ(valueOf(c.variable), c.result);
    delegate->doSetVariableTo(c.variable, Variant(before));
  }
  // A delta given as a number.
  EXPECT_EQ(VarToStr(delegate->doChangeVariableBy("level", Variant(2))), "5");
}

TEST_F(InternalVariables, SettingClampsToMinAndMax) {
  EXPECT_EQ(VarToStr(delegate->doSetVariableTo("level", Variant(9))), "6");
  EXPECT_EQ(VarToStr(delegate->doSetVariableTo("level", Variant("-2"))), "0");
  EXPECT_EQ(VarToStr(delegate->doSetVariableTo("level", Variant("4"))), "4");
  // Without bounds anything numeric goes in as it is.
  EXPECT_EQ(VarToStr(delegate->doSetVariableTo("step", Variant(1000))), "1000");
  openDataStore();
  EXPECT_EQ(valueOf("level"), "4");
  EXPECT_EQ(valueOf("step"), "1000");
}

TEST_F(InternalVariables, WhatCannotBeAddedIsRefused) {
  const std::string addValues = "(TInternalVariablesDelegate.runJob::addValues) ";
  EXPECT_EQ(raisedMessage([&] { delegate->doChangeVariableBy("title", Variant("1")); }),
            addValues + "Only numeric types are accepted currently.");
  EXPECT_EQ(raisedMessage([&] { delegate->doChangeVariableBy("broken", Variant("1")); }),
            addValues + "One of the operands is not a number.");
  EXPECT_EQ(raisedMessage([&] { delegate->doChangeVariableBy("level", Variant("broken")); }),
            addValues + "One of the operands is not a number.");
  EXPECT_EQ(raisedMessage([&] { delegate->doChangeVariableBy("level", Variant("nosuch")); }),
            kNotFound + std::string("nosuch\r\nPerhaps it is marked as \"filtered\"?"));
  EXPECT_EQ(raisedMessage([&] { delegate->doSetVariableTo("nosuch", Variant(1)); }),
            kNotFound + std::string("nosuch\r\nPerhaps it is marked as \"filtered\"?"));
  EXPECT_EQ(raisedMessage([&] { delegate->addValues("Numeric", "1", "2"); }),
            addValues + "Only numeric types are accepted currently.");
  EXPECT_EQ(VarToStr(delegate->addValues("numeric", "1", "-2.5")), "-1.5");
  EXPECT_EQ(valueOf("level"), "3");
}

TEST_F(InternalVariables, AJobSetsEveryOutputVariableThenTellsItsController) {
  IPtr<ICustomCommandJob> set = job("doSetVariableTo", Variant("7"), {"level", "speed"});
  run(set);
  EXPECT_EQ(outputsOf(*set), (std::vector<std::string>{"level=6", "speed=7"}));
  ASSERT_EQ(controller->completed.size(), 1u);
  EXPECT_EQ(controller->completed[0].get(), set.get());
  IPtr<ICustomCommandJob> change = job("doChangeVariableBy", Variant("-1"), {"speed"});
  run(change);
  EXPECT_EQ(outputsOf(*change), (std::vector<std::string>{"speed=6"}));
  EXPECT_EQ(controller->completed.size(), 2u);
  openDataStore();
  EXPECT_EQ(valueOf("level"), "6");
  EXPECT_EQ(valueOf("speed"), "6");
}

TEST_F(InternalVariables, AFailingJobKeepsWhatItChangedAndTellsNoController) {
  // No targets: refused before anything is touched.
  const std::string file = robotDataPath(jobtables::kRovio) + "csv/internal-variables.csv";
  const std::string before = loadStringFromFile(file);
  EXPECT_EQ(raisedMessage([&] { run(job("doSetVariableTo", Variant(1), {})); }),
            "(InternalVariablesDelegate.doRunJob) No target internal variables specified.");
  EXPECT_EQ(loadStringFromFile(file), before);
  EXPECT_EQ(raisedMessage([&] { run(job("doSomething", Variant(1), {"level"})); }),
            "(InternalVariablesDelegate.doRunJob) Invalid command Name: doSomething");
  EXPECT_EQ(loadStringFromFile(file), before);

  // The second target fails: the first keeps its new value, the third is never reached.
  IPtr<ICustomCommandJob> failing =
      job("doChangeVariableBy", Variant("1"), {"level", "nosuch", "speed"});
  EXPECT_EQ(raisedMessage([&] { run(failing); }),
            kNotFound + std::string("nosuch\r\nPerhaps it is marked as \"filtered\"?"));
  EXPECT_TRUE(controller->completed.empty());
  EXPECT_EQ(VarToStr((*failing->getOutputVariables())[0].value), "4");
  openDataStore();
  EXPECT_EQ(valueOf("level"), "4");
  EXPECT_EQ(valueOf("speed"), "5");
}

TEST_F(InternalVariables, OnlyAssignedGenericJobsRun) {
  const IPtr<ICustomCommandJobController> any(controller);
  EXPECT_EQ(raisedMessage([&] { delegate->runJob(nullptr, any); }),
            "(InternalVariablesDelegate.runJob) The custom command job is not assigned.");
  EXPECT_EQ(raisedMessage(
                [&] { delegate->runJob(job("doSetVariableTo", Variant(1), {"level"}), nullptr); }),
            "(InternalVariablesDelegate.runJob) The custom command job controller is not "
            "assigned.");
  IPtr<ICustomCommandJob> http(new TCustomCommandJob_http(true, false, "", mhrtPost, "", ""));
  http->getOutputVariables()->push_back({"level", Variant(), ""});
  EXPECT_EQ(raisedMessage([&] { delegate->runJob(http, any); }),
            "(InternalVariablesDelegate.doRunJob) Invalid job type. The incoming job is not of "
            "type: ICustomCommandJob_generic.");
  EXPECT_TRUE(controller->completed.empty());

  EXPECT_TRUE(delegate->isReady());
  EXPECT_EQ(delegate->getObject(), static_cast<TObject*>(delegate.get()));
  EXPECT_EQ(getGlobalInternalVariablesDelegate().get(), getGlobalInternalVariablesDelegate().get());
  EXPECT_EQ(raisedMessage([] { genericCommandTypeToRunJobDelegate("SET_VARIABLE"); }),
            "(genericCommandTypeToRunJobDelegate) Not implemented yet since revamp to HUBRION.");
}
