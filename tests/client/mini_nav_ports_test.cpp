// The driving screen's parts use what they are handed, not the process-wide objects: the
// command path builds its packages with the package builder in the form's ports, and the
// session's connection sets the command mode of the ports while the command-mode frames'
// process-wide mode stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/support/mini_nav_fixture.h"

namespace mininavtest {
namespace {

using Strings = std::vector<std::string>;

// A package builder of the test's own: it builds as the program's does and notes each command.
class TNotingBuilder : public TCCJPackageBuilder {
 public:
  IPtr<ICustomCommandPackage> buildCCJPackage(const std::string& commandName,
                                              const std::vector<std::string>& parameters) override {
    built.push_back(commandName);
    return TCCJPackageBuilder::buildCCJPackage(commandName, parameters);
  }
  Strings built;
};

class MiniNavHandedPorts : public MiniNavTest {
 protected:
  MiniNavHandedPorts() : builder_(new TNotingBuilder()) {
    ownPorts_.packageBuilder = IPtr<ICCJPackageBuilder>(builder_);
    ownPorts_.commandMode = {[this] { return mode_; }, [this](uint8_t mode) { mode_ = mode; }};
  }

  TNotingBuilder* builder_;  // held by ownPorts_ and the form's ports
  uint8_t mode_ = ROVIO_COMMAND_MODE_DISCONNECTED;
};

TEST_F(MiniNavHandedPorts, ThePartsUseTheHandedBuilderAndCommandModeNotTheProcessWideOnes) {
  connectWithoutMachine();
  EXPECT_EQ(mode_, ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_EQ(TframeRovioCommandMode::getGlobalCommandMode(), ROVIO_COMMAND_MODE_DISCONNECTED);

  press(form_->cmdUpButton);
  release(form_->cmdUpButton);
  EXPECT_EQ(builder_->built, (Strings{"move_forward", "clear"}));
  // What went out on the stream is what the handed builder built.
  EXPECT_EQ(sentCommands(), builder_->built);

  form_->session().setRovioConnected(false);
  EXPECT_EQ(mode_, ROVIO_COMMAND_MODE_DISCONNECTED);
}

}  // namespace
}  // namespace mininavtest
