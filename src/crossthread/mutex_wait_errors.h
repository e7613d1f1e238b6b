#pragma once
// The outcomes of a failed wait for a repository mutex. They belong to the abort family, so a
// thread base ends a worker call on them without a dialog. Any thread may raise them.
#include "rtl/exception.h"

RTL_DECLARE_EXCEPTION(EMutexWaitFailed, EAbort)
RTL_DECLARE_EXCEPTION(EMutexWaitAbandoned, EMutexWaitFailed)
RTL_DECLARE_EXCEPTION(EMutexWaitError, EMutexWaitFailed)
RTL_DECLARE_EXCEPTION(EMutexWaitIoCompletion, EMutexWaitFailed)
RTL_DECLARE_EXCEPTION(EMutexWaitTimeout, EMutexWaitFailed)
