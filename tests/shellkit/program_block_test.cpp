// What the program blocks share: the usage text (the dummy first token's rule between the
// program's description and its switches) and the question whether help was asked for.
#include "shellkit/program_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgramBlock, UsageTextFramesTheProgramsSwitches) {
  // The switches text goes in unchanged between the fixed paragraph about the dummy token and the
  // closing --help line, so it has to bring its own indentation and its final line break.
  EXPECT_EQ(programUsageText("hubrion", "The robot server.",
                             "  restarted        written by the server when it restarts itself "
                             "after Skype\n"
                             "                   authorization\n"),
            "Usage: hubrion [SDGBPUCFZKWR=kscesgdfs] [name=value ...]\n"
            "The robot server. Its arguments are name=value pairs; a first argument that is the "
            "dummy\n"
            "token SDGBPUCFZKWR=kscesgdfs (the command line of every program the system starts "
            "begins\n"
            "with it) is skipped.\n"
            "  restarted        written by the server when it restarts itself after Skype\n"
            "                   authorization\n"
            "  --help           this text\n");
}

TEST(ProgramBlock, HelpIsAskedByEitherSpellingAnywhere) {
  struct Case {
    std::vector<std::string> args;
    bool asked;
  };
  // The first entry stands for the program's own name. The last two cases show that an argument
  // has to match as a whole: "help" lacks the dashes and "--helpme" goes on too long.
  const Case cases[] = {
      {{"remlink"}, false},
      {{"remlink", "--help"}, true},
      {{"remlink", "SDGBPUCFZKWR=kscesgdfs", "-h"}, true},
      {{"remlink", "skypeInstance=2", "--help"}, true},
      {{"remlink", "help"}, false},
      {{"remlink", "--helpme"}, false},
  };
  for (const Case& c : cases) {
    // The pointers refer to the strings in c.args, which outlive the call. No null pointer ends
    // this array, so the count passed is its one bound.
    std::vector<char*> argv;
    for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
    EXPECT_EQ(programHelpAsked(int(argv.size()), argv.data()), c.asked) << c.args.back();
  }
}

}  // namespace
