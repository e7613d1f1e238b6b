#pragma once
// The face's failure return: sets the calling thread's last error and gives the failure value
// (FALSE unless another is named). Internal to plat.
#include "plat/errors.h"
#include "plat/types.h"

namespace plat::detail {

template <class R = BOOL>
inline R fail(DWORD error, R failure = R{}) {
  SetLastError(error);
  return failure;
}

}  // namespace plat::detail
