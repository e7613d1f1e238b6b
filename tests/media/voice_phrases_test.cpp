// The voice phrase rules: the normal form, the context form with digit words, the script
// records' phrases and the three refusals.
#include "media/voice_phrases.h"

#include <gtest/gtest.h>

#include "common/raised.h"

namespace {

// Punctuation and tabs are dropped, not turned into spaces, so "r2-d2?" gives "R2D2" and
// "tab\there" gives "TABHERE". Outer spaces are trimmed, and text of punctuation alone becomes
// empty.
TEST(VoicePhrases, NormalFormKeepsLettersDigitsAndSpacesInUpperCase) {
  const std::pair<std::string, std::string> cases[] = {
      {"move forward", "MOVE FORWARD"},
      {"  Go, home!  ", "GO HOME"},
      {"r2-d2?", "R2D2"},
      {"...!", ""},
      {"caf\xe9 ol\xe9", "CAF\xc9 OL\xc9"},  // Windows-1252 letters
      {"tab\there", "TABHERE"},
  };
  for (const auto& [text, normal] : cases) EXPECT_EQ(normalizeVoicePhrase(text), normal) << text;
}

// Each digit becomes a word of its own, set off from neighbouring letters: "12" gives "ONE_TWO"
// and "R2D2" gives "R_TWO_D_TWO".
TEST(VoicePhrases, ContextFormJoinsWordsAndSpellsDigits) {
  const std::pair<std::string, std::string> cases[] = {
      {"MOVE FORWARD", "MOVE_FORWARD"},
      {"STOP", "STOP"},
      {"GO TO 12", "GO_TO_ONE_TWO"},
      {"R2D2", "R_TWO_D_TWO"},
      {"7 UP", "SEVEN_UP"},
      {"0", "ZERO"},
  };
  for (const auto& [phrase, context] : cases)
    EXPECT_EQ(voicePhraseToContextPhrase(phrase), context) << phrase;
  EXPECT_STREQ(digitWord('9'), "NINE");
}

TEST(VoicePhrases, ScriptRecordsGiveTheirPhrasesAndBadRecordsRaise) {
  TVoiceCommandScriptRecord wave{"wave hello", "wave.py"}, blank{"?!", "x.py"};
  // The phrases come back in normal form, with spaces rather than the underscores of the context
  // form.
  EXPECT_EQ(TVoiceCommandToScript::getListOfVoiceRecognitionPhrases({&wave}),
            (std::vector<std::string>{"WAVE HELLO"}));
  // A valid record ahead of the null one does not help: the whole call raises.
  EXPECT_EQ(raisedMessage([&] { TVoiceCommandToScript::getListOfVoiceRecognitionPhrases({&wave, nullptr}); }),
            "(TVoiceCommandToScript.getListOfVoiceRecognitionPhrases) Uninitialized voice command "
            "script record found.");
  // "?!" is not empty as typed, but nothing is left of it in normal form.
  EXPECT_EQ(raisedMessage([&] { TVoiceCommandToScript::getListOfVoiceRecognitionPhrases({&blank}); }),
            "(TVoiceCommandToScript.getListOfVoiceRecognitionPhrases) Empty voice command.");
}

TEST(VoicePhrases, APhraseInUseIsRefusedWithItsText) {
  // The lists are, in order, remote control functions, scripts and reserved phrases. Their entries
  // need not be in normal form: "Turn Left" still matches "TURN LEFT".
  TVoicePhrasesInUse inUse{{"walk forward", "Turn Left"}, {"wave hello"}, {"listen"}};
  EXPECT_EQ(voiceCommandConflict("TURN LEFT", inUse),
            "You are already using that voice command for one of the Robosapien remote control "
            "functions.");
  EXPECT_EQ(voiceCommandConflict("WAVE HELLO", inUse),
            "You are already using that voice command for one of your voice activated scripts.");
  EXPECT_EQ(voiceCommandConflict("LISTEN", inUse),
            "That voice command is reserved for use by Robosapien Vesper Rig itself.");
  // An empty answer means that there is no conflict.
  EXPECT_EQ(voiceCommandConflict("GO HOME", inUse), "");
}

}  // namespace
