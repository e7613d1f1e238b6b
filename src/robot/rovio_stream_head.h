#pragma once
// The head of the robot camera's reply to GetData.cgi, as the video liaison reads it: the status
// expression ("(?si)HTTP.*?\s+(\d+)\s+(.*?)\r?\n") tells a reply head, and the boundary expression
// ("(?si)Content-Type:\s*(.*?);boundary=(.*?)\r?\n") its content type (group 1) and multipart
// boundary (group 2), both trimmed.
//
// Threads: any thread, one reader per thread (its expressions are its own). Outside input:
// never raises on any head; a boundary it gives is never empty and holds no line feed.
#include <string>

#include "foundation/text/regexpr_holder.h"
#include "rtl/interfaces.h"

enum class TRovioStreamHead {
  notAReply,      // the status expression does not match: not a reply head
  noBoundary,     // a reply whose head has no multipart Content-Type with a boundary
  emptyBoundary,  // the boundary is empty (or only blanks)
  found           // contentType and boundary set
};

class TRovioStreamHeadReader {
 public:
  TRovioStreamHeadReader();

  // contentType and boundary are set only when found.
  TRovioStreamHead read(const std::string& head, std::string& contentType, std::string& boundary);

 private:
  IPtr<TRegExprHolder> status_;
  IPtr<TRegExprHolder> boundary_;
};
