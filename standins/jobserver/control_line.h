#pragma once
// The stand-ins' shared control-line reader under the job-server stand-in's own names: its
// percent coding also decodes what a Python job prints. Any thread; no state.
#include "../common/control_line.h"

namespace jsstandin {

using standin::percentDecode;
using standin::percentEncode;

}  // namespace jsstandin
