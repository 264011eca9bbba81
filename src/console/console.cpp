#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "console/command_runner.h"
#include "console/music_player.h"

namespace corridor {

Console::Console(Terminal& terminal, Clock& clock, MusicPlayer& music, DosFiles& files, CommandRunner& runner,
                 PasswordHasher& passwords)
    : terminal_(terminal), clock_(clock), music_(music), files_(files), runner_(runner), passwords_(passwords) {}

void Console::clearScreen() { screen_.clear(); }
void Console::setColours(int fg, int bg) { screen_.setColours(fg, bg); }
void Console::moveCursor(int row, int col) { screen_.moveCursor(row, col); }
void Console::writeText(std::string_view text) {
  if (inGraphics_) {
    writeGlyphs(text);
    return;
  }
  screen_.writeText(text);
}

void Console::writeLine(std::string_view text) {
  if (!inGraphics_) {
    screen_.writeLine(text);
    return;
  }
  writeGlyphs(text);
  if (screen_.cursorRow() < TextScreen::Rows) screen_.moveCursor(screen_.cursorRow() + 1, 1);
  else screen_.moveCursor(TextScreen::Rows, 1);
}

// Text on the graphics screen goes through the same cursor as on the text screen, cell by cell.
void Console::writeGlyphs(std::string_view text) {
  int row = screen_.cursorRow(), col = screen_.cursorCol();
  for (char c : text) {
    if (row > TextScreen::Rows) break;
    graphics().drawGlyph(row, col, static_cast<std::uint8_t>(c));
    if (++col > TextScreen::Cols) {
      col = 1;
      ++row;
    }
  }
  if (row > TextScreen::Rows) {
    row = TextScreen::Rows;
    col = TextScreen::Cols;
  }
  screen_.moveCursor(row, col);
}

void Console::writeAt(int row, int col, std::string_view text) {
  moveCursor(row, col);
  writeText(text);
}

bool Console::enterGraphics() {
  present();
  if (!terminal_.enterGraphics()) return false;
  graphics().reset();
  inGraphics_ = true;
  nextStep_ = secondsSinceMidnight();
  nextFrame_ = -1;
  shownFrame_ = ~std::uint64_t{0};
  return true;
}

void Console::setPace(double stepsPerSecond) {
  if (stepsPerSecond > 0) pace_ = stepsPerSecond;
}

// The effects draw as fast as they can; their steps are spread to the pace here, and a frame goes to
// the terminal at most 60 times a second, only when it changed.
void Console::paceStep() {
  const double now = secondsSinceMidnight();
  double wait = nextStep_ - now;
  if (wait > 1.0 || wait < -86000) {
    // The clock was set, or midnight passed: the steps start again from now.
    wait = 0;
    nextStep_ = now;
  }
  if (wait > 0) {
    present();
    terminal_.waitForKey(wait);
  }
  nextStep_ = std::max(nextStep_, now) + 1.0 / pace_;
  if (nextStep_ >= 86400) nextStep_ -= 86400;
}

void Console::enterText() {
  inGraphics_ = false;
  terminal_.enterText();
  // The text screen comes back blank; the caller redraws it.
  screen_.clear();
  shownVersion_ = ~std::uint64_t{0};
}

void Console::present() {
  if (inGraphics_) {
    if (graphics().version() == shownFrame_) return;
    // Frames keep to a grid of 1/60 s rather than to 1/60 s after the last one: the steps come
    // at that pace too, and a wake-up a little early would otherwise hold a step's frame back
    // until the next step replaced it. The slack covers timer jitter; the grid keeps the
    // average at 60 a second however early each frame goes.
    constexpr double kFrameTime = 1.0 / 60, kSlack = 0.004;
    const double now = secondsSinceMidnight();
    // Far ahead: the clock was set back, or midnight passed.
    const bool clockMoved = nextFrame_ - now > 2 * kFrameTime;
    if (nextFrame_ >= 0 && !clockMoved && now < nextFrame_ - kSlack) return;
    terminal_.showGraphics(graphics());
    shownFrame_ = graphics().version();
    // A frame that came late starts the grid again from now, less the slack it was allowed.
    nextFrame_ = clockMoved ? now + kFrameTime : std::max(nextFrame_ + kFrameTime, now + kFrameTime - kSlack);
    return;
  }
  if (screen_.version() != shownVersion_) {
    terminal_.show(screen_);
    shownVersion_ = screen_.version();
  }
}

void Console::presentLast() {
  if (inGraphics_) return present();
  terminal_.showLast(screen_);
  shownVersion_ = screen_.version();
}

KeyValue Console::pollKey() {
  if (inGraphics_) paceStep();
  present();
  for (;;) {
    KeyValue key = terminal_.readKey();
    // A second press while the key's own action runs does not start it again.
    if (const FunctionKey* fk = actingKey(key); fk && fk->running) continue;
    return pressKey(key);
  }
}

Console::FunctionKey* Console::actingKey(const KeyValue& key) {
  const int n = keys::functionKeyNumber(key);
  if (n == 0) return nullptr;
  FunctionKey& fk = keys_[n - 1];
  return fk.enabled && fk.action ? &fk : nullptr;
}

KeyValue Console::pressKey(const KeyValue& key) {
  FunctionKey* fk = actingKey(key);
  if (!fk) return key;
  if (fk->running) return keys::None;
  // The action runs from a copy: a scope it opens may bind its own key anew meanwhile.
  const std::function<void()> action = fk->action;
  fk->running = true;
  try {
    action();
  } catch (...) {
    fk->running = false;
    throw;
  }
  fk->running = false;
  // An action that returns lets the interrupted step go on.
  return keys::None;
}

void Console::setFunctionKeyAction(int n, std::function<void()> action) { keys_[n - 1].action = std::move(action); }
void Console::enableFunctionKey(int n) { keys_[n - 1].enabled = true; }
void Console::disableFunctionKey(int n) { keys_[n - 1].enabled = false; }

FunctionKeyScope::FunctionKeyScope(Console& con) : con_(con) {
  for (std::size_t i = 0; i < saved_.size(); ++i) saved_[i] = {con_.keys_[i].action, con_.keys_[i].enabled};
}

// Moves, so that giving the keys back allocates nothing while a flow unwinds.
FunctionKeyScope::~FunctionKeyScope() {
  for (std::size_t i = 0; i < saved_.size(); ++i) {
    con_.keys_[i].action = std::move(saved_[i].action);
    con_.keys_[i].enabled = saved_[i].enabled;
  }
}

void FunctionKeyScope::turnOff(std::initializer_list<int> keys) {
  for (int n : keys) con_.disableFunctionKey(n);
}

void FunctionKeyScope::turnAllOff() {
  for (int n = 1; n <= 10; ++n) con_.disableFunctionKey(n);
}

void FunctionKeyScope::bind(int n, std::function<void()> action) {
  con_.setFunctionKeyAction(n, std::move(action));
  con_.enableFunctionKey(n);
}

void Console::waitOrKey(double seconds) {
  present();
  double start = secondsSinceMidnight();
  for (;;) {
    double left = seconds - secondsSince(start);
    if (left <= 0) return;
    if (terminal_.waitForKey(left)) return;
  }
}

void Console::waitForTick() {
  present();
  double now = secondsSinceMidnight();
  double toNext = std::floor(now) + 1.0 - now;
  // A little past the boundary, so the clock reads the new second when we wake.
  terminal_.waitForKey(toNext + 0.002);
}

TimeOfDay Console::timeOfDay() { return timeOfDayAt(secondsSinceMidnight()); }

Clock::Date Console::today() { return clock_.today(); }

double Console::secondsSinceMidnight() { return clock_.secondsSinceMidnight(); }

double Console::secondsSince(double reading) {
  double d = secondsSinceMidnight() - reading;
  // A wait that spans midnight goes on counting instead of starting over.
  if (d < -1.0) d += 86400.0;
  return d < 0 ? 0 : d;
}

void Console::setTimeOfDay(const TimeOfDay& t) { clock_.setTimeOfDay(t.hours, t.minutes, t.seconds); }

void Console::playMusic(std::string_view commands) { music_.play(commands); }
void Console::beep() { music_.beep(); }

bool Console::runCommand(const std::string& commandLine) {
  // What the screen says while a command runs; one answered at once leaves it to be shown with
  // whatever follows.
  if (!runner_.answersItself(commandLine)) present();
  return runner_.run(commandLine);
}

std::optional<std::string> Console::commandAnswer(const std::string& commandLine) const {
  return runner_.answerOf(commandLine);
}

void Console::endProgram(int status) {
  files_.closeAll();
  throw ProgramEnd{status};
}

}  // namespace corridor
