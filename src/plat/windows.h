#pragma once
// Windows of the Win32-shaped face: creating and destroying them, their records (class, title,
// parent, visibility) and their procedures. A window belongs to the thread that created it: only
// that thread destroys it and runs its procedure; any thread may read its record. Handles are
// integers, never reused during a run; 0 is refused.
#include <functional>
#include <string>

#include "plat/types.h"

// Window procedure: called with the window, message and parameters; its result answers a send.
using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// The class library's message-method shape (AllocateHWnd).
using TWndMethod = std::function<void(TMessage&)>;

struct WindowParams {
  std::string className;
  std::string title;
  HWND parent = 0;  // 0: a top-level window
  WNDPROC proc;     // empty: DefWindowProc
  bool visible = false;
};

HWND CreateWindowPlat(const WindowParams& params);  // on the calling thread
BOOL DestroyWindow(HWND h);                         // owner thread only; WM_DESTROY, WM_NCDESTROY
BOOL IsWindow(HWND h);
// Replaces the procedure; an empty one restores DefWindowProc.
BOOL SetWindowProc(HWND h, WNDPROC proc);
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);  // WM_GETTEXT/SETTEXT, else 0
DWORD GetWindowThreadProcessId(HWND h, DWORD* processId);
std::string GetWindowTextPlat(HWND h);
BOOL SetWindowTextPlat(HWND h, const std::string& text);
std::string GetClassNamePlat(HWND h);
HWND GetParent(HWND h);
BOOL IsWindowVisible(HWND h);
BOOL ShowWindow(HWND h, int cmdShow);  // SW_HIDE = 0, others show

// Hidden window whose procedure is a method: the method sets Result. DeallocateHWnd destroys it.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND h);
