/*
 * Tests how program arguments become named, typed values, how they are looked up, and how a
 * restart rebuilds the command line. The arguments, the program path and the program starter are
 * overridden, so no test depends on the real process or launches anything. A test sets its
 * arguments first and then calls the helpers, which read them from the override. The program path
 * comes out as the first pair, exeName, so argument n is pair n.
 */
#include "foundation/settings/command_line_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings/app_settings.h"
#include "plat/command_line.h"
#include "vcl/application.h"

namespace {

const char* const kProgram = "/opt/veltrane/bin/A_emotiv.exe";

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { setProgramFilePathOverride(kProgram); }
  void TearDown() override {
    setCommandLineArgumentsOverride(std::nullopt);
    setProgramFilePathOverride("");
    setProgramStarter(nullptr);
    // restartApplication leaves the application terminated, which would otherwise carry over into
    // later tests.
    vcl::resetApplication();
  }
  // The arguments after the program, as a Windows-style command line gives them.
  void commandLine(const std::string& text) {
    // The splitter takes a whole command line, so a dummy program name goes in front and is
    // removed again; the override holds just the arguments.
    std::vector<std::string> args = plat::splitCommandLine("prog " + text);
    args.erase(args.begin());
    setCommandLineArgumentsOverride(args);
  }
  // Bypasses splitting and quoting, for arguments that are awkward to spell on a command line,
  // such as empty or blank ones.
  void arguments(std::vector<std::string> args) {
    setCommandLineArgumentsOverride(std::move(args));
  }
};

struct ExpectedPair {
  const char* name;
  TVarType type;
  const char* text;
};

void expectPairs(const TDynamicNameVariantPairArray& pairs,
                 const std::vector<ExpectedPair>& expected) {
  // A size mismatch leaves the helper here, so the loop below cannot index past the end of pairs.
  ASSERT_EQ(pairs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("pair " + std::to_string(i));
    EXPECT_EQ(pairs[i].name, expected[i].name);
    EXPECT_EQ(pairs[i].value.VType(), expected[i].type);
    EXPECT_EQ(pairs[i].value.AsString(), expected[i].text);
  }
}

TEST_F(CommandLineTest, FiveArgumentsOfTheDesign) {
  // The blank makes "restarted =7" two arguments: a switch without a value, and one with an empty
  // name. The second is named Parm4 after its position counted from 1, and its 7 is dropped.
  commandLine(R"(job="C:\My Jobs\first.jbx" skypeInstance=2 restarted =7 ratio=0.5)");
  TDynamicNameVariantPairArray pairs;
  commandLineToNameVariantPairs(pairs);
  expectPairs(pairs, {{"exeName", varString, kProgram},
                      {"job", varString, R"(C:\My Jobs\first.jbx)"},
                      {"skypeInstance", varInteger, "2"},
                      {"restarted", varString, ""},
                      {"Parm4", varString, ""},
                      {"ratio", varDouble, "0.5"}});
  EXPECT_EQ(pairs[2].value.AsInteger(), 2);
  EXPECT_EQ(pairs[5].value.AsDouble(), 0.5);
}

TEST_F(CommandLineTest, NamesAndTypedValues) {
  // Names and values are trimmed, and the first = ends the name, so eq=a=b yields a=b. 2147483647
  // still fits a 32-bit integer, while 3000000000 becomes a double. Number-like text such as 1e5,
  // a lone dot or 12ab stays a string.
  arguments({" spaced name =  value with blanks  ", "neg=-12", "big=3000000000", "exp=1e5", "dot=.",
             "eq=a=b", "", "=", "   ", "Flag", "text=12ab", "max=2147483647", "frac=-0.25",
             "tagged=#1"});
  TDynamicNameVariantPairArray pairs;
  commandLineToNameVariantPairs(pairs);
  // The empty argument, the lone = and the blanks are numbers 7, 8 and 9, hence Parm7 to Parm9.
  expectPairs(pairs, {{"exeName", varString, kProgram},
                      {"spaced name", varString, "value with blanks"},
                      {"neg", varInteger, "-12"},
                      {"big", varDouble, "3000000000"},
                      {"exp", varString, "1e5"},
                      {"dot", varString, "."},
                      {"eq", varString, "a=b"},
                      {"Parm7", varString, ""},
                      {"Parm8", varString, ""},
                      {"Parm9", varString, ""},
                      {"Flag", varString, ""},
                      {"text", varString, "12ab"},
                      {"max", varInteger, "2147483647"},
                      {"frac", varDouble, "-0.25"},
                      {"tagged", varString, "#1"}});
}

TEST_F(CommandLineTest, OnlyTheProgramWithoutArguments) {
  arguments({});
  // The output array is replaced, not extended, so the stale entry must be gone.
  TDynamicNameVariantPairArray pairs{{"stale", Variant(1), ""}};
  commandLineToNameVariantPairs(pairs);
  expectPairs(pairs, {{"exeName", varString, kProgram}});
  EXPECT_FALSE(wasStartedAsRestart());
  // exeName is added by the parser and is not an argument, so the parameter lookup does not find
  // it.
  EXPECT_FALSE(hasCommandLineParam("exeName"));
}

TEST_F(CommandLineTest, ValueLookupIgnoresCase) {
  commandLine(R"(job="C:\a b\x.jbx" skypeInstance=2 email=a@b.example skypeinstance=3 restarted)");
  std::string value = "stale";
  EXPECT_TRUE(getCommandLineValue("SKYPEINSTANCE", value));
  EXPECT_EQ(value, "2");  // the first of two
  EXPECT_TRUE(getCommandLineValue("job", value));
  EXPECT_EQ(value, R"(C:\a b\x.jbx)");
  // A switch without = is found with an empty value, so the return value, not the text, tells
  // present from absent.
  EXPECT_TRUE(getCommandLineValue("Restarted", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(getCommandLineValue("azure", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(hasCommandLineParam("EMAIL"));
  EXPECT_FALSE(hasCommandLineParam("pipeLaunchRequestID"));
}

// Unlike the value lookup, this test is case-sensitive. The trimmed name must match as a whole and
// its value is ignored: restarted=1 counts, restarted2 does not, and in =restarted the word is the
// value.
TEST_F(CommandLineTest, RestartIsRecognisedOnlyAsSpelled) {
  const struct {
    std::vector<std::string> args;
    bool restarted;
  } cases[] = {
      {{"restarted"}, true},   {{"skypeInstance=2", " restarted "}, true},
      {{"restarted=1"}, true}, {{"Restarted"}, false},
      {{"RESTARTED"}, false},  {{"restarted2"}, false},
      {{"=restarted"}, false}, {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
    arguments(c.args);
    EXPECT_EQ(wasStartedAsRestart(), c.restarted);
  }
}

TEST_F(CommandLineTest, RestartKeepsTheOriginalSwitchesAndTerminates) {
  commandLine(R"(skypeInstance=2 email=a@b.example job="C:\My Jobs\x.jbx")");
  std::vector<std::pair<std::string, std::string>> started;
  setProgramStarter(
      [&](const std::string& path, const std::string& line) { started.emplace_back(path, line); });
  ASSERT_FALSE(Application->Terminated());

  restartApplication();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, kProgram);
  // Splitting the line again checks the arguments without fixing the quoting style. The path with
  // a blank must come back as one argument, and restarted is appended last.
  EXPECT_EQ(plat::splitCommandLine(started[0].second),
            (std::vector<std::string>{kProgram, "skypeInstance=2", "email=a@b.example",
                                      R"(job=C:\My Jobs\x.jbx)", "restarted"}));
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(CommandLineTest, ARestartedProgramRestartsWithRestartedOnce) {
  // The switch is already present, so it is neither added again nor moved to the end.
  arguments({"restarted", "skypeInstance=1"});
  std::string line;
  setProgramStarter([&](const std::string&, const std::string& l) { line = l; });
  restartApplication();
  EXPECT_EQ(plat::splitCommandLine(line),
            (std::vector<std::string>{kProgram, "restarted", "skypeInstance=1"}));
}

TEST_F(CommandLineTest, AStartThatFailsDoesNotTerminate) {
  arguments({});
  // Termination has to follow a successful start; otherwise a failed launch would end the running
  // program with no successor.
  setProgramStarter([](const std::string&, const std::string&) { throw std::runtime_error("no"); });
  EXPECT_THROW(restartApplication(), std::runtime_error);
  EXPECT_FALSE(Application->Terminated());
}

}  // namespace
