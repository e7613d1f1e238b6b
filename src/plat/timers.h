#pragma once
// Timers of the Win32-shaped face: a timer is a due time of its thread's queue, not a message:
// when the thread pumps and finds nothing posted, a due timer gives one WM_TIMER and is re-armed
// one interval after that moment. Only the owner thread (of the window, or the calling thread for
// a thread timer) sets and kills its timers.
#include "plat/types.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// Timers. hwnd 0: a thread timer (ticks posted with hwnd 0) with a new id.
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
BOOL KillTimer(HWND h, UINT_PTR id);
