#include "foundation/logs/extended_text_attributes.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

void checkIndex(const char* operation, int32_t index) {
  if (index < 0 || index >= EXT_TEXT_ATTRIBUTE_SLOTS)
    throw Exception(std::string("(TJvExtendedTextAttributes.") + operation +
                    ") Invalid index: " + std::to_string(index));
}

}  // namespace

TJvExtendedTextAttributes::TJvExtendedTextAttributes(TComponent* AOwner) : TComponent(AOwner) {
  font_backcolor.fill(clWhite);
}

void TJvExtendedTextAttributes::SetFont(int32_t index, const TFont& font) {
  checkIndex("SetFont", index);
  fonts_[size_t(index)].Assign(font);
}

TFont* TJvExtendedTextAttributes::GetFont(int32_t index) {
  checkIndex("GetFont", index);
  return &fonts_[size_t(index)];
}

TColor TJvExtendedTextAttributes::GetBackColor(int32_t index) const {
  checkIndex("GetBackColor", index);
  return font_backcolor[size_t(index)];
}

std::string TJvExtendedTextAttributes::GetSrc(int32_t index) const {
  checkIndex("GetSrc", index);
  return font_src[size_t(index)];
}

void TJvExtendedTextAttributes::doOneSrcFontPair(TDynamicSrcFontPairArray& pairs,
                                                 const std::string& src, const TFont& font,
                                                 TColor backColor) {
  std::string trimmed = Trim(src);
  if (trimmed.empty()) return;
  pairs.push_back({std::move(trimmed), &font, backColor});
}

TDynamicSrcFontPairArray TJvExtendedTextAttributes::getSrcFontPairs() const {
  TDynamicSrcFontPairArray pairs;
  for (size_t i = 0; i < size_t(EXT_TEXT_ATTRIBUTE_SLOTS); ++i)
    doOneSrcFontPair(pairs, font_src[i], fonts_[i], font_backcolor[i]);
  return pairs;
}
