#pragma once
// The lines of a memo (a log tab of a message frame, a result manager's log) for the Skype
// tests. Test thread only.
#include <string>
#include <vector>

#include "vcl/memo.h"

namespace skypetest {

inline std::vector<std::string> memoLines(TCustomMemo* memo) {
  std::vector<std::string> out;
  for (int i = 0; i < memo->Lines()->Count(); ++i) out.push_back(memo->Lines()->Strings(i));
  return out;
}

inline bool memoHasLineContaining(TCustomMemo* memo, const std::string& part) {
  for (const std::string& line : memoLines(memo))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace skypetest
