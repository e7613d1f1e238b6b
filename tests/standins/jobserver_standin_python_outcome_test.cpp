// The stand-in's reading of what a Python job printed, on texts Python writes: output lines
// among other output, a value holding "=" and encoded line ends, a chained exception (the last
// one counts), an exception without text, frames of other files, and UTF-8 taken to
// Windows-1252.
#include <gtest/gtest.h>

#include <string>

#include "python_outcome.h"

namespace {

using jsstandin::PythonOutcome;
using jsstandin::readPythonOutcome;

const char* const kScript = "/tmp/hub-jobserver-X.py";

TEST(JobserverStandinPythonOutcome, OutputLinesAreReadAmongOtherOutputAndALaterOneWins) {
  const PythonOutcome o = readPythonOutcome(
      "hello\n##OUTPUT a=1\nprint ##OUTPUT b=no\n##OUTPUT b=x=y%0Az%25\r\n##OUTPUT a=2\n", kScript);
  ASSERT_EQ(o.outputs.size(), 2u);
  EXPECT_EQ(o.outputs[0].first, "a");
  EXPECT_EQ(o.outputs[0].second, "2");
  EXPECT_EQ(o.outputs[1].first, "b");
  EXPECT_EQ(o.outputs[1].second, "x=y\nz%");
  EXPECT_FALSE(o.exception);
}

TEST(JobserverStandinPythonOutcome, TracebacksGiveTheLastExceptionAndTheScriptsLastLine) {
  struct Case {
    const char* name;
    std::string output;
    const char* className;
    const char* text;
    int line;
    const char* lastLine;
  };
  const std::string file = std::string("  File \"") + kScript + "\", line ";
  const Case cases[] = {
      {"chained",
       "Traceback (most recent call last):\n" + file +
           "2, in <module>\n    f()\n"
           "KeyError: 'k'\n\nDuring handling of the above exception, another exception "
           "occurred:\n\n"
           "Traceback (most recent call last):\n" +
           file + "4, in <module>\n    g()\n" + file +
           "9, in g\n    raise RuntimeError('second')\nRuntimeError: second\n",
       "RuntimeError", "second", 9, "RuntimeError: second"},
      {"in a module the script imported",
       "Traceback (most recent call last):\n" + file +
           "3, in <module>\n    helper.run()\n  File \"/usr/lib/helper.py\", line 40, in run\n"
           "    raise ValueError\nValueError\n",
       "ValueError", "", 3, "ValueError"},
      {"a dotted class and a text of two lines",
       "Traceback (most recent call last):\n" + file +
           "1, in <module>\n    raise mod.Custom('a\\nb')\nmod.Custom: a\nb\n",
       "mod.Custom", "a\nb", 1, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PythonOutcome o = readPythonOutcome(c.output, kScript);
    EXPECT_TRUE(o.exception);
    EXPECT_EQ(o.className, c.className);
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(o.lineNumber, c.line);
    EXPECT_EQ(o.lastLine, c.lastLine);
    EXPECT_EQ(o.variableName, "");
  }
}

TEST(JobserverStandinPythonOutcome, Utf8OutputBecomesWindows1252) {
  // é and € have bytes there; an emoji and a broken sequence do not.
  EXPECT_EQ(jsstandin::pythonOutputToWindows1252("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3z"),
            "a\xE9\x80?\?z");
}

}  // namespace
