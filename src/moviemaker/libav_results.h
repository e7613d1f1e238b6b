#pragma once
// The AVI result code that stands for a failure of the FFmpeg libraries behind the AVI writer:
// their error numbers turned into the AVIERR set the writer's callers understand.
//
// Threads: a pure function; any thread. Never logs.
#include "rtl/interfaces.h"

// 0 for a non-negative libav result; AVIERR_MEMORY for a lack of memory, AVIERR_BADFORMAT for
// data the library finds invalid, else `otherwise` (the step's own code: AVIERR_FILEOPEN,
// AVIERR_FILEWRITE, AVIERR_FILEREAD or AVIERR_COMPRESSOR).
HRESULT aviResultFromLibav(int libavResult, HRESULT otherwise);
