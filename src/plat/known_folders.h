#pragma once
// The shell's special folders and the program's own files. Every folder is returned as an OS
// path ("/" separators) WITHOUT a trailing separator; the system's code adds "\".
//
//   CSIDL_APPDATA (26)         $PLAT_APPDATA, else $XDG_CONFIG_HOME, else ~/.config
//   CSIDL_LOCAL_APPDATA (28)   the same folder as CSIDL_APPDATA (one machine, one user)
//   CSIDL_COMMON_APPDATA (35)  $PLAT_COMMON_APPDATA, else $XDG_DATA_HOME, else ~/.local/share
//   CSIDL_PERSONAL (5)         ~/Documents
//   CSIDL_DESKTOPDIRECTORY (16) ~/Desktop
//
// CSIDL_FLAG_CREATE (0x8000) or'ed into the identifier creates a missing folder (with its
// parents). Without it a folder that does not exist is a failure, unless CSIDL_FLAG_DONT_VERIFY
// (0x4000) is given.
#include <string>

#include "plat/types.h"
#include "rtl/interfaces.h"

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_FLAG_DONT_VERIFY = 0x4000;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr int CSIDL_FLAG_MASK = 0xFF00;

inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;
inline constexpr DWORD SHGFP_TYPE_DEFAULT = 1;

inline constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);

// Stores the folder's path in `path`: S_OK; E_INVALIDARG for an identifier this layer does not
// know; E_FAIL when the folder does not exist (and was not to be created) or cannot be created,
// with the last error set. hwnd, token and flags are ignored.
HRESULT SHGetFolderPath(HWND hwnd, int csidl, HANDLE token, DWORD flags, std::string& path);

namespace plat {

// The special folder's path, or "" with the last error set (ERROR_INVALID_PARAMETER for an
// unknown identifier, ERROR_PATH_NOT_FOUND for a missing folder, else the reason the folder
// could not be made).
std::string GetSpecialFolderPath(int csidl, bool create);

// Full path of the program file (from /proc/self/exe, read once); the system's exeName /
// ParamStr(0).
std::string exeName();
// Folder of the program file.
std::string exeFolder();
// Full path of the module this layer is linked into: the program file, or the shared library
// when the code runs inside one.
std::string moduleFileName();
// Full path of the module (program or shared library) that holds `addressInModule`; "" when
// no loaded module does.
std::string moduleFileNameOf(const void* addressInModule);
// $TMPDIR, else /tmp.
std::string tempFolder();

}  // namespace plat
