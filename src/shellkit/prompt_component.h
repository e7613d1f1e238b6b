#pragma once
// TVSI_PromptComponent: a validated input prompt placed on a form; it asks through the shared
// one-line prompt window (server/prompt_for_input.h) until the entry is accepted or the user
// cancels. GUI thread only; the shared prompt form must exist.
#include <functional>
#include <string>

#include "rtl/object.h"
#include "vcl/component.h"

class TVSI_PromptComponent;

// Accepts (true) or refuses theInputString; setting bCancel ends the prompt with an empty
// result; a refusal with errMsgIfAny set shows that text and asks again.
using TPromptValidateFunc =
    std::function<bool(TVSI_PromptComponent* Sender, const std::string& theInputString,
                       bool& bCancel, std::string& errMsgIfAny)>;

class TVSI_PromptComponent : public TComponent {
 public:
  explicit TVSI_PromptComponent(TComponent* AOwner) : TComponent(AOwner) {}
  RTL_CLASS_NAME(TVSI_PromptComponent, TComponent)

  std::string vsi_Prompt;
  std::string vsi_PromptFormTitle;  // the window's caption when not empty
  std::string vsi_DefaultValue;
  std::string vsi_HelpText;
  TPromptValidateFunc vsi_OnValidate;

  // result: the accepted, trimmed entry; empty on Cancel or when the validator cancels.
  void getInputString(std::string& result);
};
