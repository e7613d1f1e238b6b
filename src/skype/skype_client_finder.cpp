/*
 * Searches the desktop for the client's main window and the registry for its program file. The
 * window search tries two class names in turn; the path search walks three registry places until
 * one yields a file that exists.
 */
#include "skype/skype_client_finder.h"

#include "foundation/system/controls_windows.h"
#include "foundation/text/regexpr_holder.h"
#include "plat/files.h"
#include "plat/registry.h"
#include "rtl/sysutils.h"

namespace {

const std::string kSkypeTitlePrefix = "Skype";
const std::string kSkypeUnicodeClassName = "tSkMainForm.UnicodeClass";
const std::string kSkypeClassName = "tSkMainForm";

constexpr const char* kSkypeProgramFileName = "Skype.exe";
constexpr const char* kCalltoCommandKey = "\\callto\\shell\\open\\command";

// The key's default value, trimmed; false when the key does not exist.
bool readDefaultValue(HKEY root, const std::string& key, std::string& value) {
  TRegistry registry;
  registry.SetRootKey(root);
  if (!registry.KeyExists(key) || !registry.OpenKeyReadOnly(key)) return false;
  value = Trim(registry.ReadString(""));
  return true;
}

}  // namespace

HWND findSkypeWindowByUnicodeClass() {
  return findWindowByTitlePrefixAndClassName(kSkypeTitlePrefix, kSkypeUnicodeClassName);
}

HWND findSkypeWindowByClass() {
  return findWindowByTitlePrefixAndClassName(kSkypeTitlePrefix, kSkypeClassName);
}

HWND findSkypeMainWindow() {
  const HWND window = findSkypeWindowByUnicodeClass();
  return window ? window : findSkypeWindowByClass();
}

void findSkypeExecutablePath(std::string& path) {
  path.clear();
  // Optional leading quotes, the folder part (lazily), the file name, anything after it.
  IPtr<IRegExpr> pattern(new TRegExprHolder(std::string("(?si)") + "\"" + "*" + "(.*?)" +
                                            kSkypeProgramFileName + ".*$"));
  const std::string classesKey = std::string("\\Software\\Classes") + kCalltoCommandKey;
  // HKEY_CLASSES_ROOT is Windows' merged view of the other two places, so they matter when the
  // merged value names no existing file.
  const struct {
    HKEY root;
    std::string key;
  } places[] = {{HKEY_CLASSES_ROOT, kCalltoCommandKey},
                {HKEY_CURRENT_USER, classesKey},
                {HKEY_LOCAL_MACHINE, classesKey}};
  for (const auto& place : places) {
    std::string value;
    if (!readDefaultValue(place.root, place.key, value)) continue;
    if (!pattern->exec(value) || pattern->getSubExprCount() < 1) continue;
    const std::string candidate = Trim(regExprSubMatch(*pattern, 1)) + kSkypeProgramFileName;
    // A stale entry does not end the search; the next place is tried, and path stays empty after
    // the last.
    if (FileExists(candidate)) {
      path = candidate;
      return;
    }
  }
}
