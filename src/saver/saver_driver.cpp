#include "saver/saver_driver.h"

#include <algorithm>
#include <iterator>

#include "common/ascii.h"
#include "saver/last_key.h"
#include "saver/saver_numbers.h"
#include "saver/title_panel.h"

namespace corridor {

namespace {

constexpr int PickedCount =
    static_cast<int>(std::count_if(std::begin(SaverEffects), std::end(SaverEffects), [](const SaverEffect& e) { return e.picked; }));

}  // namespace

const SaverEffect& pickSaverEffect() {
  int place = randomPick(1, PickedCount);
  for (const SaverEffect& e : SaverEffects) {
    if (e.picked && --place == 0) return e;
  }
  return NothingRuns;  // not reached: place is 1 to PickedCount
}

const SaverEffect* effectOfKey(const KeyValue& key) {
  if (key.size() != 1) return nullptr;
  const char hot = upperAscii(key[0]);
  for (const SaverEffect& e : SaverEffects) {
    if (e.hotKey != 0 && e.hotKey == hot) return &e;
  }
  return nullptr;
}

int effectCodeOfKey(const KeyValue& key) {
  const SaverEffect* e = effectOfKey(key);
  return e ? e->code : 0;
}

void runSaver(Console& con) {
  // Only F1 acts, for as long as the saver runs; the panel only belongs on the graphics screen.
  FunctionKeyScope keys(con);
  keys.turnAllOff();
  keys.bind(1, [&con] {
    if (con.inGraphics()) drawTitlePanel(con);
  });

  seedRandom(con.secondsSinceMidnight());
  for (const SaverEffect* e = &pickSaverEffect(); e != nullptr; e = effectOfKey(LastKey)) e->run(con);
}

}  // namespace corridor
