#pragma once
// The rules of voice command phrases: the normal form a person's phrase is kept in (letters,
// digits and spaces, upper case, trimmed), the form the recogniser's context takes ("_" for each
// space, each digit as its word joined to its neighbours with "_"), the list of phrases of the
// voice-activated scripts, and the refusals of a new phrase that is already in use.
//
// Threads: any thread; every routine reads only its arguments.
// Never: nothing here talks to the recogniser.
#include <string>
#include <vector>

// The refusal texts.
inline constexpr const char* VOICE_REFUSAL_ROBOT_COMMAND =
    "You are already using that voice command for one of the Robosapien remote control functions.";
inline constexpr const char* VOICE_REFUSAL_SCRIPT =
    "You are already using that voice command for one of your voice activated scripts.";
inline constexpr const char* VOICE_REFUSAL_RESERVED =
    "That voice command is reserved for use by Robosapien Vesper Rig itself.";

// Letters, digits and spaces kept, upper case, trimmed (Windows-1252 letters included).
std::string normalizeVoicePhrase(const std::string& text);
// The context form of a normalised phrase: "GO TO 12" → "GO_TO_ONE_TWO".
std::string voicePhraseToContextPhrase(const std::string& phrase);
// "ZERO" … "NINE" for '0' … '9'.
const char* digitWord(char digit);

// A voice-activated script: its phrase and the script it runs.
struct TVoiceCommandScriptRecord {
  std::string voiceCommand;
  std::string scriptName;
};

class TVoiceCommandToScript {
 public:
  // The normalised phrase of every record; a null record raises "(TVoiceCommandToScript.
  // getListOfVoiceRecognitionPhrases) Uninitialized voice command script record found.", one
  // whose phrase is empty after normalising "(TVoiceCommandToScript.
  // getListOfVoiceRecognitionPhrases) Empty voice command.".
  static std::vector<std::string> getListOfVoiceRecognitionPhrases(
      const std::vector<const TVoiceCommandScriptRecord*>& records);
};

// The phrases a new phrase may not take, normalised.
struct TVoicePhrasesInUse {
  std::vector<std::string> robotCommands;
  std::vector<std::string> scriptPhrases;
  std::vector<std::string> reservedPhrases;
};

// The refusal text of a normalised phrase already in use ("" when it is free).
std::string voiceCommandConflict(const std::string& phrase, const TVoicePhrasesInUse& inUse);
