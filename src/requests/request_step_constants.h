#pragma once
// Names and texts that the request-step kinds and the cross-thread callers share: the error type
// and message raised towards a worker whose simulator is shutting down, and the name under which
// a procedural-call parameter object carries the simulator a request targets. Constants only.

inline constexpr const char* PROCSIM_SHUTTING_DOWN = "PROCSIM_SHUTTING_DOWN";
inline constexpr const char* PROCSIM_SHUTTING_DOWN_MESSAGE =
    "The procedural call simulator is shutting down";
inline constexpr const char* TARGET_PROCSIM_OBJ = "TARGET_PROCSIM_OBJ";
