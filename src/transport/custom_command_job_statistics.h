#pragma once
// When a job ran, on which thread and for which master job; owned by its job and written as one
// field of the job text. A plain object: one holder at a time, no lock. Times of 0 mean "not
// set". Its texts never depend on the machine's locale.
#include <string>

#include "rtl/datetime.h"
#include "rtl/object.h"

inline constexpr const char* CCJ_STATISTICS_THREAD_NOT_SET = "(Not set yet.)";

class TCustomCommandJobStatistics : public TObject {
 public:
  RTL_CLASS_NAME(TCustomCommandJobStatistics, TObject)

  std::string getIDOfThreadThatRanTheJob() const { return idOfThreadThatRanTheJob_; }
  void setIDOfThreadThatRanTheJob(const std::string& value) { idOfThreadThatRanTheJob_ = value; }
  TDateTime getStartTime() const { return startTime_; }
  void setStartTime(TDateTime value) { startTime_ = value; }
  TDateTime getEndTime() const { return endTime_; }
  void setEndTime(TDateTime value) { endTime_ = value; }
  std::string getMasterJobThatSpawnedUsID() const { return masterJobThatSpawnedUsID_; }
  void setMasterJobThatSpawnedUsID(const std::string& value) { masterJobThatSpawnedUsID_ = value; }

  bool isStarted() const { return startTime_ != 0; }
  // False while either time is 0; raises when the start lies after the end.
  bool getIsCompleted() const;
  // Whole milliseconds from start to end, in seconds; -1 when not completed.
  double getDurationSeconds() const;

  // TCustomCommandJobStatistics:"<four elements>", times as "yyyy/mm/dd hh:nn:ss:zzz".
  std::string getObjectAsString() const;
  // Fields read before a failure keep their new values.
  void setObjectFromString(const std::string& text);
  // Lines ending with CR LF.
  std::string getReport() const;

 private:
  std::string idOfThreadThatRanTheJob_ = CCJ_STATISTICS_THREAD_NOT_SET;
  TDateTime startTime_ = 0;
  TDateTime endTime_ = 0;
  std::string masterJobThatSpawnedUsID_;
};
