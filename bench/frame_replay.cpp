// A check of the presenters in real terminals, run by scripts/saver-screenshots.sh: shows a run of
// frames on the terminal it runs in, each as the presenter sends it after the one before, or (with
// "last") only the run's last frame, sent whole by a fresh presenter. Screenshots of the two must
// be the same picture. Waits for the terminal to take each frame in, then stays until killed.
// REPLAY_QUESTIONS=BYTES asks the device attributes among each frame's pieces, as over a slow link.
//   frame_replay kitty|sixel|sixel-whole FRAMES [last]
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frame_window.h"
#include "host/graphics_presenter.h"

using namespace corridor;

namespace {

bool writeAll(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to the end of the terminal's answer to a device-attributes question.
void readAnswer() {
  char c = 0;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  while (::poll(&p, 1, 2000) > 0 && ::read(STDIN_FILENO, &c, 1) == 1 && c != 'c') {
  }
}

// Asks the device attributes and reads up to the answer's end: everything before is taken in.
void waitForTerminal() {
  writeAll("\x1b[c");
  readAnswer();
}

// Frame `n` of the run: tiles, then every step a few boxes of noise-like colours, mostly in the
// lower half, so that the picture's top stays as the first frames left it; a line at first.
void step(GraphicsScreen& g, int n) {
  if (n == 0) {
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 16; ++c) g.fillBox(c * 40, r * 35, c * 40 + 39, r * 35 + 34, (c + 3 * r) % 16);
    return;
  }
  unsigned v = 2654435761u * static_cast<unsigned>(n);
  for (int i = 0; i < 4; ++i) {
    v = v * 1103515245u + 12345u;
    const int x = static_cast<int>(v >> 8) % 630;
    const int y = n % 50 < 5 ? static_cast<int>(v >> 20) % 340 : 200 + static_cast<int>(v >> 20) % 140;
    g.fillBox(x, y, x + 1 + n % 9, y + 1 + n % 7, static_cast<int>(v >> 4) % 16);
  }
  if (n < 10) g.drawLine(n * 60, 0, 639 - n * 60, 349, n % 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: frame_replay kitty|sixel|sixel-whole FRAMES [last]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int frames = std::atoi(argv[2]);
  const bool lastOnly = argc > 3 && std::string(argv[3]) == "last";
  const char* pause = std::getenv("REPLAY_PAUSE_MS");  // between frames, beyond the terminal's answer
  const int pauseMs = pause ? std::atoi(pause) : 0;
  // Questions among each frame's images every so many bytes, as the program asks them on a link
  // that queues: the picture must come out the same.
  const char* questions = std::getenv("REPLAY_QUESTIONS");
  winsize ws{};
  ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws);
  TerminalGeometry g{ws.ws_col, ws.ws_row, ws.ws_col ? ws.ws_xpixel / ws.ws_col : 8, ws.ws_row ? ws.ws_ypixel / ws.ws_row : 16};
  termios saved{}, raw{};
  ::tcgetattr(STDIN_FILENO, &saved);
  raw = saved;
  cfmakeraw(&raw);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const auto make = [&] { return mode == "kitty" ? makeKittyPresenter() : makeSixelPresenter(mode == "sixel-whole"); };
  auto presenter = make();
  writeAll("\x1b[?25l\x1b[2J");
  GraphicsScreen frame;
  for (int n = 0; n < frames; ++n) {
    step(frame, n);
    if (lastOnly) continue;
    std::string bytes = presenter->present(frame, g);
    if (questions) {
      std::vector<std::size_t> asked;
      bytes = withQuestions(bytes, static_cast<std::size_t>(std::atoi(questions)), asked);
      writeAll(bytes);
      for (std::size_t i = 0; i < asked.size(); ++i) readAnswer();
    } else {
      writeAll(bytes);
      waitForTerminal();
    }
    if (pauseMs > 0) ::usleep(static_cast<useconds_t>(pauseMs) * 1000);
  }
  if (lastOnly) writeAll(make()->present(frame, g));
  waitForTerminal();
  for (;;) ::pause();
}
