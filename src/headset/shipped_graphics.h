#pragma once
// The pictures the headset screens draw on, shipped in the program (built in from
// data/graphics/: the sensor map's head "sensor-mini-map.bmp"), and their installation into the
// settings folder's "graphics/" folder on the first run. Main thread, at start-up before the
// forms are made; touches only files.
#include <string>

#include "headset/shipped_files_install.h"

// Each shipped picture: its file name and its bytes, in name order.
const TShippedFiles& shippedGraphics();
// settings folder + "graphics/", made with all missing levels (a failure raises).
std::string getGraphicsFolder();
// Writes every shipped picture that is not in the graphics folder yet (a user's own file stays);
// answers how many were written. A file that cannot be written raises "(installShippedGraphics)
// Unable to create the file: " and its path.
int installShippedGraphics();
