// Feeds arbitrary texts to the readers of help documents (files a user edits): the body
// between the font-size control word and the next closing brace, the include names a document
// may pull in, and the include directives of a text against a help folder holding one document.
// Any input must end in a refusal (an Exception) or a text; an include name that is not a bare
// document name of the folder is never read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "shellkit/help_documents.h"

namespace {

// One help folder for the whole run, holding the document "a.rtf".
const std::string& helpFolder() {
  static const std::string folder = [] {
    const std::filesystem::path dir = fuzz::temporaryFolder("help_document_fuzz");
    std::ofstream(dir / "a.rtf") << "{\\rtf1\\viewkind4\\fs20 included body\\par}";
    return dir.string() + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string body;
  if (extractHelpDocumentBody(text, true, body))
    fuzz::require(body.size() <= text.size(), "a body is part of its document");
  extractHelpDocumentBody(text, false, body);

  const std::string name = text.substr(0, text.find('\n'));
  if (isIncludableHelpDocumentName(name))
    fuzz::require(name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                      name.find("..") == std::string::npos && name.find(':') == std::string::npos &&
                      !name.empty(),
                  "an includable name is a bare document name");

  std::string expanded;
  fuzz::raises([&] { expanded = processIncludeFiles(text, helpFolder()); });
  return 0;
}
