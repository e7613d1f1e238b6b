/*
 * Builds wizards and their pages in code instead of from a stored form. newWizard comes first,
 * since the page functions take its result and give each page the same owner as the wizard. They
 * share addPage for the common set-up and then add what their kind of page needs: a flag for a
 * plain page, the test settings and a sub-pages frame for a step.
 */
#include "shellkit/wizard_pages.h"

#include "vcl/forms.h"
#include "vcl/named_child.h"

namespace {

template <class P>
P* addPage(TJvWizardExtended* wizard, const std::string& name, const std::string& title,
           const std::string& subtitle) {
  auto* page = new P(wizard->Owner());
  page->SetName(name);
  page->SetCaption(title);
  page->Header().Title().SetText(title);
  page->Header().Subtitle().SetText(subtitle);
  // Joins the wizard last, so the page already has its name and header texts when the wizard
  // receives it.
  page->SetWizard(wizard);
  return page;
}

}  // namespace

TJvWizardExtended* newWizard(TComponent* owner, TWinControl* parent, const std::string& name,
                             TJvWizardRouteMapNodes** routeMap) {
  auto* wizard = newNamedChild<TJvWizardExtended>(owner, parent, name);
  wizard->SetAlign(alClient);
  auto* map = newNamedChild<TJvWizardRouteMapNodes>(owner, wizard, name + "RouteMap");
  // The route map is created in either case; a caller that does not need it passes nil.
  if (routeMap) *routeMap = map;
  return wizard;
}

TJvWizardWelcomePage* addWelcomePage(TJvWizardExtended* wizard, const std::string& name,
                                     const std::string& title, const std::string& subtitle) {
  return addPage<TJvWizardWelcomePage>(wizard, name, title, subtitle);
}

TJvWizardInteriorPage* addPlainPage(TJvWizardExtended* wizard, const std::string& name,
                                    const std::string& title, const std::string& subtitle) {
  auto* page = addPage<TJvWizardInteriorPage>(wizard, name, title, subtitle);
  page->vsi_IsNonStandardInteriorPage = true;
  return page;
}

TWizardStepPage addStepPage(TJvWizardExtended* wizard, const std::string& name,
                            const std::string& title, const std::string& subtitle, bool autoStart,
                            int32_t timeoutSeconds, bool jumpOnSuccess) {
  TWizardStepPage step;
  step.page = addPage<TJvWizardInteriorPage>(wizard, name, title, subtitle);
  step.page->vsi_AutoStart = autoStart;
  step.page->vsi_TimeoutSeconds = timeoutSeconds;
  step.page->vsi_JumpToNextPageOnSuccess = jumpOnSuccess;
  // The frame sits inside the page but belongs to the wizard's owner. A page named "Connect" gets
  // "frameSubPages_Connect"; component names must be unique within an owner, so page names may not
  // repeat even across two wizards of one form.
  step.subPages = newNamedChild<TframeWizardStepSubPages>(wizard->Owner(), step.page,
                                                          "frameSubPages_" + name);
  step.subPages->SetAlign(alClient);
  return step;
}
