/*
 * Carries out the bridge's operations on the Python C API. An operation on an object takes the
 * borrowed pointer out of its Variant, acquires the interpreter's lock, makes the API call and
 * raises the Python error if the call failed. Results that are Python objects go through variantOf
 * into a TPythonData, which owns the new reference and gives it back under the same lock.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "robot/python_variant.h"

#include "robot/python_interpreter.h"

namespace {

std::string at(const char* operation) { return std::string("TPythonVariantType.") + operation; }

bool holdsInterface(const Variant& value) {
  const TVarType type = TVarType(value.VType() & varTypeMask);
  return type == varUnknown || type == varDispatch;
}

PyObject* objectOf(const Variant& value, const char* operation) {
  IPtr<IPythonData> data;
  // The local interface reference ends on return; the pointer stays valid because the caller's
  // Variant still holds the object.
  if (!holdsInterface(value) || !Supports<IPythonData>(value.AsInterface(), data))
    throw Exception("(" + at(operation) + ") The variant does not hold a Python object.");
  return static_cast<PyObject*>(data->pythonObject());
}

// A new reference as a Python variant; a null one raises the Python error.
Variant variantOf(PyObject* newReference, const std::string& caller) {
  // Call with the lock held: the pending Python error belongs to the thread that made the failing
  // call.
  if (!newReference) raisePythonError(caller);
  return Variant(IPtr<IInterface>(new TPythonData(newReference)));
}

}  // namespace

TPythonData::TPythonData(void* newReference) : object_(newReference) {}

TPythonData::~TPythonData() {
  // Without an interpreter there is nothing to give the reference back to. It can also stop
  // between this test and the lock, and a destructor must not let that exception out.
  if (!object_ || !TPythonInterpreter::isRunning()) return;
  try {
    TPythonLock lock("TPythonData.Destroy");
    Py_DECREF(static_cast<PyObject*>(object_));
  } catch (...) {
    // Finalised meanwhile: the object went with the interpreter.
  }
}

bool TPythonVariantType::isPythonVariant(const Variant& value) {
  IPtr<IPythonData> data;
  return holdsInterface(value) && Supports<IPythonData>(value.AsInterface(), data);
}

Variant TPythonVariantType::importModule(const std::string& moduleName) {
  const std::string caller = at("importModule");
  TPythonLock lock(caller);
  return variantOf(PyImport_ImportModule(moduleName.c_str()), caller);
}

Variant TPythonVariantType::getAttribute(const Variant& object, const std::string& name) {
  const std::string caller = at("getAttribute");
  PyObject* target = objectOf(object, "getAttribute");
  TPythonLock lock(caller);
  return variantOf(PyObject_GetAttrString(target, name.c_str()), caller);
}

bool TPythonVariantType::isSequence(const Variant& object) {
  // Another kind of Variant answers false here, where objectOf would raise.
  if (!isPythonVariant(object)) return false;
  PyObject* target = objectOf(object, "isSequence");
  TPythonLock lock(at("isSequence"));
  return PySequence_Check(target) == 1;
}

int32_t TPythonVariantType::length(const Variant& object) {
  const std::string caller = at("length");
  PyObject* target = objectOf(object, "length");
  TPythonLock lock(caller);
  const Py_ssize_t n = PySequence_Size(target);
  if (n < 0) raisePythonError(caller);
  if (n > INT32_MAX) throw Exception("(" + caller + ") The sequence is too long.");
  return int32_t(n);
}

Variant TPythonVariantType::getItem(const Variant& object, int32_t index) {
  const std::string caller = at("getItem");
  PyObject* target = objectOf(object, "getItem");
  TPythonLock lock(caller);
  return variantOf(PySequence_GetItem(target, Py_ssize_t(index)), caller);
}

std::string TPythonVariantType::toText(const Variant& object) {
  const std::string caller = at("toText");
  PyObject* target = objectOf(object, "toText");
  TPythonLock lock(caller);
  PyObject* text = PyObject_Str(target);
  if (!text) raisePythonError(caller);
  const char* utf8 = PyUnicode_AsUTF8(text);
  if (!utf8) {
    Py_DECREF(text);
    raisePythonError(caller);
  }
  // utf8 points into a buffer owned by text, so it is converted before that reference is dropped.
  std::string out = pythonUtf8ToText(utf8);
  Py_DECREF(text);
  return out;
}
