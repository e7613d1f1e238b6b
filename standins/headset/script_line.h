#pragma once
// The headset stand-in's readers of outside input: one line of its script (README.md gives the
// format) and the text of a user profile file it wrote. Pure functions: any thread, no state,
// no files; a line that does not read gives false and the reason, never an exception.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace headset_standin {

// The EmoState fields a `state` line names; the others stay as they were.
struct StateChange {
  std::optional<double> t;
  std::optional<int> cognitivAction;
  std::optional<float> cognitivPower;
  std::optional<bool> cognitivActive;
  std::optional<uint32_t> expressivActive;  // mask of EXP_ bits
  std::optional<int> blink, winkLeft, winkRight, lookLeft, lookRight;
  std::optional<std::pair<int, float>> upper, lower;  // action and power
  std::vector<std::pair<int, float>> affectiv;        // algorithm and score, active from then on
  std::optional<int> signal;
  std::optional<std::pair<int, int>> battery;  // level and maximum
  std::optional<std::vector<int>> contactQuality;
};

enum class Verb {
  Nothing,  // a blank line or a comment
  Time,     // a line of only `at` or `after`
  UserAdded,
  UserRemoved,
  State,
  Gyro,
  GyroSeq,
  GyroUncalibrated,
  Training,
  Trained,
  CognitivEvent,
  ExpressivEvent,
  Error,
  ProfileFile,
  CqCount,
  WaitCall,
  End
};

enum class TimeMode { None, At, After };

inline constexpr int kAlways = -1;  // an error's count: every call

struct ScriptCommand {
  Verb verb = Verb::Nothing;
  TimeMode timeMode = TimeMode::None;
  int64_t ms = 0;
  unsigned user = 0;
  StateChange state;
  std::vector<int> dx, dy;  // gyro deltas, one pair per read
  bool trainingSucceeds = true;
  int trainingMs = 2000;
  uint32_t actions = 0;  // `trained`
  int eventType = 0;     // raw Cognitiv or Expressiv event
  std::string function;  // `error`, `wait-call`
  int code = 0;
  int count = 1;
  std::string path;  // `profile-file`
  uint32_t active = 0;
  int activation = 3;
  std::vector<std::pair<int, int>> thresholds;  // algorithm, value
  int n = 17;                                   // `cq-count`
};

bool parseScriptLine(std::string_view line, ScriptCommand& out, std::string& error);

// A user profile as the stand-in writes it.
struct Profile {
  uint32_t trained = 0;
  uint32_t active = 0;
  int activation = 3;
  std::array<int, 4> sensitivities{5, 5, 5, 5};
  std::array<int, 12> thresholds{500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500};
  bool operator==(const Profile&) const = default;
};

inline constexpr std::string_view kProfileHeading = "HEADSET-STANDIN-PROFILE 1";
std::string profileToText(const Profile& profile);
// False for text that is not a profile of this form.
bool profileFromText(std::string_view text, Profile& out);

// COG_ and EXP_ names (any case) to their bits; EXP_ bits to the thresholds' places (0..11).
bool cognitivActionFromName(std::string_view name, int& action);
bool expressivAlgoFromName(std::string_view name, int& algorithm);
int thresholdIndexOf(int algorithm);

}  // namespace headset_standin
