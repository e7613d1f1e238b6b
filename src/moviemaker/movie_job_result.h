#pragma once
// The movie maker's result codes (its process exit code, which the server turns into a sentence)
// and the rule that combines the codes of a job run's stages: the worst one wins, so a logging
// failure after a failed movie still reports the failed movie.
//
// Threads: constants and a pure function; any thread.
#include <cstdint>

inline constexpr int32_t kJobResultOk = 0;
inline constexpr int32_t kJobResultJobFileNotFound = 1;  // missing, unreadable or the wrong size
inline constexpr int32_t kJobResultMovieFailed = 2;      // also a command-line value refused
inline constexpr int32_t kJobResultDeliveryFailed = 3;
inline constexpr int32_t kJobResultLoggingFailed = 4;

// The worse of the two codes: 1 and 2 over 3 over 4 over 0.
int32_t worseJobResult(int32_t a, int32_t b);
