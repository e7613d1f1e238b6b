#pragma once
// Building a wizard form's pages in code: a welcome page, a step page with its step sub-pages
// frame, a plain (non-standard) interior page, each named, titled and added to the wizard, and
// the wizard itself with its route map and the settings every wizard form of the programs shares.
//
// GUI thread only (a form's constructor). They never start a test.
#include <string>

#include "shellkit/wizard_extended.h"
#include "shellkit/wizard_step_sub_pages_frame.h"

// A TJvWizardExtended filling parent, owned by owner, with a node route map beside its pages.
TJvWizardExtended* newWizard(TComponent* owner, TWinControl* parent, const std::string& name,
                             TJvWizardRouteMapNodes** routeMap = nullptr);

TJvWizardWelcomePage* addWelcomePage(TJvWizardExtended* wizard, const std::string& name,
                                     const std::string& title, const std::string& subtitle);

// A plain interior page marked non-standard: no test, no step sub-pages frame.
TJvWizardInteriorPage* addPlainPage(TJvWizardExtended* wizard, const std::string& name,
                                    const std::string& title, const std::string& subtitle);

struct TWizardStepPage {
  TJvWizardInteriorPage* page = nullptr;
  TframeWizardStepSubPages* subPages = nullptr;
};

// A step: auto-start as given, the countdown's seconds (0: synchronous), jump on success, and a
// step sub-pages frame named "frameSubPages_" + the page's name filling the page.
TWizardStepPage addStepPage(TJvWizardExtended* wizard, const std::string& name,
                            const std::string& title, const std::string& subtitle, bool autoStart,
                            int32_t timeoutSeconds, bool jumpOnSuccess);
