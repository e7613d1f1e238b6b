/*
 * Turns one line of a headset script into a ScriptCommand, and converts a Profile to text and
 * back. A line is cut at '#', split into words and relieved of an optional time prefix; the next
 * word picks the verb, and that verb's branch checks and converts the key=value arguments.
 * Failures in the script parser leave a message in error and return false, and the command may
 * then be partly filled, so a caller must not use it. The parts are views into the caller's text,
 * and names and paths that go into the command are copied. The expressiv name table also fixes the
 * order of a profile's thresholds.
 */
#include "script_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <initializer_list>

namespace headset_standin {
namespace {

// Each action has a bit of its own, so names can be combined into a mask. The fourteen bits
// together make 0x3FFF, the highest mask profileFromText accepts, so a new action means raising
// that limit as well.
constexpr std::pair<std::string_view, int> kCognitiv[] = {
    {"COG_NEUTRAL", 0x0001},
    {"COG_PUSH", 0x0002},
    {"COG_PULL", 0x0004},
    {"COG_LIFT", 0x0008},
    {"COG_DROP", 0x0010},
    {"COG_LEFT", 0x0020},
    {"COG_RIGHT", 0x0040},
    {"COG_ROTATE_LEFT", 0x0080},
    {"COG_ROTATE_RIGHT", 0x0100},
    {"COG_ROTATE_CLOCKWISE", 0x0200},
    {"COG_ROTATE_COUNTER_CLOCKWISE", 0x0400},
    {"COG_ROTATE_FORWARDS", 0x0800},
    {"COG_ROTATE_REVERSE", 0x1000},
    {"COG_DISAPPEAR", 0x2000},
};

// The order matters as well as the values: thresholdIndexOf answers with the position in this
// table. Moving an entry would give saved thresholds to other algorithms, and adding one means
// changing the places that count 12.
constexpr std::pair<std::string_view, int> kExpressiv[] = {
    {"EXP_NEUTRAL", 0x0001},    {"EXP_BLINK", 0x0002},      {"EXP_WINK_LEFT", 0x0004},
    {"EXP_WINK_RIGHT", 0x0008}, {"EXP_HORIEYE", 0x0010},    {"EXP_EYEBROW", 0x0020},
    {"EXP_FURROW", 0x0040},     {"EXP_SMILE", 0x0080},      {"EXP_CLENCH", 0x0100},
    {"EXP_LAUGH", 0x0200},      {"EXP_SMIRK_LEFT", 0x0400}, {"EXP_SMIRK_RIGHT", 0x0800},
};

// Compares byte by byte. The casts to unsigned char are needed because toupper is undefined for
// negative values other than EOF, which a plain char can hold.
bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Leaves out unchanged when no entry matches. The table is taken by reference to an array, so its
// length is deduced and need not be passed.
template <size_t N>
bool lookUp(const std::pair<std::string_view, int> (&table)[N], std::string_view name, int& out) {
  for (const auto& [n, v] : table)
    if (sameNoCase(n, name)) {
      out = v;
      return true;
    }
  return false;
}

// Keeps empty parts, so "a,,b" gives three parts and an empty string gives one empty part. The
// result therefore has at least one element, and the list readers reject stray commas because an
// empty part fails to convert.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    parts.push_back(
        s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return parts;
}

// Unlike split, treats a run of whitespace as one separator and yields no empty words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // After trailing spaces the scan stops at the end with nothing collected, and this test keeps
    // that from becoming an empty word.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// The whole text must be a decimal number that fits T; from_chars accepts no leading space, plus
// sign or 0x prefix. On failure out may already have changed: "12x" stores 12 and then returns
// false because the x is left over.
template <class T>
bool toInt(std::string_view s, T& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool toFloat(std::string_view s, double& out) {
  // Empty text must be refused here: strtod would consume nothing, the end check below would still
  // match, and the result would pass as 0.
  if (s.empty() || s.size() > 64) return false;
  // strtod needs a terminating zero, which a view into the middle of a line does not have.
  std::string text(s);
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && out == out;  // no NaN
}

bool toFlag(std::string_view s, int& out) {
  if (!toInt(s, out)) return false;
  return out == 0 || out == 1;
}

bool toIntList(std::string_view s, std::vector<int>& out) {
  out.clear();
  // An empty string still yields one empty part, which toInt refuses, so "" and "1," both fail.
  for (auto part : split(s, ',')) {
    int v = 0;
    if (!toInt(part, v)) return false;
    out.push_back(v);
  }
  return !out.empty();
}

// A list of names, each read by `name` into its bit ("" is no bits).
bool toMask(std::string_view s, bool (*name)(std::string_view, int&), uint32_t& out) {
  out = 0;
  // Has to come before split, which would yield one empty part that matches no name.
  if (s.empty()) return true;
  for (auto part : split(s, ',')) {
    int bit = 0;
    if (!name(part, bit)) return false;
    // Repeating a name changes nothing. "COG_PUSH,COG_LIFT" gives 0x0002 | 0x0008 = 0x000A.
    out |= uint32_t(bit);
  }
  return true;
}

bool toActionMask(std::string_view s, uint32_t& out) {
  return toMask(s, cognitivActionFromName, out);
}

bool toAlgoMask(std::string_view s, uint32_t& out) { return toMask(s, expressivAlgoFromName, out); }

// "<name>:<number>" with the name read by `name`.
template <class NameFn>
bool toNamedPower(std::string_view s, NameFn name, std::pair<int, float>& out) {
  auto colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  double p = 0;
  // out.first may be set even though the number then fails, so callers read into a local pair and
  // store it only on success. "COG_PUSH:0.5" gives 2 and 0.5. The range of the number is left to
  // the caller.
  if (!name(s.substr(0, colon), out.first) || !toFloat(s.substr(colon + 1), p)) return false;
  out.second = float(p);
  return true;
}

// Returns false so that a caller can record the message and leave in one statement.
bool fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Sets only the fields that are named, so the others keep the defaults of StateChange. A repeated
// key overwrites the earlier value, except affectiv, which appends.
bool readState(const std::vector<std::pair<std::string_view, std::string_view>>& args,
               StateChange& st, std::string& error) {
  for (const auto& [key, value] : args) {
    int flag = 0;
    if (key == "t") {
      double t = 0;
      if (!toFloat(value, t) || t < 0) return fail(error, "bad t");
      st.t = t;
    } else if (key == "cognitiv") {
      std::pair<int, float> ap;
      if (!toNamedPower(value, cognitivActionFromName, ap)) return fail(error, "bad cognitiv");
      st.cognitivAction = ap.first;
      st.cognitivPower = ap.second;
    } else if (key == "cognitiv-active") {
      if (!toFlag(value, flag)) return fail(error, "bad cognitiv-active");
      st.cognitivActive = flag == 1;
    } else if (key == "expressiv-active") {
      uint32_t mask = 0;
      if (!toAlgoMask(value, mask)) return fail(error, "bad expressiv-active");
      st.expressivActive = mask;
    } else if (key == "blink" || key == "wink-left" || key == "wink-right" || key == "look-left" ||
               key == "look-right") {
      if (!toFlag(value, flag)) return fail(error, "bad " + std::string(key));
      // The reference lets one assignment serve five keys. It works only while the five fields
      // have the same type, since otherwise the conditional would not yield a field to refer to.
      auto& field = key == "blink"        ? st.blink
                    : key == "wink-left"  ? st.winkLeft
                    : key == "wink-right" ? st.winkRight
                    : key == "look-left"  ? st.lookLeft
                                          : st.lookRight;
      field = flag;
    } else if (key == "upper" || key == "lower") {
      std::pair<int, float> ap;
      if (!toNamedPower(value, expressivAlgoFromName, ap)) return fail(error, "bad face action");
      (key == "upper" ? st.upper : st.lower) = ap;
    } else if (key == "affectiv") {
      // Reads a list of pairs: "1:0.4,8:0.7" appends algorithm 1 with 0.4 and algorithm 8 with
      // 0.7.
      for (auto part : split(value, ',')) {
        std::pair<int, float> ap;
        // Algorithms are given by number here, and only the four that the affectiv score getters
        // look up are accepted.
        auto readAlgo = [](std::string_view s, int& a) {
          return toInt(s, a) && (a == 1 || a == 2 || a == 4 || a == 8);
        };
        if (!toNamedPower(part, readAlgo, ap)) return fail(error, "bad affectiv");
        st.affectiv.push_back(ap);
      }
    } else if (key == "signal") {
      int v = 0;
      if (!toInt(value, v) || v < 0 || v > 2) return fail(error, "bad signal");
      st.signal = v;
    } else if (key == "battery") {
      auto parts = split(value, '/');
      int l = 0, m = 0;
      // The part count is tested first, so parts[1] is not read when the slash is missing. "3/5"
      // means level 3 of 5; "5/3" is refused because the level exceeds the maximum.
      if (parts.size() != 2 || !toInt(parts[0], l) || !toInt(parts[1], m) || l < 0 || m < l)
        return fail(error, "bad battery");
      st.battery = std::make_pair(l, m);
    } else if (key == "cq") {
      std::vector<int> v;
      // A full set is required because ES_GetContactQualityFromAllChannels may read up to 17
      // entries.
      if (!toIntList(value, v) || v.size() != 17) return fail(error, "cq wants 17 values");
      for (int q : v)
        if (q < 0 || q > 4) return fail(error, "cq values are 0 to 4");
      st.contactQuality = v;
    } else {
      return fail(error, "unknown state field " + std::string(key));
    }
  }
  return true;
}

}  // namespace

bool cognitivActionFromName(std::string_view name, int& action) {
  return lookUp(kCognitiv, name, action);
}

bool expressivAlgoFromName(std::string_view name, int& algorithm) {
  return lookUp(kExpressiv, name, algorithm);
}

// Converts an algorithm's bit into its position in the table: EXP_SMILE, 0x0080, gives 7. A
// combined mask or an unknown value gives -1, so check the result before using it as an index.
int thresholdIndexOf(int algorithm) {
  for (int i = 0; i < 12; ++i)
    if (kExpressiv[i].second == algorithm) return i;
  return -1;
}

bool parseScriptLine(std::string_view line, ScriptCommand& out, std::string& error) {
  // Clears what an earlier line left, so a caller can reuse one command object.
  out = ScriptCommand{};
  error.clear();
  auto hash = line.find('#');
  // The cut is made wherever the '#' stands, even inside a value, so a path in a script cannot
  // contain one. It cannot contain spaces either, since words are split on them.
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  auto w = words(line);
  // A blank or comment-only line is a success, with the command at its defaults.
  if (w.empty()) return true;
  size_t i = 0;
  if (w[0] == "at" || w[0] == "after") {
    if (w.size() < 2 || !toInt(w[1], out.ms) || out.ms < 0)
      return fail(error, "at and after want milliseconds");
    out.timeMode = w[0] == "at" ? TimeMode::At : TimeMode::After;
    i = 2;
    // A time with nothing after it is a command of its own: "after 500" gives Verb::Time with ms
    // 500.
    if (w.size() == 2) {
      out.verb = Verb::Time;
      return true;
    }
  }
  // Here i is 0, or 2 after a time prefix, and a word is sure to exist because the shorter cases
  // have returned.
  const std::string_view verb = w[i++];
  std::vector<std::pair<std::string_view, std::string_view>> args;
  std::vector<std::string_view> bare;
  for (; i < w.size(); ++i) {
    // Splits at the first '=', so later ones stay in the value: "path=a=b" has the value "a=b".
    auto eq = w[i].find('=');
    if (eq == std::string_view::npos)
      bare.push_back(w[i]);
    else
      args.emplace_back(w[i].substr(0, eq), w[i].substr(eq + 1));
  }
  // Refuses unknown keys and stray bare words alike. Branches call it before they read args, which
  // lets a final else stand for the one key that remains.
  auto onlyKeys = [&](std::initializer_list<std::string_view> keys) {
    for (const auto& [k, v] : args) {
      bool known = false;
      for (auto key : keys) known = known || k == key;
      if (!known) return fail(error, "unknown argument " + std::string(k));
    }
    return bare.empty() || fail(error, "unexpected word " + std::string(bare[0]));
  };
  if (verb == "user-added" || verb == "user-removed") {
    out.verb = verb == "user-added" ? Verb::UserAdded : Verb::UserRemoved;
    if (!onlyKeys({"user"})) return false;
    for (const auto& [k, v] : args)
      if (!toInt(v, out.user) || out.user > 9) return fail(error, "bad user");
    return true;
  }
  if (verb == "state") {
    out.verb = Verb::State;
    return bare.empty() ? readState(args, out.state, error) : fail(error, "unexpected word");
  }
  // Must come before the general gyro branch, whose onlyKeys check would refuse the bare word.
  if (verb == "gyro" && bare.size() == 1 && bare[0] == "uncalibrated" && args.empty()) {
    out.verb = Verb::GyroUncalibrated;
    return true;
  }
  if (verb == "gyro") {
    out.verb = Verb::Gyro;
    if (!onlyKeys({"dx", "dy", "count"})) return false;
    int dx = 0, dy = 0;
    for (const auto& [k, v] : args) {
      int n = 0;
      if (!toInt(v, n)) return fail(error, "bad " + std::string(k));
      if (k == "dx") dx = n;
      if (k == "dy") dy = n;
      if (k == "count") {
        // Bounded before the value sizes the two lists below.
        if (n < 1 || n > 100000) return fail(error, "count is 1 to 100000");
        out.count = n;
      }
    }
    // Writes the repeats out, giving the same two equal-length lists as gyro-seq: "dx=3 count=4"
    // becomes 3,3,3,3 for dx and four zeros for dy.
    out.dx.assign(size_t(out.count), dx);
    out.dy.assign(size_t(out.count), dy);
    return true;
  }
  if (verb == "gyro-seq") {
    out.verb = Verb::GyroSeq;
    if (!onlyKeys({"dx", "dy"})) return false;
    for (const auto& [k, v] : args)
      if (!toIntList(v, k == "dx" ? out.dx : out.dy)) return fail(error, "bad " + std::string(k));
    const size_t n = std::max(out.dx.size(), out.dy.size());
    if (n == 0) return fail(error, "gyro-seq wants dx or dy");
    // Pads the shorter list with zeros, so "dx=1,2,3 dy=5" gives dy 5,0,0 and a missing list
    // becomes all zeros.
    out.dx.resize(n, 0);
    out.dy.resize(n, 0);
    return true;
  }
  if (verb == "training") {
    out.verb = Verb::Training;
    if (!onlyKeys({"next", "ms"})) return false;
    for (const auto& [k, v] : args) {
      if (k == "next") {
        if (v != "succeeded" && v != "failed") return fail(error, "next is succeeded or failed");
        out.trainingSucceeds = v == "succeeded";
      } else if (!toInt(v, out.trainingMs) || out.trainingMs < 0) {
        return fail(error, "bad ms");
      }
    }
    return true;
  }
  if (verb == "trained") {
    out.verb = Verb::Trained;
    if (!onlyKeys({"actions"})) return false;
    for (const auto& [k, v] : args)
      if (!toActionMask(v, out.actions)) return fail(error, "bad actions");
    return true;
  }
  if (verb == "cognitiv-event" || verb == "expressiv-event") {
    const bool cog = verb == "cognitiv-event";
    out.verb = cog ? Verb::CognitivEvent : Verb::ExpressivEvent;
    if (!onlyKeys({"type"})) return false;
    if (args.empty()) return fail(error, "type wanted");
    // The upper limit depends on the verb: 9 for cognitiv events and 7 for expressiv ones.
    if (!toInt(args[0].second, out.eventType) || out.eventType < 0 || out.eventType > (cog ? 9 : 7))
      return fail(error, "bad type");
    return true;
  }
  if (verb == "error") {
    out.verb = Verb::Error;
    if (!onlyKeys({"function", "code", "count"})) return false;
    bool hasFunction = false, hasCode = false;
    for (const auto& [k, v] : args) {
      if (k == "function") {
        out.function = std::string(v);
        // An empty "function=" counts as missing, so the final check reports it.
        hasFunction = !v.empty();
      } else if (k == "code") {
        hasCode = toInt(v, out.code);
        if (!hasCode) return fail(error, "bad code");
      } else if (v == "always") {
        out.count = kAlways;
      } else if (!toInt(v, out.count) || out.count < 1) {
        return fail(error, "bad count");
      }
    }
    return hasFunction && hasCode ? true : fail(error, "error wants function and code");
  }
  if (verb == "profile-file") {
    out.verb = Verb::ProfileFile;
    if (!onlyKeys({"path", "trained", "active", "activation", "thresholds"})) return false;
    for (const auto& [k, v] : args) {
      if (k == "path") {
        out.path = std::string(v);
      } else if (k == "trained") {
        if (!toActionMask(v, out.actions)) return fail(error, "bad trained");
      } else if (k == "active") {
        if (!toActionMask(v, out.active)) return fail(error, "bad active");
      } else if (k == "activation") {
        if (!toInt(v, out.activation) || out.activation < 1 || out.activation > 7)
          return fail(error, "bad activation");
      } else {
        for (auto part : split(v, ',')) {
          std::pair<int, float> ap;
          // The range is checked before the conversion to int drops the fraction: 250.7 is kept as
          // 250, while 1000.5 is refused. The limits match those in profileFromText.
          if (!toNamedPower(part, expressivAlgoFromName, ap) || ap.second < 0 || ap.second > 1000)
            return fail(error, "bad thresholds");
          out.thresholds.emplace_back(ap.first, int(ap.second));
        }
      }
    }
    return out.path.empty() ? fail(error, "profile-file wants path") : true;
  }
  if (verb == "cq-count") {
    out.verb = Verb::CqCount;
    if (!onlyKeys({"n"})) return false;
    if (args.empty() || !toInt(args[0].second, out.n) || out.n < 0 || out.n > 17)
      return fail(error, "n is 0 to 17");
    return true;
  }
  if (verb == "wait-call") {
    out.verb = Verb::WaitCall;
    if (!onlyKeys({"function"})) return false;
    for (const auto& [k, v] : args) out.function = std::string(v);
    return out.function.empty() ? fail(error, "wait-call wants function") : true;
  }
  if (verb == "end") {
    out.verb = Verb::End;
    // An empty key list means that any argument or extra word is an error.
    return onlyKeys({});
  }
  return fail(error, "unknown command " + std::string(verb));
}

// Writes the heading and then one key=value line for each field, with masks in decimal.
// profileFromText refuses keys it does not know, so a new field has to be added to both functions.
std::string profileToText(const Profile& p) {
  std::string text(kProfileHeading);
  text += "\ntrained=" + std::to_string(p.trained) + "\nactive=" + std::to_string(p.active) +
          "\nactivation=" + std::to_string(p.activation) + "\nsensitivities=";
  for (size_t i = 0; i < p.sensitivities.size(); ++i)
    text += (i ? "," : "") + std::to_string(p.sensitivities[i]);
  text += "\nthresholds=";
  for (size_t i = 0; i < p.thresholds.size(); ++i)
    text += (i ? "," : "") + std::to_string(p.thresholds[i]);
  return text + "\n";
}

// Starts from a default Profile, so a key missing from the text keeps its default. On false, out
// may hold the lines read so far and should not be used.
bool profileFromText(std::string_view text, Profile& out) {
  out = Profile{};
  auto lines = split(text, '\n');
  if (lines.empty() || lines[0] != kProfileHeading) return false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Also covers the empty part that split yields after the final newline written by
    // profileToText.
    if (line.empty()) continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    auto key = line.substr(0, eq), value = line.substr(eq + 1);
    std::vector<int> v;
    if (key == "trained" || key == "active") {
      uint32_t mask = 0;
      // Refuses masks with bits beyond the fourteen actions in kCognitiv.
      if (!toInt(value, mask) || mask > 0x3FFF) return false;
      (key == "trained" ? out.trained : out.active) = mask;
    } else if (key == "activation") {
      if (!toInt(value, out.activation)) return false;
    } else if (key == "sensitivities") {
      if (!toIntList(value, v) || v.size() != 4) return false;
      for (size_t k = 0; k < 4; ++k) out.sensitivities[k] = v[k];
    } else if (key == "thresholds") {
      // The count must match the expressiv table exactly, because the values are stored by
      // position and carry no names.
      if (!toIntList(value, v) || v.size() != 12) return false;
      for (size_t k = 0; k < 12; ++k) {
        if (v[k] < 0 || v[k] > 1000) return false;
        out.thresholds[k] = v[k];
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace headset_standin
