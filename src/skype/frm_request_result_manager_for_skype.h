#pragma once
// TfrmRequestResultManagerForSkype: the form that hosts the Skype comm manager frame (caption
// "Skype - Request Result Manager"). The program's main hands the frame's embedded request result
// manager (getRequestResultManager) down as the global Skype request step manager once it made
// the form, which every machine run through the Skype request step manager needs; the form lets
// go of it when it goes. Its start-up follows the shell's form pattern (0x409 once, position from
// the ini section named after the form); its timer's first tick starts the frame and the result
// manager's socket server on a free port.
//
// GUI thread only. A form made while the global is set raises and leaves the global as it was.
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "shellkit/help_frames.h"
#include "shellkit/shell_form.h"
#include "skype/frame_skype_comm_manager.h"
#include "vcl/extctrls.h"
#include "vcl/timer.h"

class TfrmRequestResultManagerForSkype : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmRequestResultManagerForSkype, TShellForm)
  explicit TfrmRequestResultManagerForSkype(TComponent* AOwner);
  ~TfrmRequestResultManagerForSkype() override;

  TSplitter* Splitter1;
  TframeHelpInstructionsLite* frameHelpInstructionsLite1;
  TframeSkypeCommManager* frameSkypeCommManager1;
  TTimer* timInitialize;

  IPtr<IManageRequestSteps> getRequestResultManager();
  void setRRMEvents(TRRMEvents* events);
  // Selects the "Request Result Manager" tab and the result manager's focus log.
  void showRequestResultManagerLog();
  // A line break, the BEGIN line and date, the frame's report, the END line.
  void getDiagnosticReport(std::string& text);
  // The port of the result manager's socket server (0 before the first tick).
  int32_t getSocketServerPort() const { return socketServerPort_; }

 protected:
  void startUpForm() override;
  void DoDestroy() override;

 private:
  void FormCreate();
  void timInitializeTimer(TObject* Sender);
  void WMShowRequestResultManagerLog(TMessage& message);

  int32_t socketServerPort_ = 0;
};
