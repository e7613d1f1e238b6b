#pragma once
// The four kinds of custom command job, as createCustomCommandJobByType makes them: an HTTP GET
// job with empty URL and login, a program job with no file, a Python job with module "not set
// yet" and no script, a generic job of type "not set yet" without delegate; both flags false.
// A program that reads job texts hands them to registerCustomCommandJobKinds in its main, once at
// start-up, before any job text is read. Any thread; never registers anything itself.
#include <vector>

#include "transport/custom_command_job.h"

inline constexpr const char* CCJ_NOT_SET_YET = "not set yet";

std::vector<TCustomCommandJobKind> customCommandJobKinds();
