#pragma once
// Per-thread message queues, posts, sends and loops (the Win32-shaped face); with windows.h and
// timers.h, the whole message layer.
//
// Rules:
//  - A window belongs to the thread that created it; its procedure runs only on that thread.
//    Handles are integers, never reused during a run; 0 is refused.
//  - Every thread has one queue, made on its first use of the layer (a plat thread makes it at
//    start). A queue serves, in order: sent messages (called directly, never returned), posted
//    messages in posting order, a posted quit, then timer ticks (only when nothing is posted;
//    at most one pending tick per timer; the next tick is one interval after the tick fired).
//  - Any pump serves sent messages: GetMessage, PeekMessage, MsgWaitForMultipleObjects, a
//    SendMessage that is waiting for its own answer, and every nested loop built on them.
//  - A WM_COPYDATA sent to another thread's window gives its procedure a copy of the structure
//    and its bytes, valid until the procedure returns, as across processes: the data of a send
//    abandoned at its time-out and served late is still there.
//  - A message that carries a reference (PostMessageWithReference) gives the reference back
//    when the post fails, the message is discarded (its window destroyed, its thread ended), or
//    its dispatch ends without a handler adopting it (AdoptMessageReference).
#include <functional>
#include <string>

#include "plat/timers.h"
#include "plat/types.h"
#include "plat/windows.h"
#include "rtl/interfaces.h"

// Posts; on failure returns 0 with the last error (1400 window 0, unknown or destroyed, 1444
// thread 0 or unknown, 1816 queue full (10000 posted messages), 87 no object).
BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp);
// As PostMessage with lParam = obj (the IInterface* address); the message carries one reference
// of obj, added here, that the handler adopts. The reference is released when the post fails or
// the message is discarded; a PM_NOREMOVE peek leaves it with the message.
BOOL PostMessageWithReference(HWND h, UINT msg, WPARAM wp, IInterface* obj);
BOOL PostThreadMessageWithReference(DWORD threadId, UINT msg, WPARAM wp, IInterface* obj);
// A handler takes over the reference its message carries (lParam, returned as the pointer).
// A message dispatched to a window whose handlers do not adopt its reference (it reaches the
// default procedure, the handler raises first) gives it back when its dispatch ends. A message
// taken and handled without DispatchMessage (a thread loop) is the caller's: adopting it is
// then the same as taking the pointer.
IInterface* AdoptMessageReference(LPARAM lParam);

// Same thread: a direct call. Another thread: queued ahead of posted messages and served when
// that thread next pumps, while this one waits (and serves sends made to it).
LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Returns 0 on time-out (last error 1460) or failure; SMTO_ABORTIFHUNG fails at once when the
// target thread has not pumped for 5 s. `result` may be null.
LRESULT SendMessageTimeout(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result);

// Blocks until a message; 0 on WM_QUIT, -1 on failure. Filters: hwnd 0 = any; min/max 0 = any.
BOOL GetMessage(MSG* msg, HWND h, UINT minMsg, UINT maxMsg);
BOOL PeekMessage(MSG* msg, HWND h, UINT minMsg, UINT maxMsg, UINT removeFlags);
LRESULT DispatchMessage(const MSG* msg);  // a WM_TIMER with a TIMERPROC calls it
BOOL TranslateMessage(const MSG* msg);    // no keyboard translation here: returns 0
// Blocks until the calling thread's queue has input (posted, quit, a due timer) or a sent message
// has been served since the last WaitMessage (by this pump or any other of the thread), so a loop
// re-checks its end after every handler; FALSE with the last error when the thread has no queue
// or its queue is closed (it is ending).
BOOL WaitMessage();
void PostQuitMessage(int exitCode);
// Waits for objects or queue input of `wakeMask`; WAIT_OBJECT_0 + count means input.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                DWORD wakeMask);
DWORD GetQueueStatus(UINT flags);  // high word: kinds present

// Registered messages: the same name (without regard to case) gives the same number,
// 0xC000..0xFFFF; 0 on failure.
UINT RegisterWindowMessage(const std::string& name);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
DWORD MainThreadID();  // the thread that started the program
bool IsMainThread();

namespace plat {
// Dispatches everything pending on the calling thread's queue (sent, posted, due timers) and
// returns; exceptions from handlers go to the loop exception handler. Stops at WM_QUIT, which it
// puts back and reports by returning false.
bool ProcessPendingMessages();
// Receives exceptions that escape a handler inside the layer's own pumps (ProcessPendingMessages,
// the virtual clock). The application installs its own; the default writes to the debug output.
// Exceptions of the abort family never reach it.
void SetLoopExceptionHandler(std::function<void(std::exception_ptr)> handler);
void HandleLoopException(std::exception_ptr e);
// Runs fn on the main thread: directly when called there, else as a sent message to the main
// thread's hidden window (waits for it; rethrows what fn raised). The shape of TThread.Synchronize.
void RunOnMainThread(const std::function<void()>& fn);
// Queues fn to run on the main thread when it next pumps, and returns at once.
void QueueOnMainThread(std::function<void()> fn);
}  // namespace plat
