#pragma once
// The program's embedded Python interpreter (libpython3.11): the interpreter whose module search
// path Python script jobs search first. TPythonInterpreter starts it when made and finalises it
// when freed; the program's main makes one on the GUI thread before its forms and frees it at
// shut-down. The interpreter starts once per process: a second TPythonInterpreter, or one made
// after the first was freed, raises. It reads the environment as the "python3" program does
// (PYTHONPATH, PYTHONHOME, ...) and installs no signal handlers of its own.
//
// Threads: TPythonInterpreter is made and freed on one thread (the GUI thread; a thread checker
// holds it to that). Between the two, TPythonLock lets any thread use the interpreter: it takes
// the interpreter's own lock for the calling thread while it lives. Nothing here ever waits for
// anything but that lock; the interpreter is never finalised while a TPythonLock is held.
#include <string>

#include "plat/thread_checker.h"
#include "rtl/exception.h"

// A Python exception, raised as ours: "(<caller>) " + the exception's type name + ": " + its
// text, as Python prints its last line.
RTL_DECLARE_EXCEPTION(EPythonError, Exception)

class TPythonInterpreter {
 public:
  // Starts the interpreter; a start that fails raises with the interpreter's own text.
  TPythonInterpreter();
  // Finalises the interpreter; Python objects still held are left to it.
  ~TPythonInterpreter();
  TPythonInterpreter(const TPythonInterpreter&) = delete;
  TPythonInterpreter& operator=(const TPythonInterpreter&) = delete;

  // Any thread: whether an interpreter runs now.
  static bool isRunning();

 private:
  void* mainThreadState_ = nullptr;
  plat::ThreadChecker ownerThread_;
};

// The interpreter's lock for the calling thread, from construction to destruction. Raises
// "(<caller>) The Python interpreter is not running." when none runs. Any thread; a thread may
// hold it more than once (nested).
class TPythonLock {
 public:
  explicit TPythonLock(const std::string& caller);
  ~TPythonLock();
  TPythonLock(const TPythonLock&) = delete;
  TPythonLock& operator=(const TPythonLock&) = delete;

 private:
  int gilState_ = 0;
};

// A text Python gives (UTF-8) as ours: Windows-1252, a character without a byte there as "?".
// Any thread.
std::string pythonUtf8ToText(const char* utf8);

// Under a TPythonLock: the Python error now set becomes an EPythonError for the caller (and is
// cleared); with no error set, "(<caller>) The Python call failed without an exception.".
[[noreturn]] void raisePythonError(const std::string& caller);
