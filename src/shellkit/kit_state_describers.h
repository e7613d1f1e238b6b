#pragma once
// The UI kit's own controls as the web face's page is told them: the state of an LED frame (its
// colour, whether it is lit, blinking and at what speed; the socket status frame is one) and of a
// peak meter (its value, range, colour bands and orientation). The page draws an LED as a
// coloured dot with its state and a meter as a bar with its value and range; a segment display
// is drawn from its text, the only state it has.
//
// Threads: the GUI thread, before the face starts (the describers' rule). It never raises: a
// control of another kind is left to the describers after it.
// Adds the kit's describers to the web face's (a program calls it once).
void addKitStateDescribers();
