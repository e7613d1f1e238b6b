/*
 * Reads the interpreter's module search path through the Python bridge and shapes it into folder
 * names that a file name can be appended to directly.
 */
#include "robot/python_search_folders.h"

#include "foundation/settings/app_settings.h"
#include "robot/python_script_protocol.h"
#include "robot/python_sequence_texts.h"
#include "robot/python_variant.h"

std::vector<std::string> getPythonSysPath() {
  const Variant path =
      TPythonVariantType::getAttribute(TPythonVariantType::importModule("sys"), "path");
  std::vector<std::string> folders;
  for (std::string& item : pyutilSequenceToStringArray(path, false)) {
    // Must come before the back() call below, which is undefined on an empty string.
    if (item.empty()) continue;
    if (item.back() != '/') item += '/';
    folders.push_back(std::move(item));
  }
  return folders;
}

std::string getPythonSupportModulesFolder() {
  return getExeFolder() + std::string(PYTHON_SUPPORT_MODULES_FOLDER);
}
