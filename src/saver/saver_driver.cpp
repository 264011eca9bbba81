#include "saver/saver_driver.h"

#include <cctype>

#include "console/random.h"
#include "saver/analogue_clock.h"
#include "saver/bouncing_figures.h"
#include "saver/digital_clock.h"
#include "saver/falling_blocks.h"
#include "saver/field_effects.h"
#include "saver/mirrored_figures.h"
#include "saver/spiral.h"
#include "saver/last_key.h"
#include "saver/saver_numbers.h"
#include "saver/tile_shuffle.h"
#include "saver/title_panel.h"

namespace corridor {

namespace {

// Code 17 runs nothing: the key of the previous run, still in LastKey, then decides, and as that
// key ended a run it ends this one too.
constexpr int NothingRuns = 17;
constexpr int WallpaperShuffle = 18;
constexpr int TileShuffleCode = 100;

void runEffect(Console& con, int code) {
  switch (code) {
    case 1: runBouncingLine(con); break;
    case 2: runBouncingBox(con); break;
    case 3: runBouncingEllipse(con); break;
    case 4: runBouncingTriangle(con); break;
    case 5: runFallingBlocks(con); break;
    case 6: runBouncingBall(con); break;
    case 7: runConfetti(con); break;
    case 8: runSweepingLines(con); break;
    case 9: runMirroredLine(con); break;
    case 10: runMirroredTriangles(con); break;
    case 11: runBreathingEllipse(con); break;
    case 12: runColourDrips(con); break;
    case 13: runDigitalClock(con); break;
    case 14: runRingBursts(con); break;
    case 15: runAnalogueClock(con); break;
    case 16: runSpiral(con); break;
    case TileShuffleCode: runTileShuffle(con); break;
    case NothingRuns:
    case WallpaperShuffle: break;
    default: break;
  }
  if (code > NothingRuns) {
    drawLogoWallpaper(con);
    runTileShuffle(con);
  }
}

}  // namespace

int effectCodeOfKey(const KeyValue& key) {
  if (key.size() != 1) return 0;
  switch (std::toupper(static_cast<unsigned char>(key[0]))) {
    case '*': return 9;
    case '4': return 4;
    case '0': return 3;
    case '[': return 2;
    case '#': return 8;
    case '/': return 1;
    case '.': return 7;
    case '-': return 5;
    case ',': return 14;
    case 'O': return 6;
    case 'X': return 10;
    case 'C': return 11;
    case 'I': return 12;
    case 'T': return 13;
    case 'A': return 15;
    case 'S': return 16;
    case 'M': return TileShuffleCode;
    default: return 0;
  }
}

void runSaver(Console& con) {
  // The binding outlives the run until the caller binds its own keys; the panel only belongs on
  // the graphics screen.
  con.setFunctionKeyAction(1, [&con] {
    if (con.inGraphics()) drawTitlePanel(con);
  });
  con.enableFunctionKey(1);
  for (int n = 2; n <= 10; ++n) con.disableFunctionKey(n);

  seedRandom(con.secondsSinceMidnight());
  int code = randomPick(1, 18);
  while (code > 0) {
    runEffect(con, code);
    code = effectCodeOfKey(LastKey);
  }
}

}  // namespace corridor
