/*
 * Cuts the program file's name at its first dot, so "maker.test.exe" gives "maker", and hands exit
 * codes to the application object.
 */
#include "moviemaker/program_identity.h"

#include "foundation/settings/app_settings.h"
#include "vcl/application.h"

std::string getExeNameOnly() {
  const std::string name = getExeFileName();
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void setExitCode(int32_t code) { Application->SetExitCode(code); }
