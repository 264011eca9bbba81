// Every effect the saver can run, as one table: the code tests and the random pick know it by, its
// hot key, its entry and its name. The driver picks from it, looks hot keys up in it and runs
// what it finds; nothing else lists the effects.
#pragma once

#include "console/console.h"
#include "saver/analogue_clock.h"
#include "saver/bouncing_figures.h"
#include "saver/digital_clock.h"
#include "saver/falling_blocks.h"
#include "saver/field_effects.h"
#include "saver/mirrored_figures.h"
#include "saver/spiral.h"
#include "saver/tile_shuffle.h"

namespace corridor {

struct SaverEffect {
  int code;     // the pick's outcome for the picked entries; what effectCodeOfKey gives
  char hotKey;  // upper case, matched in either case; 0 for an outcome no key selects
  void (*run)(Console&);
  const char* name;
  bool picked;  // one of the equally likely outcomes of the pick that opens a run
};

// Runs nothing and leaves LastKey as the previous run left it: that key ended a run, so it ends
// this one too (and the empty key of a first run ends it as well).
inline void runNothing(Console&) {}

inline void runWallpaperShuffle(Console& con) {
  drawLogoWallpaper(con);
  runTileShuffle(con);
}

// The M key shuffles the picture that is there, and after the key that stops it the wallpaper.
inline void runShuffleThenWallpaper(Console& con) {
  runTileShuffle(con);
  runWallpaperShuffle(con);
}

inline constexpr SaverEffect NothingRuns{17, 0, runNothing, "nothing", true};
inline constexpr SaverEffect WallpaperShuffle{18, 0, runWallpaperShuffle, "logo wallpaper shuffled", true};

// The pick draws a whole number from 1 to the count of picked entries and runs the picked entry
// of that place; their codes follow those places, so tests choose a clock reading by its code.
inline constexpr SaverEffect SaverEffects[] = {
    {1, '/', runBouncingLine, "bouncing line", true},
    {2, '[', runBouncingBox, "bouncing box", true},
    {3, '0', runBouncingEllipse, "bouncing ellipse", true},
    {4, '4', runBouncingTriangle, "bouncing triangle", true},
    {5, '-', runFallingBlocks, "falling blocks", true},
    {6, 'O', runBouncingBall, "bouncing ball", true},
    {7, '.', runConfetti, "confetti", true},
    {8, '#', runSweepingLines, "sweeping lines", true},
    {9, '*', runMirroredLine, "mirrored line", true},
    {10, 'X', runMirroredTriangles, "mirrored triangles", true},
    {11, 'C', runBreathingEllipse, "breathing ellipse", true},
    {12, 'I', runColourDrips, "colour drips", true},
    {13, 'T', runDigitalClock, "digital clock", true},
    {14, ',', runRingBursts, "ring bursts", true},
    {15, 'A', runAnalogueClock, "analogue clock", true},
    {16, 'S', runSpiral, "spiral", true},
    NothingRuns,
    WallpaperShuffle,
    {100, 'M', runShuffleThenWallpaper, "tile shuffle", false},
};

}  // namespace corridor
