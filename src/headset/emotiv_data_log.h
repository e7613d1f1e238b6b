#pragma once
#include "plat/thread_checker.h"
// The headset's switchable data logs: a component's data log is written only when the program's
// ini file switches it on (section "EMOTIV_DATA_LOGS", key = the class name, a boolean, off by
// default), into one file per component name under the settings folder's "log" folder,
// "<component name>.log", shared by every instance of that name and kept across runs. A file
// never grows beyond EMOTIV_DATA_LOG_MAX_BYTES: the line that would pass the cap starts the
// file afresh.
// Threads: the GUI thread (the filters that log live there); the file itself is written through
// TDataLogger's lock. Writing never raises because of the file: a file that cannot be opened is
// reported once to the errors log and logging stays off.
#include <cstdint>
#include <memory>
#include <string>

inline constexpr const char* EMOTIV_DATA_LOGS_SECTION = "EMOTIV_DATA_LOGS";
inline constexpr int64_t EMOTIV_DATA_LOG_MAX_BYTES = 10 * 1024 * 1024;

class TEmotivDataLog {
 public:
  // The log of the component name, when the ini switches the class's logs on; nil otherwise.
  // Instances of one name share one file.
  static std::shared_ptr<TEmotivDataLog> openWhenSwitchedOn(const std::string& className,
                                                            const std::string& componentName);
  explicit TEmotivDataLog(const std::string& componentName);
  ~TEmotivDataLog();
  TEmotivDataLog(const TEmotivDataLog&) = delete;
  TEmotivDataLog& operator=(const TEmotivDataLog&) = delete;

  // Appends the text as it is (the caller ends its lines).
  void addLogData(const std::string& text);
  // The full path of the file.
  std::string fileName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
