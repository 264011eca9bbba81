// The one layer through which the menu program reaches the machine: the 80x25 text screen, the
// keyboard with its ten function-key events, the clock, sound, files and commands. The real console
// and the scripted one of the tests are this same class built on different terminals and clocks.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/clock_reading.h"
#include "console/dos_files.h"
#include "console/event_log.h"
#include "console/key_values.h"
#include "console/terminal.h"
#include "console/text_screen.h"

namespace corridor {

class MusicPlayer;
class CommandRunner;
class PasswordHasher;

// Thrown by goToMainLoopTop and caught only at the top of the main loop.
struct MainLoopTop {};
// Thrown by endProgram; the program's entry point catches it, restores the terminal and exits.
struct ProgramEnd {
  int status = 0;
};
// The status of a program that ended on a failure it has shown and logged: it still says where it
// ended, so that cordo runs what batch there is, and cordo then ends with this status too.
inline constexpr int FailedStatus = 1;

// Calls that may unwind the caller: pollKey, since the action of an enabled function key may end
// at the top of the main loop (MainLoopTop) or end the program (ProgramEnd); pollKey, waitOrKey,
// waitForTick and the paced steps of graphics, which throw ProgramEnd once a signal ends the
// program or the terminal hangs up; and endProgram, which always throws ProgramEnd.
class Console {
 public:
  Console(Terminal& terminal, Clock& clock, MusicPlayer& music, DosFiles& files, CommandRunner& runner,
          PasswordHasher& passwords);

  // Screen.
  void clearScreen();
  void setColours(int fg, int bg);
  void moveCursor(int row, int col);
  void writeText(std::string_view text);
  void writeLine(std::string_view text);
  // writeText at a place, the commonest pair of calls.
  void writeAt(int row, int col, std::string_view text);
  // Graphics for the saver. While graphics is entered, writeText and writeLine draw 8x14 glyphs on
  // the graphics screen at the console cursor, and every poll paces the saver's steps.
  bool enterGraphics();
  void enterText();
  bool inGraphics() const { return inGraphics_; }
  TextScreen& screen() { return screen_; }
  // Made when first asked for: most runs never show the saver.
  GraphicsScreen& graphics() {
    if (!graphics_) graphics_ = std::make_unique<GraphicsScreen>();
    return *graphics_;
  }
  // Saver steps per second: each poll in graphics mode waits for the next step's moment.
  void setPace(double stepsPerSecond);

  // Keyboard. pollKey never waits; a press of an enabled function key runs its action here and
  // is not returned. The top of the main loop sets the keys outright; a flow that changes them
  // does so through a FunctionKeyScope, which gives them back as it found them.
  KeyValue pollKey();
  // What pollKey does with a key it read, for a key that stands for another (a click on a
  // function key's label): an enabled function key's action runs and the result is empty; any
  // other key comes back as it is.
  KeyValue pressKey(const KeyValue& key);
  void setFunctionKeyAction(int n, std::function<void()> action);
  void enableFunctionKey(int n);
  void disableFunctionKey(int n);
  bool functionKeyEnabled(int n) const { return keys_[n - 1].enabled; }

  // Waits until `seconds` have passed or a key is waiting; the key is not consumed.
  void waitOrKey(double seconds);
  // Waits until a key is waiting or the clock reaches its next whole second: what every polling
  // loop does between passes so that it never spins.
  void waitForTick();

  // Clock.
  TimeOfDay timeOfDay();
  Clock::Date today();
  double secondsSinceMidnight();
  // Seconds since a reading of secondsSinceMidnight, across midnight too.
  double secondsSince(double reading);
  // Moves the program's clock only; the date stays.
  void setTimeOfDay(const TimeOfDay& t);

  // What the user chose for the idle screen: how long the menu and its dialogs wait without a
  // key before the saver starts (none: never), and whether the prompt line shows a running clock.
  std::optional<int> idleSaverSeconds() const { return idleSaverSeconds_; }
  void setIdleSaverSeconds(std::optional<int> seconds) { idleSaverSeconds_ = seconds; }
  bool showsClock() const { return showsClock_; }
  void setShowsClock(bool shows) { showsClock_ = shows; }
  // What the settings got wrong, said on the prompt line once the first menu stands: written
  // before the screen started, it would vanish under it. Those not yet said are taken back at the end.
  void setStartNotices(std::vector<std::string> notices) { startNotices_ = std::move(notices); }
  std::vector<std::string> takeStartNotices() { return std::exchange(startNotices_, {}); }

  // Sound.
  void playMusic(std::string_view commands);
  void beep();

  // Files, directories and commands.
  DosFiles& files() { return files_; }
  // Runs one command line through the command interpreter and waits; false only when the
  // interpreter could not be started.
  bool runCommand(const std::string& commandLine);
  // What a command line the runner answers itself would write, had it been run; nothing for a
  // line that runs a program.
  std::optional<std::string> commandAnswer(const std::string& commandLine) const;

  // Passwords: making and checking their hash strings.
  PasswordHasher& passwords() { return passwords_; }

  // The host's log; lines go nowhere until the program gives the console one.
  EventLog& log() { return *log_; }
  void setLog(EventLog& log) { log_ = &log; }

  // Closes all files, shows the last screen and ends the program (by throwing ProgramEnd).
  [[noreturn]] void endProgram(int status = 0);

  // Makes the terminal show the model now (done by every poll and wait on its own).
  void present();
  // The same for the screen the program ends on, where no key is read before the end.
  void presentLast();

 private:
  struct FunctionKey {
    std::function<void()> action;
    bool enabled = false;
    bool running = false;
  };

  Terminal& terminal_;
  Clock& clock_;
  MusicPlayer& music_;
  DosFiles& files_;
  CommandRunner& runner_;
  PasswordHasher& passwords_;
  NoEventLog noLog_;
  EventLog* log_ = &noLog_;
  // The enabled function key that `key` presses, or none.
  FunctionKey* actingKey(const KeyValue& key);
  void writeGlyphs(std::string_view text);
  void paceStep();

  TextScreen screen_;
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  std::unique_ptr<GraphicsScreen> graphics_;
  bool inGraphics_ = false;
  double pace_ = 60;
  double nextStep_ = 0;
  double nextFrame_ = -1;  // when the next frame may go; below 0 at once
  std::uint64_t shownFrame_ = ~std::uint64_t{0};
  std::array<FunctionKey, 10> keys_;
  std::optional<int> idleSaverSeconds_ = 60;
  bool showsClock_ = true;
  std::vector<std::string> startNotices_;

  friend class FunctionKeyScope;
};

// Saves what the ten function keys run and which of them are on, and puts both back when it ends,
// however its flow ends. A dialog changes the keys through its scope, so that whoever comes after
// it finds them as they were. A key's own action stays marked as running across the scope: a
// press of it is still not taken while it runs.
class FunctionKeyScope {
 public:
  explicit FunctionKeyScope(Console& con);
  ~FunctionKeyScope();
  FunctionKeyScope(const FunctionKeyScope&) = delete;
  FunctionKeyScope& operator=(const FunctionKeyScope&) = delete;

  void turnOff(std::initializer_list<int> keys);
  void turnAllOff();
  // Key n runs `action`, and is on, until the scope ends.
  void bind(int n, std::function<void()> action);

 private:
  struct Saved {
    std::function<void()> action;
    bool enabled = false;
  };
  Console& con_;
  std::array<Saved, 10> saved_;
};

// The unwinds, named as the flows use them.
[[noreturn]] inline void goToMainLoopTop() { throw MainLoopTop{}; }

}  // namespace corridor
