#pragma once
// The clock's unit: milliseconds on a monotonic scale, and the deadline that never comes. Any
// thread.
#include <cstdint>

namespace plat {

using Ticks = uint64_t;
inline constexpr Ticks kNever = UINT64_MAX;

}  // namespace plat
