#pragma once
// TfrmLogs_remlink ("Log File Monitor"): the remote client's monitor of its log files, one tab
// per row of the configuration table remlink-log-form-config.csv (shared CSV folder), each tab
// holding a TframeLog that follows its file live. A first start writes the table with the
// client's own logs. A configured file that is missing and may not be created raises during
// the start-up; the tabs made before it stay.
//
// GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "client/log_frame.h"
#include "foundation/csv/dataset_manager_form.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "vcl/tab_controls.h"

inline constexpr const char* LOG_FORM_CONFIG_FILE_NAME = "remlink-log-form-config.csv";
inline constexpr const char* LOG_FORM_CONFIG_FIELD_DEF =
    "LOG_FILE_NAME:$255,CREATE_IF_NOT_FOUND:!,AUTO_SCROLL_TO_BOTTOM:!,LOG_ID:$100,TAB_CAPTION:$100";

// The monitor's configuration table in the shared CSV folder.
class TLogFormDatasets : public TDatasetManagerForm {
 public:
  RTL_CLASS_NAME(TLogFormDatasets, TDatasetManagerForm)
  explicit TLogFormDatasets(TComponent* owner);
  TJvCsvDataSetExtended* jvdsetLogFormConfig = nullptr;

 protected:
  void loadTables(TDataSource*& dependencySource, TJvCsvDataSetExtended*& dependencyTable) override;
  std::string dataPath(bool common) override;
  TJvCsvDataSetExtended* defaultTable() override { return jvdsetLogFormConfig; }
};

class TfrmLogs_remlink : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmLogs_remlink, TShellForm)
  explicit TfrmLogs_remlink(TComponent* AOwner);

  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TPageControl* pagMain = nullptr;
  TLogFormDatasets* datasets = nullptr;

  // The log frames made at start-up, in table order.
  const std::vector<TframeLog*>& logFrames() const { return logFrames_; }

 protected:
  void startUpForm() override;

 private:
  std::vector<TframeLog*> logFrames_;
};
