// Python script jobs as the program builds them (the shipped template, a command module in the
// robot's script folder) run through the job-server stand-in in its own process: a hostile input
// value reaches the module exactly as data and its output variable comes back equal, every 8-bit
// character travels there and back unchanged, the reload flag, and a module's exception comes
// back in the job's Python response fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "robot/python_custom_command_job.h"
#include "robot/python_script_protocol.h"
#include "robot/support/python_install.h"
#include "standins/support/jobserver_standin_fixture.h"

namespace {

class PythonJobThroughTheJobServer : public jstest::JobserverStandinTest {
 protected:
  void SetUp() override {
    JobserverStandinTest::SetUp();
    // The program runs from the build folder: the support files are the build's shipped copy.
    const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
    install = std::make_unique<pytest::PythonInstall>(std::string(dir ? dir : ".") + "/",
                                                      /*copySources=*/false);
    install->writeModule("echoValue",
                         "received = None\n"
                         "receivedLength = None\n"
                         "receivedType = None\n"
                         "\n"
                         "\n"
                         "def kinetroveCommand(value, other):\n"
                         "    global received, receivedLength, receivedType\n"
                         "    received = value + other\n"
                         "    receivedLength = len(value + other)\n"
                         "    receivedType = type(value).__name__\n");
  }
  void TearDown() override {
    install.reset();
    JobserverStandinTest::TearDown();
  }

  // The echo module's job for the value (split over its two parameters), run by the stand-in.
  jstest::Answer runEcho(const std::string& value) {
    const size_t half = value.size() / 2;
    TDynamicNameVariantPairArray inputs = {{"value", Variant(value.substr(0, half)), ""},
                                           {"other", Variant(value.substr(half)), ""}};
    TDynamicNameVariantPairArray outputs = {{"received", Variant(std::string()), ""},
                                            {"receivedLength", Variant(std::string()), ""},
                                            {"receivedType", Variant(std::string()), ""}};
    auto job = createPythonCustomCommandJob(pytest::kRobot, true, false, false, outputs, inputs, 0,
                                            20, "echoValue");
    return waitAnswer(submit(job));
  }
  static std::string outputOf(const jstest::Answer& a, const std::string& name) {
    for (const auto& p : *a.job->getOutputVariables())
      if (p.name == name) return VarToStr(p.value);
    return "(missing)";
  }

  std::unique_ptr<pytest::PythonInstall> install;
};

TEST_F(PythonJobThroughTheJobServer, AHostileInputValueReachesTheModuleExactlyAsData) {
  startIdentified();
  const std::string value = "say \"hi\" C:\\dir\\\nnext line\r'); import os; ('\xE9\x80 [$" +
                            std::string(PYTHON_LABEL_INLINE_CODE) + "$] [$" +
                            PYTHON_LABEL_RUN_AS_MODULE_FLAG + "$] %0A end";
  const jstest::Answer a = runEcho(value);
  ASSERT_TRUE(a.job) << output();
  EXPECT_FALSE(a.job->getResponseErrorOccurred()) << a.job->getResponseErrorMessage();
  EXPECT_EQ(outputOf(a, "received"), value);
  EXPECT_EQ(outputOf(a, "receivedLength"), std::to_string(value.size()));  // one byte, one char
  EXPECT_EQ(outputOf(a, "receivedType"), "str");
}

TEST_F(PythonJobThroughTheJobServer, EveryCharacterOfWindows1252GoesThereAndBackUnchanged) {
  startIdentified();
  std::string value;
  for (int c = 1; c < 256; ++c) value += char(c);
  const jstest::Answer a = runEcho(value);
  ASSERT_TRUE(a.job) << output();
  EXPECT_FALSE(a.job->getResponseErrorOccurred()) << a.job->getResponseErrorMessage();
  const std::string back = outputOf(a, "received");
  EXPECT_EQ(back, value);
  for (size_t i = 0; i < value.size() && i < back.size(); ++i)
    EXPECT_EQ(int(static_cast<unsigned char>(back[i])), int(static_cast<unsigned char>(value[i])));
  EXPECT_EQ(outputOf(a, "receivedLength"), "255");
}

TEST_F(PythonJobThroughTheJobServer, AModulesExceptionComesBackInThePythonResponseFields) {
  install->writeModule("failing",
                       "def kinetroveCommand(reason):\n"
                       "    raise ValueError('refused: ' + reason)\n");
  startIdentified();
  TDynamicNameVariantPairArray inputs = {{"reason", Variant(std::string("it's \"bad\"")), ""}};
  auto job = createPythonCustomCommandJob(pytest::kRobot, true, false, /*reload=*/true, {}, inputs,
                                          0, 20, "failing");
  const jstest::Answer a = waitAnswer(submit(job));
  IPtr<ICustomCommandJob_pyscript> back;
  ASSERT_TRUE(a.job && Supports(a.job, back)) << output();
  EXPECT_TRUE(back->getResponseErrorOccurred());
  EXPECT_EQ(back->getResponseErrorMessage(), "ValueError: refused: it's \"bad\"");
  EXPECT_EQ(back->getResponseExceptionClassName(), "ValueError");
  EXPECT_EQ(back->getResponsePythonExceptionString(), "refused: it's \"bad\"");
}

}  // namespace
