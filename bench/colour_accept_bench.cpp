// Accepting a colour scheme with F6: from the Enter on Accept to the menu file replaced and the main
// screen in its new colours on the terminal, against writing the same bytes with a plain
// std::ofstream and an fsync, in the same directory and the same run.
#include <fcntl.h>

#include <cstdio>

#include "bench_support.h"

using namespace corridor::bench;
using corridor::testing::PtySession;
using corridor::testing::readFileBytes;
using corridor::testing::TermKey;

namespace {

constexpr int Runs = 25;
// The background goes from blue to red and back: PC 1 and 4 are the terminal's 4 and 1.
constexpr int Blue = 1, Red = 4;
int terminalColour(int pc) { return pc == Blue ? 4 : 1; }

std::string menuBytes(int background) {
  std::vector<std::string> lines;
  const std::array<std::string, 3> items[] = {
      {"Run true", "", "true"}, {"Tools", "", "SUB-MENU"}, {"List", "C:\\tmp", "ls"}};
  for (int i = 0; i < 26; ++i)
    for (int f = 0; f < 3; ++f) lines.push_back(i < 3 ? items[i][f] : "");
  for (int c : {7, 7, 7, background, 0, 7}) lines.push_back(" " + std::to_string(c) + " ");
  return crlf(lines);
}

void fail(const char* what) {
  std::fprintf(stderr, "colour_accept_bench: %s\n", what);
  std::exit(1);
}

// The baseline: the same bytes through std::ofstream, then fsync, as a careless writer would store them.
double plainWrite(const std::string& path, const std::string& bytes) {
  auto start = std::chrono::steady_clock::now();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) fail("the baseline file could not be written");
  ::close(fd);
  return secondsSince(start);
}

}  // namespace

int main() {
  MenuRoot root(1);
  const std::string menuPath = root.path() + "/" + root.owner() + ".MNU";
  std::ofstream(menuPath, std::ios::binary) << menuBytes(Blue);

  PtySession menu({BuildDir + "/corridor"}, corridorOptions(root, "none", "none"));
  if (!menu.waitForText("Main Menu:  Your Selection?", 10)) fail("the menu never came up");

  std::vector<double> accepts, plains, cancels;
  int background = Blue;
  for (int i = 0; i < Runs; ++i) {
    const int next = background == Blue ? Red : Blue;
    menu.sendFunctionKey(6);
    if (!menu.waitForText("Colour Selection Routine:", 5)) fail("the dialog never opened");
    for (int k = 0; k < 3; ++k) menu.sendKey(TermKey::Down);
    for (int k = 0; k < 3; ++k) menu.sendKey(next == Red ? TermKey::Right : TermKey::Left);
    const std::string shown = "Background:     " + std::to_string(next);
    if (!menu.waitUntil([&] { return menu.rowText(10).find(shown) != std::string::npos; }, 5))
      fail("the dialog never showed the new value");
    menu.pump(20);

    auto start = std::chrono::steady_clock::now();
    menu.sendKey(TermKey::Enter);
    const bool redrawn = menu.waitUntil(
        [&] {
          return menu.cell(1, 30).text == "Q" && menu.cell(1, 1).bg == terminalColour(next) &&
                 menu.rowText(24).find("Your Selection?") != std::string::npos;
        },
        5);
    const double took = secondsSince(start);
    if (!redrawn) fail("the main screen never came back in the new colours");
    // The file is replaced before the screen reaches the terminal.
    if (readFileBytes(menuPath) != menuBytes(next)) fail("the menu file does not hold the accepted scheme");
    accepts.push_back(took);
    background = next;

    // Paired and interleaved, so the machine's moods fall on both alike.
    plains.push_back(plainWrite(root.path() + "/PLAIN.MNU", menuBytes(next)));

    // Cancel redraws the same main screen without touching the file: what the redraw alone costs.
    menu.sendFunctionKey(6);
    if (!menu.waitForText("Colour Selection Routine:", 5)) fail("the dialog never opened");
    menu.sendKey(TermKey::Tab);
    menu.pump(20);
    start = std::chrono::steady_clock::now();
    menu.sendKey(TermKey::Enter);
    const bool back = menu.waitUntil(
        [&] { return menu.cell(1, 30).text == "Q" && menu.rowText(24).find("Your Selection?") != std::string::npos; },
        5);
    if (!back) fail("Cancel never brought the main screen back");
    cancels.push_back(secondsSince(start));
  }
  menu.sendFunctionKey(7);
  menu.waitForExit(5);

  const double a = median(accepts), b = median(plains);
  std::printf("Enter on Accept to the menu file replaced and the screen redrawn: %.2f ms (median of %d)\n", a * 1e3,
              Runs);
  std::printf("the same file through std::ofstream and fsync (baseline):         %.2f ms\n", b * 1e3);
  std::printf("ratio accept/plain write: %.2f\n", a / b);
  std::printf("Enter on Cancel to the same screen redrawn, no file written:      %.2f ms\n", median(cancels) * 1e3);
  return 0;
}
