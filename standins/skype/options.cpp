/*
 * Builds one Options value from the environment string and the command line. parseOptions() resets
 * the result, passes each argument to apply(), environment first, and checks the account last,
 * when both sources have been read. A later option therefore replaces an earlier one, except that
 * /username: only fills an account still empty. The first bad option stops the parse with `error`
 * set and `out` partly filled.
 */
#include "options.h"

#include "plat/command_line.h"
#include "rtl/sysutils.h"

namespace skstandin {

const char kUsage[] =
    "usage: hub-skype-standin /username:<handle> | --account=<handle>\n"
    "         [--control-port=N] [--log=<path>] [--auth=auto|pending|refuse|unavailable]\n"
    "         [--pending-ms=N] [--contacts=<file>] [--directory=<h,...>] [--version=<v>]\n"
    "         [--first-id=N] [--contact-policy=auto|program|never]\n"
    "         [--answer=program|auto|refuse|busy]\n"
    "  SKYPE_STANDIN_OPTIONS (environment) holds options read before the command line.\n";

namespace {

bool oneOf(const std::string& v, std::initializer_list<const char*> values) {
  for (const char* x : values)
    if (v == x) return true;
  return false;
}

bool number(const std::string& text, int low, int high, int& out) {
  // At most nine digits, so the value is no more than 999999999 and stoi cannot overflow an int.
  // Signs and blanks are refused by the digit check, and `out` changes only on success.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int v = std::stoi(text);
  if (v < low || v > high) return false;
  out = v;
  return true;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // The last item has no comma after it, so its end is the text's end and start then passes
  // size(), which stops the loop. "ann,,bob, " gives just "ann" and "bob".
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = Trim(std::string_view(text).substr(start, comma - start));
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

// One option; false with `error` when it is not one.
bool apply(const std::string& arg, Options& o, std::string& error) {
  const std::string trimmed = Trim(arg);
  if (trimmed.rfind("/username:", 0) == 0) {
    // Skips the 10 characters of "/username:". An account already set, for example by the
    // environment, is kept, and the argument still counts as good.
    if (o.account.empty()) o.account = trimmed.substr(10);
    return true;
  }
  const size_t eq = trimmed.find('=');
  const std::string key = trimmed.substr(0, eq);
  // Splits at the first "=", so a value such as a path may contain more of them.
  const std::string value = eq == std::string::npos ? "" : trimmed.substr(eq + 1);
  bool ok = eq != std::string::npos;
  // An argument without "=" must not reach the key tests; it falls through to the error below.
  if (!ok) {
  } else if (key == "--account") {
    o.account = value;
  } else if (key == "--control-port") {
    ok = number(value, 0, 65535, o.controlPort);
  } else if (key == "--log") {
    o.log = value;
  } else if (key == "--auth") {
    ok = validAuthPolicy(value);
    // The value is stored even when it is refused, which is why a caller must not use the options
    // after a false result.
    o.auth = value;
  } else if (key == "--pending-ms") {
    ok = number(value, 0, 100000000, o.pendingMs);
  } else if (key == "--contacts") {
    o.contacts = value;
  } else if (key == "--directory") {
    o.directory = splitList(value);
  } else if (key == "--version") {
    ok = !value.empty();
    o.version = value;
  } else if (key == "--first-id") {
    ok = number(value, 1, 1000000000, o.firstId);
  } else if (key == "--contact-policy") {
    ok = validContactPolicy(value);
    o.contactPolicy = value;
  } else if (key == "--answer") {
    ok = validAnswer(value);
    o.answer = value;
  } else {
    ok = false;
  }
  if (!ok) error = "bad option: " + arg;
  return ok;
}

}  // namespace

bool validAuthPolicy(const std::string& p) {
  // Matched exactly, so "Auto" is not accepted for "auto".
  return oneOf(p, {"auto", "pending", "refuse", "unavailable"});
}
bool validAnswer(const std::string& a) { return oneOf(a, {"program", "auto", "refuse", "busy"}); }
bool validContactPolicy(const std::string& p) { return oneOf(p, {"auto", "program", "never"}); }

bool parseOptions(const std::vector<std::string>& args, const char* environment, Options& out,
                  std::string& error) {
  out = Options();
  // A null pointer means the variable is not set, and then only the command line counts.
  if (environment)
    for (const std::string& arg : plat::splitCommandLine(environment))
      if (!apply(arg, out, error)) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string trimmed = Trim(args[i]);
    // argv[0] is the program unless it carries the account (a command line "/username:<h>").
    if (i == 0 && trimmed.rfind("/username:", 0) != 0) continue;
    if (!apply(args[i], out, error)) return false;
  }
  // Separators are refused because the account becomes part of the default log file's name, where
  // a slash would point into another folder.
  if (out.account.empty() || out.account.find_first_of(" \t/\\") != std::string::npos) {
    error = "no account (/username:<handle> or --account=<handle>)";
    return false;
  }
  return true;
}

}  // namespace skstandin
