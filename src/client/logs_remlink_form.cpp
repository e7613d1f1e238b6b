/*
 * Fills a page control with one log view for each row of a CSV table. At start-up the dataset form
 * opens the table, writing a default one first when the shared folder has none. The log form then
 * walks the rows, makes a tab and a frame for each, and hands over the file name last, because
 * that is what loads the log.
 */
#include "client/logs_remlink_form.h"

#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {

// The client's own logs, written as the table when there is none yet.
const char* const kDefaultConfig =
    "LOG_FILE_NAME,CREATE_IF_NOT_FOUND,AUTO_SCROLL_TO_BOTTOM,LOG_ID,TAB_CAPTION\r\n"
    "pending_autorization_requests.log,1,1,PendingAuthReqs,Pending Authorization Requests\r\n"
    "remlink-robot-cmd-response-times.log,1,1,CmdResponseTimes,Command Response Times\r\n";

// A null or empty cell counts as false, so a row may leave its flags blank. Both tests come first,
// which keeps AsBoolean from being called on such a value.
bool flagOf(const Variant& value) {
  return !VarIsNull(value) && !VarIsEmpty(value) && value.AsBoolean();
}

}  // namespace

TLogFormDatasets::TLogFormDatasets(TComponent* owner) : TDatasetManagerForm(owner) {
  SetName("LogFormDatasets");
  jvdsetLogFormConfig = new TJvCsvDataSetExtended(this);
  jvdsetLogFormConfig->SetName("jvdsetLogFormConfig");
  jvdsetLogFormConfig->SetCsvFieldDef(LOG_FORM_CONFIG_FIELD_DEF);
}

void TLogFormDatasets::loadTables(TDataSource*&, TJvCsvDataSetExtended*&) {
  if (!csvFileExists_common(LOG_FORM_CONFIG_FILE_NAME)) {
    // This has to be the folder csvFileExists_common looks in; otherwise the default table would
    // be written where the next start does not find it.
    const std::string folder = IncludeTrailingPathDelimiter(dataPath(true)) + "csv/";
    if (!DirectoryExists(folder)) ForceDirectories(folder);
    if (!plat::writeWholeFile(folder + LOG_FORM_CONFIG_FILE_NAME, kDefaultConfig))
      throw Exception("(TfrmLogs_remlink.initializeDatasets) Unable to create the table file: " +
                      folder + LOG_FORM_CONFIG_FILE_NAME);
  }
  openCSVDataset_common(jvdsetLogFormConfig, LOG_FORM_CONFIG_FILE_NAME, true, "LOG_FILE_NAME");
}

std::string TLogFormDatasets::dataPath(bool common) {
  return common ? dataPath_common() : "data/";
}

TfrmLogs_remlink::TfrmLogs_remlink(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmLogs_remlink");
  SetCaption("Log File Monitor");
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 640, 480);
  restorePositionAtStartUp_ = true;
  frameHelpInstructionsLite1 =
      addControl<TframeHelpInstructionsLite>(this, "frameHelpInstructionsLite1");
  frameHelpInstructionsLite1->SetAlign(alTop);
  frameHelpInstructionsLite1->SetHeight(80);
  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  datasets = new TLogFormDatasets(this);
}

void TfrmLogs_remlink::startUpForm() {
  if (Name() == "frmLogs")
    throw Exception(
        "(TfrmLogs.WMAppStartup) The name of this Log Form has not been changed from the default "
        "\"frmLogs\" which will cause Overview help document sharing problems.  Please change it "
        "now.");
  // The tabs are made once; a later start-up (after a close) keeps them.
  if (datasets->isInitialized()) return;
  datasets->initializeDatasets();
  TJvCsvDataSetExtended* table = datasets->jvdsetLogFormConfig;
  // A filter still set on the table would hide rows from the walk below, and their logs would get
  // no tab.
  table->clearCustomFilter(false);
  table->First();
  while (!table->Eof()) {
    // The id becomes part of two component names: CmdResponseTimes gives tabCmdResponseTimes and
    // frameLog_CmdResponseTimes. Component names must be unique within their owner, so each row
    // needs an id of its own.
    const std::string id = table->FieldByName("LOG_ID")->AsString();
    TTabSheet* tab =
        newTabSheet(this, pagMain, "tab" + id, table->FieldByName("TAB_CAPTION")->AsString());
    auto* frame = newNamedChild<TframeLog>(this, tab, "frameLog_" + id);
    frame->SetAlign(alClient);
    frame->SetVisible(true);
    // Both flags are set before the file name, since setLogFileName loads at once and the load
    // reads them.
    frame->createIfNotFound = flagOf(table->FieldByName("CREATE_IF_NOT_FOUND")->Value());
    frame->autoScrollToBottom = flagOf(table->FieldByName("AUTO_SCROLL_TO_BOTTOM")->Value());
    logFrames_.push_back(frame);
    frame->setLogFileName(table->FieldByName("LOG_FILE_NAME")->AsString());
    table->Next();
  }
  if (pagMain->PageCount() > 0) pagMain->SetActivePageIndex(0);
}
