#pragma once
// TJvExtendedTextAttributes: a non-visual table of colouring rules for log lines: a delimiter and
// ten slots, each a source text that selects the slot, the font of the lines it selects (owned)
// and their back colour. Log views keep a reference to it; it does not know them.
//
// GUI thread only, like every component. It never touches a control.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/component.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

inline constexpr int32_t EXT_TEXT_ATTRIBUTE_SLOTS = 10;

// One used slot: its trimmed source text, its font (the table's) and its back colour.
struct TSrcFontPair {
  std::string src;
  const TFont* font = nullptr;
  TColor backColor = clWhite;
};
using TDynamicSrcFontPairArray = std::vector<TSrcFontPair>;

class TJvExtendedTextAttributes : public TComponent {
 public:
  explicit TJvExtendedTextAttributes(TComponent* AOwner);
  RTL_CLASS_NAME(TJvExtendedTextAttributes, TComponent)

  std::string delimiter;
  // Slot i: font_src[i] selects it (empty: unused), font_backcolor[i] (white by default).
  std::array<std::string, EXT_TEXT_ATTRIBUTE_SLOTS> font_src;
  std::array<TColor, EXT_TEXT_ATTRIBUTE_SLOTS> font_backcolor;

  // Indexed access to the slots; an index outside 0 .. 9 raises
  // "(TJvExtendedTextAttributes.<operation>) Invalid index: <i>". SetFont copies the font.
  void SetFont(int32_t index, const TFont& font);
  TFont* GetFont(int32_t index);
  TColor GetBackColor(int32_t index) const;
  std::string GetSrc(int32_t index) const;

  // The used slots in slot order (a slot whose trimmed source is empty is left out).
  TDynamicSrcFontPairArray getSrcFontPairs() const;
  // Appends (trimmed src, font, back colour) when the trimmed source is not empty.
  static void doOneSrcFontPair(TDynamicSrcFontPairArray& pairs, const std::string& src,
                               const TFont& font, TColor backColor);

 private:
  std::array<TFont, EXT_TEXT_ATTRIBUTE_SLOTS> fonts_;
};
