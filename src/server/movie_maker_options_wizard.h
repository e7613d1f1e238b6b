#pragma once
// TfrmWizardMovieMakerOptions ("Movie Maker Options Wizard"): the owner chooses the audio and
// video compressors the movie maker will use and proves the choice with a short test movie that
// the real movie maker (the program file "reelwrightmaker" beside the server's) makes from the
// installation's test recordings. The options files are written as soon as a compressor dialog
// is confirmed; the FOURCCs and the measured compression ratio (section VFW_VARIABLES) only
// once a test has passed, which needs the movie maker's exit code 0 and a test movie that
// exists, holds at least 1 byte, lasts at least 1 second and gives a ratio. The e-mail settings
// page is disabled: the wizard skips it. The left column holds the support forum, note service
// and XVID link frames.
//
// GUI thread only: its pages, dialogs and the movie maker's end (the process component's
// termination event) all run there. It never waits for the movie maker: the test goes on in
// that event.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/system/create_process.h"
#include "media/compressor_options_file.h"
#include "media/fourcc.h"
#include "media/movie_job_record.h"
#include "plat/thread_checker.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_pages.h"

class TButton;
class TGroupBox;
class TLabel;
class TPanel;
class TframeEmailServerSettings;
class TframeGetEvernote;
class TframeGetTechnicalSupport;
class TframeGetXVid;
class TframeHelpInstructionsLite;

inline constexpr const char* MOVIE_MAKER_OPTIONS_WIZARD_CAPTION = "Movie Maker Options Wizard";
// The movie maker's program file in the server's program folder.
inline constexpr const char* REELWRIGHTMAKER_PROGRAM_FILE = "reelwrightmaker";
inline constexpr const char* COMPRESSION_TEST_LAUNCHING_TEXT =
    "Launching ReelwrightMaker to test your compression settings, please wait.  This could a "
    "few minutes...";
inline constexpr const char* COMPRESSION_TEST_FAILED_CAPTION = "Compression Test Failed";

class TfrmWizardMovieMakerOptions : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmWizardMovieMakerOptions, TShellForm)
  explicit TfrmWizardMovieMakerOptions(TComponent* AOwner);
  ~TfrmWizardMovieMakerOptions() override;

  TPanel* pnlLinks;
  TframeGetTechnicalSupport* frameGetTechnicalSupport;
  TframeGetEvernote* frameGetEvernote;
  TframeGetXVid* frameGetXVid;
  TJvWizardExtended* wizMovieMakerOptions;
  TJvWizardRouteMapNodes* routeMap;
  TJvWizardWelcomePage* wizPageWelcome_;
  TframeHelpInstructionsLite* frameHelpWelcome_;
  TJvWizardInteriorPage* wizPageEMailSettings_;
  TframeEmailServerSettings* frameEmailServerSettings;
  TJvWizardInteriorPage* wizPageSelectAudioEncoder_;
  TPanel* pnlSelectAudioEncoder_;
  TButton* cmdSelectAudioEncoder_;
  TframeHelpInstructionsLite* frameHelpSelectAudioEncoder_;
  TJvWizardInteriorPage* wizPageVideoEncoderSelection_;
  TPanel* pnlSelectVideoEncoder_;
  TButton* cmdSelectVideoEncoder_;
  TframeHelpInstructionsLite* frameHelpVideoEncoderSelection_;
  TJvWizardInteriorPage* wizPageTestCompressionSettings_;
  TPanel* pnlTestCompressionSettings_;
  TButton* cmdTestCompressionSettings_;
  TGroupBox* grpVideoCompressionSettings;
  TLabel* lblVideoCompressor;
  TPanel* pnlStatus;
  TLabel* lblStatus;
  TframeHelpInstructionsLite* frameHelpTestCompressionSettings_;
  TJvWizardWelcomePage* wizPageSuccess_;
  TframeHelpInstructionsLite* frameHelpSuccess_;
  TJvCreateProcess* JvCreateProcess1;

  FOURCC audioCompressor() const { return audioCompressor_; }
  FOURCC videoCompressor() const { return videoCompressor_; }
  bool compressionTestPassed() const { return compressionTestPassed_; }
  const std::string& jobFileName() const { return jobFileName_; }
  const TReelwrightMakerJobRec& testJob() const { return testJob_; }
  // The options objects of the two choices while the form is started (null otherwise).
  TAviCompressionOptionsFile* audioOptionsFile() const { return audioOptionsFile_.get(); }
  TAviCompressionOptionsFile* videoOptionsFile() const { return videoOptionsFile_.get(); }

  void cmdSelectAudioEncoder_Click(TObject* Sender);
  void cmdSelectVideoEncoder_Click(TObject* Sender);
  // Raises nothing: a failure before the movie maker runs is told in the "Compression Test
  // Failed" box.
  void cmdTestCompressionSettings_Click(TObject* Sender);
  void JvCreateProcess1Terminate(TObject* Sender, uint32_t ExitCode);

 protected:
  void startUpForm() override;
  void closeForm(bool wasStarted) override;

 private:
  void makePages();
  void wirePages();
  void refreshVideoCompressorLabel();
  // Fills the test job, writes the job file and starts the movie maker; raises what fails.
  void startCompressionTest();
  // The test movie's checks, the settings and the results box after an exit code 0.
  void compressionTestSucceeded();
  void showTestFailure(const std::string& message);
  void setStatus(const std::string& text);

  FOURCC audioCompressor_ = 0;
  FOURCC videoCompressor_ = 0;
  bool compressionTestPassed_ = false;
  std::string jobFileName_;
  TReelwrightMakerJobRec testJob_;
  std::unique_ptr<TAviCompressionOptionsFile> audioOptionsFile_;
  std::unique_ptr<TAviCompressionOptionsFile> videoOptionsFile_;
  plat::ThreadChecker ownerThread_;
};
