#pragma once
// The headset stand-in's engine: one per loaded copy of the library. It follows its script
// (HEADSET_STANDIN_SCRIPT) from connect on, keeps one queue of events with due times, a sticky
// EmoState, the users, the gyro deltas to hand out, Cognitiv training and the masks, profiles
// and the errors armed per function. Time is the program's clock (plat/host_clock.h), read in
// milliseconds since connect; nothing here waits. Every entry point takes the engine's lock:
// the program's worker thread calls the engine, a test thread may run script lines beside it.
#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "script_line.h"

namespace headset_standin {

struct EmoStateData {
  float timeFromStart = 0;
  bool cognitivActive = false;
  int cognitivAction = 0x0001;
  float cognitivPower = 0;
  uint32_t expressivActive = 0;
  int blink = 0, winkLeft = 0, winkRight = 0, lookLeft = 0, lookRight = 0;
  int upperAction = 0, lowerAction = 0;
  float upperPower = 0, lowerPower = 0;
  uint32_t affectivActive = 0;
  std::map<int, float> affectiv;  // algorithm: score
  int signal = 2;
  int battery = 4, batteryMax = 5;
  std::array<int, 17> contactQuality{};
};

struct Event {
  int64_t due = 0;  // ms since connect
  int type = 0;     // 16, 32, 64, 256, 512
  unsigned user = 0;
  int subType = 0;  // Cognitiv or Expressiv event type
  EmoStateData state;
};

class Engine {
 public:
  // Resets everything, reads the script and starts its clock.
  int connect();
  int disconnect();

  // The answer armed for `function` on this call, or false.
  bool armedError(const std::string& function, int& code);
  void countCall(const char* function);
  int callCount(const std::string& function);

  int nextEvent(Event& out);
  int clearEventQueue(int types);
  bool knownUser(unsigned user);

  int gyroDelta(unsigned user, int& dx, int& dy);
  int gyroRezero(unsigned user);

  int setActiveActions(unsigned user, uint32_t actions);
  int getActiveActions(unsigned user, uint32_t& actions);
  int getTrainedActions(unsigned user, uint32_t& actions);
  int setTrainingAction(unsigned user, int action);
  int setTrainingControl(unsigned user, int control);
  int setActivationLevel(unsigned user, int level);
  int getActivationLevel(unsigned user, int& level);
  int setSensitivities(unsigned user, const std::array<int, 4>& values);
  int getSensitivities(unsigned user, std::array<int, 4>& values);
  int setThreshold(unsigned user, int algorithm, int value);
  int getThreshold(unsigned user, int algorithm, int& value);

  int getUserProfile(unsigned user, std::string& bytes);
  int loadUserProfile(unsigned user, const std::string& path);

  int contactQualityCount();

  // A script line run now (tests): 0, or -1 when it does not read.
  int command(const std::string& line);
  void log(const std::string& text);

 private:
  int64_t nowMs();
  // Reads lines appended to the script and runs every command that is due.
  void follow();
  void apply(const ScriptCommand& c);
  void queue(Event e);
  int checkUser(unsigned user);

  std::recursive_mutex m_;
  int64_t connectTicks_ = 0;
  bool connected_ = false;
  // Script
  std::string scriptPath_;
  // Open once the file is there; read on as it grows. Made on the heap when first found: the
  // engine itself is a static of the loaded library, whose storage the loader may map where
  // another thread's mapping lay before.
  std::unique_ptr<std::ifstream> script_;
  std::string partialLine_;
  int64_t cursor_ = 0;  // due time of the previous line
  bool ended_ = false;
  // A `wait-call` read: the lines after it are read once the call it waits for has come.
  bool held_ = false;
  std::string awaited_;  // the function a due `wait-call` waits for
  std::deque<std::pair<int64_t, ScriptCommand>> pending_;
  // Engine
  std::deque<Event> events_;
  std::vector<unsigned> users_;
  EmoStateData state_;
  float lastTime_ = 0;
  std::deque<std::pair<int, int>> gyro_;
  bool uncalibrated_ = false;
  Profile profile_;
  int trainingAction_ = 0x0001;
  bool nextTrainingSucceeds_ = true;
  int trainingMs_ = 2000;
  int64_t outcomeDue_ = -1;  // when the scripted outcome of a started training is known
  bool outcomeSucceeds_ = false;
  int cqCount_ = 17;
  struct Armed {
    int code;
    int count;  // kAlways: every call
  };
  std::map<std::string, std::deque<Armed>> errors_;
  std::map<std::string, int> calls_;
  std::ofstream log_;
};

Engine& engine();

}  // namespace headset_standin
