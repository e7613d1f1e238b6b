#pragma once
// The movie maker's command line: `job` (the job file's path; its presence selects job mode),
// `noexit` ("true" keeps the program open after the job), `email` ("false" turns every
// delivery off) and `emailaddress` (replaces the job's destination address for this run).
// Names are compared without regard to case; the dummy first token of the system's command
// lines is an argument like any other and is not looked at.
//
// Threads: any thread (it reads the process's arguments, which do not change). Never changes
// the job file or the job record.
#include <string>

struct TMovieJobArguments {
  bool jobGiven = false;
  std::string jobFileName;
  // False only for noexit=true.
  bool exitWhenDone = true;
  // email=false: neither e-mail nor FTP delivery runs.
  bool deliveriesSuppressed = false;
  bool emailAddressGiven = false;
  std::string emailAddress;
};

inline constexpr const char* CMD_LINE_PARAM_JOB = "job";
inline constexpr const char* CMD_LINE_PARAM_NOEXIT = "noexit";
inline constexpr const char* CMD_LINE_PARAM_EMAILADDRESS = "emailaddress";

// Fills `arguments` in the order job, noexit, email, emailaddress. Raises "(stringToBoolean)
// The provided string does not contain a boolean value: " + value for a noexit or email value
// that is not a Boolean text, and "(stringToCharArray_openarray_) The string is too long to fit
// in the given char array." for an address longer than the job's 240-character field; what was
// read before the failure stays in `arguments` (a refused noexit leaves exitWhenDone true).
void readMovieJobArguments(TMovieJobArguments& arguments);
