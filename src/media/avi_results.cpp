/*
 * Maps AVI result codes to readable texts through one constant table, and builds on that lookup
 * the exception text for a failed operation.
 */
#include "media/avi_results.h"

#include <iterator>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

struct ResultText {
  HRESULT code;
  const char* text;
};

// Searched from the top by aviResultToString; a code without a row here still raises in
// checkAviResult, but with the unknown text.
constexpr ResultText kResultTexts[] = {
    {AVIERR_OK, "Success"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: file type not recognised"},
    {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED: compression is not supported for this type of data"},
    {AVIERR_BADFORMAT, "AVIERR_BADFORMAT: corrupt file or unrecognized format"},
    {AVIERR_MEMORY, "AVIERR_MEMORY: insufficient memory"},
    {AVIERR_INTERNAL, "AVIERR_INTERNAL: internal error"},
    {AVIERR_BADFLAGS, "AVIERR_BADFLAGS"},
    {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
    {AVIERR_BADSIZE, "AVIERR_BADSIZE"},
    {AVIERR_BADHANDLE, "AVIERR_BADHANDLE"},
    {AVIERR_FILEREAD, "AVIERR_FILEREAD: disk error while reading file"},
    {AVIERR_FILEWRITE, "AVIERR_FILEWRITE: disk error while writing file"},
    {AVIERR_FILEOPEN, "AVIERR_FILEOPEN: disk error while opening file"},
    {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR"},
    {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
    {AVIERR_READONLY, "AVIERR_READONLY: file is read-only"},
    {AVIERR_NODATA, "AVIERR_NODATA"},
    {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL"},
    {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS"},
    {AVIERR_USERABORT, "AVIERR_USERABORT"},
    {AVIERR_ERROR, "AVIERR_ERROR"},
};

}  // namespace

std::string aviResultToString(HRESULT code) {
  for (const ResultText& entry : kResultTexts)
    if (entry.code == code) return entry.text;
  return "unknown avi result code";
}

void checkAviResult(const std::string& contextName, HRESULT code, const std::string& what) {
  // Compares with 0 instead of testing the sign, so a positive code such as S_FALSE raises too.
  if (code == AVIERR_OK) return;
  // Context "Open", what "movie" and AVIERR_FILEREAD give "(Open) movie: AVIERR_FILEREAD: disk
  // error while reading file".
  throw Exception(Format("(%s) %s: %s", {contextName, what, aviResultToString(code)}));
}
