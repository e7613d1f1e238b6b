// The debug report tool of the server's main form: a description asked for, then the header,
// the system information, the audio input devices and the logs of the program's controls in
// their order written to "debug-report.txt" (owner-only: the logs hold chats and commands), the
// folder opened in the shell and the user asked to send the file. GUI thread only.
#include "server/debug_report_tool.h"

#include <string>
#include <vector>

#include "foundation/logs/frame_message_norm_diag_error.h"
#include "foundation/logs/system_report.h"
#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "foundation/text/vocabulary.h"
#include "plat/files.h"
#include "plat/whole_file_replace.h"
#include "requests/frame_state_machine_status.h"
#include "requests/request_result_manager.h"
#include "robot/rovio_send_commands_frame.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "server/main_hubrion_form.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/prompt_for_input.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/memo.h"

namespace {

std::string componentTreeLine(const char* mark, const TComponent* control) {
  const std::string owner = control->Owner() ? control->Owner()->Name() : "(none)";
  return std::string("============================= ~~~") + mark + ": " + owner + "-> " +
         control->ClassName() + "::" + control->Name() + " ========================";
}

// One framed block of the COMPONENT LOGS section; a control that is not there gives none.
std::string memoBlock(const TComponent* control) {
  const auto* memo = dynamic_cast<const TCustomMemo*>(control);
  return memo ? dumpComponentTree(memo, memo->Lines()->Text()) : "";
}

std::string stateMachineStatusBlock(const TComponent* owner) {
  const auto* frame = dynamic_cast<const TframeStateMachineStatus*>(
      owner->FindComponent("frameStateMachineStatus1"));
  if (!frame || !frame->frameMessageNormDiagError1) return "";
  return dumpComponentTree(frame->frameMessageNormDiagError1,
                           frame->frameMessageNormDiagError1->getAllLogsText());
}

std::string resultManagerBlock(TframeRequestResultManager* frame) {
  return frame ? dumpComponentTree(frame, frame->getLogsAsText()) : "";
}

// The logs of the program's controls, in their order; those not made are left out.
std::string componentLogs(TfrmMainHubrion& main) {
  std::string text;
  if (TfrmComponentLogs* logs = findProgramForm<TfrmComponentLogs>())
    text += logs->getLogContents_all();
  if (auto* rrm = findProgramForm<TfrmRequestResultManagerForSkype>()) {
    std::string report;
    rrm->getDiagnosticReport(report);
    text += report;
  }
  TframeRovioSendCommands* commands = main.frameRovioSendCommands1;
  text += resultManagerBlock(main.frameRequestResultManager_sendrobotcmds);
  text += resultManagerBlock(commands->frameRequestResultManager1);
  text += memoBlock(commands->memoResponseDocument);
  text += memoBlock(commands->memoLog);
  text += stateMachineStatusBlock(&main);
  text += memoBlock(main.FindComponent("memoLog_cmdrequests_"));
  text += memoBlock(main.memoLog);
  text += memoBlock(main.memoErrors);
  if (auto* callManager = findProgramForm<TfrmManageSkypeCallToRobot>()) {
    text += memoBlock(callManager->memoInitialize);
    text += memoBlock(callManager->memoRecording);
    text += memoBlock(callManager->memoChatLog);
    text += memoBlock(callManager->memoCommandHistory);
    text += stateMachineStatusBlock(callManager);
    text += memoBlock(callManager->memoErrors);
  }
  // The Vova Zurizovez is not built yet: its five blocks are left out.
  return text;
}

}  // namespace

std::string dumpComponentTree(const TComponent* control, const std::string& text) {
  return CRLF + componentTreeLine("BEGIN", control) + CRLF + CRLF + text + CRLF + CRLF +
         componentTreeLine("END", control) + CRLF;
}

void TfrmMainHubrion::runDebugReportTool() {
  std::string description;
  getInputString2(
      "Problem Report",
      "Enter a brief description of the problem you are having in the box below:", description);
  if (description.empty()) {
    MessageBox(Handle(), "Debug report cancelled.'", "Report Cancelled", MB_OK | MB_ICONWARNING);
    return;
  }
  const std::string folder = getAppDataSubFolder(DEBUG_REPORT_FOLDER);
  if (!ForceDirectories(folder))
    throw Exception("(TfrmMainHubrion.runDebugReportTool) Unable to create the folder: " + folder);
  const std::string fileName = folder + DEBUG_REPORT_FILE;

  std::string report;
  buildDebugReportHeader(Caption(), description, report);
  TStringList information;
  getSystemInformation(information);
  for (int i = 0; i < information.Count(); ++i) report += information[i];

  // This build enumerates no capture devices: the section has no device lines.
  report += std::string(CRLF) + DEBUG_REPORT_AUDIO_INPUT_DEVICES + CRLF + CRLF;
  report += std::string(CRLF) + DEBUG_REPORT_COMPONENT_LOGS + CRLF + CRLF;
  report += componentLogs(*this);

  if (!plat::replaceWholeFile(fileName, report, true))
    throw Exception("(TfrmMainHubrion.runDebugReportTool) Unable to write the report file: " +
                    fileName);
  shellOpenDocument(folder);

  const std::string address =
      quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_PROBLEM_REPORT_EMAIL);
  MessageBox(Handle(),
             std::string("Please send the file \"") + DEBUG_REPORT_FILE + "\" as an attachment " +
                 (address.empty() ? std::string("to your support contact by e-mail")
                                  : "by e-mail to " + address) +
                 ".  A folder window showing the file has been opened.",
             "Send Problem Report via E-mail", MB_OK | MB_ICONWARNING);
}
