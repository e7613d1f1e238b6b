#pragma once
// A line of a stand-in's control channel, and of the relay text two client stand-ins exchange in
// the same form: "VERB key=value word ...", blank-separated, each value percent-encoded where it
// holds a blank, "=", "%" or a line end (and any byte below 0x20). The parser is fed outside input
// (whatever connects to a control port, another process's relay text): it never raises and
// refuses what it cannot read. Any thread; no state.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

struct ControlLine {
  std::string verb;
  std::vector<std::pair<std::string, std::string>> args;  // key=value items, in line order
  std::vector<std::string> words;                         // items without "=", decoded

  bool has(std::string_view key) const;
  // The value of the first item with that key; `otherwise` when absent.
  std::string get(std::string_view key, const std::string& otherwise = "") const;
  // A whole decimal number >= 0; `otherwise` when absent or not a number.
  long long number(std::string_view key, long long otherwise) const;
  ControlLine& set(std::string key, std::string value);
};

// Splits and decodes one line (a trailing CR is dropped). False for an empty line, an empty key
// or a bad escape ("%" not followed by two hex digits).
bool parseControlLine(std::string_view line, ControlLine& out);
// The line that parses back into the same verb, items and words.
std::string formatControlLine(const ControlLine& line);
// Encodes blanks, "=", "%", bytes below 0x20 and 0x7F as %XX (upper-case hex).
std::string percentEncode(std::string_view text);
// Decodes %XX; false on a bad escape.
bool percentDecode(std::string_view text, std::string& out);

}  // namespace standin
