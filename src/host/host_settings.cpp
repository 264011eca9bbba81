#include "host/host_settings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace corridor {

namespace {

// One value a choice setting takes. A choice with an argument is written "name:ARGUMENT" with the
// argument not empty; `argument` is its name in the error text, empty for a choice without one.
template <class Mode>
struct Choice {
  std::string_view name;
  Mode mode;
  std::string_view argument = {};
};

// The first choice of each list is the setting's default, which a bad value falls back to.
constexpr Choice<GraphicsMode> kGraphicsChoices[] = {
    {"auto", GraphicsMode::Auto},       {"kitty", GraphicsMode::Kitty}, {"sixel", GraphicsMode::Sixel},
    {"symbols", GraphicsMode::Symbols}, {"none", GraphicsMode::None},   {"record", GraphicsMode::Record, "DIR"},
};
constexpr Choice<AudioMode> kAudioChoices[] = {
    {"auto", AudioMode::Auto}, {"alsa", AudioMode::Alsa},        {"bell", AudioMode::Bell},
    {"none", AudioMode::None}, {"wav", AudioMode::Wav, "FILE"},
};
constexpr Choice<bool> kOnOffChoices[] = {{"on", true}, {"off", false}};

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

// "auto, kitty, ... or record:DIR", as the error text lists them.
template <class Mode, std::size_t N>
std::string choicesText(const Choice<Mode> (&choices)[N]) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += i + 1 == N ? " or " : ", ";
    text += choices[i].name;
    if (!choices[i].argument.empty()) text += ":" + std::string(choices[i].argument);
  }
  return text;
}

// Sets mode (and argument, for a choice that takes one) from the value; a value none of the
// choices takes is named on err and changes nothing.
template <class Mode, std::size_t N>
void readChoice(std::string_view setting, std::string_view value, const Choice<Mode> (&choices)[N], Mode& mode,
                std::string& argument, std::ostream& err) {
  for (const Choice<Mode>& c : choices) {
    const std::optional<std::string> rest = c.argument.empty() ? std::nullopt : argumentOf(value, c.name);
    if (c.argument.empty() ? value == c.name : rest.has_value()) {
      mode = c.mode;
      if (rest) argument = *rest;
      return;
    }
  }
  complain(err, setting, value, choicesText(choices), choices[0].name);
}

void readPace(std::string_view name, std::string_view value, HostSettings& s, std::ostream& err) {
  double pace = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pace);
  if (ec == std::errc{} && end == value.data() + value.size() && std::isfinite(pace) && pace > 0) {
    s.pace = pace;
    return;
  }
  std::ostringstream fallback;
  fallback << DefaultPace;
  complain(err, name, value, "a positive number of steps per second", fallback.str());
}

void readSaverAfter(std::string_view name, std::string_view value, HostSettings& s, std::ostream& err) {
  if (value == "never") {
    s.saverAfter = std::nullopt;
    return;
  }
  int seconds = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec == std::errc{} && end == value.data() + value.size() && seconds >= ShortestSaverAfter) {
    s.saverAfter = seconds;
    return;
  }
  complain(err, name, value,
           "a whole number of seconds, at least " + std::to_string(ShortestSaverAfter) + ", or never",
           std::to_string(DefaultSaverAfter));
}

}  // namespace

HostSettings readHostSettings(const SettingsFile& file, const EnvironmentReader& getenv, std::ostream& err) {
  HostSettings s;
  // Each login's own: none guards another user, so the environment may choose every one.
  auto setting = [&](const char* variable) {
    const char* v = getenv ? getenv(variable) : nullptr;
    return lookUpSetting(file, variable, v ? std::optional<std::string>(v) : std::nullopt);
  };
  if (auto v = setting("CORDO_GRAPHICS")) readChoice(v->name, v->value, kGraphicsChoices, s.graphics, s.recordDir, err);
  if (auto v = setting("CORDO_AUDIO")) readChoice(v->name, v->value, kAudioChoices, s.audio, s.wavFile, err);
  if (auto v = setting("CORDO_PACE")) readPace(v->name, v->value, s, err);
  if (auto v = setting("CORDO_SAVER_AFTER")) readSaverAfter(v->name, v->value, s, err);
  std::string noArgument;
  if (auto v = setting("CORDO_CLOCK")) readChoice(v->name, v->value, kOnOffChoices, s.clock, noArgument, err);
  if (auto v = setting("CORDO_MOUSE")) readChoice(v->name, v->value, kOnOffChoices, s.mouse, noArgument, err);
  return s;
}

HostSettings readHostSettings(const std::function<const char*(const char*)>& getenv, std::ostream& err) {
  return readHostSettings(SettingsFile{}, getenv, err);
}

}  // namespace corridor
