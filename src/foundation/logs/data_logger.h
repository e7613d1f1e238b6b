#pragma once
// A thread-safe writer of one text file that can be switched on and off at run time. The
// logger writes the callers' texts as they are and adds nothing of its own; the file keeps the
// log-file rules (log_file_rules.h: the user's alone from its creation, capped).
#include <memory>
#include <string>
#include <string_view>

#include "plat/critical_section.h"
#include "rtl/object.h"

namespace plat {
class File;
}

class TDataLogger : public TObject {
 public:
  RTL_CLASS_NAME(TDataLogger, TObject)

  TDataLogger();
  ~TDataLogger() override;
  TDataLogger(const TDataLogger&) = delete;
  TDataLogger& operator=(const TDataLogger&) = delete;

  // Opens fileName (a bare name goes into the "log" folder under the settings folder) and
  // switches logging on. The missing folders are made; an existing file is appended to. Asking
  // again for the open file keeps it; another name closes it first. A failure to make the
  // folders or open the file is written to the errors log (no dialog), leaves logging off and
  // breaks the logger for good: from then on every operation does nothing. Never raises.
  void dataLoggingOn(const std::string& fileName);
  // While logging is on, writes the text's bytes; raises when no file is open. Off: nothing.
  void addLogData(std::string_view text);
  // Closes the file and switches logging off.
  void dataLoggingOff();

  bool isLoggingOn();
  bool isBroken();
  // The full path of the current (or last) log file; "" before the first one.
  std::string fileName();

 private:
  void closeFile();

  bool loggingOn_ = false;
  std::unique_ptr<plat::File> stream_;
  std::string fileName_;
  bool broken_ = false;
  TCriticalSection lock_;
};
