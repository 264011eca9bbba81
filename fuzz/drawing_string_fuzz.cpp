// Drawing command strings from anywhere: the interpreter must neither crash nor loop, must refuse
// a malformed string with its own error, and must leave the screen in a sane state. The input is
// run twice on one screen, as the saver runs one string after another.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/graphics_screen.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void runOnce(corridor::GraphicsScreen& g, std::string_view text) {
  try {
    corridor::runDrawing(g, text);
  } catch (const corridor::GraphicsError&) {
  }
  check(g.currentColour() >= 0 && g.currentColour() <= 15);
  check(g.angle() >= 0 && g.angle() <= 360);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto screen = std::make_unique<corridor::GraphicsScreen>();
  corridor::GraphicsScreen& g = *screen;
  g.reset();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  runOnce(g, text);
  runOnce(g, text);
  for (auto p : g.pixels()) check(p <= 15);
  return 0;
}
