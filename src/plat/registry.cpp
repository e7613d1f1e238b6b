/*
 * Maps registry keys and values onto the sections and lines of an ini document. Each operation
 * builds a full section name from the root and the open path, then either loads the document
 * afresh to read it or passes a change to update(). Between calls an object remembers only its
 * root, open path and flags, so a key it has open can vanish from the file meanwhile. An unknown
 * root gives an empty section name, which the key operations treat as failure.
 */
#include "plat/registry.h"

#include <cstdlib>

#include "plat/ini_file.h"
#include "plat/known_folders.h"
#include "rtl/sysutils.h"

namespace plat::detail {
namespace {

constexpr const char* kDefaultValueKey = "@";

std::string rootName(HKEY root) {
  switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    default: return {};
  }
}

// Path parts joined by single "\", without leading or trailing "\".
std::string normalizeKey(std::string_view path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('\\', i);
    if (j == std::string_view::npos) j = path.size();
    // Empty parts are skipped, so "\A\\B\" becomes "A\B".
    if (j > i) {
      if (!out.empty()) out += '\\';
      out.append(path.substr(i, j - i));
    }
    i = j + 1;
  }
  return out;
}

std::string valueKey(std::string_view name) {
  return name.empty() ? kDefaultValueKey : std::string(name);
}

// The added "\" stops "A\BC" from counting as below "A\B", and the size test requires something
// after it, so a key is not below itself.
bool isBelow(std::string_view section, std::string_view key) {
  std::string s = LowerCase(section), k = LowerCase(key) + "\\";
  return s.size() > k.size() && s.compare(0, k.size(), k) == 0;
}

// A key also exists when only a deeper section does: with just "HKEY_CURRENT_USER\A\B" in the
// file, "HKEY_CURRENT_USER\A" is found too.
bool keyExistsIn(const IniDocument& doc, const std::string& section) {
  if (section.find('\\') == std::string::npos) return true;  // a root
  if (doc.hasSection(section)) return true;
  for (const std::string& s : doc.sections())
    if (isBelow(s, section)) return true;
  return false;
}

IniDocument load() {
  IniDocument doc;
  loadIniDocument(registryFileName(), doc);
  return doc;
}

bool update(const std::function<bool(IniDocument&)>& change) {
  if (!std::getenv("PLAT_REGISTRY") || !*std::getenv("PLAT_REGISTRY"))
    GetSpecialFolderPath(CSIDL_COMMON_APPDATA, true);  // the default place is made on demand
  return updateIniDocument(registryFileName(), change);
}

}  // namespace
}  // namespace plat::detail

namespace plat {

std::string registryFileName() {
  const char* env = std::getenv("PLAT_REGISTRY");
  if (env && *env) return env;
  std::string folder;
  // The flag asks for the path without checking that the folder exists, so working out the name
  // needs no folder; update() is what makes it.
  SHGetFolderPath(0, CSIDL_COMMON_APPDATA | CSIDL_FLAG_DONT_VERIFY, 0, SHGFP_TYPE_CURRENT, folder);
  return folder + "/registry.ini";
}

}  // namespace plat

using namespace plat::detail;

// An open path means something only below its own root, so it is dropped before the root changes.
void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  rootKey_ = root;
}

// With "Software\App" open under HKEY_CURRENT_USER, "Settings" gives
// "HKEY_CURRENT_USER\Software\App\Settings", while "\Settings" gives "HKEY_CURRENT_USER\Settings".
// When no key is open, the joining "\" leads the path and normalizeKey drops it.
std::string TRegistry::sectionOf(std::string_view key) const {
  std::string path;
  if (!key.empty() && key.front() == '\\')
    path = normalizeKey(key);
  else
    path = normalizeKey((open_ ? currentPath_ : std::string()) + "\\" + std::string(key));
  std::string root = rootName(rootKey_);
  if (root.empty()) return {};
  return path.empty() ? root : root + "\\" + path;
}

std::string TRegistry::currentSection() const {
  std::string root = rootName(rootKey_);
  if (root.empty()) return {};
  return open_ && !currentPath_.empty() ? root + "\\" + currentPath_ : root;
}

bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
  std::string section = sectionOf(key);
  if (section.empty()) return false;
  // Looking at a plain read first means that opening an existing key never goes through update().
  if (!keyExistsIn(load(), section)) {
    if (!canCreate) return false;
    bool made = update([&](plat::IniDocument& doc) {
      if (keyExistsIn(doc, section)) return false;
      doc.addSection(section);
      return true;
    });
    if (!made) return false;
  }
  // Only the part below the root is kept: "HKEY_CURRENT_USER\A\B" leaves "A\B", and a bare root
  // leaves "". The object changes only from here on, so a failed open keeps the earlier key open.
  size_t slash = section.find('\\');
  currentPath_ = slash == std::string::npos ? std::string() : section.substr(slash + 1);
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
  if (!OpenKey(key, false)) return false;
  // Set after OpenKey, which clears the flag on success.
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  currentPath_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(std::string_view key) {
  std::string section = sectionOf(key);
  return !section.empty() && keyExistsIn(load(), section);
}

void TRegistry::GetKeyNames(std::vector<std::string>& names) {
  names.clear();
  std::string base = currentSection();
  if (base.empty()) return;
  for (const std::string& s : load().sections()) {
    if (!isBelow(s, base)) continue;
    // Skips the base and its "\", then keeps the first part only: below "HKEY_CURRENT_USER", the
    // section "HKEY_CURRENT_USER\A\B" yields "A".
    std::string rest = normalizeKey(std::string_view(s).substr(base.size() + 1));
    std::string first = rest.substr(0, rest.find('\\'));
    if (first.empty()) continue;
    bool seen = false;
    // Several sections can share a first part, perhaps in different case; the spelling met first
    // is the one listed.
    for (const std::string& n : names) seen = seen || SameText(n, first);
    if (!seen) names.push_back(first);
  }
}

bool TRegistry::HasSubKeys() {
  std::vector<std::string> names;
  GetKeyNames(names);
  return !names.empty();
}

void TRegistry::GetValueNames(std::vector<std::string>& names) {
  names = load().keys(currentSection());
  for (std::string& n : names)
    if (n == kDefaultValueKey) n.clear();
}

bool TRegistry::DeleteKey(std::string_view key) {
  if (readOnly_) return false;
  std::string section = sectionOf(key);
  // A section name without "\" is a root, and roots cannot be deleted. An empty key with a key
  // open names that open key itself.
  if (section.empty() || section.find('\\') == std::string::npos) return false;
  bool found = false;
  bool written = update([&](plat::IniDocument& doc) {
    for (const std::string& s : doc.sections())
      if (isBelow(s, section)) found = doc.eraseSection(s) || found;
    // The erase stands left of || so that it runs even when a sub-key has already set found. A key
    // that exists only through its sub-keys has no section of its own, yet still counts as
    // deleted.
    found = doc.eraseSection(section) || found;
    return found;
  });
  return written && found;
}

bool TRegistry::ValueExists(std::string_view name) {
  std::string v;
  return load().rawValue(currentSection(), valueKey(name), v);
}

std::string TRegistry::ReadString(std::string_view name) {
  std::string v;
  // The result is not looked at, so a missing value and an empty one read alike; ValueExists tells
  // them apart.
  load().rawValue(currentSection(), valueKey(name), v);
  return v;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  auto fail = [&]() {
    throw ERegistryException("Failed to set data for '" + std::string(name) + "'");
  };
  std::string section = currentSection();
  // A value is one line of the file, so a line break inside it would end it early. fail() throws,
  // so nothing below runs after it.
  if (readOnly_ || section.empty() || value.find_first_of("\r\n") != std::string_view::npos) fail();
  std::string stored(value);
  bool ok = update([&](plat::IniDocument& doc) {
    doc.set(section, valueKey(name), stored);
    return true;
  });
  if (!ok) fail();
}

bool TRegistry::DeleteValue(std::string_view name) {
  // Refuses with a plain false, where WriteString throws.
  if (readOnly_) return false;
  std::string section = currentSection();
  bool found = false;
  bool ok = update([&](plat::IniDocument& doc) {
    found = doc.deleteKey(section, valueKey(name));
    return found;
  });
  return ok && found;
}
