#pragma once
// The sound effects the headset screens play, shipped in the program (built in from
// data/SoundFX/), and their installation into the settings folder's sound-effects folder on the
// first run. Main thread, at start-up before the forms are made; touches only files.
#include <string_view>
#include <utility>
#include <vector>

// Each shipped sound: its file name and its bytes, in name order.
const std::vector<std::pair<std::string_view, std::string_view>>& shippedSoundFX();

// Writes every shipped sound that is not in the sound-effects folder yet; a file already there
// is never replaced, so the user's own sounds stay. Answers how many were written; a file that
// cannot be written raises "(installShippedSoundFX) Unable to create the file: " and its path.
int installShippedSoundFX();
