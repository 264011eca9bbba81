#include "host/host_settings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>

namespace corridor {

namespace {

constexpr std::string_view kGraphicsChoices = "auto, kitty, sixel, symbols, none or record:DIR";
constexpr std::string_view kAudioChoices = "auto, alsa, bell, none or wav:FILE";

void complain(std::ostream& err, std::string_view name, std::string_view value, std::string_view expected,
              std::string_view fallback) {
  err << "corridor: " << name << "=" << value << " is not valid (expected " << expected << "); using " << fallback
      << "\n";
}

// The text after "prefix:" when the value has that form, with a non-empty rest.
std::optional<std::string> argumentOf(std::string_view value, std::string_view prefix) {
  if (value.size() <= prefix.size() + 1 || value.substr(0, prefix.size()) != prefix || value[prefix.size()] != ':')
    return std::nullopt;
  return std::string(value.substr(prefix.size() + 1));
}

void readGraphics(std::string_view value, HostSettings& s, std::ostream& err) {
  if (value == "auto") s.graphics = GraphicsMode::Auto;
  else if (value == "kitty") s.graphics = GraphicsMode::Kitty;
  else if (value == "sixel") s.graphics = GraphicsMode::Sixel;
  else if (value == "symbols") s.graphics = GraphicsMode::Symbols;
  else if (value == "none") s.graphics = GraphicsMode::None;
  else if (auto dir = argumentOf(value, "record")) {
    s.graphics = GraphicsMode::Record;
    s.recordDir = *dir;
  } else complain(err, "CORDO_GRAPHICS", value, kGraphicsChoices, "auto");
}

void readAudio(std::string_view value, HostSettings& s, std::ostream& err) {
  if (value == "auto") s.audio = AudioMode::Auto;
  else if (value == "alsa") s.audio = AudioMode::Alsa;
  else if (value == "bell") s.audio = AudioMode::Bell;
  else if (value == "none") s.audio = AudioMode::None;
  else if (auto file = argumentOf(value, "wav")) {
    s.audio = AudioMode::Wav;
    s.wavFile = *file;
  } else complain(err, "CORDO_AUDIO", value, kAudioChoices, "auto");
}

void readPace(std::string_view value, HostSettings& s, std::ostream& err) {
  double pace = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pace);
  if (ec == std::errc{} && end == value.data() + value.size() && std::isfinite(pace) && pace > 0) {
    s.pace = pace;
    return;
  }
  std::ostringstream fallback;
  fallback << DefaultPace;
  complain(err, "CORDO_PACE", value, "a positive number of steps per second", fallback.str());
}

}  // namespace

HostSettings readHostSettings(const std::function<const char*(const char*)>& getenv, std::ostream& err) {
  HostSettings s;
  auto value = [&](const char* name) -> std::string_view {
    const char* v = getenv(name);
    return v ? v : "";
  };
  if (auto v = value("CORDO_GRAPHICS"); !v.empty()) readGraphics(v, s, err);
  if (auto v = value("CORDO_AUDIO"); !v.empty()) readAudio(v, s, err);
  if (auto v = value("CORDO_PACE"); !v.empty()) readPace(v, s, err);
  return s;
}

}  // namespace corridor
