// The gyro menu's caller for the browser case: no program of the system opens the menu, so this
// one stands in for the caller the design leaves open. It puts the menu file it is given where
// the menu named by its first argument reads its choices ("<settings folder>menu/<name>.txt"),
// makes that menu and shows it modally in the web face. Once the menu has closed it prints how
// ("gyro menu closed: result=<modal result> selected=<ID or (none)> trigger=<the gesture that
// ended it>") and serves the page on until it is ended (SIGTERM). The headset engine is the
// stand-in library beside the program (edk.so), playing the script HEADSET_STANDIN_SCRIPT names;
// the settings root is PLAT_APPDATA's.
//
//   webui_gyro_menu_host <menu name> <menu file>   prints "Page: <url>" once the page opens
//
// Threads: the main thread is the GUI thread; the face and the headset workers run their own.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/settings/app_settings.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frm_emotiv_horz_menu.h"
#include "plat/files.h"
#include "shellkit/kit_state_describers.h"
#include "vcl/application.h"
#include "webui/face_switch.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: webui_gyro_menu_host <menu name> <menu file>\n", stderr);
    return 2;
  }
  Application->Initialize();
  Application->SetTitle("GyroMenuHost");
  addKitStateDescribers();
  // The engine loads the blank profile for a user who has none of their own.
  const std::string menus = getSettingsFolder() + "menu/";
  ForceDirectories(menus);
  {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "webui_gyro_menu_host: cannot read %s\n", argv[2]);
      return 2;
    }
    std::ofstream(menus + argv[1] + ".txt", std::ios::binary) << in.rdbuf();
  }
  const std::string blank = userProfileFileName(BLANK_USER_PROFILE_FILE_NAME);
  if (!FileExists(blank)) std::ofstream(blank).flush();
  std::unique_ptr<webui::WebFace> face = webui::startFace(webui::FaceKind::Web, stdout);

  int result = 0;
  std::string selected = "(none)", trigger;
  {
    auto menu = std::make_unique<TfrmEmotivHorzMenu>(nullptr);
    menu->SetName(argv[1]);
    result = menu->ShowModal();
    if (menu->selected()) selected = menu->selected()->ID;
    trigger = menu->lastExitTrigger();
  }
  std::printf("gyro menu closed: result=%d selected=%s trigger=%s\n", result, selected.c_str(),
              trigger.c_str());
  std::fflush(stdout);
  // The page goes on showing what is left (the menu gone) until the program is ended.
  while (!Application->Terminated()) Application->HandleMessage();
  face.reset();
  vcl::resetApplication();
  finalizeGlobalEmotivObjects();
  return 0;
}
