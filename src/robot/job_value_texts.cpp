/*
 * Converts HTTP request types and Python error categories to text and back; request texts match in
 * either case, category texts only exactly.
 */
#include "robot/job_value_texts.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Indexed directly by category value, so the entries must keep the order of the PY_ERR_ constants.
constexpr const char* kPyErrorTexts[] = {
    "Undefined Variable", "Symbol used as both Global and Local variable", "Unknown error type"};

}  // namespace

std::string myHttpRequestTypeToString(int32_t requestType) {
  if (requestType == mhrtPost) return "POST";
  if (requestType == mhrtGet) return "GET";
  throw Exception("(myHttpRequestTypeToString) Unknown HTTP request type.");
}

TMyHttpRequestType stringToMyHttpRequestType(std::string_view text) {
  if (SameText(text, "POST")) return mhrtPost;
  if (SameText(text, "GET")) return mhrtGet;
  throw Exception("(stringToMyHttpRequestType) Unknown HTTP request type.");
}

std::string pyErrorCategoryToString(int32_t category) {
  // The range check guards the array index; the text returned here is not one
  // stringToPyErrorCategory accepts back.
  if (category < PY_ERR_UNDEFINED_VARIABLE || category > PY_ERR_UNKNOWN)
    return "Invalid pyerrValue";
  return kPyErrorTexts[category];
}

int32_t stringToPyErrorCategory(std::string_view text) {
  for (int32_t i = PY_ERR_UNDEFINED_VARIABLE; i <= PY_ERR_UNKNOWN; ++i)
    if (text == kPyErrorTexts[i]) return i;
  throw Exception("(stringToPyErrorCategory) Invalid error message category: " + std::string(text));
}
