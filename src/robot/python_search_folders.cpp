#include "robot/python_search_folders.h"

#include "foundation/settings/app_settings.h"
#include "foundation/text/text_splitting.h"
#include "plat/paths.h"
#include "robot/python_script_protocol.h"

std::vector<std::string> getPythonSysPath() {
  std::vector<std::string> folders;
  const std::string setting =
      quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_PYTHON_MODULE_SEARCH_PATH, "");
  for (const std::string& item : splitStringToArray(setting, PathSep, false)) {
    std::string folder = plat::toOsPath(item);
    if (folder.back() != '/') folder += '/';
    folders.push_back(folder);
  }
  return folders;
}

std::string getPythonSupportModulesFolder() {
  return getExeFolder() + std::string(PYTHON_SUPPORT_MODULES_FOLDER);
}
