/*
 * Checks how the host settings are worked out from three layers: a variable overrides the settings
 * file's line for the same setting, and that line overrides the built-in default. The environment
 * is passed in as a lookup function, so the tests supply values from maps or lambdas and leave the
 * process's own variables alone. Bad values come back as text on an error stream while reading
 * goes on, so the tests look at the resulting settings and that text together. The last two tests
 * turn to the file itself: how its lines are parsed, whose file is accepted, and whether the
 * installed template and the manual page keep up with the list of keys.
 */
#include "host/host_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace corridor {
namespace {

struct Read {
  HostSettings settings;
  std::string errors;
};

// Reads the settings with the map standing in for the environment. A name not in the map gives
// nullptr, as an unset variable would, while an entry holding "" gives a pointer to an empty
// string, so the tests can tell unset from empty. The pointers lead into the map's own strings,
// which outlive the call.
Read readFrom(const std::map<std::string, std::string>& env) {
  std::ostringstream err;
  HostSettings s = readHostSettings(
      [&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      err);
  return {s, err.str()};
}

TEST(HostSettings, DefaultsWhenNothingIsSet) {
  Read r = readFrom({});
  EXPECT_EQ(r.settings.graphics, GraphicsMode::Auto);
  EXPECT_EQ(r.settings.audio, AudioMode::Auto);
  EXPECT_EQ(r.settings.pace, 60);
  EXPECT_EQ(r.settings.saverAfter, 60);
  EXPECT_TRUE(r.settings.clock);
  EXPECT_TRUE(r.settings.mouse);
  EXPECT_EQ(r.errors, "");
  // Empty variables count as unset: no complaint, and the default stays.
  EXPECT_EQ(readFrom({{"CORDO_GRAPHICS", ""}, {"CORDO_AUDIO", ""}, {"CORDO_PACE", ""}}).errors, "");
  Read empty = readFrom({{"CORDO_SAVER_AFTER", ""}, {"CORDO_CLOCK", ""}, {"CORDO_MOUSE", ""}});
  EXPECT_EQ(empty.errors, "");
  EXPECT_EQ(empty.settings.saverAfter, 60);
  EXPECT_TRUE(empty.settings.clock);
  EXPECT_TRUE(empty.settings.mouse);
}

TEST(HostSettings, ReadsWhetherTheMouseIsReported) {
  EXPECT_TRUE(readFrom({{"CORDO_MOUSE", "on"}}).settings.mouse);
  Read off = readFrom({{"CORDO_MOUSE", "off"}, {"CORDO_CLOCK", "on"}});
  EXPECT_FALSE(off.settings.mouse);
  EXPECT_TRUE(off.settings.clock);
  EXPECT_EQ(off.errors, "");
  // Each switch is turned off while the other is unset or on, so a reader that mixed up the two
  // names would fail here.
  EXPECT_FALSE(readFrom({{"CORDO_CLOCK", "off"}}).settings.clock);
  EXPECT_TRUE(readFrom({{"CORDO_CLOCK", "off"}}).settings.mouse);
}

TEST(HostSettings, ReadsWhenTheSaverStartsAndWhetherTheClockRuns) {
  struct Case {
    std::string saverAfter, clock;
    // No value stands for "never"; the saver then has no starting time at all, which differs from
    // a time of 0.
    std::optional<int> seconds;
    bool shown;
  } cases[] = {
      {"10", "on", 10, true},       {"60", "off", 60, false},    {"3600", "on", 3600, true},
      {"never", "off", std::nullopt, false}, {"010", "on", 10, true},
  };
  // 10 is the smallest time accepted. "010" must be read as decimal: taken as octal it would be 8,
  // below the minimum, and would be refused.
  for (const Case& c : cases) {
    Read r = readFrom({{"CORDO_SAVER_AFTER", c.saverAfter}, {"CORDO_CLOCK", c.clock}});
    SCOPED_TRACE(c.saverAfter + " " + c.clock);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.settings.saverAfter, c.seconds);
    EXPECT_EQ(r.settings.clock, c.shown);
  }
}

TEST(HostSettings, ReadsEveryValidValue) {
  struct Case {
    std::string graphics, audio, pace;
    GraphicsMode g;
    std::string dir;
    AudioMode a;
    std::string file;
    double p;
  } cases[] = {
      {"auto", "auto", "60", GraphicsMode::Auto, "", AudioMode::Auto, "", 60},
      {"kitty", "alsa", "18.2", GraphicsMode::Kitty, "", AudioMode::Alsa, "", 18.2},
      {"sixel", "bell", "1000", GraphicsMode::Sixel, "", AudioMode::Bell, "", 1000},
      {"symbols", "none", "0.5", GraphicsMode::Symbols, "", AudioMode::None, "", 0.5},
      {"none", "wav:/tmp/out.wav", "30", GraphicsMode::None, "", AudioMode::Wav, "/tmp/out.wav", 30},
      {"record:/tmp/frames", "wav:a:b.wav", "1e2", GraphicsMode::Record, "/tmp/frames", AudioMode::Wav, "a:b.wav", 100},
  };
  // Only the first colon parts the mode from its argument, so "wav:a:b.wav" gives the file
  // "a:b.wav". Modes without an argument must leave recordDir and wavFile empty. The pace may be a
  // fraction or have an exponent: "1e2" is 100.
  for (const Case& c : cases) {
    Read r = readFrom({{"CORDO_GRAPHICS", c.graphics}, {"CORDO_AUDIO", c.audio}, {"CORDO_PACE", c.pace}});
    SCOPED_TRACE(c.graphics + " " + c.audio + " " + c.pace);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.settings.graphics, c.g);
    EXPECT_EQ(r.settings.recordDir, c.dir);
    EXPECT_EQ(r.settings.audio, c.a);
    EXPECT_EQ(r.settings.wavFile, c.file);
    EXPECT_DOUBLE_EQ(r.settings.pace, c.p);
  }
}

TEST(HostSettings, BadValueIsNamedOnOneLineAndTheDefaultUsed) {
  struct Case {
    std::string name, value;
  } cases[] = {
      {"CORDO_GRAPHICS", "kity"},  {"CORDO_GRAPHICS", "record:"}, {"CORDO_GRAPHICS", "record"},
      {"CORDO_GRAPHICS", " auto"}, {"CORDO_AUDIO", "pulse"},      {"CORDO_AUDIO", "wav:"},
      {"CORDO_AUDIO", "wav"},      {"CORDO_PACE", "0"},           {"CORDO_PACE", "-5"},
      {"CORDO_PACE", "fast"},      {"CORDO_PACE", "60x"},         {"CORDO_PACE", "inf"},
      {"CORDO_PACE", "nan"},       {"CORDO_PACE", " 60"},
      {"CORDO_SAVER_AFTER", "9"},  {"CORDO_SAVER_AFTER", "0"},     {"CORDO_SAVER_AFTER", "-60"},
      {"CORDO_SAVER_AFTER", "30.5"}, {"CORDO_SAVER_AFTER", "1e3"}, {"CORDO_SAVER_AFTER", "Never"},
      {"CORDO_SAVER_AFTER", "+60"}, {"CORDO_SAVER_AFTER", "99999999999"}, {"CORDO_SAVER_AFTER", "60s"},
      {"CORDO_CLOCK", "OFF"},      {"CORDO_CLOCK", "no"},          {"CORDO_CLOCK", "off:"},
      {"CORDO_MOUSE", "Off"},      {"CORDO_MOUSE", "0"},           {"CORDO_MOUSE", "on "},
  };
  // The bad values lie close to good ones: a prefix with nothing after it, a blank before or
  // after, a wrong capital, trailing letters. "inf" and "nan" are numbers to the C library's
  // parsers, so the reader has to refuse them itself, and 99999999999 does not fit a 32-bit int.
  for (const Case& c : cases) {
    Read r = readFrom({{c.name, c.value}});
    SCOPED_TRACE(c.name + "=" + c.value);
    // One variable is set in each case but all six settings are checked, so a bad value may
    // neither get through nor disturb another setting.
    EXPECT_EQ(r.settings.graphics, GraphicsMode::Auto);
    EXPECT_EQ(r.settings.audio, AudioMode::Auto);
    EXPECT_EQ(r.settings.pace, 60);
    EXPECT_EQ(r.settings.saverAfter, 60);
    EXPECT_TRUE(r.settings.clock);
    EXPECT_TRUE(r.settings.mouse);
    EXPECT_NE(r.errors.find(c.name + "=" + c.value), std::string::npos) << r.errors;
    // The first newline must be the last character, which means exactly one line. With no text at
    // all both sides would wrap to npos and agree, so it is the check above that catches a missing
    // message.
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
  }
}

// The line names every value the setting takes, so a user can put it right without the manual.
TEST(HostSettings, BadValueLineListsTheChoices) {
  struct Case {
    std::string name, value, line;
  } cases[] = {
      {"CORDO_GRAPHICS", "kity",
       "corridor: CORDO_GRAPHICS=kity is not valid (expected auto, kitty, sixel, symbols, none or record:DIR); "
       "using auto\n"},
      {"CORDO_AUDIO", "wav:",
       "corridor: CORDO_AUDIO=wav: is not valid (expected auto, alsa, bell, none or wav:FILE); using auto\n"},
      {"CORDO_PACE", "fast",
       "corridor: CORDO_PACE=fast is not valid (expected a positive number of steps per second); using 60\n"},
      {"CORDO_SAVER_AFTER", "5",
       "corridor: CORDO_SAVER_AFTER=5 is not valid (expected a whole number of seconds, at least 10, or never); "
       "using 60\n"},
      {"CORDO_CLOCK", "blink", "corridor: CORDO_CLOCK=blink is not valid (expected on or off); using on\n"},
      {"CORDO_MOUSE", "yes", "corridor: CORDO_MOUSE=yes is not valid (expected on or off); using on\n"},
  };
  // The whole text is compared, with the program's name in front and the newline at the end, so a
  // change of wording or a new choice has to be made here too.
  for (const Case& c : cases) EXPECT_EQ(readFrom({{c.name, c.value}}).errors, c.line);
}

TEST(HostSettings, OneBadValueLeavesTheOthersAlone) {
  Read r = readFrom({{"CORDO_GRAPHICS", "sixel"}, {"CORDO_AUDIO", "loud"}, {"CORDO_PACE", "25"}});
  EXPECT_EQ(r.settings.graphics, GraphicsMode::Sixel);
  EXPECT_EQ(r.settings.audio, AudioMode::Auto);
  EXPECT_EQ(r.settings.pace, 25);
  EXPECT_NE(r.errors.find("CORDO_AUDIO=loud"), std::string::npos);
  EXPECT_EQ(r.errors.find("CORDO_GRAPHICS"), std::string::npos);
}

// The settings file gives each login its defaults; a variable the login sets overrides its line.
TEST(HostSettings, TheSettingsFileSetsEachAndTheEnvironmentOverridesIt) {
  // The parser takes the text itself; the path is the name used in messages, and no file of that
  // name is needed.
  const SettingsFile file = parseSettingsFile(
      "# the host's choices\ngraphics = none\naudio = bell\npace = 30\nsaver_after = never\nclock = off\n"
      "graphics = record:/tmp/frames\n",  // the last line of a key counts
      "/etc/corridor.conf");
  struct Case {
    std::map<std::string, std::string> env;
    GraphicsMode graphics;
    AudioMode audio;
    double pace;
    std::optional<int> saverAfter;
    bool clock;
  } cases[] = {
      {{}, GraphicsMode::Record, AudioMode::Bell, 30, std::nullopt, false},
      {{{"CORDO_PACE", "90"}, {"CORDO_CLOCK", "on"}, {"CORDO_SAVER_AFTER", "20"}}, GraphicsMode::Record,
       AudioMode::Bell, 90, 20, true},
      {{{"CORDO_GRAPHICS", ""}, {"CORDO_AUDIO", "none"}}, GraphicsMode::Record, AudioMode::None, 30, std::nullopt,
       false},
  };
  // The first case shows the file alone. In the last, the empty CORDO_GRAPHICS does not override:
  // the file's record mode stays, as if the variable were unset.
  for (const Case& c : cases) {
    std::ostringstream err;
    HostSettings s = readHostSettings(file,
                                      [&](const char* name) -> const char* {
                                        auto it = c.env.find(name);
                                        return it == c.env.end() ? nullptr : it->second.c_str();
                                      },
                                      err);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(s.graphics, c.graphics);
    // No case gives graphics a new value, so the directory comes from the file's second graphics
    // line each time.
    EXPECT_EQ(s.recordDir, "/tmp/frames");
    EXPECT_EQ(s.audio, c.audio);
    EXPECT_EQ(s.pace, c.pace);
    EXPECT_EQ(s.saverAfter, c.saverAfter);
    EXPECT_EQ(s.clock, c.clock);
  }
}

// A bad line is named by its file and line, with the default used; a variable that overrides it
// leaves nothing to say.
TEST(HostSettings, ABadLineOfTheFileIsNamedByItsPlaceAndTheDefaultUsed) {
  const SettingsFile file =
      parseSettingsFile("graphics = kity\n\npace = fast\nsaver_after = 5\nclock =\n", "/etc/corridor.conf");
  std::ostringstream err;
  // The name is made a std::string so that the text is compared and not the pointers.
  HostSettings s = readHostSettings(file, [](const char* name) -> const char* {
    return std::string(name) == "CORDO_SAVER_AFTER" ? "120" : nullptr;
  }, err);
  EXPECT_EQ(s.graphics, GraphicsMode::Auto);
  EXPECT_EQ(s.pace, 60);
  EXPECT_EQ(s.saverAfter, 120);
  EXPECT_TRUE(s.clock) << "an empty value keeps the default";
  EXPECT_EQ(err.str(),
            "corridor: /etc/corridor.conf:1: graphics=kity is not valid (expected auto, kitty, sixel, symbols, none or "
            "record:DIR); using auto\n"
            "corridor: /etc/corridor.conf:3: pace=fast is not valid (expected a positive number of steps per second); "
            "using 60\n");
}

// The parts every program's reading shares: comments, blanks and carriage returns are nothing,
// a line without a key is named, and only a file root alone can change is read.
TEST(SettingsFile, ParsesLinesNamesMalformedOnesAndTrustsOnlyRoot) {
  SettingsFile f = parseSettingsFile("# c\r\n\n  pace  =  30 \r\nno equals sign\n= 5\nnetwork =\n", "f.conf");
  // Six lines go in: a comment, a blank, pace, two malformed ones and "network =". Two remain, as
  // a key with an empty value is still a proper line. The check stops the test because the lines
  // below index into the vector.
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0].key, "pace");
  EXPECT_EQ(f.lines[0].value, "30");
  EXPECT_EQ(f.lines[0].number, 3);
  EXPECT_EQ(f.lines[1].value, "");
  EXPECT_EQ(f.malformed, (std::vector<std::string>{"f.conf:4: not a \"key = value\" line; skipped",
                                                   "f.conf:5: not a \"key = value\" line; skipped"}));
  // The prefix goes and the rest turns to small letters, which is how a variable finds its line in
  // the file.
  EXPECT_EQ(settingKeyOf("CORDO_SAVER_AFTER"), "saver_after");
  EXPECT_EQ(settingKeyOf("CORDO_DRIVE_H"), "drive_h");

  // mkdtemp writes the directory's name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/settings-file-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/corridor.conf";
  SettingsFile read;
  std::string error;
  EXPECT_TRUE(readSettingsFile(path, read, error)) << "a missing file is an empty one";
  EXPECT_TRUE(read.lines.empty());
  {
    std::ofstream(path) << "pace = 30\n";
  }
  ::chmod(path.c_str(), 0644);
  // The file belongs to whoever runs the tests, so with mode 0644 it is accepted only when that is
  // root.
  EXPECT_EQ(readSettingsFile(path, read, error), ::geteuid() == 0) << error;
  ::chmod(path.c_str(), 0666);
  // With mode 0666 others can write to it, so it is refused even when root owns it.
  EXPECT_FALSE(readSettingsFile(path, read, error));
  EXPECT_NE(error.find("not trusted"), std::string::npos) << error;
  // Run as root, the read before succeeded into this same object, so its lines must be gone after
  // the refusal.
  EXPECT_TRUE(read.lines.empty()) << "nothing of an untrusted file is used";
  std::filesystem::remove_all(pattern);
}

// The settings file the package installs shows every setting there is, and nothing else, and the
// manual page describes each: a new setting needs all three.
TEST(SettingsFile, TheInstalledTemplateAndTheManualNameEverySetting) {
  std::ifstream in(std::string(CORRIDOR_SOURCE_DIR) + "/share/corridor.conf");
  ASSERT_TRUE(in);
  std::string uncommented;
  // The search for a blank starts at 2 to skip the one after "#". In "# pace = 30" it finds
  // position 6, where " =" stands, so "pace = 30" is kept; in "# The file" no "=" follows the word
  // and the line is dropped.
  for (std::string line; std::getline(in, line);)
    // "# key = value" and "# key =", not the prose around them.
    if (auto blank = line.find(' ', 2); line.rfind("# ", 0) == 0 && blank != std::string::npos && blank > 2 &&
                                        line.compare(blank, 2, " =") == 0)
      uncommented += line.substr(2) + "\n";
  const SettingsFile file = parseSettingsFile(uncommented, "corridor.conf");
  // This finds template lines without a known key; the loop below finds known keys without a line.
  EXPECT_EQ(unknownSettingLines(file), std::vector<std::string>{});
  std::ifstream manual(std::string(CORRIDOR_SOURCE_DIR) + "/docs/corridor.conf.5");
  // The extra parentheses keep this from being read as a function declaration. If the manual
  // cannot be opened the page is empty, and every key fails below.
  const std::string page((std::istreambuf_iterator<char>(manual)), std::istreambuf_iterator<char>());
  for (const SettingKey& k : SettingKeys) {
    EXPECT_NE(findSettingLine(file, k.key), nullptr) << k.key << " has no line in share/corridor.conf";
    // The key must stand before the quote and equals sign of its entry's heading, so a mention in
    // the prose is not enough.
    EXPECT_NE(page.find(std::string(k.key) + " \" = "), std::string::npos) << k.key << " is not in corridor.conf(5)";
  }
  // Asked for by name, whether or not the list of keys holds it.
  EXPECT_NE(findSettingLine(file, "drive_h"), nullptr);
}

}  // namespace
}  // namespace corridor
