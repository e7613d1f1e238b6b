/*
 * Copies a Python sequence into a vector of texts with separate bridge calls for each item, so the
 * interpreter's lock is free again between them.
 */
#include "robot/python_sequence_texts.h"

#include "robot/python_variant.h"
#include "rtl/exception.h"

std::vector<std::string> pyutilSequenceToStringArray(const Variant& pythonObject,
                                                     bool addTrailingBackslash) {
  if (!TPythonVariantType::isSequence(pythonObject))
    throw Exception("(pyutilSequenceToStringArray) Object is not a Python sequence.");
  std::vector<std::string> texts;
  const int32_t count = TPythonVariantType::length(pythonObject);
  for (int32_t i = 0; i < count; ++i) {
    std::string text = TPythonVariantType::toText(TPythonVariantType::getItem(pythonObject, i));
    // Testing for empty first keeps back() valid; an empty item becomes "/".
    if (addTrailingBackslash && (text.empty() || text.back() != '/')) text += '/';
    texts.push_back(std::move(text));
  }
  return texts;
}
