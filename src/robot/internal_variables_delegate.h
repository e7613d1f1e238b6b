#pragma once
// The run-job delegate of generic jobs: sets or changes the robot's internal variables (the
// data store's internal-variables table, rows of robot "default"), each clamped to its MIN and
// MAX and saved at once, and the delegate of a generic command type. GUI thread only (it moves
// the cursor of a displayed table); it never blocks on anything but the table's file.
#include <string>

#include "robot/run_custom_command_jobs.h"
#include "rtl/variant.h"

class TInternalVariablesDelegate : public TInterfacedObject,
                                   public TObject,
                                   public virtual IRunCustomCommandJobs {
 public:
  RTL_CLASS_NAME(TInternalVariablesDelegate, TObject)

  bool isReady() override { return true; }
  // A generic job whose input parameters "commandName" ("doSetVariableTo" or
  // "doChangeVariableBy") and "Value" say what to do to each of its output variables, in
  // order; each output variable gets its variable's new value. Then the controller is told.
  // A variable changed before a failure keeps its new value.
  void runJob(const IPtr<ICustomCommandJob>& job,
              const IPtr<ICustomCommandJobController>& jobController) override;
  TObject* getObject() override { return this; }

  // Writes the value, clamped to MIN and MAX, and saves the table; returns what it wrote.
  Variant doSetVariableTo(const std::string& name, const Variant& value);
  // Adds a number ("5", "-1", "0.5") to the variable, or, when the delta's text is not a
  // number, the value of the internal variable it names; stores the sum as doSetVariableTo.
  Variant doChangeVariableBy(const std::string& name, const Variant& delta);
  // The sum of two numeric texts for a variable of TYPE "numeric" (the only one there is).
  Variant addValues(const std::string& variableType, const std::string& value,
                    const std::string& delta);

 protected:
  ~TInternalVariablesDelegate() override = default;
};

// The program's one delegate, made on first use.
IPtr<IRunCustomCommandJobs> getGlobalInternalVariablesDelegate();

// The run-job delegate of a generic command type. None is there yet: every type raises
// "(genericCommandTypeToRunJobDelegate) Not implemented yet since revamp to HUBRION.".
IPtr<IRunCustomCommandJobs> genericCommandTypeToRunJobDelegate(
    const std::string& genericCommandType);
