/*
 * Lets a test record a movie during an answered call, with a shell script in place of the movie
 * maker. SetUp brings the call up and swaps in the fake streams. A test then installs the script,
 * configures the recording and sends the start command. The script and the fixture meet through
 * two files in the program folder: the script leaves its arguments in one and waits for the other
 * before it exits. Until then the recording can be observed in progress.
 */
#include "server/support/movie_recording_fixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/temp_root.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/pipe_cipher.h"
#include "media/compressor_settings.h"
#include "media/fourcc.h"
#include "plat/files.h"
#include "server/main_hubrion_form.h"
#include "server/smtp_tls_setting.h"

namespace servertest {

namespace {

void writeRecordingFixtureFile(const std::string& path, const std::string& bytes) {
  // Makes missing folders first, since an ofstream does not create them.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

RecordingParams recordingRequest(const RecordingParams& overrides) {
  RecordingParams params = {{"EMAIL_DELIVERY_REQUESTED", Variant(false)},
                            {"FTP_DELIVERY_REQUESTED", Variant(false)},
                            {"DEST_EMAIL_ADDRESS", Variant("")},
                            {"EVERNOTE_NOTEBOOK", Variant("")},
                            {"EVERNOTE_TAGS", Variant("")},
                            {"EVERNOTE_ORPHAN_TAGS", Variant("")},
                            {"EVERNOTE_COMMENT", Variant("")},
                            {"USER_STATUS", Variant(0)}};
  // An override replaces the default of the same name, so USER_STATUS = 1 leaves one such entry; a
  // name without a default is appended. If a name is given twice, the last value wins.
  for (const auto& [name, value] : overrides) {
    bool replaced = false;
    for (auto& p : params)
      if (p.first == name) p.second = value, replaced = true;
    if (!replaced) params.emplace_back(name, value);
  }
  return params;
}

void MovieRecordingFixture::SetUp() {
  CallEventsTest::SetUp();
  // The remote requesters' pipe key.
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  quickSaveIniVar(PIPE_KEY_SECTION, PIPE_KEY_NAME, kTestKey);
  startRobot(kRecordingGuest, kRecordingGuest);
  callID_ = ringToReady(kRecordingGuest);
  // A call that was never ready gives -1, and SetUp stops here instead of waiting for its answer.
  ASSERT_GE(callID_, 0);
  ASSERT_TRUE(waitFor([&] { return answered(callID_); }));
  programFolder_ = hubtest::testTempPath("program");
  std::filesystem::create_directories(programFolder_);
  main_->setStreamOperations(&streams_);
}

void MovieRecordingFixture::TearDown() {
  // A fake still waiting is let go before the form goes.
  writeRecordingFixtureFile(goFile(), "");
  // The form has to see the script end before it is freed, so its flag is awaited while the form
  // still exists.
  if (main_ && main_->FRecordingInProgress)
    waitFor([&] { return !main_->FRecordingInProgress; }, 10000);
  // The fake belongs to this fixture, so the form lets go of it before the base class frees the
  // form.
  if (main_) main_->setStreamOperations(nullptr);
  CallEventsTest::TearDown();
}

void MovieRecordingFixture::installFakeMovieMaker(int exitCode) {
  const std::string program = programFolder_ + "/reelwrightmaker";
  // A go file left by an earlier recording would let the new script exit at once.
  std::filesystem::remove(goFile());
  writeRecordingFixtureFile(program,
                            "#!/bin/sh\n"
                            "dir=$(dirname \"$0\")\n"
                            // Written whole before its name shows: the test waits for the name.
                            "printf '%s\\n' \"$@\" > \"$dir/arguments.part\"\n"
                            "mv \"$dir/arguments.part\" \"$dir/arguments\"\n"
                            "while [ ! -e \"$dir/go\" ]; do sleep 0.02; done\n"
                            "exit " +
                                std::to_string(exitCode) + "\n");
  ::chmod(program.c_str(), 0755);
}

void MovieRecordingFixture::configureRecording(bool emailTested) {
  saveAudioCompressorFOURCC(mmioFOURCC('g', 's', 'm', ' '));
  saveVideoCompressorFOURCC(mmioFOURCC('X', 'V', 'I', 'D'));
  // Without this the fixture adds no e-mail server record.
  if (emailTested) testedEmailSettings();
}

void MovieRecordingFixture::testedEmailSettings() {
  frmD->addEmailServerSettingsRecord("ReelwrightMaker", "127.0.0.1", 2525, "hub", "secret",
                                     emlLogin, 0, true, "owner@example.org");
}

std::vector<Reply> MovieRecordingFixture::send(PipeRequester& requester,
                                               const std::string& command,
                                               const RecordingParams& params) {
  // Remembers how many replies there were, so that only new ones are returned: with 2 before and 3
  // after, the result is the third alone.
  const size_t before = requester.replies().size();
  const std::string exeFile = getExeFileName();
  // Keeps the program's own file name and changes only its folder, so that a program looked up
  // beside it is the fake. The override is set just around the dispatch.
  setProgramFilePathOverride(programFolder_ + "/" + exeFile);
  // The default parameters are filled in only for the start command; other commands carry exactly
  // what the caller passed.
  sendAsRemoteUser(*main_, requester,
                   remotePackage(command, command == "START_RECORDING_REELWRIGHT"
                                              ? recordingRequest(params)
                                              : params));
  setProgramFilePathOverride("");
  // These steps add no virtual time, so they bring no time-out nearer.
  for (int i = 0; i < 4; ++i) (*time_)->advance(0);
  std::vector<Reply> all = requester.replies();
  return std::vector<Reply>(all.begin() + long(before), all.end());
}

bool MovieRecordingFixture::movieMakerStarted() {
  // The script is then in its waiting loop or about to enter it, and stays there until the go file
  // exists.
  return waitFor([&] { return FileExists(argumentsFile()); });
}

void MovieRecordingFixture::letMovieMakerEnd() {
  // An empty file is enough, because the script tests only whether it exists.
  writeRecordingFixtureFile(goFile(), "");
  // Waits for the form's own flag, not just the script's exit, so a test that goes on finds the
  // recording closed.
  ASSERT_TRUE(waitFor([&] { return !main_->FRecordingInProgress; }, 15000));
}

}  // namespace servertest
