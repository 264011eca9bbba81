// The settings of the host layer, read from the settings file and the environment: how graphics
// are shown, where sound goes, how fast the screen saver steps, when it starts, whether the prompt
// line shows a running clock and whether the terminal reports the mouse. The menu program itself
// reads none of them.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "common/settings_file.h"

namespace corridor {

enum class GraphicsMode { Auto, Kitty, Sixel, Symbols, None, Record };
enum class AudioMode { Auto, Alsa, Bell, None, Wav };

inline constexpr double DefaultPace = 60;  // screen-saver steps per second
inline constexpr int DefaultSaverAfter = 60;  // seconds without a key before the saver starts
// Less than this and the saver would start while someone is still reading the menu.
inline constexpr int ShortestSaverAfter = 10;

struct HostSettings {
  GraphicsMode graphics = GraphicsMode::Auto;
  std::string recordDir;  // for GraphicsMode::Record
  AudioMode audio = AudioMode::Auto;
  std::string wavFile;    // for AudioMode::Wav
  double pace = DefaultPace;
  std::optional<int> saverAfter = DefaultSaverAfter;  // none: the saver never starts by itself
  bool clock = true;  // the running clock on the prompt line
  bool mouse = true;  // mouse reports: clicks and the wheel on the menu
};

// Reads graphics, audio, pace, saver_after, clock and mouse from `file`, each overridden by its variable
// (CORDO_GRAPHICS, ...) read through `getenv`. An unset or empty setting takes the default; a bad
// value is named in one line on `err`, by its variable or its file and line, and takes the
// default too.
HostSettings readHostSettings(const SettingsFile& file, const EnvironmentReader& getenv, std::ostream& err);
// The environment alone.
HostSettings readHostSettings(const std::function<const char*(const char*)>& getenv, std::ostream& err);

}  // namespace corridor
