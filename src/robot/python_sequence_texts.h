#pragma once
// The items of a Python sequence as texts (a list of folders, of names, ...), read through the
// Python object bridge (robot/python_variant.h). Any thread while the interpreter runs.
#include <string>
#include <vector>

#include "rtl/variant.h"

// str() of each item in order; with addTrailingBackslash each ends with the folder separator
// of the operating system's paths ("/"), added when it is missing. A Variant that is not a
// Python sequence raises "(pyutilSequenceToStringArray) Object is not a Python sequence.".
std::vector<std::string> pyutilSequenceToStringArray(const Variant& pythonObject,
                                                     bool addTrailingBackslash);
