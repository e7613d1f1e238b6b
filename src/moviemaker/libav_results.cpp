/*
 * Maps a libav return value by testing for success first, then two specific errors, then taking
 * the caller's fallback.
 */
#include "moviemaker/libav_results.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

#include "media/avi_results.h"

HRESULT aviResultFromLibav(int libavResult, HRESULT otherwise) {
  if (libavResult >= 0) return AVIERR_OK;
  if (libavResult == AVERROR(ENOMEM)) return AVIERR_MEMORY;
  if (libavResult == AVERROR_INVALIDDATA) return AVIERR_BADFORMAT;
  return otherwise;
}
