#pragma once
// The names the job texts give the values of two small kinds, the HTTP request type and the
// category of a Python error; their texts both ways are the foundation's
// (foundation/text/enumeration_texts.h). Constants; any thread.
#include <cstdint>

#include "foundation/text/enumeration_texts.h"

inline constexpr TMyHttpRequestType mhrtPost = httpPost;
inline constexpr TMyHttpRequestType mhrtGet = httpGet;

// Python error categories.
inline constexpr int32_t PY_ERR_UNDEFINED_VARIABLE = pyerrUndefinedVariable;
inline constexpr int32_t PY_ERR_GLOBAL_AND_LOCAL = pyerrGlobalAndLocal;
inline constexpr int32_t PY_ERR_UNKNOWN = pyerrUnknown;
