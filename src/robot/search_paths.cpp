/*
 * Builds a case-insensitive, sorted set of absolute folders and tests the files a name could mean
 * against it. A search lists the candidates in a fixed order and keeps those that exist, so the
 * first result has the highest priority.
 */
#include "robot/search_paths.h"

#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "plat/paths.h"

TSearchPaths::TSearchPaths(const std::vector<std::string>& paths) {
  // These settings must precede the first Add: dupIgnore works only on a sorted list, and the case
  // rule decides what counts as a duplicate.
  folders_.SetCaseSensitive(false);
  folders_.SetDuplicates(dupIgnore);
  folders_.SetSorted(true);
  for (const std::string& path : paths) addSearchPath(path);
}

void TSearchPaths::addSearchPath(const std::string& path) {
  folders_.Add(makeAbsolutePath(ExtractFilePath(path)));
}

std::vector<std::string> TSearchPaths::findFile(const std::string& fileName, bool lookInCurrentDir,
                                                bool lookAtNameAsGiven) const {
  const std::string bareName = ExtractFileName(fileName);
  std::vector<std::string> candidates;
  if (lookAtNameAsGiven) candidates.push_back(expandFileNameInCurrentDir(fileName));
  if (lookInCurrentDir)
    candidates.push_back(IncludeTrailingPathDelimiter(GetCurrentDir()) + bareName);
  for (int i = 0; i < folders_.GetCount(); ++i)
    candidates.push_back(IncludeTrailingPathDelimiter(folders_.Get(i)) + bareName);
  std::vector<std::string> found;
  // A name ending in a separator has no bare name and finds nothing. One file can appear twice,
  // for example when the current folder is also a search folder.
  for (const std::string& candidate : candidates)
    if (!bareName.empty() && FileExists(candidate)) found.push_back(candidate);
  return found;
}

std::vector<std::string> TSearchPaths::getSearchPaths() const {
  std::vector<std::string> paths;
  for (int i = 0; i < folders_.GetCount(); ++i) paths.push_back(folders_.Get(i));
  return paths;
}
