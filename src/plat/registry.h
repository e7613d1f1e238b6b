#pragma once
// A stand-in for the registry: keys and string values kept in one ini file. The file is
// $PLAT_REGISTRY, else "<common application data>/registry.ini" (known_folders.h). Each key is
// a section named by its root and path, "HKEY_CLASSES_ROOT\callto\shell\open\command"; each
// value a line of it; the default (unnamed) value is the key "@". Key paths and value names are
// found without regard to case. The file is read at every call, so a test or set-up script may
// write it at any time. A value is the text after "=" as written (quotes included, so
// @="C:\x\prog.exe" "%1" reads back whole), without surrounding blanks; values cannot hold
// line breaks.
#include <string>
#include <string_view>
#include <vector>

#include "plat/types.h"
#include "rtl/exception.h"
#include "rtl/object.h"

using HKEY = uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY(0x80000000u);
inline constexpr HKEY HKEY_CURRENT_USER = HKEY(0x80000001u);
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY(0x80000002u);
inline constexpr HKEY HKEY_USERS = HKEY(0x80000003u);
inline constexpr HKEY HKEY_CURRENT_CONFIG = HKEY(0x80000005u);

RTL_DECLARE_EXCEPTION(ERegistryException, Exception)

namespace plat {
// The backing file's OS path.
std::string registryFileName();
}  // namespace plat

// The class library's registry object, on the stand-in. A key path that starts with "\" is
// taken from the root; any other from the open key (the root when none is open). Value
// operations act on the open key, or on the root when none is open.
class TRegistry : public TObject {
 public:
  TRegistry() = default;  // RootKey HKEY_CURRENT_USER
  ~TRegistry() override = default;
  RTL_CLASS_NAME(TRegistry, TObject)

  HKEY RootKey() const { return rootKey_; }
  void SetRootKey(HKEY root);  // closes the open key
  // The open key's path below the root ("" when none is open), without leading "\".
  const std::string& CurrentPath() const { return currentPath_; }
  // Non-zero while a key is open.
  HKEY CurrentKey() const { return open_ ? rootKey_ : 0; }

  // True when the key exists or, with canCreate, was made.
  bool OpenKey(std::string_view key, bool canCreate);
  bool OpenKeyReadOnly(std::string_view key);
  void CloseKey();
  bool KeyExists(std::string_view key);
  bool HasSubKeys();
  void GetKeyNames(std::vector<std::string>& names);    // sub-keys of the open key
  void GetValueNames(std::vector<std::string>& names);  // "" for the default value
  bool DeleteKey(std::string_view key);                 // with its sub-keys

  bool ValueExists(std::string_view name);
  // The value; "" for a missing one. name "" is the key's default value.
  std::string ReadString(std::string_view name);
  // Raises ERegistryException "Failed to set data for '<name>'" when the key is read-only, the
  // value holds a line break or the file cannot be written.
  void WriteString(std::string_view name, std::string_view value);
  bool DeleteValue(std::string_view name);

 private:
  std::string sectionOf(std::string_view key) const;  // key relative per the rules above
  std::string currentSection() const;

  HKEY rootKey_ = HKEY_CURRENT_USER;
  std::string currentPath_;
  bool open_ = false;
  bool readOnly_ = false;
};
