#pragma once
// layOutMainHubrion: where the server's main form and its loose controls sit, so that none
// covers another: the form at a size that shows its tabs, the Remote Requests Log filling its
// tab, and the bottom button panel (above the status bar and the errors indicator) holding the
// connection LED, the connect countdown, the debug check boxes and the command link's button,
// and the recording row above it (the recording switch, the recording time, the button that
// shows the recordings' folder).
// Called once by the form's constructor, after its controls are made.
//
// GUI thread only (the form's thread); it changes parents, bounds and alignment and nothing
// else: no handler runs, nothing is sent.
class TfrmMainHubrion;

void layOutMainHubrion(TfrmMainHubrion& form);
