/*
 * Plays a scripted headset without a thread of its own: time moves on only when a caller looks.
 * Script text goes through follow() into a list of timed commands, apply() turns each due command
 * into changed state or a queued event, and nextEvent() hands out events once they are due. Armed
 * errors, gyro pairs and training outcomes hang on the same clock, which counts from connect().
 * Methods call each other while holding the lock, so the mutex has to be recursive.
 */
#include "engine.h"

#include <bitset>
#include <cstdlib>
#include <sstream>

#include "plat/host_clock.h"

namespace headset_standin {
namespace {

// Zero must stay the success code, because callers test a check with `if (int code =
// checkUser(user))`.
constexpr int kOk = 0;
constexpr int kBadProfile = 0x0101;
constexpr int kInvalidTrainingAction = 0x0304;
constexpr int kInvalidActionField = 0x0306;
constexpr int kTooManyActions = 0x0307;
constexpr int kFilesystemError = 0x0309;
constexpr int kInvalidUser = 0x0400;
constexpr int kNoEvent = 0x0600;
constexpr int kGyroNotCalibrated = 0x0700;

// Each type is its own bit, which lets clearEventQueue() take several types in one mask.
constexpr int kUserAdded = 16, kUserRemoved = 32, kEmoState = 64, kCognitiv = 256, kExpressiv = 512;
// Cognitiv event types.
constexpr int kTrainingStarted = 1, kTrainingSucceeded = 2, kTrainingFailed = 3,
              kTrainingCompleted = 4, kTrainingErased = 5, kTrainingRejected = 6;

// `ok` tells only whether the file opened. An empty file gives ok with empty text, a case
// loadUserProfile() relies on.
std::string readFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

Engine& engine() {
  static Engine e;  // goes with the library when it is freed
  return e;
}

// Takes no lock itself, so callers hold it. With 5000 ticks at connect and 7500 now it gives 2500;
// while disconnected it stays at 0.
int64_t Engine::nowMs() { return connected_ ? HubPlat_HostTicks() - connectTicks_ : 0; }

int Engine::connect() {
  std::lock_guard lk(m_);
  auto calls = std::move(calls_);
  // Everything but the call counts starts afresh.
  scriptPath_.clear();
  // Dropping the stream together with the partial line makes the next follow() open the script
  // again and read it from its start.
  script_.reset();
  partialLine_.clear();
  cursor_ = 0;
  ended_ = false;
  held_ = false;
  awaited_.clear();
  pending_.clear();
  events_.clear();
  users_.clear();
  state_ = EmoStateData{};
  lastTime_ = 0;
  gyro_.clear();
  uncalibrated_ = false;
  profile_ = Profile{};
  trainingAction_ = 0x0001;
  nextTrainingSucceeds_ = true;
  trainingMs_ = 2000;
  outcomeDue_ = -1;
  cqCount_ = 17;
  errors_.clear();
  calls_ = std::move(calls);
  if (log_.is_open()) log_.close();
  // Append mode keeps the lines of earlier connections in the same log.
  if (const char* logPath = std::getenv("HEADSET_STANDIN_LOG")) log_.open(logPath, std::ios::app);
  connectTicks_ = HubPlat_HostTicks();
  connected_ = true;
  if (const char* script = std::getenv("HEADSET_STANDIN_SCRIPT")) scriptPath_ = script;
  // Must come after the clock is set and connected_ is true, since follow() returns at once while
  // disconnected. Errors due at time 0 are armed here, early enough to hit this very connect.
  follow();
  int code = kOk;
  // Leaves `code` alone when nothing is armed, so kOk is the default answer. An armed error
  // changes only the answer: the engine stays connected.
  armedError("EE_EngineConnect", code);
  return code;
}

int Engine::disconnect() {
  std::lock_guard lk(m_);
  if (log_.is_open()) {
    // The totals are written before connected_ goes false, as nowMs() would stamp them 0
    // afterwards.
    for (const auto& [name, n] : calls_) log_ << nowMs() << " calls " << name << " " << n << "\n";
    log_.close();
  }
  connected_ = false;
  return kOk;
}

void Engine::log(const std::string& text) {
  std::lock_guard lk(m_);
  if (log_.is_open()) log_ << nowMs() << " " << text << "\n" << std::flush;
}

// Follows the script first, so an error that is due now already applies to this call. Answers are
// used in the order armed: one with count 2 and then one with count 1 give the first code twice
// and the second once. A kAlways entry is never removed and blocks those behind it.
bool Engine::armedError(const std::string& function, int& code) {
  std::lock_guard lk(m_);
  follow();
  auto it = errors_.find(function);
  if (it == errors_.end() || it->second.empty()) return false;
  Armed& a = it->second.front();
  // Copied out before pop_front() below, which destroys the entry `a` refers to.
  code = a.code;
  if (a.count != kAlways && --a.count == 0) it->second.pop_front();
  return true;
}

void Engine::countCall(const char* function) {
  std::lock_guard lk(m_);
  ++calls_[function];
  // The call a due `wait-call` waits for: the script goes on, its times counted from now.
  if (!awaited_.empty() && awaited_ == function) {
    awaited_.clear();
    held_ = false;
    // Lines timed relative to the previous one now count from the arrival of the call, not from
    // when the wait began.
    cursor_ = nowMs();
    if (log_.is_open()) log_ << cursor_ << " script: " << function << " came\n" << std::flush;
  }
}

int Engine::callCount(const std::string& function) {
  std::lock_guard lk(m_);
  // Uses find() because operator[] would add a zero entry, which disconnect() would then write to
  // the log.
  auto it = calls_.find(function);
  return it == calls_.end() ? 0 : it->second;
}

// Reads new script lines, runs due commands, then posts a due training outcome. Callers hold the
// lock.
void Engine::follow() {
  if (!connected_) return;
  if (!scriptPath_.empty() && !ended_) {
    // Every call of the engine looks here, so the file stays open once found and is read on
    // from where the last look ended, as a follower of a growing log does (an open, a seek
    // and a close at each call cost most of a call).
    if (!script_) {
      auto opened = std::make_unique<std::ifstream>(scriptPath_, std::ios::binary);
      // Only an opened stream is kept, so a script that does not exist yet is tried again at the
      // next look.
      if (opened->is_open()) script_ = std::move(opened);
    }
    if (script_) {
      std::ifstream& in = *script_;
      // The last look ended at end of file and left the fail bits set; without clearing them no
      // appended text would be read.
      in.clear();
      char chunk[4096];
      // The final short read fails but still delivers bytes, hence the test on gcount(): 5000
      // bytes come as 4096, then 904, then 0.
      while (in.read(chunk, sizeof chunk), in.gcount() > 0)
        partialLine_.append(chunk, size_t(in.gcount()));
      size_t nl;
      // Only text ended by a newline is parsed; a half-written line waits in partialLine_ for its
      // rest. A held or ended script stops the loop at once.
      while (!ended_ && !held_ && (nl = partialLine_.find('\n')) != std::string::npos) {
        std::string line = partialLine_.substr(0, nl);
        partialLine_.erase(0, nl + 1);
        ScriptCommand c;
        std::string error;
        if (!parseScriptLine(line, c, error)) {
          if (log_.is_open()) log_ << nowMs() << " script: " << error << ": " << line << "\n";
          continue;
        }
        if (c.verb == Verb::Nothing) continue;
        // An absolute time replaces the cursor and a relative one adds to it: at 1000, then after
        // 500, gives 1500, and a line with neither also runs at 1500.
        if (c.timeMode == TimeMode::At) cursor_ = c.ms;
        if (c.timeMode == TimeMode::After) cursor_ += c.ms;
        if (c.verb == Verb::End) ended_ = true;
        if (c.verb == Verb::WaitCall) held_ = true;
        // Time lines have done their work by moving the cursor, and End by setting its flag, so
        // neither is queued. Commands queued before End still run.
        if (c.verb != Verb::Time && c.verb != Verb::End) pending_.emplace_back(cursor_, c);
      }
    }
  }
  const int64_t now = nowMs();
  // Commands run in script order, each when it is due.
  while (!pending_.empty() && pending_.front().first <= now) {
    // Only the front is looked at, so a command timed 1000 behind one timed 3000 waits for 3000.
    ScriptCommand c = std::move(pending_.front().second);
    pending_.pop_front();
    apply(c);
  }
  // A started training's outcome.
  if (outcomeDue_ >= 0 && outcomeDue_ <= now && !users_.empty()) {
    Event e;
    e.type = kCognitiv;
    e.user = users_.front();
    e.subType = outcomeSucceeds_ ? kTrainingSucceeded : kTrainingFailed;
    // Keeps the moment the outcome became known, not the moment of this look, so it sorts
    // correctly among the other events.
    e.due = outcomeDue_;
    queue(e);
    outcomeDue_ = outcomeSucceeds_ ? -2 : -1;  // -2: succeeded, waiting for accept or reject
  }
}

// Keeps events_ sorted by due time, which nextEvent() depends on. A due of 0 means now. Equal
// times stay in arrival order: with 100, 200, 200 queued, a new 200 goes last and a 150 goes
// second.
void Engine::queue(Event e) {
  if (e.due == 0) e.due = nowMs();
  auto it = events_.begin();
  while (it != events_.end() && it->due <= e.due) ++it;
  events_.insert(it, std::move(e));
}

// Events made here are stamped with the current time, not the script's: a command due at 1000 but
// first noticed at 1200 queues its event for 1200.
void Engine::apply(const ScriptCommand& c) {
  Event e;
  switch (c.verb) {
    case Verb::UserAdded:
    case Verb::UserRemoved:
      e.type = c.verb == Verb::UserAdded ? kUserAdded : kUserRemoved;
      e.user = c.user;
      if (c.verb == Verb::UserAdded) {
        users_.push_back(c.user);
      } else {
        // Removes every entry of this number, including repeats from a user added twice.
        std::erase(users_, c.user);
      }
      queue(e);
      break;
    case Verb::State: {
      const StateChange& s = c.state;
      EmoStateData& d = state_;
      if (s.cognitivAction) d.cognitivAction = *s.cognitivAction;
      if (s.cognitivPower) d.cognitivPower = *s.cognitivPower;
      if (s.cognitivAction) d.cognitivActive = true;
      // Has to follow the line above: naming an action switches Cognitiv on, and an explicit flag
      // in the same command may still switch it off.
      if (s.cognitivActive) d.cognitivActive = *s.cognitivActive;
      if (s.expressivActive) d.expressivActive = *s.expressivActive;
      if (s.blink) d.blink = *s.blink;
      if (s.winkLeft) d.winkLeft = *s.winkLeft;
      if (s.winkRight) d.winkRight = *s.winkRight;
      if (s.lookLeft) d.lookLeft = *s.lookLeft;
      if (s.lookRight) d.lookRight = *s.lookRight;
      if (s.upper) d.upperAction = s.upper->first, d.upperPower = s.upper->second;
      if (s.lower) d.lowerAction = s.lower->first, d.lowerPower = s.lower->second;
      for (const auto& [algo, score] : s.affectiv) {
        // The algorithm number doubles as its bit in the mask. Scores not named in the command
        // keep their old values.
        d.affectivActive |= uint32_t(algo);
        d.affectiv[algo] = score;
      }
      if (s.signal) d.signal = *s.signal;
      if (s.battery) d.battery = s.battery->first, d.batteryMax = s.battery->second;
      if (s.contactQuality)
        for (size_t i = 0; i < 17; ++i) d.contactQuality[i] = (*s.contactQuality)[i];
      // Seconds, either scripted or taken from the clock, where 2500 ms become 2.5.
      float t = s.t ? float(*s.t) : float(nowMs()) / 1000.0f;
      if (t < lastTime_) t = lastTime_;  // time from start never goes back
      lastTime_ = t;
      d.timeFromStart = t;
      e.type = kEmoState;
      e.user = users_.empty() ? 0 : users_.front();
      // A full copy, so later state commands do not alter events already queued.
      e.state = d;
      queue(e);
      break;
    }
    case Verb::Gyro:
    case Verb::GyroSeq:
      // dy is indexed by the length of dx, so it must be at least as long.
      for (size_t i = 0; i < c.dx.size(); ++i) gyro_.emplace_back(c.dx[i], c.dy[i]);
      break;
    case Verb::GyroUncalibrated: uncalibrated_ = true; break;
    case Verb::Training:
      nextTrainingSucceeds_ = c.trainingSucceeds;
      trainingMs_ = c.trainingMs;
      break;
    case Verb::Trained: profile_.trained = c.actions; break;
    case Verb::CognitivEvent:
    case Verb::ExpressivEvent:
      e.type = c.verb == Verb::CognitivEvent ? kCognitiv : kExpressiv;
      e.user = users_.empty() ? 0 : users_.front();
      e.subType = c.eventType;
      queue(e);
      break;
    // Goes behind answers already armed for the function instead of replacing them.
    case Verb::Error: errors_[c.function].push_back(Armed{c.code, c.count}); break;
    case Verb::ProfileFile: {
      Profile p;
      p.trained = c.actions;
      p.active = c.active;
      p.activation = c.activation;
      for (const auto& [algo, value] : c.thresholds) {
        int i = thresholdIndexOf(algo);
        if (i >= 0) p.thresholds[size_t(i)] = value;
      }
      // The temporary stream closes at the end of this statement, so the file is complete before a
      // later load. The engine's own profile_ does not change.
      std::ofstream(c.path, std::ios::binary | std::ios::trunc) << profileToText(p);
      break;
    }
    case Verb::CqCount: cqCount_ = c.n; break;
    case Verb::WaitCall:
      awaited_ = c.function;
      if (log_.is_open()) log_ << nowMs() << " script: waiting for " << c.function << "\n";
      break;
    case Verb::Nothing:
    case Verb::Time:
    case Verb::End: break;
  }
}

// Applies the line at once, ignoring its time and skipping pending_; a line that fails to parse
// changes nothing.
int Engine::command(const std::string& line) {
  std::lock_guard lk(m_);
  ScriptCommand c;
  std::string error;
  if (!parseScriptLine(line, c, error)) return -1;
  if (c.verb == Verb::End) ended_ = true;
  apply(c);
  return 0;
}

int Engine::nextEvent(Event& out) {
  std::lock_guard lk(m_);
  follow();
  const int64_t now = nowMs();
  // The queue is sorted, so if the front is not due, nothing is. `out` is left untouched then.
  if (events_.empty() || events_.front().due > now) return kNoEvent;
  out = std::move(events_.front());
  events_.pop_front();
  return kOk;
}

int Engine::clearEventQueue(int types) {
  std::lock_guard lk(m_);
  std::erase_if(events_, [types](const Event& e) { return (e.type & types) != 0; });
  return kOk;
}

bool Engine::knownUser(unsigned user) {
  std::lock_guard lk(m_);
  for (unsigned u : users_)
    if (u == user) return true;
  return false;
}

// Reached with the lock held, and knownUser() takes it again.
int Engine::checkUser(unsigned user) { return knownUser(user) ? kOk : kInvalidUser; }

// Hands out one pair per call and 0, 0 with kOk once they run out. Both error answers leave the
// waiting pairs in place.
int Engine::gyroDelta(unsigned user, int& dx, int& dy) {
  std::lock_guard lk(m_);
  follow();
  dx = dy = 0;
  if (int code = checkUser(user)) return code;
  if (uncalibrated_) return kGyroNotCalibrated;
  if (!gyro_.empty()) {
    dx = gyro_.front().first;
    dy = gyro_.front().second;
    gyro_.pop_front();
  }
  return kOk;
}

int Engine::gyroRezero(unsigned user) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  uncalibrated_ = false;
  return kOk;
}

int Engine::setActiveActions(unsigned user, uint32_t actions) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  if (actions & ~0x3FFFu) return kInvalidActionField;
  // Bit 0 is left out of the limit of four: 0x1F has it plus four others and passes, while 0x3E
  // has five others and is refused.
  if (std::bitset<32>(actions & ~1u).count() > 4) return kTooManyActions;
  profile_.active = actions;
  return kOk;
}

int Engine::getActiveActions(unsigned user, uint32_t& actions) {
  std::lock_guard lk(m_);
  actions = profile_.active;
  return checkUser(user);
}

int Engine::getTrainedActions(unsigned user, uint32_t& actions) {
  std::lock_guard lk(m_);
  actions = profile_.trained;
  return checkUser(user);
}

int Engine::setTrainingAction(unsigned user, int action) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  // Accepts exactly one bit up to 0x2000: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails. Zero needs
  // its own test because it would pass the bit check.
  if (action <= 0 || action > 0x2000 || (action & (action - 1)) != 0) return kInvalidActionField;
  trainingAction_ = action;
  return kOk;
}

// Drives training through outcomeDue_: -1 is idle, zero or more is the time a running training
// ends, and -2 is a success awaiting a decision. A start at 1000 lasting 2000 ms is settled by the
// first follow() from 3000 on.
int Engine::setTrainingControl(unsigned user, int control) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  Event e;
  e.type = kCognitiv;
  e.user = user;
  switch (control) {
    case 1:  // start
      e.subType = kTrainingStarted;
      queue(e);
      outcomeSucceeds_ = nextTrainingSucceeds_;
      outcomeDue_ = nowMs() + trainingMs_;
      // A scripted failure is used up by one start, while the scripted duration stays in force.
      nextTrainingSucceeds_ = true;
      return kOk;
    case 2:  // accept
    case 3:  // reject
      // Refuses a decision before the success has been posted, after a failure, or a second time.
      if (outcomeDue_ != -2) return kInvalidTrainingAction;
      outcomeDue_ = -1;
      if (control == 2) profile_.trained |= uint32_t(trainingAction_);
      e.subType = control == 2 ? kTrainingCompleted : kTrainingRejected;
      queue(e);
      return kOk;
    case 4:  // erase
      profile_.trained &= ~uint32_t(trainingAction_);
      e.subType = kTrainingErased;
      queue(e);
      return kOk;
  }
  return kInvalidTrainingAction;
}

int Engine::setActivationLevel(unsigned user, int level) {
  std::lock_guard lk(m_);
  profile_.activation = level;
  return checkUser(user);
}

int Engine::getActivationLevel(unsigned user, int& level) {
  std::lock_guard lk(m_);
  level = profile_.activation;
  return checkUser(user);
}

int Engine::setSensitivities(unsigned user, const std::array<int, 4>& values) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  profile_.sensitivities = values;
  return kOk;
}

int Engine::getSensitivities(unsigned user, std::array<int, 4>& values) {
  std::lock_guard lk(m_);
  values = profile_.sensitivities;
  return checkUser(user);
}

int Engine::setThreshold(unsigned user, int algorithm, int value) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  int i = thresholdIndexOf(algorithm);
  // Both ends, 0 and 1000, are allowed. The index test also guards the array access below.
  if (i < 0 || value < 0 || value > 1000) return 0x0301;
  profile_.thresholds[size_t(i)] = value;
  return kOk;
}

int Engine::getThreshold(unsigned user, int algorithm, int& value) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  int i = thresholdIndexOf(algorithm);
  if (i < 0) return 0x0301;
  value = profile_.thresholds[size_t(i)];
  return kOk;
}

int Engine::getUserProfile(unsigned user, std::string& bytes) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  bytes = profileToText(profile_);
  return kOk;
}

int Engine::loadUserProfile(unsigned user, const std::string& path) {
  std::lock_guard lk(m_);
  if (int code = checkUser(user)) return code;
  bool ok = false;
  const std::string text = readFile(path, ok);
  if (!ok) return kFilesystemError;
  // Tested before parsing, so an empty file resets the profile to its defaults.
  if (text.empty()) {  // the blank profile
    profile_ = Profile{};
    return kOk;
  }
  Profile p;
  // Parsed into a local copy, so malformed text leaves the current profile as it was.
  if (!profileFromText(text, p)) return kBadProfile;
  profile_ = p;
  return kOk;
}

int Engine::contactQualityCount() {
  std::lock_guard lk(m_);
  return cqCount_;
}

}  // namespace headset_standin
