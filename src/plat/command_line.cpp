/*
 * Splits a command line into arguments, builds one from arguments, and reads the process's own
 * from /proc. quoteArgument writes the escapes that splitCommandLine undoes, so a change to either
 * needs its match in the other.
 */
#include "plat/command_line.h"

#include <fstream>
#include <iterator>

namespace plat {

std::vector<std::string> splitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = text.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    while (i < n && isBlank(text[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(text[i]))) {
      // What a run of backslashes means depends on the character after it, so the run is counted
      // first. Three before a quote give 3 / 2 = 1 backslash, and the odd one makes the quote
      // literal.
      size_t slashes = 0;
      while (i < n && text[i] == '\\') ++slashes, ++i;
      if (i < n && text[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          // Steps over the first quote of the pair; the shared increment below takes the second.
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        // The run may have ended at the end of the text or at an unquoted blank, which must not
        // join the argument.
        if (i < n && (quoted || !isBlank(text[i]))) arg += text[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::string quoteArgument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      // One backslash before a quote becomes 1 * 2 + 1 = 3, which the splitter turns back into one
      // backslash and a literal quote.
      out.append(slashes * 2 + 1, '\\');
    } else {
      out.append(slashes, '\\');
    }
    slashes = 0;
    out += c;
  }
  // Doubled so that a trailing backslash does not escape the closing quote.
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

std::string joinCommandLine(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) {
    // A quoted argument is never empty, so out is empty only before the first one.
    if (!out.empty()) out += ' ';
    out += quoteArgument(a);
  }
  return out;
}

namespace {

std::vector<std::string> readProcessArguments() {
  std::vector<std::string> args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace

std::vector<std::string> processArguments() {
  // A process's arguments stay what they were at its start: read once.
  static const std::vector<std::string> args = readProcessArguments();
  return args;
}

}  // namespace plat
