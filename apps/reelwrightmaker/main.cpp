// ReelwrightMaker, the movie maker: the program block. Its program word (the settings folder's
// and the ini file's name) is "ReelwrightMaker", whatever the program file is called; it makes
// its forms in their designed order (the main form first), hands the main form the movie making
// and the delivery it runs a job with, and runs the message loop; the main form's start-up runs
// the job the command line names. Its forms are drawn in a browser page (the web face) unless
// --ui=console is given. Its exit code is the job's (0 to 4), 2 for a switch it refuses.
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/settings/app_settings.h"
#include "foundation/text/vocabulary.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_delivery.h"
#include "moviemaker/movie_job_ports.h"
#include "moviemaker/movie_making_pipeline.h"
#include "moviemaker/wax_to_wav_form.h"
#include "plat/file_version.h"
#include "plat/known_folders.h"
#include "shellkit/component_logs_form.h"
#include "shellkit/kit_state_describers.h"
#include "shellkit/program_block.h"
#include "vcl/application.h"
#include "webui/face_switch.h"
#include "webui/web_face.h"

// The main form's caption shows the version read from this marker in the program file.
HUB_FILE_VERSION_MARKER

namespace {

std::string usageText() {
  return programUsageText(
      "reelwrightmaker", "The movie maker.",
      std::string("  job=PATH          the job file (job mode); it is deleted once read\n"
                  "  noexit=true       keep the window open after the job\n"
                  "  email=false       no delivery by e-mail or FTP\n"
                  "  emailaddress=ADDR deliver to this address in this run\n") +
          webui::kFaceSwitchHelp);
}

}  // namespace

int main(int argc, char** argv) {
  if (programHelpAsked(argc, argv)) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  const webui::FaceChoice face = webui::chooseFace(argc, argv);
  if (!face.ok) {
    std::fprintf(stderr, "reelwrightmaker: %s\n", face.error.c_str());
    std::fputs(usageText().c_str(), stderr);
    return 2;
  }
  // The settings folder, the ini file and the jobs log are the designed program word's, beside
  // the program file's real folder.
  setProgramFilePathOverride(plat::exeFolder() + "/" + MOVIE_MAKER_PROGRAM_NAME);
  if (!joinProgramDesktop("reelwrightmaker")) return 2;

  Application->Initialize();
  Application->SetTitle(MOVIE_MAKER_CAPTION);
  addKitStateDescribers();
  std::unique_ptr<webui::WebFace> webFace = webui::startFace(face.kind, stdout);
  TfrmMain_moviemaker_* frmMain = nullptr;
  Application->CreateForm(frmMain);
  frmMain->setMovieMaking(newMovieMakingPipeline());
  frmMain->setMovieDelivery(newMovieDelivery(loadMovieDeliverySettings(getSettingsIniFileName())));
  TfrmComponentLogs* frmComponentLogs = nullptr;
  Application->CreateForm(frmComponentLogs);
  frmMain->setComponentLogsForm(frmComponentLogs);
  TfrmWaxToWav* frmWaxToWav = nullptr;
  Application->CreateForm(frmWaxToWav);
  frmMain->setWaxToWavForm(frmWaxToWav);
  const int exitCode = Application->Run();
  webFace.reset();
  // The forms go before the program ends: their files are closed.
  vcl::resetApplication();
  return exitCode;
}
