#pragma once
// The file a Python script job's packaged script is written to, for whoever wants to read what
// the job will run: a private file of its own in the application's temporary folder (readable
// and writable by its owner only, a new name for every job), removed when this object goes. The
// job holds it, so the file lasts as long as the job. Any thread; one holder at a time.
#include <string>

class TPythonPackagedScriptFile {
 public:
  // Writes the script to a new private file; raises (naming the folder or file and the reason)
  // when it cannot, leaving no file behind.
  explicit TPythonPackagedScriptFile(const std::string& script);
  ~TPythonPackagedScriptFile();  // removes the file
  TPythonPackagedScriptFile(const TPythonPackagedScriptFile&) = delete;
  TPythonPackagedScriptFile& operator=(const TPythonPackagedScriptFile&) = delete;

  const std::string& fileName() const { return fileName_; }

 private:
  std::string fileName_;
};
