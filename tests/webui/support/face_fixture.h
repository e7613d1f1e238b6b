#pragma once
// The web face on the virtual clock with one page connected to it, and a form that holds one
// control of every kind the page draws (frmAll, not shown until a test shows it).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/virtual_time.h"
#include "vcl/buttons.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/mask.h"
#include "vcl/menus.h"
#include "vcl/scrollbox.h"
#include "vcl/stdctrls.h"
#include "webui/support/page_client.h"
#include "webui/web_face.h"

namespace webuitest {

// One control of every kind, named after its kind.
struct AllKinds {
  TForm* form = nullptr;
  TLabel* label;
  TButton* button;
  TBitBtn* bitBtn;
  TSpeedButton* speedButton;
  TCheckBox* checkBox;
  TRadioButton* radioButton;
  TEdit* edit;
  TMaskEdit* maskEdit;
  TMemo* memo;
  TRichEdit* richEdit;
  TListBox* listBox;
  TCheckListBox* checkListBox;
  TComboBox* comboBox;
  TGroupBox* groupBox;
  TRadioGroup* radioGroup;
  TScrollBar* scrollBar;
  TPanel* panel;
  TImage* image;
  TPaintBox* paintBox;
  TBevel* bevel;
  TPageControl* pageControl;
  TTabSheet* sheet1;
  TTabSheet* sheet2;
  TTrackBar* trackBar;
  TProgressBar* progressBar;
  TStatusBar* statusBar;
  TTreeView* treeView;
  TListView* listView;
  TUpDown* upDown;
  TScrollBox* scrollBox;
  TMainMenu* menu;
  TMenuItem* fileMenu;
  TMenuItem* exitItem;

  AllKinds();
  ~AllKinds();
};

class FaceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Connects a page (a fresh one each call) and waits for its snapshot.
  std::unique_ptr<PageClient> connect();
  // Pumps until the page got a "changes" message, then until nothing more arrives.
  std::vector<nlohmann::json> changesAfter(PageClient& page, const std::function<void()>& act);
  int idOf(const std::string& name);

  hubtest::VirtualTime time_;
  std::unique_ptr<webui::WebFace> face_;
  std::unique_ptr<AllKinds> all_;
  std::unique_ptr<PageClient> page_;
  nlohmann::json snapshot_;
};

}  // namespace webuitest
