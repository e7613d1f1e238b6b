#pragma once
// The five window messages that every program registers by name at start-up (the programs'
// messages to one another); no program sends or handles them yet. registerKinetroveMessages
// runs once on the GUI thread before any form exists; the numbers are read-only after that.
#include "plat/types.h"

inline constexpr const char* KINETROVE_TRIGGER_ROBOT_MESSAGE_NAME = "KINETROVE TRIGGER ROBOT";
inline constexpr const char* KINETROVE_START_PLAY_MESSAGE_NAME = "KINETROVE START PLAY";
inline constexpr const char* KINETROVE_END_PLAY_MESSAGE_NAME = "KINETROVE END PLAY";
inline constexpr const char* KINETROVE_WHO_IS_HERE_MESSAGE_NAME = "KINETROVE WHO IS HERE";
inline constexpr const char* KINETROVE_I_AM_HERE_MESSAGE_NAME = "KINETROVE I AM HERE";
// The registered numbers (0 when a registration failed).
extern UINT WM_KINETROVE_TRIGGER_ROBOT;
extern UINT WM_KINETROVE_START_PLAY;
extern UINT WM_KINETROVE_END_PLAY;
extern UINT WM_KINETROVE_WHO_IS_HERE;
extern UINT WM_KINETROVE_I_AM_HERE;
// Registers the five by name, in the order above, and keeps their numbers. The program block
// calls it once at start-up.
void registerKinetroveMessages();
