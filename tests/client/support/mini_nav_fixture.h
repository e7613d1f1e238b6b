#pragma once
// The driving screen's checks on the virtual clock: the form made and started with a fake server
// end in place of the call's main stream. The server end records every pipe message the client
// writes (decoded back into its request ID and package) and answers as the server's dispatch
// does, with real pipe frames handed to the request result manager as the router hands them to
// the waiting step: an acknowledgement, a simple result, a Rovio report. The request result
// manager is a small one of the test thread (results delivered, finished steps deleted, failures
// spread); it is the commands' manager, the Skype one in the ports the form is handed
// (mini_nav_ports.h) and the process-wide Skype one. Dialogs are scripted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/mini_nav_form.h"
#include "client/support/mini_nav_ports.h"
#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/rrm_carrier_fake.h"
#include "transport/shared_memory_with_mutex.h"
#include "vcl/support/scoped_dialog_script.h"

namespace mininavtest {

// One pipe message the client wrote.
struct Written {
  std::string requestID;
  std::string command;
  std::string parameters;  // the package's fields other than the fixed ones, "name=value" by ","
};

// What the server end holds; shared with the test after the form owns the stream.
struct ServerEnd {
  bool ready = true;
  std::string reason = "There is no current call.";
  std::vector<Written> written;
  TExtendedResourceID resource;
};

class MiniNavTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The commands that went out, in order.
  std::vector<std::string> sentCommands() const;
  // The last message written for that command (fails when there is none).
  Written lastWritten(const std::string& command) const;
  // An answer of the server, as the router hands it to the step of that request ID.
  void answerFrame(const std::string& requestID, const std::string& frame);
  void acknowledge(const Written& command);
  void answerSimple(const Written& command, const std::string& userMessage);
  void answerReport(const Written& command, const std::string& reportText);
  // The Rovio session as the connect machine's last step leaves it, without the machine.
  void connectWithoutMachine();
  // Press and release of a control as the user does it (the control must be shown).
  void press(TControl* control);
  void release(TControl* control);
  // Lines of a memo.
  static std::vector<std::string> lines(TMemo* memo);
  static bool hasLine(TMemo* memo, const std::string& line);
  static bool hasLineStarting(TMemo* memo, const std::string& start);
  void advanceSeconds(int seconds);

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 12, 17, 9, 0, 0, 0)};
  hubtest::DebugCapture debug_;
  std::vector<std::string> loopErrors_;
  std::unique_ptr<vcl::ScopedDialogScript> dialogs_;
  IPtr<rqstest::TFakeStepManager> manager_;
  // What the form is handed of the test's own (a test's fixture may fill more before SetUp).
  OwnPortObjects ownPorts_;
  std::shared_ptr<ServerEnd> server_;
  rrmtest::FakeCarrier carrier_{"stream"};
  // The frame buffer the server's camera stream writes (the video device the preview shows).
  IPtr<ISharedMemoryWithMutex> cameraFrameBuffer_;
  TfrmMiniNav* form_ = nullptr;
};

}  // namespace mininavtest
