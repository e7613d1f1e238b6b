#pragma once
// The Win32 shape of named sections: mapping handles and views over the sections of
// shared_memory.h (the same names and lifetime). Any thread. A view is never of a file on disk.
#include <cstddef>
#include <string>

#include "plat/types.h"

// Only paging-file backed sections (file INVALID_HANDLE_VALUE);
// a mapping handle is a kernel handle and is closed with CloseHandle. A view keeps its section
// open after the handle is closed, until UnmapViewOfFile.
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// A handle to the new section, or to the existing one with the last error ERROR_ALREADY_EXISTS
// (it keeps its own size); 0 on failure (size 0: ERROR_INVALID_PARAMETER; a file other than
// INVALID_HANDLE_VALUE: ERROR_NOT_SUPPORTED). attributes are ignored.
HANDLE CreateFileMapping(HANDLE file, const void* attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, const std::string& name);
// A handle to an existing section, or 0 with ERROR_FILE_NOT_FOUND.
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, const std::string& name);
// Maps `bytes` (0: to the end) from the offset (a multiple of 65536); each call gives its own
// address. nullptr on failure with the last error set.
void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                    size_t bytes);
// FALSE with ERROR_INVALID_ADDRESS for an address MapViewOfFile did not give.
BOOL UnmapViewOfFile(const void* baseAddress);
