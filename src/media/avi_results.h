#pragma once
// The AVI result codes (the platform's AVIERR values) and their texts: every AVI operation of
// the movie maker answers one of these codes instead of raising; checkAviResult turns a
// non-zero one into the exception that names where and what.
//
// Threads: free functions on values; any thread. Never keeps state.
#include <string>

#include "rtl/interfaces.h"

inline constexpr HRESULT AVIERR_OK = 0;
inline constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
inline constexpr HRESULT AVIERR_UNSUPPORTED = HRESULT(0x80044065u);
inline constexpr HRESULT AVIERR_BADFORMAT = HRESULT(0x80044066u);
inline constexpr HRESULT AVIERR_MEMORY = HRESULT(0x80044067u);
inline constexpr HRESULT AVIERR_INTERNAL = HRESULT(0x80044068u);
inline constexpr HRESULT AVIERR_BADFLAGS = HRESULT(0x80044069u);
inline constexpr HRESULT AVIERR_BADPARAM = HRESULT(0x8004406Au);
inline constexpr HRESULT AVIERR_BADSIZE = HRESULT(0x8004406Bu);
inline constexpr HRESULT AVIERR_BADHANDLE = HRESULT(0x8004406Cu);
inline constexpr HRESULT AVIERR_FILEREAD = HRESULT(0x8004406Du);
inline constexpr HRESULT AVIERR_FILEWRITE = HRESULT(0x8004406Eu);
inline constexpr HRESULT AVIERR_FILEOPEN = HRESULT(0x8004406Fu);
inline constexpr HRESULT AVIERR_COMPRESSOR = HRESULT(0x80044070u);
inline constexpr HRESULT AVIERR_NOCOMPRESSOR = HRESULT(0x80044071u);
inline constexpr HRESULT AVIERR_READONLY = HRESULT(0x80044072u);
inline constexpr HRESULT AVIERR_NODATA = HRESULT(0x80044073u);
inline constexpr HRESULT AVIERR_BUFFERTOOSMALL = HRESULT(0x80044074u);
inline constexpr HRESULT AVIERR_CANTCOMPRESS = HRESULT(0x80044075u);
inline constexpr HRESULT AVIERR_USERABORT = HRESULT(0x800440C6u);
inline constexpr HRESULT AVIERR_ERROR = HRESULT(0x800440C7u);

// The code's text; "unknown avi result code" for a code outside the table.
std::string aviResultToString(HRESULT code);
// Nothing for 0; otherwise raises Format("(%s) %s: %s", contextName, what, the code's text).
void checkAviResult(const std::string& contextName, HRESULT code, const std::string& what);
