#pragma once
// The system's texts as Python string literals, so that a text put into a Python program is
// always data and never syntax: whatever it holds (quotes, backslashes, line breaks, "[$" of a
// placeholder label, bytes of 0x80 and above) it stays one literal, never ends the string and
// reads back as exactly its text. The literals are plain ASCII, so they mean the same in a
// script file of any encoding. Any thread; no state.
//
//   pythonStringLiteral("it's \"x\"\n")        -> 'it\'s \"x\"\x0a'
//   pythonStringLiteral("\x80")                 -> '\u20ac'   (the euro sign of Windows-1252)
//   escapePathForPython("/home/ann/pyscript/", true) -> "/home/ann/pyscript"
#include <string>
#include <string_view>

// A Windows-1252 text as a single-quoted literal: the quotes, the backslash and "$" escaped,
// every byte below 0x20 and 0x7F as \xNN, every byte of 0x80 and above as the escape of its
// Windows-1252 character (0x80 -> \u20ac, 0xE9 -> \xe9; the five bytes the code page leaves
// unassigned as the control characters of their value). The script therefore receives the
// text's characters; the job server hands them back as Windows-1252.
std::string pythonStringLiteral(std::string_view text);

// A path for a Python program: the OS path ("/" separators) without a trailing "/" (the root
// stays "/"), escaped like a literal's inside, except that a byte of 0x80 and above is written
// as the character Python's file-system decoding makes of that byte (\udcNN), so that the
// interpreter opens exactly the bytes of the path. With quote, wrapped in double quotes (a whole
// literal); without, the escaped text to put inside one.
std::string escapePathForPython(std::string_view path, bool quote);
