#pragma once
// The main form's road to the robot over the send-commands frame, for the tests and benchmarks
// of the Rovio configuration wizard: the link started with the current device's record, each
// command's job built from the program-wide tables with the device's substitution variables and
// the requester, as the main form builds it, queued on the frame (the report normally, every
// other command with priority). The GUI thread of the test or benchmark only.
#include <memory>
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "robot/aux_command_details.h"
#include "robot/ccj_from_package.h"
#include "robot/ccj_package_builder.h"
#include "robot/rovio_command_road.h"
#include "robot/rovio_send_commands_frame.h"
#include "transport/pipe_message_header.h"

namespace rovtest {

// The main form's road over the send-commands frame.
class TFrameRoad final : public IRovioCommandRoad {
 public:
  TFrameRoad(TframeRovioSendCommands* frame, IAuxCommandDetailsRepository* repository)
      : frame_(frame), repository_(repository) {}

  void startSendCommands(const IPtr<ITinySocketEasyInterface>& requester) override {
    TDeviceConfiguration_remote config;
    frmD->getDeviceConfig(currentDeviceAlias, config);
    frame_->startSendCommands(requester, config.ipAddress, std::to_string(config.port), "TCP",
                              config.userName, config.password);
    frame_->BgRovioSendCommands_indy1->setRepeatIntervalMs(0);
  }
  void stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester) override {
    frame_->stopSendCommands(requester);
  }
  void sendRobotCommandToRovio_direct(const std::string& name,
                                      const IPtr<ITinySocketEasyInterface>& requester) override {
    const TCommandDetails& details = getGlobalRobosapienCommands()->getCommandByName(name);
    IPtr<ICCJPackageBuilder> builder(new TCCJPackageBuilder());
    IPtr<ICustomCommandJob> job =
        buildCCJFromPackage(*getGlobalRobosapienCommands(), *repository_,
                            builder->buildCCJPackage(details.name, {}), 0, 0, "SCRIPT_NAME_NULL",
                            "COMMAND_BLOCK_NAME_NULL", "AUTHOR_NAME_NULL");
    auto variables = std::make_shared<TDynamicNameVariantPairArray>();
    frmD->getSubstitutionVariables(currentDeviceAlias, *variables);
    job->setSubstitutionVariables(variables);
    job->setReturnToSender(requester);
    job->setReturnHeaderFields(IPtr<IPipeMessageHeaderHelper>(
        new TPipeMessageHeaderHelper("PIPE_MESSAGE_ID", Variant("{REQUEST}"))));
    job->setResultPending(true);
    frame_->doAddCCJ(job, details.name == "get_report" ? 0 : 1);
  }
  IPtr<IManageRequestSteps> requestResultManager() override {
    return IPtr<IManageRequestSteps>(frame_->frameRequestResultManager1);
  }

 private:
  TframeRovioSendCommands* frame_;
  IAuxCommandDetailsRepository* repository_;
};

}  // namespace rovtest
