/*
 * Supplies the built-in pictures and their target folder to the common installer, which does the
 * writing.
 */
#include "headset/shipped_graphics.h"

#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "shipped_graphics_files.h"

const TShippedFiles& shippedGraphics() {
  // Built on the first call and kept; the entries are views, so the picture bytes are not copied
  // into it.
  static const TShippedFiles pictures(std::begin(kShippedGraphics), std::end(kShippedGraphics));
  return pictures;
}

std::string getGraphicsFolder() {
  // The trailing slash is required: installShippedFiles joins folder and name without adding a
  // separator.
  const std::string folder = getSettingsFolder() + "graphics/";
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception("(getGraphicsFolder) Unable to create the directory: " + folder);
  return folder;
}

int installShippedGraphics() {
  return installShippedFiles(shippedGraphics(), getGraphicsFolder(), "installShippedGraphics");
}
