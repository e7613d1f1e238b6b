// The rich-text reader (help documents, rich edits): any text reads without a fault, a text that
// is not rich text comes back unchanged, the plain text is never more than twice the input (a
// control word gives at most a line break), and every character has one attribute set of the
// document's own.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vcl/rich_text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string plain = richTextToPlainText(text);
  if (!isRichTextDocument(text)) fuzz::require(plain == text, "other text is unchanged");
  fuzz::require(plain.size() <= 2 * text.size(), "the plain text is bounded by its input");
  const TRichTextDocument doc = readRichText(text, TTextAttributesData());
  fuzz::require(doc.text == plain, "the document's text is the plain text");
  fuzz::require(doc.charStyles.size() == doc.text.size(), "one attribute set per character");
  for (uint16_t style : doc.charStyles)
    fuzz::require(style < doc.styles.size(), "a character's attributes are the document's");
  fuzz::require(doc.endStyle < doc.styles.size(), "the end's attributes are the document's");
  return 0;
}
