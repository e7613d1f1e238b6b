#pragma once
// layOutMiniNav: where the driving screen's controls sit, so that none covers another: the
// server list beside the call buttons on "CONNECT!", the drive pad with its rotate and camera
// buttons, the speeds and the robot's report on "Navigate", the help and session log below the
// pages. Each drive button's caption is its hint ("Move Forward"). Called once by the form's
// constructor, after its controls are made.
//
// GUI thread only (the form's thread); it changes bounds, alignment and captions and nothing
// else: no handler runs, nothing is sent.
class TfrmMiniNav;

void layOutMiniNav(TfrmMiniNav& form);
// The "Emotiv EPOC" tab, once the headset control is made: STOP and the command mode above the
// camera's preview, the gas pedal and the gyro turns frame beside it, the headset's LEDs, its
// buttons and the profile's name below.
void layOutMiniNavHeadsetTab(TfrmMiniNav& form);
// The recording and sound controls on "Navigate", once they are made, below the robot's report:
// RECORD (or STOP RECORDING in its place) with the recording time, the note size meter with its
// tint, the four sound sliders in two rows and "Reset Volumes".
void layOutMiniNavRecordingAndSound(TfrmMiniNav& form);
