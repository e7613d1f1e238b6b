/*
 * Ties a script file on disk to an object's lifetime: the constructor creates and fills it, the
 * destructor deletes it.
 */
#include "robot/python_packaged_script_file.h"

#include "foundation/settings/app_settings.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/owner_only_files.h"
#include "rtl/exception.h"

TPythonPackagedScriptFile::TPythonPackagedScriptFile(const std::string& script) {
  const std::string folder = GetAppTempFolder();
  fileName_ = plat::createOwnerOnlyUniqueFile(folder, "python-job-packaged-", ".py");
  if (fileName_.empty())
    throw Exception("(TPythonPackagedScriptFile) Unable to create a private file in " + folder +
                    ": " + SysErrorMessage(GetLastError()));
  if (!plat::writeWholeFile(fileName_, script)) {
    // The error code is saved first because DeleteFile may overwrite it. The deletion is done here
    // since a constructor that throws never gets its destructor run.
    const DWORD error = GetLastError();
    DeleteFile(fileName_);
    throw Exception("(TPythonPackagedScriptFile) Unable to write the packaged script to " +
                    fileName_ + ": " + SysErrorMessage(error));
  }
}

TPythonPackagedScriptFile::~TPythonPackagedScriptFile() { DeleteFile(fileName_); }
