/*
 * Sorts a reply head by running two expressions in turn and stopping at the first that fails.
 */
#include "robot/rovio_stream_head.h"

#include "foundation/text/vocabulary.h"
#include "rtl/sysutils.h"

TRovioStreamHeadReader::TRovioStreamHeadReader()
    : status_(new TRegExprHolder(HTTP_STATUS_LINE_PATTERN)),
      boundary_(new TRegExprHolder(MULTIPART_PATTERN)) {}

TRovioStreamHead TRovioStreamHeadReader::read(const std::string& head, std::string& contentType,
                                              std::string& boundary) {
  if (!status_->exec(head)) return TRovioStreamHead::notAReply;
  if (!boundary_->exec(head)) return TRovioStreamHead::noBoundary;
  // Kept in a local until it is known not to be empty, so a failed read leaves both outputs
  // untouched: "boundary= " followed by a line end gives emptyBoundary.
  const std::string foundBoundary = Trim(regExprSubMatch(*boundary_, 2));
  if (foundBoundary.empty()) return TRovioStreamHead::emptyBoundary;
  contentType = Trim(regExprSubMatch(*boundary_, 1));
  boundary = foundBoundary;
  return TRovioStreamHead::found;
}
