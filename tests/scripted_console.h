// The scripted face of the console for flow tests: keys that arrive at given times, a fake clock
// that the waits move forward, sound recorded instead of played, and a temporary menu root with a
// working directory, as start-up leaves them.
#pragma once

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/console.h"
#include "console/music_player.h"
#include "console/sound.h"
#include "host/host_files.h"
#include "host/shell_command_runner.h"
#include "host/sodium_password_hasher.h"
#include "temp_folder.h"

namespace corridor::testing {

// Thrown when a flow waits for a key that the script does not have: the test has run its course.
struct ScriptEnded {};

class FakeClock : public Clock {
 public:
  double now = 9 * 3600 + 15 * 60;  // 09:15:00
  Date date{1993, 12, 31};
  double secondsSinceMidnight() override { return now; }
  Date today() override { return date; }
  void setTimeOfDay(int h, int m, int s) override { now = h * 3600 + m * 60 + s + (now - static_cast<long>(now)); }
  void advance(double s) {
    now += s;
    while (now >= 86400) now -= 86400;
  }
};

class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(FakeClock& clock) : clock_(clock) {}

  // A key that arrives `delay` seconds after the previous scripted key (or after now).
  ScriptedTerminal& key(const KeyValue& k, double delay = 0.1) {
    last_ = std::max(last_, clock_.now) + delay;
    keys_.push_back({last_, k});
    return *this;
  }
  ScriptedTerminal& type(std::string_view text, double delay = 0.1) {
    for (char c : text) key(KeyValue(1, c), delay);
    return *this;
  }
  // Nothing happens for `seconds` before the next scripted key.
  ScriptedTerminal& pause(double seconds) {
    last_ = std::max(last_, clock_.now) + seconds;
    return *this;
  }
  bool exhausted() const { return keys_.empty(); }

  void show(const TextScreen& screen) override {
    ++shows;
    lastShown = screen;
    if (onShow) onShow(screen);
  }
  KeyValue readKey() override {
    if (!keys_.empty() && keys_.front().at <= clock_.now + 1e-9) {
      KeyValue k = keys_.front().value;
      keys_.pop_front();
      return k;
    }
    return keys::None;
  }
  bool waitForKey(double seconds) override {
    ++waits;
    if (keys_.empty()) {
      // Let a flow run out a wait of its own when asked to; otherwise the script is over.
      if (!runOutWaits) {
        if (onScriptEnd) onScriptEnd();
        throw ScriptEnded{};
      }
      clock_.advance(seconds);
      return false;
    }
    double at = keys_.front().at;
    if (at <= clock_.now + seconds) {
      if (at > clock_.now) clock_.advance(at - clock_.now);
      return true;
    }
    clock_.advance(seconds);
    return false;
  }
  bool enterGraphics() override { return graphicsAvailable; }
  void showGraphics(const GraphicsScreen& frame) override {
    ++frames;
    lastFrame = frame.pixels();
  }
  void enterText() override {}
  void bell() override { ++bells; }

  bool graphicsAvailable = false;
  bool runOutWaits = false;
  // Called as the script runs out, while the flow still waits for its key.
  std::function<void()> onScriptEnd;
  // Called with every screen the terminal is given.
  std::function<void(const TextScreen&)> onShow;
  int shows = 0, waits = 0, bells = 0, frames = 0;
  TextScreen lastShown;  // what the terminal was last given
  std::array<std::uint8_t, GraphicsScreen::Width * GraphicsScreen::Height> lastFrame{};

 private:
  struct Scripted {
    double at;
    KeyValue value;
  };
  FakeClock& clock_;
  std::deque<Scripted> keys_;
  double last_ = 0;
};

class RecordingSink : public SoundSink {
 public:
  void play(const Note& n) override {
    std::lock_guard<std::mutex> lock(mutex);
    notes.push_back(n);
  }
  void beep() override { ++beeps; }
  std::mutex mutex;
  std::vector<Note> notes;
  std::atomic<int> beeps{0};
};

// Host files that will not read one file, as a menu root without rights or a store that hiccups:
// the file stays on disk, and opening it fails as opening a name that is not a file does.
class RefusingFiles : public HostFiles {
 public:
  std::string unreadable;  // a DOS name as the program builds it, such as "..\\JSMITH.MNU"
  using HostFiles::openForWriting;
  bool openForReading(std::string_view name) override {
    if (!unreadable.empty() && equalsIgnoringAsciiCase(name, unreadable)) return HostFiles::openForReading(".");
    return HostFiles::openForReading(name);
  }
};

// A temporary menu root holding the working directory 7, which is current while the test runs.
class ScriptedConsole {
 public:
  ScriptedConsole()
      : root_(folder_.path()), term(clock), music(sink), runner(root_ + "/.net"), con(term, clock, music, files, runner, passwords) {
    con.setLog(log);
    std::filesystem::create_directories(root_ + "/7");
    std::filesystem::create_directories(root_ + "/.net");
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ + "/7");
    term.onScriptEnd = [this] {
      for (int n = 1; n <= 10; ++n) keysOnAtScriptEnd_[n - 1] = con.functionKeyEnabled(n);
    };
  }
  ~ScriptedConsole() {
    files.closeAll();
    std::filesystem::current_path(oldCwd_);
  }

  const std::string& root() const { return root_; }
  std::string work() const { return root_ + "/7"; }

  // The text of a screen row, or of `width` cells of it from `col`.
  std::string row(int r, int col = 1, int width = 80) { return con.screen().rowText(r, col, width); }
  const Cell& cell(int r, int c) { return con.screen().cell(r, c); }

  // Files by path relative to the menu root, with their bytes exactly.
  void writeFile(const std::string& rel, const std::string& bytes) {
    std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& rel) { return std::filesystem::exists(root_ + "/" + rel); }
  // Whether key n was on when the script last ran out: what the waiting flow had on, before the
  // unwind of the test passed back through its function-key scopes.
  bool keyOnAtScriptEnd(int n) const { return keysOnAtScriptEnd_[n - 1]; }
  // A network command of the test's own, first on PATH for every command the console runs.
  void networkCommand(const std::string& name, const std::string& script) {
    std::string p = root_ + "/.net/" + name;
    std::ofstream(p) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }

 private:
  TempFolder folder_{"corridor-test"};
  std::string root_;
  std::filesystem::path oldCwd_;
  std::array<bool, 10> keysOnAtScriptEnd_{};

 public:
  FakeClock clock;
  ScriptedTerminal term;
  RecordingSink sink;
  MusicPlayer music;
  RefusingFiles files;
  ShellCommandRunner runner;
  SodiumPasswordHasher passwords;
  KeptEventLog log;
  Console con;

  // Whether a line of the log holds `text`.
  bool logged(std::string_view text) const {
    for (const auto& e : log.entries)
      if (e.line.find(text) != std::string::npos) return true;
    return false;
  }
};

// Runs a flow until it ends the program, unwinds to the main loop, or runs out of script; says which.
enum class Outcome { Returned, ProgramEnded, MainLoopTop, ScriptEnded };
template <class F>
Outcome runFlow(F&& f) {
  try {
    f();
    return Outcome::Returned;
  } catch (const ProgramEnd&) {
    return Outcome::ProgramEnded;
  } catch (const MainLoopTop&) {
    return Outcome::MainLoopTop;
  } catch (const ScriptEnded&) {
    return Outcome::ScriptEnded;
  }
}

// A menu file's lines, joined with CR LF, for fixtures: title (sub-menus), 78 item lines, colours.
inline std::string menuFileBytes(const std::vector<std::array<std::string, 3>>& items, const std::string& title = "",
                                 bool withColours = true) {
  std::string out;
  if (!title.empty()) out += title + "\r\n";
  for (int i = 0; i < 26; ++i) {
    for (int f = 0; f < 3; ++f) out += (i < static_cast<int>(items.size()) ? items[i][f] : std::string()) + "\r\n";
  }
  if (withColours)
    for (int c : {7, 7, 7, 0, 0, 7}) out += " " + std::to_string(c) + " \r\n";
  return out;
}

}  // namespace corridor::testing
