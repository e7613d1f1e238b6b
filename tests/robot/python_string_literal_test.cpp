// Texts and paths as Python literals: every character that could end the string, break the
// line or start a label is escaped; 8-bit text as the characters of Windows-1252, 8-bit paths
// as the bytes the file system holds. (That a literal reads back in Python as the text is
// shown with the job server: tests/standins/jobserver_standin_python_job_test.cpp.)
#include "robot/python_string_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PythonStringLiteral, EscapesEverythingThatIsNotPlainText) {
  struct Case {
    std::string text;
    const char* literal;
  };
  const Case cases[] = {
      {"", "''"},
      {"plain text 1.5", "'plain text 1.5'"},
      {"it's", "'it\\'s'"},
      {"\"q\"", "'\\\"q\\\"'"},
      {"a\\b", "'a\\\\b'"},
      {"\n\r\t", "'\\x0a\\x0d\\x09'"},
      {std::string("\0\x7F", 2), "'\\x00\\x7f'"},
      {"'); import os; ('", "'\\'); import os; (\\''"},
      {"[$PYTHON_JOB_ID$]", "'[\\x24PYTHON_JOB_ID\\x24]'"},
      // Windows-1252: the euro sign, an accented letter, an unassigned byte, the last byte.
      {"\x80", "'\\u20ac'"},
      {"\xE9", "'\\xe9'"},
      {"\x81", "'\\x81'"},
      {"\x85\x99\xFF", "'\\u2026\\u2122\\xff'"},
  };
  for (const Case& c : cases) EXPECT_EQ(pythonStringLiteral(c.text), c.literal) << c.literal;
}

TEST(PythonStringLiteral, ALiteralIsOneLineOfAsciiWhateverTheBytes) {
  std::string every;
  for (int c = 0; c < 256; ++c) every += char(c);
  const std::string literal = pythonStringLiteral(every);
  ASSERT_GE(literal.size(), 2u);
  EXPECT_EQ(literal.front(), '\'');
  EXPECT_EQ(literal.back(), '\'');
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    const auto c = static_cast<unsigned char>(literal[i]);
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << i;
    EXPECT_NE(c, '$');
    if (c == '\\')
      ++i;  // the escaped character
    else
      EXPECT_TRUE(c != '\'' && c != '"') << i;
  }
}

TEST(EscapePathForPython, APathIsItsOsPathWithoutTheTrailingSeparator) {
  struct Case {
    std::string path;
    bool quote;
    const char* escaped;
  };
  const Case cases[] = {
      {"/home/ann/pyscript/", true, "\"/home/ann/pyscript\""},
      {"/home/ann/pyscript", true, "\"/home/ann/pyscript\""},
      {"/home/ann/pyscript/", false, "/home/ann/pyscript"},
      {"C:\\a\\b\\", true, "\"/a/b\""},
      {"/", true, "\"/\""},
      {"/it's \"x\"/", true, "\"/it\\'s \\\"x\\\"\""},
      {"/caf\xE9/", true, "\"/caf\\udce9\""},
      {"/a$b/", false, "/a\\x24b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(escapePathForPython(c.path, c.quote), c.escaped) << c.escaped;
}

}  // namespace
