#pragma once
// The fixture of the server main form's checks: the forms in the program block's order (those
// that exist) beside the data store, on a desktop of the test's own with the Skype link's
// stand-in fixture, the dialogs scripted, the shipped robot tables installed. Time-outs run on
// the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/main_hubrion_form.h"
#include "skype/datam_global.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/support/standin_link_fixture.h"
#include "vcl/dialog_script.h"

namespace servertest {

using Lines = std::vector<std::string>;

inline const std::string kStartUp = "(TfrmMainHubrion.WMAppStartup) ";
inline const std::string kBarrier = "(TfrmMainHubrion.OnGlobalInitComplete) ";

class MainFormTest : public skypetest::StandinLinkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The device table of the Rovio with one row per alias.
  void deviceRows(const Lines& aliases);
  // The forms in the program block's order (those that exist), then the main form shown.
  void startProgram();
  // Runs the virtual clock until the barrier's completion ran to its last step (false when it
  // never came).
  bool completeBarrier();
  // The trace lines that open with the prefix, with the prefix taken off.
  Lines steps(const std::string& prefix) const;
  // The step numbers of the lines.
  static Lines numbers(const Lines& lines);
  // The forms made between the main form and the data store, in their order (the Skype
  // request result manager's form by default).
  virtual void makeFormsAfterTheMainForm();
  // The forms made after the data module, in their order (none by default).
  virtual void makeFormsAfterTheDataModule() {}
  // Frees the forms that the hooks made (before the main form goes).
  virtual void freeOtherForms() {}

  std::shared_ptr<vcl::DialogScript> dialogs_;
  std::shared_ptr<vcl::DialogService> previousDialogs_;
  TfrmMainHubrion* main_ = nullptr;
  TdatamGlobal* datam_ = nullptr;
  TfrmRequestResultManagerForSkype* rrm_ = nullptr;
};

}  // namespace servertest
