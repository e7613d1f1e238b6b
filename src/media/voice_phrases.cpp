/*
 * Brings phrases to an upper-case normal form, derives the recogniser's underscore form, and tells
 * whether a phrase is taken. Normalising has to come first: the underscore form copies characters
 * other than spaces and digits unchanged, and the conflict check compares normal forms. Text is
 * handled one byte per character.
 */
#include "media/voice_phrases.h"

#include "rtl/exception.h"

namespace {

bool isLetter(unsigned char c) {
  // ASCII letters and the letters of Windows-1252's upper half.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the accented letters.
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E ||
         c == 0x9F || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

unsigned char upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // These three have their capitals 16 places lower, not 32: 0x9A becomes 0x8A.
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  if (c == 0xFF) return 0x9F;
  if (c >= 0xE0 && c != 0xF7) return c - 32;
  return c;
}

bool contains(const std::vector<std::string>& list, const std::string& phrase) {
  for (const std::string& item : list)
    if (normalizeVoicePhrase(item) == phrase) return true;
  return false;
}

}  // namespace

const char* digitWord(char digit) {
  static const char* const kWords[] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR",
                                       "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
  return digit >= '0' && digit <= '9' ? kWords[digit - '0'] : "";
}

std::string normalizeVoicePhrase(const std::string& text) {
  std::string kept;
  // A dropped character leaves no gap: "R2-D2" becomes "R2D2".
  for (unsigned char c : text)
    if (isLetter(c) || (c >= '0' && c <= '9') || c == ' ') kept += char(upper(c));
  const size_t b = kept.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return kept.substr(b, kept.find_last_not_of(' ') - b + 1);
}

std::string voicePhraseToContextPhrase(const std::string& phrase) {
  std::string out;
  for (char c : phrase) {
    if (c == ' ') {
      out += '_';
    } else if (c >= '0' && c <= '9') {
      // Separates a digit from a letter right before it: "A1B" becomes "A_ONE_B".
      if (!out.empty() && out.back() != '_') out += '_';
      out += digitWord(c);
      out += '_';
    } else {
      out += c;
    }
  }
  // A digit's joiner before a space or at the end is not doubled.
  std::string joined;
  // "GO 1 2" has become "GO_ONE__TWO_" by now and leaves as "GO_ONE_TWO".
  for (char c : out)
    if (!(c == '_' && !joined.empty() && joined.back() == '_')) joined += c;
  while (!joined.empty() && joined.back() == '_') joined.pop_back();
  return joined;
}

std::vector<std::string> TVoiceCommandToScript::getListOfVoiceRecognitionPhrases(
    const std::vector<const TVoiceCommandScriptRecord*>& records) {
  std::vector<std::string> phrases;
  for (const TVoiceCommandScriptRecord* record : records) {
    if (!record)
      throw Exception("(TVoiceCommandToScript.getListOfVoiceRecognitionPhrases) Uninitialized "
                      "voice command script record found.");
    const std::string phrase = normalizeVoicePhrase(record->voiceCommand);
    if (phrase.empty())
      throw Exception("(TVoiceCommandToScript.getListOfVoiceRecognitionPhrases) Empty voice "
                      "command.");
    // Duplicates are kept, so a phrase has the same index as its record.
    phrases.push_back(phrase);
  }
  return phrases;
}

// The caller must pass a normalised phrase, since only the list entries are normalised here. A
// phrase found in several lists gets the refusal of the first list checked.
std::string voiceCommandConflict(const std::string& phrase, const TVoicePhrasesInUse& inUse) {
  if (contains(inUse.robotCommands, phrase)) return VOICE_REFUSAL_ROBOT_COMMAND;
  if (contains(inUse.scriptPhrases, phrase)) return VOICE_REFUSAL_SCRIPT;
  if (contains(inUse.reservedPhrases, phrase)) return VOICE_REFUSAL_RESERVED;
  return "";
}
