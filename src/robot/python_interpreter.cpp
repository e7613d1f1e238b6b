#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "robot/python_interpreter.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "plat/known_folders.h"
#include "rtl/windows_1252.h"

namespace {

// Held shared by every TPythonLock and alone by the start and the finalisation, always before
// the interpreter's own lock: no lock holder ever meets a finalised interpreter.
std::shared_mutex& lifeLock() {
  static std::shared_mutex lock;
  return lock;
}
bool running = false;        // under lifeLock()
bool startedOnce = false;    // under lifeLock()
std::atomic<bool> runningNow{false};

// str(object) as our text; "" when even that fails.
std::string textOf(PyObject* object) {
  if (!object) return "";
  PyObject* text = PyObject_Str(object);
  if (!text) {
    PyErr_Clear();
    return "";
  }
  const char* utf8 = PyUnicode_AsUTF8(text);
  std::string out = utf8 ? pythonUtf8ToText(utf8) : "";
  if (!utf8) PyErr_Clear();
  Py_DECREF(text);
  return out;
}

}  // namespace

TPythonInterpreter::TPythonInterpreter() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::unique_lock life(lifeLock());
  if (startedOnce)
    throw Exception(
        "(TPythonInterpreter.Create) The Python interpreter starts once per process and has "
        "been started already.");
  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  config.install_signal_handlers = 0;
  // The interpreter finds its own installation from the program file, never from a "python3"
  // found on the PATH.
  PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, plat::exeName().c_str());
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status))
    throw EPythonError(std::string("(TPythonInterpreter.Create) The Python interpreter did not "
                                   "start: ") +
                       (status.err_msg ? status.err_msg : "(no reason given)"));
  startedOnce = true;
  running = true;
  runningNow.store(true);
  // The lock goes back to the interpreter: each user takes it through TPythonLock.
  mainThreadState_ = PyEval_SaveThread();
}

TPythonInterpreter::~TPythonInterpreter() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::unique_lock life(lifeLock());
  runningNow.store(false);
  running = false;
  PyEval_RestoreThread(static_cast<PyThreadState*>(mainThreadState_));
  Py_FinalizeEx();
}

std::string pythonUtf8ToText(const char* utf8) {
  const std::string text = utf8 ? utf8 : "";
  std::string out;
  uint32_t bad = 0;
  if (rtl::utf8ToWindows1252(text, out, bad)) return out;
  // Character by character: one without a byte of ours is shown as "?".
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::string one;
    out += rtl::utf8ToWindows1252(text.substr(i, n), one, bad) ? one : std::string("?");
    i += n;
  }
  return out;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUB_PYTHON_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(HUB_PYTHON_UNDER_ASAN)
// The interpreter keeps a few blocks of its own past its finalisation (a limit CPython
// documents); the leak check of the address sanitizer leaves them to it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpython3.11.so\n"; }
#endif

bool TPythonInterpreter::isRunning() { return runningNow.load(); }

// The shared hold on the interpreter's life is taken once per thread, by the outermost lock, so
// that a nested lock never waits behind a finalisation that waits for the outer one.
namespace {
thread_local int lockDepth = 0;
}

TPythonLock::TPythonLock(const std::string& caller) {
  if (lockDepth == 0) {
    lifeLock().lock_shared();
    if (!running) {
      lifeLock().unlock_shared();
      throw Exception("(" + caller + ") The Python interpreter is not running.");
    }
  }
  ++lockDepth;
  gilState_ = int(PyGILState_Ensure());
}

TPythonLock::~TPythonLock() {
  PyGILState_Release(PyGILState_STATE(gilState_));
  if (--lockDepth == 0) lifeLock().unlock_shared();
}

void raisePythonError(const std::string& caller) {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (!type) throw EPythonError("(" + caller + ") The Python call failed without an exception.");
  PyErr_NormalizeException(&type, &value, &traceback);
  std::string name = "Exception";
  if (PyType_Check(type)) name = reinterpret_cast<PyTypeObject*>(type)->tp_name;
  // A dotted type name (a module's own class) is shown by its last part, as Python prints it.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  const std::string text = textOf(value);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
  throw EPythonError("(" + caller + ") " + name + (text.empty() ? "" : ": " + text));
}
