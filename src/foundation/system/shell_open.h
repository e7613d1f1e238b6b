#pragma once
// Opening documents, addresses and programs through the desktop shell. A failure is shown in a
// message box with its readable text; nothing is raised. GUI thread.
#include <cstdint>
#include <string>

void shellOpenDocument(const std::string& document);
void shellOpenWithParameters(const std::string& file, const std::string& parameters);
std::string shellExecuteErrorText(intptr_t code);
