/*
 * Draws small bitmaps from per-pixel shape tests and saves the ones not yet on disk.
 * installWizardButtonIcons makes sure the folder exists, then walks a table whose entries give a
 * file name, an ink colour and a test that drawIcon asks about every pixel. A failure ends the
 * walk with false; pictures saved before it stay and are skipped by the next call.
 */
#include "shellkit/wizard_button_icons.h"

#include <cstdlib>
#include <functional>

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "shellkit/wizard_assistant.h"
#include "vcl/graphics.h"

namespace {

constexpr int kSize = 16;

// One 16 x 16 picture: the button face with the shape's pixels in the shape's colour.
void drawIcon(TBitmap& bmp, TColor ink, const std::function<bool(int x, int y)>& inShape) {
  bmp.SetSize(kSize, kSize);
  // The face colour is resolved to RGB here and stored in the file, so a later change of the
  // system colours does not alter a saved picture.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) bmp.SetPixelColor(x, y, inShape(x, y) ? ink : ColorToRGB(clBtnFace));
}

}  // namespace

std::string wizardButtonIconsFolder() {
  return getSettingsFolder() + WIZARD_BUTTON_ICONS_FOLDER + "/";
}

bool installWizardButtonIcons() {
  struct Icon {
    const char* name;
    TColor ink;
    std::function<bool(int, int)> shape;
  };
  // In "back", column 3 passes only y = 7, the arrow's tip, and column 12 passes the full height;
  // "next" mirrors it. "retry" is a ring around (7, 8) without its upper right part.
  const Icon icons[] = {
      {"back", RGB(0, 96, 0), [](int x, int y) { return x >= 3 && x <= 12 && std::abs(y - 7) <= x - 3; }},
      {"next", RGB(0, 96, 0), [](int x, int y) { return x >= 3 && x <= 12 && std::abs(y - 7) <= 12 - x; }},
      {"cancel", RGB(192, 0, 0), [](int x, int y) { return std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1; }},
      {"finish", RGB(0, 64, 160), [](int x, int y) { return (x >= 2 && x <= 6 && std::abs(y - (x + 6)) <= 1) || (x >= 6 && x <= 13 && std::abs(y - (18 - x)) <= 1); }},
      {"retry", RGB(160, 96, 0), [](int x, int y) { const int d = (x - 7) * (x - 7) + (y - 8) * (y - 8); return d >= 16 && d <= 30 && !(x > 8 && y < 8); }},
  };
  const std::string folder = wizardButtonIconsFolder();
  if (!ForceDirectories(folder)) return false;
  for (const Icon& icon : icons) {
    const std::string path = folder + icon.name + ".bmp";
    if (FileExists(path)) continue;
    TBitmap bmp(kSize, kSize, pf24bit);
    drawIcon(bmp, icon.ink, icon.shape);
    try {
      bmp.SaveToFile(path);
    } catch (const Exception&) {
      return false;
    }
  }
  return true;
}
