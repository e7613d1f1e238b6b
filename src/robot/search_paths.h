#pragma once
// An ordered set of folders in which a file is looked for (the scripts of Python jobs). A plain
// object for one thread at a time; it reads the file system but changes nothing in it.
#include <string>
#include <vector>

#include "rtl/strings.h"

class TSearchPaths {
 public:
  // addSearchPath for each entry, in order.
  explicit TSearchPaths(const std::vector<std::string>& paths = {});

  // Keeps the folder part of the text (up to and including its last separator or ":"), so a
  // folder is given with a trailing separator or as a file path inside it; a folder part
  // without ":" is made absolute against the current folder. The folders stay sorted without
  // regard to case; a folder already held is ignored.
  void addSearchPath(const std::string& path);

  // The existing files among: the name as given (a bare name in the current folder), when
  // lookAtNameAsGiven; the bare file name in the current folder, when lookInCurrentDir; the
  // bare file name in each folder, in list order.
  std::vector<std::string> findFile(const std::string& fileName, bool lookInCurrentDir,
                                    bool lookAtNameAsGiven) const;

  std::vector<std::string> getSearchPaths() const;

 private:
  TStringList folders_;
};
