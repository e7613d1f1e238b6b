// Python script jobs through the job-server stand-in: a remote value reaches the script exactly
// as data, the labels the job server fills, output variables back in the job, the private
// temporary file of each job, and uncaught exceptions read into the Python response fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/files.h"
#include "robot/python_string_literal.h"
#include "standins/support/jobserver_standin_fixture.h"

namespace {

using jstest::JobserverStandinTest;

std::string outputOf(const IPtr<ICustomCommandJob>& job, const std::string& name) {
  for (const auto& p : *job->getOutputVariables())
    if (p.name == name) return VarToStr(p.value);
  return "(missing)";
}

IPtr<ICustomCommandJob_pyscript> pyscriptOf(const jstest::Answer& a) {
  IPtr<ICustomCommandJob_pyscript> job;
  Supports(a.job, job);
  return job;
}

TEST_F(JobserverStandinTest, APythonInputValueReachesTheScriptExactlyAsData) {
  startIdentified();
  // A quote, a backslash, a line break, an attempt to end the string and run code, and 8-bit
  // text.
  const std::string value = "say \"hi\" C:\\dir\\\nnext line'); import os; ('\xE9\x80 end";
  // The call as the job's builder writes it: the value as a Python string literal.
  const std::string script =
      "received = None\n"
      "def kinetroveCommand(value):\n"
      "    global received\n"
      "    received = value\n"
      "[$PYTHON_INLINE_CODE$]\n"
      "runAsModule = [$PYTHON_RUN_AS_MODULE_FLAG$]\n"
      "kinetroveCommand(value=" +
      pythonStringLiteral(value) +
      ")\n"
      "length = len(received)\n"
      "osImported = 'os' in globals()\n";
  auto job = pythonJob(script, {"received", "length", "runAsModule", "osImported", "notSet"});
  auto inputs = std::make_shared<TDynamicNameVariantPairArray>();
  inputs->push_back({"value", Variant(value), ""});
  job->setInputParameters(inputs);
  const jstest::Answer a = waitAnswer(submit(job));
  ASSERT_TRUE(a.job) << output();
  EXPECT_FALSE(a.job->getResponseErrorOccurred()) << a.job->getResponseErrorMessage();
  EXPECT_EQ(outputOf(a.job, "received"), value);
  EXPECT_EQ(outputOf(a.job, "length"), std::to_string(value.size()));
  EXPECT_EQ(outputOf(a.job, "runAsModule"), "True");
  EXPECT_EQ(outputOf(a.job, "osImported"), "False");
  EXPECT_EQ(outputOf(a.job, "notSet"), "");  // not among the globals: left as it came
}

TEST_F(JobserverStandinTest, EachPythonJobRunsFromAPrivateFileRemovedWhenItEnds) {
  startIdentified();
  const std::string script =
      "import os\n"
      "path = __file__\n"
      "mode = oct(os.stat(__file__).st_mode & 0o777)\n";
  std::vector<std::string> paths;
  for (int i = 0; i < 2; ++i) {
    const jstest::Answer a = waitAnswer(submit(pythonJob(script, {"path", "mode"})));
    ASSERT_TRUE(a.job);
    EXPECT_EQ(outputOf(a.job, "mode"), "0o600");
    paths.push_back(outputOf(a.job, "path"));
    EXPECT_FALSE(FileExists(paths.back())) << paths.back();
  }
  EXPECT_NE(paths[0], paths[1]);
}

TEST_F(JobserverStandinTest, AnUncaughtExceptionFillsThePythonResponseFields) {
  struct Case {
    const char* script;
    const char* className;
    int32_t category;
    const char* variable;
    int32_t line;
    const char* lastLine;
    const char* text;
  };
  const Case cases[] = {
      {"x = 1\nprint(notDefined)\n", "NameError", PY_ERR_UNDEFINED_VARIABLE, "notDefined", 2,
       "NameError: name 'notDefined' is not defined", "name 'notDefined' is not defined"},
      {"count = 0\ndef bump():\n    count += 1\nbump()\n", "UnboundLocalError",
       PY_ERR_GLOBAL_AND_LOCAL, "count", 3, nullptr, nullptr},
      {"print('before')\n\nraise ValueError('bad value')\n", "ValueError", PY_ERR_UNKNOWN, "", 3,
       "ValueError: bad value", "bad value"},
      {"def broken(:\n    pass\n", "SyntaxError", PY_ERR_UNKNOWN, "", 1, nullptr, nullptr},
  };
  startIdentified();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const jstest::Answer a = waitAnswer(submit(pythonJob(c.script)));
    auto job = pyscriptOf(a);
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->getResponseErrorOccurred());
    EXPECT_FALSE(job->getResponseTimeOutOccurred());
    EXPECT_EQ(job->getResponseExceptionClassName(), c.className);
    EXPECT_EQ(job->getResponseExceptionType(), c.className);
    EXPECT_EQ(job->getResponseExceptionTypeExtended(), c.category);
    EXPECT_EQ(job->getResponseExceptionVariableName(), c.variable);
    EXPECT_EQ(job->getResponsePythonExceptionLineNumber(), c.line);
    const std::string message = job->getResponseErrorMessage();
    EXPECT_EQ(message.rfind(std::string(c.className) + ": ", 0), 0u) << message;
    if (c.lastLine) {
      EXPECT_EQ(message, c.lastLine);
    }
    if (c.text) {
      EXPECT_EQ(job->getResponsePythonExceptionString(), c.text);
    }
  }
}

}  // namespace
