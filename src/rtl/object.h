#pragma once
// TObject: root of the class-library objects. Class names are data: ClassName() returns the
// designed name, and InheritsFromName walks the designed chain (an exact test compares
// ClassName()).
#include <string>
#include <string_view>

class TObject {
 public:
  virtual ~TObject() = default;
  virtual std::string ClassName() const { return "TObject"; }
  // True when this object's class is `name` or derives from it (by designed names).
  virtual bool InheritsFromName(std::string_view name) const { return name == "TObject"; }
  bool ClassNameIs(std::string_view name) const { return ClassName() == name; }
};

// Declares ClassName/InheritsFromName for a TObject descendant: RTL_CLASS_NAME(TMyThing, TBase)
#define RTL_CLASS_NAME(Name, Base)                           \
  std::string ClassName() const override { return #Name; }   \
  bool InheritsFromName(std::string_view n) const override { \
    return n == #Name || Base::InheritsFromName(n);          \
  }
