/*
 * Builds a step's result tabs, help frames, countdown panel and error box in the constructor, then
 * switches between them on request. A tab chosen by code comes through showTab and one chosen by
 * the user through the page control's OnChange; both end in tabChanged. Error text goes to the box
 * under the tabs and leaves the active tab as it is. Custom tabs are added later by name, beside
 * the fixed ones.
 */
#include "shellkit/wizard_step_sub_pages_frame.h"

#include "rtl/exception.h"
#include "shellkit/help_documents.h"
#include "vcl/named_child.h"

namespace {
// The bytes of a TColor run blue, green, red, so 0xF0FBFF is RGB(255, 251, 240).
constexpr TColor kCream = TColor(0xF0FBFF);
constexpr TColor kHelpFontColor = RGB(33, 153, 213);
}  // namespace

// The frame owns every component made here, while the second argument gives each its visual
// parent. The error box takes the bottom edge and the page control the remaining space.
TframeWizardStepSubPages::TframeWizardStepSubPages(TComponent* AOwner) : TFrame(AOwner) {
  grpErrorBox = newNamedChild<TGroupBox>(this, this, "grpErrorBox");
  grpErrorBox->SetAlign(alBottom);
  grpErrorBox->SetCaption("Error Details");
  grpErrorBox->SetVisible(false);
  memoErrorDetails = newNamedChild<TRichEdit>(this, grpErrorBox, "memoErrorDetails");
  memoErrorDetails->SetAlign(alClient);
  memoErrorDetails->SetScrollBars(ssBoth);
  memoErrorDetails->SetReadOnly(true);

  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  pagMain->SetColor(clSilver);
  // The handler uses tabTest and frameTimerCountdown1, which are both made further down.
  pagMain->OnChange = [this](TObject*) { tabChanged(); };

  tabTest = addResultTab("tabTest", "Test", frameHelpTest, RGB(166, 202, 240));
  pnlTestBottom = newNamedChild<TPanel>(this, tabTest, "pnlTestBottom");
  pnlTestBottom->SetAlign(alBottom);
  pnlTestBottom->SetCaption("");
  pnlTestBottom->SetColor(kCream);
  cmdStartTest = newNamedChild<TButton>(this, pnlTestBottom, "cmdStartTest");
  cmdStartTest->SetAlign(alLeft);
  cmdStartTest->SetCaption("Start Test");
  cmdStartTest->SetVisible(false);
  frameTimerCountdown1 = newNamedChild<TframeTimerCountdown>(this, pnlTestBottom,
                                                             "frameTimerCountdown1");
  frameTimerCountdown1->SetAlign(alClient);

  tabSuccess = addResultTab("tabSuccess", "Success", frameHelpSuccess, RGB(192, 220, 192));
  tabTimeout = addResultTab("tabTimeout", "Timeout", frameHelpTimeout, RGB(255, 204, 102));
  tabFailure = addResultTab("tabFailure", "Failure", frameHelpFailure, RGB(255, 153, 153));
  tabUserCancelled = addResultTab("tabUserCancelled", "User Cancelled", frameHelpUserCancelled,
                                  RGB(255, 255, 204));
  frameHelpUserCancelled->memoInstructions->SetHint("wizard-user-cancelled.rtf");
  tabReminderToRetry = addResultTab("tabReminderToRetry", "Reminder To Retry",
                                    frameHelpReminderToRetry, RGB(255, 255, 255));
  frameHelpReminderToRetry->memoInstructions->SetHint("wizard-reminder-to-retry.rtf");
  // Must come after frameTimerCountdown1 and all tabs are made, because showTab runs tabChanged.
  showTestTab();
}

TframeWizardStepSubPages::~TframeWizardStepSubPages() = default;

// Stores the new help frame through the reference, so the caller's field is set when this returns.
// The name must begin with a three-letter prefix, which is cut off to name the help frame.
TTabSheet* TframeWizardStepSubPages::addResultTab(const std::string& name,
                                                  const std::string& caption,
                                                  TframeHelpInstructionsLite*& help,
                                                  TColor color) {
  TTabSheet* tab = newTabSheet(this, pagMain, name, caption);
  help = newNamedChild<TframeHelpInstructionsLite>(
      this, tab, "frameHelp" + name.substr(3));  // "tabTest" -> "frameHelpTest"
  help->SetAlign(alClient);
  help->grpHelp->SetColor(color);
  help->Font().SetColor(kHelpFontColor);
  return tab;
}

// The page control reports only the user's changes, so tabChanged is called by hand here.
void TframeWizardStepSubPages::showTab(TTabSheet* tab) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  pagMain->SetActivePage(tab);  // by code: no OnChange
  tabChanged();
}

void TframeWizardStepSubPages::tabChanged() {
  if (pagMain->ActivePage() != tabTest) frameTimerCountdown1->stopBlinking();
}

void TframeWizardStepSubPages::showErrorText(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  memoErrorDetails->Clear();
  grpErrorBox->SetVisible(true);
  memoErrorDetails->SetText(text);
}

// The check comes first, so a nil error raises before the box or its text is touched.
void TframeWizardStepSubPages::showErrorDetails(const IPtr<IErrorObject>& error) {
  if (!error)
    throw Exception("(TframeWizardStepSubPages.showErrorDetails) The error object is unassigned.");
  std::string text;
  error->getErrorReportText(text);
  showErrorText(text);
}

// Testing, success, failure and retrying have the colours of the fixed tabs. Timeout and user
// cancelled are stronger here: RGB(255, 112, 35) against RGB(255, 204, 102), and RGB(255, 255, 0)
// against RGB(255, 255, 204). A kind without a case gives black.
TColor TframeWizardStepSubPages::customTabColor(TWizIntPageCompletionStatus kind) {
  switch (kind) {
    case twiTesting: return RGB(166, 202, 240);
    case twiSuccess: return RGB(192, 220, 192);
    case twiFailure: return RGB(255, 153, 153);
    case twiTimeout: return RGB(255, 112, 35);
    case twiUserCancelled: return RGB(255, 255, 0);
    case twiRetrying: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
  }
}

// Searches all pages, the fixed ones too, so "tabTest" is found as well.
TTabSheet* TframeWizardStepSubPages::findCustomTab(const std::string& name) const {
  for (int i = 0; i < pagMain->PageCount(); ++i)
    if (pagMain->Pages(i)->Name() == name) return pagMain->Pages(i);
  return nullptr;
}

void TframeWizardStepSubPages::addCustomTab(const std::string& name,
                                            TWizIntPageCompletionStatus kind) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // A second call with the same name keeps the first tab and its colour, even when the kind
  // differs.
  if (findCustomTab(name)) return;
  TTabSheet* remembered = pagMain->ActivePage();
  TTabSheet* tab = newTabSheet(this, pagMain, name, name);
  auto* help = newNamedChild<TframeHelpInstructionsLite>(this, tab,
                                                         "TframeHelpInstructionsLite_" + name);
  help->SetAlign(alClient);
  help->grpHelp->SetColor(customTabColor(kind));
  help->SetVisible(true);
  help->initializeFrame();
  reloadHelpDocument(help->memoInstructions, DEFAULT_HELP_FOLDER, help->substitutions);
  tab->SetTabVisible(true);
  // Selected by code without showTab, so tabChanged does not run and a blinking countdown is left
  // alone.
  pagMain->SetActivePage(remembered);
}
