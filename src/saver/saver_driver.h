// The saver driver: picks an effect at random, runs it, and lets the user switch effects with hot
// keys until a key that is not one.
#pragma once

#include "console/console.h"
#include "saver/effect_table.h"

namespace corridor {

// Runs effects on the graphics screen (already entered) until a key that is not a hot key, which
// is consumed. While it runs F1 redraws the title panel and F2 to F10 reach the effects as
// ordinary keys; the function keys are as they were once it returns.
void runSaver(Console& con);

// The effect that opens a run: one of the picked entries of SaverEffects, all equally likely,
// drawn from the generator as it stands.
const SaverEffect& pickSaverEffect();

// The entry whose hot key the key is, in either case; null for every other key (the empty one
// and all extended keys too), which ends the saver.
const SaverEffect* effectOfKey(const KeyValue& key);

// The code of effectOfKey: 1 to 16 for the effects, 100 for the tile shuffle with the wallpaper,
// 0 for a key that ends the saver.
int effectCodeOfKey(const KeyValue& key);

}  // namespace corridor
