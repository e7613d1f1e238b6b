#pragma once
// The desktop: the window system across the processes of one machine (the Win32-shaped face).
//
// A desktop is a folder (PLAT_DESKTOP, else $XDG_RUNTIME_DIR/hub-desktop, else
// /tmp/hub-desktop-<uid>) with one broker process listening on a Unix socket in it. A process
// joins its desktop on the first call that needs it (RegisterWindowMessage, EnumWindows,
// FindWindow, FindWindowEx with no parent, EnumChildWindows and FindWindowEx given another
// process's window, plat::FindWindowByTitlePrefix, BroadcastSystemMessage, the clipboard's
// calls (plat/clipboard.h), plat::JoinDesktop);
// the first process starts the broker (hub-desktop-broker, from PLAT_DESKTOP_BROKER or next to
// the program), which ends by itself a few seconds after the last process left. On the desktop:
//  - Registered message numbers are the desktop's: the same name (without regard to case) gives
//    the same number, 0xC000..0xFFFF, in every process on it.
//  - Every window of the process is on the desktop with its class, title, process, thread and
//    parent (0 for a top-level window): announced when created (other processes see it once
//    CreateWindowPlat returns), when retitled (a top-level window's SetWindowTextPlat: seen once
//    it returns; a child's, and WM_SETTEXT: soon after) and when destroyed (DestroyWindow: gone
//    with its children once it returns; a thread's or process's end: soon after).
//    Windows of other processes are known here from the broker's word, which comes before any
//    message of theirs sent after the window was made and before the answer to any find or
//    enumeration; IsWindow, posts and sends given a handle of another process that is not known
//    yet (it came by another path: a command line, a pipe) ask the desktop first. IsWindow,
//    GetWindowTextPlat, GetClassNamePlat and GetWindowThreadProcessId work on them, and
//    WM_GETTEXT and WM_GETTEXTLENGTH sent to them are answered from that record. They cannot be
//    destroyed, retitled or given timers from here (5).
//  - Posts and sends reach windows of other processes. wParam and lParam are plain integers
//    there; a PostMessageWithReference fails with 87, and so does a post of WM_COPYDATA,
//    WM_SETTEXT or WM_GETTEXT. A send of WM_COPYDATA carries the bytes of the COPYDATASTRUCT
//    that lParam points at (the receiver's procedure gets its own copy, valid until it returns,
//    so the data is there before the send returns); a send of WM_SETTEXT carries its text.
//    A send waits through plat::clock() and serves the sends made to the waiting thread
//    meanwhile, so processes that send to each other do not deadlock. With SMTO_ABORTIFHUNG it
//    fails at once (1460) when the receiving thread has not pumped for 5 s and does not wait in a
//    pump. A post to a window that has just gone is lost; a send to it fails with 1400.
//  - The clipboard is the desktop's: one text, kept by the broker (plat/clipboard.h).
//  - A process that ends, however it ends, takes its windows off the desktop.
//  - A window made before the process joined comes onto the desktop when it joins (the order
//    below is the order windows came onto the desktop).
//  - When the broker goes away, the process joins the desktop's next broker by itself, even when
//    it only waits for messages: its IPC thread finds or starts the new broker, and the
//    process's windows come onto it again (windows of other processes are gone here
//    until their processes are back). Registered numbers stay: the broker keeps them in the
//    folder, so the next one gives the same number for the same name, and a rejoining process
//    declares the numbers it holds, which the new broker keeps for those names when they are
//    still free. The clipboard does not stay: the new broker starts with none. Questions asked
//    meanwhile wait for the rejoin; sends waiting for an answer fail (1400). When no broker can
//    be reached again, the process is alone until a call needs the desktop, which tries to join
//    it anew.
// Window handles carry their process: (process ID << 32) | a counter of the process.
//
// Only this user's own desktop is joined: the folder must be a real folder (no symbolic link)
// owned by the user and closed to others (mode 0700; a missing one is made so), and the process
// listening on its socket must run as the user (the broker, in turn, hears only processes of its
// user). Otherwise the desktop cannot be reached, and the reason goes to the debug output.
//
// When no desktop can be reached (no broker program, a folder that cannot be made or is not to
// be trusted), the process is alone: registered numbers come from the process's own table, the
// clipboard is the process's own, and EnumWindows, FindWindow and broadcasts see the process's
// own windows only (a line goes to the debug output). A failed join is not tried again until LeaveDesktop.
//
// Window order: EnumWindows and the finds go through the top-level windows newest first (the
// desktop's creation order). Class names compare without regard to case, titles exactly; a null
// or empty class or title matches any.
//
// Any thread may call these. Questions to the broker (numbers, lists, finds) are answered at
// once; they wait in real time, at most 5 s, as a system call would (while the process rejoins a
// new broker, at most 10 s more). Sends wait on plat::clock().
#include <functional>
#include <string>

#include "plat/types.h"

// Enumeration callback: return FALSE to stop.
using WNDENUMPROC = std::function<BOOL(HWND, LPARAM)>;

inline constexpr DWORD BSF_QUERY = 0x00000001;
inline constexpr DWORD BSF_IGNORECURRENTTASK = 0x00000002;
inline constexpr DWORD BSF_FLUSHDISK = 0x00000004;
inline constexpr DWORD BSF_NOHANG = 0x00000008;
inline constexpr DWORD BSF_POSTMESSAGE = 0x00000010;
inline constexpr DWORD BSF_FORCEIFHUNG = 0x00000020;
inline constexpr DWORD BSF_NOTIMEOUTIFNOTHUNG = 0x00000040;

inline constexpr DWORD BSM_ALLCOMPONENTS = 0x00000000;
inline constexpr DWORD BSM_VXDS = 0x00000001;
inline constexpr DWORD BSM_NETDRIVER = 0x00000002;
inline constexpr DWORD BSM_INSTALLABLEDRIVERS = 0x00000004;
inline constexpr DWORD BSM_APPLICATIONS = 0x00000008;
inline constexpr DWORD BSM_ALLDESKTOPS = 0x00000010;

// Every top-level window of the desktop, newest first. FALSE when proc stopped it.
BOOL EnumWindows(const WNDENUMPROC& proc, LPARAM lp);
// Every descendant of a window of this process or of another on the desktop, depth first in
// creation order (parent 0: as EnumWindows). FALSE when proc stopped it or the parent is unknown
// (1400).
BOOL EnumChildWindows(HWND parent, const WNDENUMPROC& proc, LPARAM lp);
// The first top-level window with that class and title; 0 when none.
HWND FindWindow(const char* className, const char* windowName);
// The first window after `childAfter` (0: from the start) among the top-level windows (parent 0)
// or among the direct children of a window (this process's or another's); 0 when none.
HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName);

// Sends or posts msg to every top-level window of the desktop's applications (recipients null,
// BSM_ALLCOMPONENTS or with BSM_APPLICATIONS / BSM_ALLDESKTOPS; the others have no windows here).
// BSF_POSTMESSAGE: posted, and returns at once. Otherwise sent to each in turn (SMTO_ABORTIFHUNG
// with BSF_FORCEIFHUNG or BSF_NOHANG). BSF_IGNORECURRENTTASK leaves out this process's windows.
// Returns 1, or -1 when the desktop could not be reached after all (last error set).
long BroadcastSystemMessage(DWORD flags, DWORD* recipients, UINT msg, WPARAM wp, LPARAM lp);

namespace plat {

// The first top-level window with that class whose title begins with `titlePrefix`; 0 when none.
HWND FindWindowByTitlePrefix(const std::string& className, const std::string& titlePrefix);

// The folder of the desktop the environment names now.
std::string DesktopFolder();
// Joins the desktop now (see above); false when it cannot be reached.
bool JoinDesktop();
// Leaves the desktop: this process's windows go off it, the windows of others are forgotten,
// registered numbers are forgotten, and the next call that needs a desktop joins the one the
// environment names then (tests move between desktops so).
void LeaveDesktop();
// On a desktop, or rejoining it after its broker went.
bool OnDesktop();

}  // namespace plat
