#pragma once
// The wizard buttons' five pictures (back, cancel, finish, next, retry) as the installation's
// data in the settings folder's "Wizard Button Icons" folder, which the wizard assistant loads at
// each wizard's start-up. A program's first start writes the pictures that are missing; a
// picture already there (one a user replaced) is kept.
//
// GUI thread only (the programs' start-up). It never overwrites a file.
#include <string>

// The folder of the pictures: settings folder + "Wizard Button Icons/".
std::string wizardButtonIconsFolder();
// Writes each missing picture; false when the folder or a file could not be written.
bool installWizardButtonIcons();
