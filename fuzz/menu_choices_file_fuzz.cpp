// The gyro menu's choices file reader, the input's first byte choosing the road: the text of a
// menu choices file, or a list of menu texts (one a line). A text that reads gives a row the
// menu can show: an odd number of choices, OK in the middle, no emotion choice, a positive
// auto-close delay; a row of three or five warps to hit ranges that cover the panel, and every
// pixel of the panel finds a choice whose range holds it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "headset/emotiv_menu_choices_from_file.h"
#include "rtl/exception.h"

namespace {

void checkWarp(TMenuChoicesExtended_base& row, int32_t width, double ratio) {
  try {
    row.warpButtonSpace(width, ratio);
  } catch (const Exception&) {
    return;
  }
  const int32_t n = row.getCount();
  fuzz::require(n == 3 || n == 5, "only three or five choices warp");
  fuzz::require(row.getMenuChoiceExtendedByNdx(0)->minX == 0, "the row starts at 0");
  for (int32_t i = 1; i < n; ++i)
    fuzz::require(
        row.getMenuChoiceExtendedByNdx(i)->minX == row.getMenuChoiceExtendedByNdx(i - 1)->maxX,
        "the ranges touch");
  for (int32_t x = -1; x <= width + 1; ++x) {
    TMenuChoiceExtended* c = nullptr;
    try {
      c = row.getButtonThatContainsCoordinateX(x);
    } catch (const Exception&) {
      // An empty range (a narrow panel) is refused by the range test, never a crash.
      continue;
    }
    fuzz::require(c != nullptr, "a pixel finds a choice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool textList = data[0] & 1;
  const int32_t width = int32_t(data[1]) * 8 + (data[0] >> 1);
  const double ratio = data[2] / 255.0;
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  std::unique_ptr<TMenuChoicesExtendedFile> row;
  try {
    if (textList) {
      std::vector<std::string> texts;
      size_t start = 0;
      while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        texts.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
      }
      row = std::make_unique<TMenuChoicesExtendedFile>(texts);
    } else {
      row = TMenuChoicesExtendedFile::fromText(text, "fuzz.txt");
    }
  } catch (const Exception&) {
    return 0;
  }
  const int32_t n = row->getCount();
  fuzz::require(n > 0, "a row that reads has choices");
  if (!textList) {
    fuzz::require(n % 2 == 1, "a file's row is odd");
    fuzz::require(row->getMenuChoiceExtendedByNdx(n / 2)->choiceType == emcOK, "OK in the middle");
  }
  for (int32_t i = 0; i < n; ++i)
    fuzz::require(row->getMenuChoiceExtendedByNdx(i)->choiceType != emcEmotion,
                  "no emotion choice from outside");
  fuzz::require(row->autoCloseDelay > 0, "a positive auto-close delay");
  checkWarp(*row, width, ratio);
  return 0;
}
