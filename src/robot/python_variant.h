#pragma once
// The bridge from our Variants to objects of the embedded interpreter (robot/python_interpreter.h):
// a TPythonData holds one counted reference to a Python object, and a Variant holding a
// TPythonData (as an interface, varUnknown) is a Python variant. TPythonVariantType offers what
// the system does with one, and nothing more: import a module by name, read an attribute, the
// sequence test, a sequence's length and items, the object's text. Every Python exception on
// the way is raised as an EPythonError with the Python text.
//
// Threads: any thread while the interpreter runs; each operation takes the interpreter's lock
// for itself (TPythonLock) and never holds it past its return. A TPythonData may be released on
// any thread; one released after the interpreter has been finalised lets its object go with it.
// With no interpreter running, every operation raises "(TPythonVariantType.<operation>) The
// Python interpreter is not running.".
#include <cstdint>
#include <string>

#include "rtl/interfaces.h"
#include "rtl/variant.h"

class IPythonData : public virtual IInterface {
 public:
  RTL_INTERFACE(IPythonData, "{6F0D3B62-52A4-4C1B-9E0C-2C6A1E5B7D31}")
  // The PyObject*, borrowed: valid while this holds it.
  virtual void* pythonObject() const = 0;
};

class TPythonData : public TInterfacedObject, public virtual IPythonData {
 public:
  // Takes over one reference the caller owns (a new reference of the Python API), under the
  // interpreter's lock.
  explicit TPythonData(void* newReference);
  ~TPythonData() override;
  void* pythonObject() const override { return object_; }

 private:
  void* object_;
};

class TPythonVariantType {
 public:
  // Whether the Variant holds a Python object.
  static bool isPythonVariant(const Variant& value);
  // "import <name>": the module.
  static Variant importModule(const std::string& moduleName);
  // object.<name>.
  static Variant getAttribute(const Variant& object, const std::string& name);
  // Whether the object is a Python sequence (a list, a tuple, a text, ...).
  static bool isSequence(const Variant& object);
  // len(object) of a sequence.
  static int32_t length(const Variant& object);
  // object[index] of a sequence.
  static Variant getItem(const Variant& object, int32_t index);
  // str(object) as our text (robot/python_interpreter.h pythonUtf8ToText).
  static std::string toText(const Variant& object);
};
