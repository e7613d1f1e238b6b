#include "moviemaker/movie_job_result.h"

namespace {

// Higher is worse; a code the maker does not make counts as the worst.
int severity(int32_t code) {
  switch (code) {
    case kJobResultOk: return 0;
    case kJobResultLoggingFailed: return 1;
    case kJobResultDeliveryFailed: return 2;
    case kJobResultMovieFailed: return 3;
    case kJobResultJobFileNotFound: return 4;
    default: return 5;
  }
}

}  // namespace

int32_t worseJobResult(int32_t a, int32_t b) { return severity(b) > severity(a) ? b : a; }
