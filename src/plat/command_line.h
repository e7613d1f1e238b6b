#pragma once
// Command-line texts by the Windows rules, so a command line the system builds reaches a started
// program as the same arguments.
//
// splitCommandLine follows the C runtime's rules (the variant of the runtimes from 2008 on):
//  - blanks and tabs outside quotes separate arguments; leading and trailing ones are ignored;
//  - a double quote toggles quoting and is removed; inside quotes "" gives one literal quote and
//    quoting goes on ("a""b c" -> a"b c);
//  - 2n backslashes before a quote give n backslashes, and the quote toggles quoting;
//    2n+1 backslashes before a quote give n backslashes and a literal quote;
//  - backslashes not followed by a quote are literal (C:\a\b stays C:\a\b);
//  - "" alone is an empty argument.
// The first token follows the same rules (no special program-name rule): it is argv[0].
// So `prog job="C:\a b\x.jbx" noexit` -> prog | job=C:\a b\x.jbx | noexit.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::vector<std::string> splitCommandLine(std::string_view text);

// The argument as a command-line token that splitCommandLine turns back into it: unchanged when
// it is not empty and holds no blank, tab or quote; else in quotes, with quotes escaped and the
// backslashes before them (and before the closing quote) doubled.
std::string quoteArgument(std::string_view arg);

// The quoted arguments joined by single blanks.
std::string joinCommandLine(const std::vector<std::string>& args);

// The running program's own arguments as the system gave them at its start, without the program
// itself (read once).
std::vector<std::string> processArguments();

}  // namespace plat
