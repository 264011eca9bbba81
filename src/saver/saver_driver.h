// The saver driver: picks an effect at random, runs it, and lets the user switch effects with hot
// keys until a key that is not one.
#pragma once

#include "console/console.h"

namespace corridor {

// Runs effects on the graphics screen (already entered) until a key that is not a hot key, which
// is consumed. While it runs F1 redraws the title panel and F2 to F10 reach the effects as
// ordinary keys; it leaves the function keys so.
void runSaver(Console& con);

// The effect code a key selects: 1 to 16 for the effects, 100 for the tile shuffle with the
// wallpaper, 0 for every other key (the empty one and all extended keys too), which ends the saver.
int effectCodeOfKey(const KeyValue& key);

}  // namespace corridor
