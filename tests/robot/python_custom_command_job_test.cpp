// Building Python script jobs: the shipped template and its labels, every label filled (twice
// where the template has it twice), the refusals of a template that lacks a label, the command
// call with its values as literals (a hostile value stays one literal), the modules found more
// than once, the module search path of the embedded interpreter and its object bridge, and the
// private file of each job's script.
#include "robot/python_custom_command_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "robot/python_interpreter.h"
#include "robot/python_multiple_modules_error.h"
#include "robot/python_script_protocol.h"
#include "robot/python_search_folders.h"
#include "robot/python_sequence_texts.h"
#include "robot/python_string_literal.h"
#include "robot/python_variant.h"
#include "robot/support/python_install.h"

namespace {

using pytest::PythonInstall;
using pytest::readText;

// Counts overlapping matches too, because the search resumes one character after each hit: "aa" is
// found twice in "aaa". The text looked for must not be empty, or it would match at every
// position.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The placeholder as it stands in the template. The tests count this whole form, not the bare
// name, so a name that merely appears elsewhere in the script is not taken for a label.
std::string label(const char* name) { return makeTemplateVarRef(name); }

// Every value becomes a text variant, digits included, which is why {"speed", "3"} shows up as
// speed='3' in the call. A test that needs another variant type writes the array out itself.
TDynamicNameVariantPairArray pairs(std::vector<std::pair<std::string, std::string>> items) {
  TDynamicNameVariantPairArray out;
  for (auto& item : items) out.push_back({item.first, Variant(item.second), ""});
  return out;
}

// Each of these must be in the shipped template exactly once and be gone from a built script. A
// new builder label belongs in one of these lists, or neither check covers it.
const char* const kBuilderLabelsOnce[] = {PYTHON_LABEL_SUPPORT_MODULES_PATH,
                                          PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH,
                                          PYTHON_LABEL_CUSTOM_COMMAND_GLOBALS_LIST,
                                          PYTHON_LABEL_KINETROVE_COMMAND_CALL,
                                          PYTHON_LABEL_CUSTOM_COMMAND_MODULE_NAME,
                                          PYTHON_LABEL_JOB_ID,
                                          PYTHON_LABEL_DO_RELOAD_FLAG};
// Each of these comes as a pair around a block of the template, and the builder refuses any count
// other than two.
const char* const kBuilderLabelsTwice[] = {PYTHON_LABEL_RUN_AS_MODULE_COMMENT_BLOCK,
                                           PYTHON_LABEL_RUN_INLINE_CODE_COMMENT_BLOCK};
// The builder has to leave these in place: a built script still holds each one once, for the job
// server to fill.
const char* const kJobServerLabels[] = {PYTHON_LABEL_INLINE_CODE, PYTHON_LABEL_RUN_AS_MODULE_FLAG};

// Some tests edit or delete the template, so every test gets an installation of its own, set up
// before it and released after it. The tests build through the helpers here and then look at the
// script text or the error text.
class PythonJobBuilder : public ::testing::Test {
 protected:
  // HUB_TEST_TMP must be set in the environment, since a std::string cannot be made from a null
  // pointer.
  void SetUp() override {
    install = std::make_unique<PythonInstall>(
        std::string(std::getenv("HUB_TEST_TMP")) + "/install/", /*copySources=*/true);
  }
  void TearDown() override { install.reset(); }

  // Takes the inputs first, while createPythonCustomCommandJob takes the outputs before the
  // inputs. The fixed arguments make a master script job that calls no other commands, has no
  // notification window and times out after 30 seconds; the test of the job's own fields relies on
  // these values.
  IPtr<ICustomCommandJob_pyscript> build(const TDynamicNameVariantPairArray& inputs = {},
                                         const TDynamicNameVariantPairArray& outputs = {},
                                         bool reload = false, const std::string& module = "echo") {
    return createPythonCustomCommandJob(pytest::kRobot, true, false, reload, outputs, inputs, 0, 30,
                                        module);
  }
  // Gives the message of the error that the build raises. A build that succeeds gives "<no
  // exception>" instead, so it fails the comparison with the expected message and does not pass
  // unnoticed.
  std::string buildError(const TDynamicNameVariantPairArray& inputs = {}) {
    return raisedMessage([&] { build(inputs); });
  }
  // Replaces the first match only. The ASSERT macros leave just this helper, so after a failed
  // edit the calling test is marked as failed but still runs on with the template as it was.
  void editTemplate(const std::string& from, const std::string& to) {
    std::string text = readText(install->templateFile());
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(plat::writeWholeFile(install->templateFile(), text));
  }

  // Owns the installation for the length of one test; its folders and template path are what the
  // expected texts are made from.
  std::unique_ptr<PythonInstall> install;
};

// The other tests build from the installed template, so the label counts they expect hold only if
// the shipped files equal the sources and the source template has the right number of each label.
TEST(PythonSupportModules, TheShippedCopyIsTheSourcesAndTheTemplateHoldsEachLabelAsOften) {
  for (const char* file : {PYTHON_SHELL_SCRIPT_TEMPLATE_FILE, PYTHON_ABORT_THREAD_SCRIPT_FILE,
                           PYTHON_CHECK_COMPLETION_SCRIPT_FILE, PYTHON_MODULE_TEMPLATE_FILE}) {
    SCOPED_TRACE(file);
    const std::string source = readText(pytest::sourceSupportFolder() + file);
    // Without this, two empty texts would compare as equal and the check below would prove
    // nothing.
    EXPECT_FALSE(source.empty());
    EXPECT_EQ(readText(pytest::shippedSupportFolder() + file), source);
  }
  const std::string shell =
      readText(pytest::sourceSupportFolder() + PYTHON_SHELL_SCRIPT_TEMPLATE_FILE);
  for (const char* name : kBuilderLabelsOnce) EXPECT_EQ(occurrences(shell, label(name)), 1) << name;
  for (const char* name : kBuilderLabelsTwice)
    EXPECT_EQ(occurrences(shell, label(name)), 2) << name;
  for (const char* name : kJobServerLabels) EXPECT_EQ(occurrences(shell, label(name)), 1) << name;
  // The support scripts name the flags of the job's thread.
  EXPECT_NE(readText(pytest::sourceSupportFolder() + PYTHON_CHECK_COMPLETION_SCRIPT_FILE)
                .find(PYTHON_JOB_COMPLETED_FLAG),
            std::string::npos);
  EXPECT_NE(readText(pytest::sourceSupportFolder() + PYTHON_ABORT_THREAD_SCRIPT_FILE)
                .find(PYTHON_JOB_ABORTED_GRACEFULLY_FLAG),
            std::string::npos);
  // These markers are looked for as plain text, so rewording the module template must keep them
  // letter for letter.
  const std::string module = readText(pytest::sourceSupportFolder() + PYTHON_MODULE_TEMPLATE_FILE);
  for (const char* marker : {PYTHON_GLOBAL_DECLARATION_BEGIN, PYTHON_GLOBAL_DECLARATION_END,
                             PYTHON_GLOBAL_COMMENT, PYTHON_COMMAND_FUNCTION_HEAD})
    EXPECT_NE(module.find(marker), std::string::npos) << marker;
}

TEST(PythonSupportModules, TheTemplateIsReadFromTheProgramFolderNotTheCurrentOne) {
  // The program file in the source data folder: its PythonSupportModules/ is the sources'.
  PythonInstall fromSources(pytest::sourceSupportFolder() + "../", /*copySources=*/false);
  // Paths are compared as text, so the ".." stays in the expected folder; a path that had been
  // normalized would not match.
  EXPECT_EQ(getPythonSupportModulesFolder(),
            pytest::sourceSupportFolder() + "../" + std::string(PYTHON_SUPPORT_MODULES_FOLDER));
  // The current folder belongs to the whole process. It is put back before any check that could
  // leave the test, so that later tests do not start in the wrong folder.
  const std::string before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(std::getenv("HUB_TEST_TMP")));  // no PythonSupportModules/ here
  IPtr<ICustomCommandJob_pyscript> job;
  // A refused build becomes a text here and does not leave the test, so the line that restores the
  // current folder still runs.
  const std::string error = raisedMessage([&] {
    job = createPythonCustomCommandJob(pytest::kRobot, true, false, false, {}, {}, 0, 5, "m");
  });
  SetCurrentDir(before);
  EXPECT_EQ(error, "<no exception>");
  ASSERT_TRUE(job);
  // The class comes from the template, so finding it shows that the script was really built from
  // the file in the program folder.
  EXPECT_NE(job->getPythonScript().find("class KinetroveCommandThread"), std::string::npos);
}

TEST_F(PythonJobBuilder, EveryBuilderLabelIsFilledAndTheJobServersAreLeft) {
  // The output variable has an empty value because only its name goes into the script.
  auto job = build(pairs({{"speed", "3"}}), pairs({{"result", ""}}));
  const std::string script = job->getPythonScript();
  for (const char* name : kBuilderLabelsOnce)
    EXPECT_EQ(occurrences(script, label(name)), 0) << name;
  for (const char* name : kBuilderLabelsTwice)
    EXPECT_EQ(occurrences(script, label(name)), 0) << name;
  for (const char* name : kJobServerLabels) EXPECT_EQ(occurrences(script, label(name)), 1) << name;
  // The ID differs from job to job, so the expected literal is made from the job itself. The line
  // break in the searched text makes sure that nothing follows the literal.
  EXPECT_NE(script.find("theJobID = " + pythonStringLiteral(job->getJobID()) + "\n"),
            std::string::npos);
  EXPECT_NE(script.find("theModuleName = 'echo'\n"), std::string::npos);
  EXPECT_NE(script.find("theModulePath = " + escapePathForPython(install->scriptFolder(), true)),
            std::string::npos);
  EXPECT_NE(
      script.find("theSupportModulesPath = " + escapePathForPython(install->supportFolder(), true)),
      std::string::npos);
  EXPECT_NE(script.find("theReloadModule = False\n"), std::string::npos);
  EXPECT_NE(script.find("theOutputVariableNames = list(['result'])\n"), std::string::npos);
  EXPECT_NE(script.find("theModule.kinetroveCommand(speed='3')"), std::string::npos);
  // Two labels with two placeholders each make four places to fill: two of them open a comment
  // block and two hold the neutralized form.
  EXPECT_EQ(occurrences(script, PYTHON_COMMENT_BLOCK_OPEN), 2);
  EXPECT_EQ(occurrences(script, PYTHON_COMMENT_BLOCK_NEUTRALIZED), 2);
  EXPECT_NE(build({}, {}, /*reload=*/true)->getPythonScript().find("theReloadModule = True\n"),
            std::string::npos);

  // The job's own fields.
  EXPECT_EQ(job->getModuleName(), "echo");
  // From here on the values are the fixed arguments of build(). The second job below turns both
  // flags round and passes another window, which shows that they are carried through and are not
  // constants.
  EXPECT_TRUE(job->getIsMasterScriptJob());
  EXPECT_FALSE(job->getCallsOtherKinetroveCommands());
  EXPECT_EQ(job->getTimeOutSeconds(), 30);
  EXPECT_EQ(job->getNotificationWindowHandle(), HWND(0));
  ASSERT_EQ(job->getInputParameters()->size(), 1u);
  EXPECT_EQ(VarToStr((*job->getInputParameters())[0].value), "3");
  ASSERT_EQ(job->getOutputVariables()->size(), 1u);
  EXPECT_EQ((*job->getOutputVariables())[0].name, "result");
  auto other =
      createPythonCustomCommandJob(pytest::kRobot, false, true, false, {}, {}, HWND(77), 0, "echo");
  EXPECT_FALSE(other->getIsMasterScriptJob());
  EXPECT_TRUE(other->getCallsOtherKinetroveCommands());
  EXPECT_EQ(other->getNotificationWindowHandle(), HWND(77));
  // Two jobs for the same module still get different IDs.
  EXPECT_NE(other->getJobID(), job->getJobID());
}

TEST_F(PythonJobBuilder, TheCallPassesEachValueAsALiteral) {
  struct Case {
    TDynamicNameVariantPairArray inputs;
    const char* call;
  };
  // Values are passed as quoted text whatever their variant type: the integer -5 arrives as
  // n='-5', and an empty value as '' with its name kept.
  const Case cases[] = {
      {{}, "kinetroveCommand()"},
      {pairs({{"a", "1"}, {"b", "2"}}), "kinetroveCommand(a='1', b='2')"},
      {pairs({{"_x9", ""}}), "kinetroveCommand(_x9='')"},
      {{{"n", Variant(int32_t(-5)), ""}}, "kinetroveCommand(n='-5')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The added parenthesis closes the expression that the template puts around the call. With the
    // line break after it, the match covers the complete argument list, so a surplus argument
    // would be noticed.
    EXPECT_NE(build(c.inputs)->getPythonScript().find(std::string("theModule.") + c.call + ")\n"),
              std::string::npos);
  }
}

// This works because the literal writes each dollar sign as \x24. A value holding
// [$PYTHON_JOB_ID$] enters the script as [\x24PYTHON_JOB_ID\x24], which a later substitution no
// longer recognizes as a placeholder.
TEST_F(PythonJobBuilder, AHostileValueStaysOneLiteralAndFillsNoLabel) {
  // Quotes, a backslash, line breaks, an attempt to end the string and run code, 8-bit text,
  // and the placeholders of labels filled after the call (by the builder and by the job server).
  const std::string value = "say \"hi\" C:\\dir\\\nnext\r'); import os; ('\xE9\x80\x81 [$" +
                            std::string(PYTHON_LABEL_JOB_ID) + "$] [$" + PYTHON_LABEL_INLINE_CODE +
                            "$] [$" + PYTHON_LABEL_RUN_AS_MODULE_COMMENT_BLOCK + "$]";
  auto job = build(pairs({{"value", value}}));
  const std::string script = job->getPythonScript();
  // The first closing parenthesis ends the call, the second ends the expression around it in the
  // template.
  const std::string call = "theModule.kinetroveCommand(value=" + pythonStringLiteral(value) + "))";
  EXPECT_NE(script.find(call), std::string::npos) << script;
  // The literal is one line of ASCII, and the script holds each label only as the template does.
  const size_t at = script.find(call);
  // Cuts from the call to the next line break. A raw line break from the value would shorten this
  // piece, and the comparison with the whole call would fail.
  const std::string line = script.substr(at, script.find('\n', at) - at);
  EXPECT_EQ(line, call);
  for (char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 && c >= 0x20) << int(c);
  EXPECT_EQ(occurrences(script, label(PYTHON_LABEL_INLINE_CODE)), 1);
  EXPECT_EQ(occurrences(script, label(PYTHON_LABEL_JOB_ID)), 0);
  // The opening quote of this text would match even when escaped, but the closing one has a
  // backslash between it and the parenthesis, as in (\', so only an unescaped value could give a
  // match.
  EXPECT_EQ(occurrences(script, "'); import os; ('"), 0);
  // The job's input keeps the value as it came.
  EXPECT_EQ(VarToStr((*job->getInputParameters())[0].value), value);
}

// The name is written into the call as bare code, where it cannot be escaped like a value, so it
// has to be refused. "a=1,os=2" would add an argument and "x)" would end the call early.
TEST_F(PythonJobBuilder, AParameterNameThatIsNoIdentifierIsRefused) {
  // The accented name is refused too, although Python 3 itself accepts such letters in
  // identifiers.
  for (const char* name : {"", "1a", "a b", "a=1,os=2", "x)", "caf\xE9", "a-b"}) {
    SCOPED_TRACE(name);
    // The valid pair comes first, so the check has to go through the later names as well. The
    // message ends with the refused name, which leaves it blank after the colon for the empty one.
    EXPECT_EQ(buildError(pairs({{"ok", "1"}, {name, "v"}})),
              std::string("(createPythonCustomCommandJob) The input parameter name is not a "
                          "Python identifier: ") +
                  name);
  }
}

// Output names stand in a list of literals, not in code, so unlike an input name a name such as
// b'c is accepted and escaped.
TEST_F(PythonJobBuilder, NoOutputVariablesLeaveTheGlobalsListEmpty) {
  EXPECT_NE(build()->getPythonScript().find("theOutputVariableNames = list()\n"),
            std::string::npos);
  // Names are literals too.
  EXPECT_NE(build({}, pairs({{"a", ""}, {"b'c", ""}}))
                ->getPythonScript()
                .find("theOutputVariableNames = list(['a','b\\'c'])\n"),
            std::string::npos);
}

TEST_F(PythonJobBuilder, ALabelTheTemplateHasTwiceIsFilledTwice) {
  // The search text includes the assignment, so the edit hits that line, and the replacement adds
  // a second line with the same placeholder.
  editTemplate("theModulePath = " + label(PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH),
               "theModulePath = " + label(PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH) +
                   "\ntheModulePathAgain = " + label(PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH));
  const std::string script = build()->getPythonScript();
  const std::string path = escapePathForPython(install->scriptFolder(), true);
  // The line break directly after the path shows that the whole placeholder was replaced on both
  // lines.
  EXPECT_NE(script.find("theModulePath = " + path + "\n"), std::string::npos);
  EXPECT_NE(script.find("theModulePathAgain = " + path + "\n"), std::string::npos);
  EXPECT_EQ(occurrences(script, label(PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH)), 0);
}

TEST_F(PythonJobBuilder, ATemplateWithoutALabelIsRefusedWithItsText) {
  const std::string in = " in the Python Custom Command shell script.";
  const std::string pre = "(createPythonCustomCommandJob) Unable to find the substitution label";
  struct Case {
    const char* name;
    std::string message;
  };
  // The messages are compared whole, so a change of wording in the builder has to be made here
  // too.
  const Case cases[] = {
      {PYTHON_LABEL_CUSTOM_COMMAND_MODULE_NAME, pre + " PYTHON_CUSTOM_COMMAND_MODULE_NAME" + in},
      {PYTHON_LABEL_SUPPORT_MODULES_PATH, pre + " for the python support modules path" + in},
      {PYTHON_LABEL_CUSTOM_COMMAND_MODULE_PATH, pre + " for the Custom Command's module path" + in},
      {PYTHON_LABEL_DO_RELOAD_FLAG, pre + " for the Reload Module Flag" + in},
      {PYTHON_LABEL_CUSTOM_COMMAND_GLOBALS_LIST,
       pre + " for the module's global variables name list" + in},
      {PYTHON_LABEL_KINETROVE_COMMAND_CALL, pre + " for the Kinetrove command call" + in},
      {PYTHON_LABEL_JOB_ID, pre + " for the Python Job ID" + in},
  };
  // Every case starts again from this full text. If the edits added up, several labels would be
  // lacking at once and the message could name a different one.
  const std::string shipped = readText(install->templateFile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = shipped;
    const std::string placeholder = label(c.name);
    // Relies on the placeholder being in the shipped template: if the search found nothing,
    // replace would throw std::out_of_range and end the test.
    text.replace(text.find(placeholder), placeholder.size(), "None");
    ASSERT_TRUE(plat::writeWholeFile(install->templateFile(), text));
    // The builder reads the template anew for each job; otherwise the edit made in this round
    // would have no effect on the message.
    EXPECT_EQ(buildError(), c.message);
  }
}

// One placeholder leaves a block without its other end, and a third has no partner, so both counts
// give the same message as a missing pair.
TEST_F(PythonJobBuilder, ACommentBlockLabelOtherThanTwiceIsRefused) {
  const std::string shipped = readText(install->templateFile());
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {PYTHON_LABEL_RUN_INLINE_CODE_COMMENT_BLOCK,
       "(createPythonCustomCommandJob) Unable to find the substitution label pair for commenting "
       "out the Run Inlne Code code in the Python Custom Command shell script."},
      {PYTHON_LABEL_RUN_AS_MODULE_COMMENT_BLOCK,
       "(createPythonCustomCommandJob) Unable to find the substitution label pair for commenting "
       "out the Run As Module code in the Python Custom Command shell script."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string placeholder = label(c.name);
    // Once: the second one taken out.
    std::string once = shipped;
    // Searching from the end takes out the second placeholder and keeps the first.
    once.replace(once.rfind(placeholder), placeholder.size(), "");
    ASSERT_TRUE(plat::writeWholeFile(install->templateFile(), once));
    EXPECT_EQ(buildError(), c.message);
    // Three times.
    ASSERT_TRUE(plat::writeWholeFile(install->templateFile(), shipped + placeholder + "\n"));
    // The text written just before starts from the shipped one, not from the shortened one, so the
    // count is two plus one.
    EXPECT_EQ(buildError(), c.message);
  }
}

TEST_F(PythonJobBuilder, AMissingTemplateIsRefused) {
  // Only the test's own installation loses its template; the next test sets up a new one.
  ASSERT_TRUE(DeleteFile(install->templateFile()));
  EXPECT_EQ(buildError(),
            "(createPythonCustomCommandJob) Unable to read the Python Custom Command shell "
            "script: " +
                install->templateFile());
}

TEST_F(PythonJobBuilder, AModuleFoundMoreThanOnceIsRefusedWithEveryLocation) {
  // A folder of the interpreter's own search path (PYTHONPATH).
  const std::string configured = pytest::pythonSiteFolder();
  // Found once (in any one folder), or not at all: a job.
  EXPECT_TRUE(build({}, {}, false, "nowhere"));
  // The first copy goes into the robot's script folder. One copy is still fine, and the two
  // written after the next build raise the count to three.
  install->writeModule("echo", "def kinetroveCommand():\n    pass\n");
  EXPECT_TRUE(build());
  ASSERT_TRUE(plat::writeWholeFile(configured + "echo.py", ""));
  ASSERT_TRUE(plat::writeWholeFile(install->supportFolder() + "echo.py", ""));
  // The error is caught by its own type because its fields are checked as well as its message,
  // which raisedMessage alone would not give.
  try {
    build();
    ADD_FAILURE() << "no error";
  } catch (const EPythonRunCommandThread_MultipleModulesError& e) {
    EXPECT_EQ(e.ModuleName, "echo");
    EXPECT_EQ(e.ScriptFolder, install->scriptFolder());
    // Must stop the test on a wrong count, since the loop below indexes three entries.
    ASSERT_EQ(e.FoundAt.size(), 3u);
    // In the sorted order of the folders: the interpreter's (hub-pysite-<pid>/), then the
    // settings folder (appdata/) and the installation (install/) of the test's own root.
    const std::vector<std::string> folders = {configured, install->scriptFolder(),
                                              install->supportFolder()};
    std::string listed;
    // FoundAt holds full file names, while the message lists only the folders, each after four
    // spaces and with nothing else between them.
    for (size_t i = 0; i < folders.size(); ++i) {
      EXPECT_EQ(e.FoundAt[i], folders[i] + "echo.py");
      listed += "    " + folders[i];
    }
    EXPECT_EQ(e.Message,
              "You have more than one copy of this Command's Python script file on the Python "
              "system path.\r\n"
              "This not allowed.  Listed below is each location where the script file was "
              "found.\r\n"
              "Use the list to locate the correct one and eliminate or rename the other "
              "copies.\r\n"
              "\r\n"
              "Directory locations on the Python system path where the module named \"echo\" "
              "was found: " +
                  listed +
                  "\r\n"
                  "Please delete the script files named \"echo\" that are not in the path shown "
                  "below:    " +
                  install->scriptFolder() + "\r\n");
  }
}

// The interpreter's search path is Debian's own "python3" path in the same environment, item for
// item (-P leaves out the current folder, which the embedded interpreter does not have), each
// with the separator; a module on it is found there alone.
TEST_F(PythonJobBuilder, TheModuleSearchPathIsTheInterpretersOwn) {
  const std::string site = pytest::pythonSiteFolder();
  std::vector<std::string> expected;
  // The child process inherits this environment, PYTHONPATH included. The shell leaves the
  // backslash and n inside the double quotes alone, so Python itself turns them into the line
  // break that separates the items.
  FILE* out = ::popen("/usr/bin/python3 -P -c \"import sys; print('\\n'.join(sys.path))\"", "r");
  ASSERT_TRUE(out);
  std::string text;
  char buffer[4096];
  // Reads until the end of the output, where fread gives 0; text can therefore be longer than the
  // buffer.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  // Closing waits for the child and gives its exit status, so a Python that failed to run stops
  // the test here and is not taken for a short path.
  ASSERT_EQ(::pclose(out), 0);
  // Each item ends at a line break, the last one too because print adds one: "/a\n/b\n" gives
  // "/a/" and "/b/". Text without a closing line break would be dropped.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    expected.push_back(text.substr(start, end - start) + "/");
  // Also makes sure that there is a first entry for the check of the front below.
  ASSERT_GE(expected.size(), 3u) << text;
  EXPECT_EQ(getPythonSysPath(), expected);
  EXPECT_EQ(expected.front(), site) << "PYTHONPATH comes first";

  // A module on that path alone: the job is built for it, and the path is where it was found
  // (a second copy in the robot's script folder lists both).
  ASSERT_TRUE(plat::writeWholeFile(site + "onpath.py", "def kinetroveCommand():\n    pass\n"));
  EXPECT_TRUE(build({}, {}, false, "onpath"));
  install->writeModule("onpath", "");
  try {
    build({}, {}, false, "onpath");
    ADD_FAILURE() << "no error";
  } catch (const EPythonRunCommandThread_MultipleModulesError& e) {
    // The expected order matters: the interpreter's folder comes before the script folder, as in
    // the test with three copies.
    EXPECT_EQ(e.FoundAt, (std::vector<std::string>{site + "onpath.py",
                                                   install->scriptFolder() + "onpath.py"}));
  }
}

// Any thread may ask while the interpreter runs; the program starts it once.
TEST_F(PythonJobBuilder, TheSearchPathIsReadOnAnyThreadAndTheInterpreterStartsOnce) {
  const std::vector<std::string> here = getPythonSysPath();
  std::vector<std::string> there;
  // The worker is joined before its result is read, so the two threads never use the vector at the
  // same time.
  std::thread worker([&] { there = getPythonSysPath(); });
  worker.join();
  EXPECT_EQ(there, here);
  // The search path has been read by now, so the interpreter is running and a second one must be
  // refused by the constructor.
  EXPECT_EQ(raisedMessage([] { TPythonInterpreter again; }),
            "(TPythonInterpreter.Create) The Python interpreter starts once per process and has "
            "been started already.");
}

// The object bridge: the sequence helper's refusal, Python's exceptions with Python's text,
// items and texts of a sequence.
TEST_F(PythonJobBuilder, TheObjectBridgeRaisesPythonsTextAndRefusesANonSequence) {
  const Variant sys = TPythonVariantType::importModule("sys");
  EXPECT_TRUE(TPythonVariantType::isPythonVariant(sys));
  EXPECT_FALSE(TPythonVariantType::isSequence(sys));
  const std::string refused = "(pyutilSequenceToStringArray) Object is not a Python sequence.";
  // Two Python objects that are no sequences, then two variants that hold no Python object at all.
  // The plain text "abc" is refused as well, although a Python string, as used further down, is
  // accepted.
  for (const Variant& notASequence :
       {sys, TPythonVariantType::getAttribute(sys, "maxsize"), Variant("abc"), Variant()})
    EXPECT_EQ(raisedMessage([&] { pyutilSequenceToStringArray(notASequence, true); }), refused);

  EXPECT_EQ(raisedMessage([] { TPythonVariantType::importModule("no_such_module_here"); }),
            "(TPythonVariantType.importModule) ModuleNotFoundError: No module named "
            "'no_such_module_here'");
  EXPECT_EQ(raisedMessage([&] { TPythonVariantType::getAttribute(sys, "nothing"); }),
            "(TPythonVariantType.getAttribute) AttributeError: module 'sys' has no attribute "
            "'nothing'");
  // Python's string.digits is "0123456789", so position and character agree: item 3 is "3", and 10
  // is the first index past the end.
  const Variant letters =
      TPythonVariantType::getAttribute(TPythonVariantType::importModule("string"), "digits");
  EXPECT_EQ(TPythonVariantType::length(letters), 10);
  EXPECT_EQ(raisedMessage([&] { TPythonVariantType::getItem(letters, 10); }),
            "(TPythonVariantType.getItem) IndexError: string index out of range");
  EXPECT_EQ(pyutilSequenceToStringArray(letters, false)[3], "3");
  // With the second argument true each item gets a trailing separator, which is the form that
  // folder lists such as the search path have.
  EXPECT_EQ(pyutilSequenceToStringArray(letters, true)[9], "9/");
  // This is the largest signed 64-bit number, so the expected text holds for a 64-bit Python.
  EXPECT_EQ(TPythonVariantType::toText(TPythonVariantType::getAttribute(sys, "maxsize")),
            "9223372036854775807");
  EXPECT_EQ(raisedMessage([] { TPythonVariantType::toText(Variant(1)); }),
            "(TPythonVariantType.toText) The variant does not hold a Python object.");
}

// The script can hold the input values of a job, so its file is readable by the owner alone and
// lives only as long as the job object.
TEST_F(PythonJobBuilder, EachJobsScriptIsInAPrivateFileThatGoesWithTheJob) {
  auto job = build(pairs({{"a", "1"}}));
  auto second = build();
  const std::string file = job->getPackagedScriptFileName();
  ASSERT_FALSE(file.empty());
  EXPECT_NE(file, second->getPackagedScriptFileName());
  EXPECT_EQ(ExtractFilePath(file), GetAppTempFolder());
  EXPECT_EQ(ExtractFileExt(file), ".py");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: 0600 is read and write for the
  // owner and nothing for the group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readText(file), job->getPythonScript());
  // Another holder keeps the job, and with it the file, until the last one lets go.
  IPtr<ICustomCommandJob> holder(job.get());
  // The holder was made from the plain pointer yet shares ownership, because the count belongs to
  // the job object and not to the smart pointer. Letting go of the first reference therefore
  // leaves the file in place.
  job = nullptr;
  EXPECT_TRUE(FileExists(file));
  holder = nullptr;
  EXPECT_FALSE(FileExists(file));
  // The end of one job removes its own file only; the second job is still held and keeps its
  // script.
  EXPECT_TRUE(FileExists(second->getPackagedScriptFileName()));
  // A job made elsewhere (the factory, a job text) has no such file.
  EXPECT_EQ(IPtr<ICustomCommandJob_pyscript>(
                new TCustomCommandJob_pyscript(false, false, "m", "print(1)"))
                ->getPackagedScriptFileName(),
            "");
}

}  // namespace
