// The settings of the host layer, read from the environment: how graphics are shown, where sound
// goes and how fast the screen saver steps. The menu program itself reads none of them.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace corridor {

enum class GraphicsMode { Auto, Kitty, Sixel, Symbols, None, Record };
enum class AudioMode { Auto, Alsa, Bell, None, Wav };

inline constexpr double DefaultPace = 60;  // screen-saver steps per second

struct HostSettings {
  GraphicsMode graphics = GraphicsMode::Auto;
  std::string recordDir;  // for GraphicsMode::Record
  AudioMode audio = AudioMode::Auto;
  std::string wavFile;    // for AudioMode::Wav
  double pace = DefaultPace;
};

// Reads CORDO_GRAPHICS, CORDO_AUDIO and CORDO_PACE through `getenv`. An unset or empty variable
// takes the default; a bad value is named in one line on `err` and takes the default too.
HostSettings readHostSettings(const std::function<const char*(const char*)>& getenv, std::ostream& err);

}  // namespace corridor
