/*
 * Builds the file list from the compiled-in table on the first call only, creates the folder, and
 * leaves writing and counting to installShippedFiles; a folder that cannot be made raises before
 * any template is written.
 */
#include "server/shipped_note_templates.h"

#include "headset/shipped_files_install.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "server/reelwright_note_body.h"
#include "shipped_note_templates_files.h"

int installShippedNoteTemplates() {
  static const TShippedFiles templates(std::begin(kShippedNoteTemplates),
                                       std::end(kShippedNoteTemplates));
  const std::string folder = getReelwrightTemplatesFolder();
  if (!ForceDirectories(folder))
    throw Exception("(installShippedNoteTemplates) Unable to create the folder: " + folder);
  return installShippedFiles(templates, folder, "installShippedNoteTemplates");
}
