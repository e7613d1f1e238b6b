#pragma once
// TfrmMain_moviemaker_ ("ReelwrightMaker"): the movie maker's main form and its job run. Its
// start-up (0x409, once) sets the versioned caption and, when the command line names a job,
// reads the job file, deletes it (readable or not), runs the job and ends the program with the job's result code
// (or, with noexit=true, keeps the form open with that code already set). Started without a job
// the form stays open for the developer's test run on three stores (made through the making
// port, outside job mode) and for the Wax-to-WAV tool its menu item opens.
//
// The job run (`doJob`) clears the log memo, logs the BEGIN banner and the date, makes the
// movie through the making port, delivers it through the delivery port (unless email=false), logs
// the result and the END banner and writes the text to the job's log file and the jobs log. Each
// guarded stage that fails logs one line and gives its code; the worst code wins (2 over 3 over
// 4). What fails outside those stages in job mode (the job file missing, unreadable or the wrong
// size: 1; a command-line value refused: 2) is logged as a run of its own and ends the program
// without a window unless noexit=true, which shows the designed box or the error dialog through
// the dialog service and keeps the form open.
//
// GUI thread only: everything here runs on it, the job run included, which lets the message loop
// run at each log line and progress step. It shows no dialog in job mode without noexit=true; it
// never logs the job's secrets (it logs only the lines it is given and its own texts).
#include <cstdint>
#include <memory>
#include <string>

#include "media/movie_job_record.h"
#include "moviemaker/movie_job_arguments.h"
#include "moviemaker/movie_job_ports.h"
#include "plat/ticks.h"
#include "shellkit/shell_form.h"
#include "vcl/graphics.h"

class TButton;
class TEdit;
class TGroupBox;
class TJvVigenereCipher;
class TLabel;
class TMainMenu;
class TMemo;
class TMenuItem;
class TProgressBar;
class TfrmComponentLogs;
class TfrmWaxToWav;
class TframeHelpInstructionsLite;

inline constexpr const char* MOVIE_MAKER_CAPTION = "ReelwrightMaker";
inline constexpr const char* MOVIE_MAKER_CAPTION_PREFIX = "ReelwrightMaker version ";
inline constexpr const char* JOB_BEGIN_BANNER =
    "===================== BEGIN: Reelwright Maker Job =========================";
inline constexpr const char* JOB_END_BANNER =
    "===================== END  : Reelwright Maker Job =========================";
// The test run's output movie, in the test recordings folder.
inline constexpr const char* TEST_RUN_OUTPUT_MOVIE = "reelwrightmaker-test-out.avi";

class TfrmMain_moviemaker_ : public TShellForm {
 public:
  RTL_CLASS_NAME(TfrmMain_moviemaker_, TShellForm)
  explicit TfrmMain_moviemaker_(TComponent* AOwner);
  ~TfrmMain_moviemaker_() override;

  // --- design-time components ---
  TframeHelpInstructionsLite* frameHelpInstructionsLite1 = nullptr;
  TMemo* memoLog = nullptr;
  TLabel* lblCurrentOperation = nullptr;
  TProgressBar* JvProgressBar1 = nullptr;
  TGroupBox* grpSourceFiles = nullptr;
  TLabel* lblVideoInSource = nullptr;
  TEdit* txtVideoInSource = nullptr;
  TLabel* lblAudioInSource = nullptr;
  TEdit* txtAudioInSource = nullptr;
  TLabel* lblAudioOutSource = nullptr;
  TEdit* txtAudioOutSource = nullptr;
  TLabel* lblAddMSToSyncStartTime = nullptr;
  // "Audio Ofs (MS)": no operation reads it.
  TEdit* txtAddMSToSyncStartTime = nullptr;
  TButton* cmdTest = nullptr;
  TButton* Button1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* mnuDebug = nullptr;
  TMenuItem* mnuComponentLogs1 = nullptr;
  TMenuItem* mnuWaxToWav1 = nullptr;
  // The job file's cipher.
  TJvVigenereCipher* JvVigenereCipher1 = nullptr;

  // --- what the program's main wires ---
  void setMovieMaking(std::unique_ptr<IMovieMaking> making);
  void setMovieDelivery(std::unique_ptr<IMovieDelivery> delivery);
  void setComponentLogsForm(TfrmComponentLogs* form) { componentLogsForm_ = form; }
  void setWaxToWavForm(TfrmWaxToWav* form) { waxToWavForm_ = form; }

  // --- what the movie making and the delivery report through ---
  // Appends the text as a line of memoLog ("" an empty line), then lets the loop run once.
  void addLogLine(const std::string& text);
  // "Current Operation: " + text, progress 0, then lets the loop run once.
  void showCurrentOperation(const std::string& text);
  void resetProgress();
  // The progress bar at min(maximum, percent), then the loop runs once; at most ten steps a
  // second are shown (a step within a tenth of a second of the last one shown is left out), the
  // maximum always.
  void showProgress(int percent);
  void showStatusText(const std::string& text, TColor color = clBlack);

  // The job run; returns 0, 2, 3 or 4. The record is not changed (emailaddress replaces the
  // address of this run's copy only).
  int32_t doJob(const TReelwrightMakerJobRec& record);
  // Reads a job file with JvVigenereCipher1 (see media/movie_job_file.h for what raises).
  void loadReelwrightMakerFromFile(const std::string& fileName, TReelwrightMakerJobRec& record);

  // The command line's values the job run takes; start-up reads them in job mode.
  const TMovieJobArguments& jobArguments() const { return arguments_; }
  void setJobArguments(const TMovieJobArguments& arguments) { arguments_ = arguments; }
  bool jobMode() const { return jobMode_; }
  const TReelwrightMakerJobRec& jobRecord() const { return job_; }
  // The test run's folder of recordings: the settings folder's "recordings/".
  std::string testRecordingsFolder() const;

  void cmdTestClick(TObject* Sender);
  // "FOURCC as string: " and "xvid" turned into a FOURCC and back, in the status bar.
  void Button1Click(TObject* Sender);
  void mnuWaxToWav1Click(TObject* Sender);

 protected:
  void startUpForm() override;

 private:
  // The job of the command line, from the arguments to the exit code.
  void runCommandLineJob();
  // A failure before the job run: logged as a run of its own; the program ends with the code,
  // or with noexit=true stays open after the box or the error dialog.
  void failBeforeJob(int32_t code, const std::string& logLine, const Exception* error);
  void finishCommandLineJob(int32_t code);
  void deleteJobFile(const std::string& fileName);
  void beginJobLog();
  // The result line and END banner, then both log files; a failure there gives 4 (the worse code
  // kept).
  int32_t endJobLog(int32_t result, const std::string& jobLogFileName);
  void deleteCompanionFiles(const TReelwrightMakerJobRec& job);
  void showComponentLogs();

  std::unique_ptr<IMovieMaking> making_;
  std::unique_ptr<IMovieDelivery> delivery_;
  TfrmComponentLogs* componentLogsForm_ = nullptr;
  TfrmWaxToWav* waxToWavForm_ = nullptr;
  TReelwrightMakerJobRec job_;
  TMovieJobArguments arguments_;
  bool jobMode_ = false;
  plat::Ticks lastProgressShown_ = 0;
  bool progressShown_ = false;
};
