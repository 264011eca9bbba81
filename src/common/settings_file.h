// The settings file every program of a host reads (/etc/corridor.conf): lines "key = value", '#'
// comments and blank lines. Each program takes the keys it knows and leaves the others to the
// programs they belong to. A setting's environment variable is its key in capitals after
// "CORDO_" (saver_after and CORDO_SAVER_AFTER). Only libc: the store's helper reads it too.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corridor {

struct SettingLine {
  std::string key, value;
  int number = 0;  // counted from 1
};

struct SettingsFile {
  std::string path;
  std::vector<SettingLine> lines;      // in the file's order; the last line of a key is the one that counts
  std::vector<std::string> malformed;  // lines that are no "key = value", each named "path:N: ..."
};

// Far beyond any settings file; a larger one is not what the administrator wrote.
inline constexpr std::size_t MaxSettingsBytes = 64 * 1024;

inline std::string_view trimmedSetting(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// "path:N: key", how a complaint about a line begins.
inline std::string settingLinePlace(const std::string& path, const SettingLine& line) {
  return path + ":" + std::to_string(line.number) + ": " + line.key;
}

inline SettingsFile parseSettingsFile(std::string_view text, std::string path) {
  SettingsFile file;
  file.path = std::move(path);
  int number = 0;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trimmedSetting(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    std::string_view key = eq == std::string_view::npos ? std::string_view() : trimmedSetting(line.substr(0, eq));
    if (key.empty()) {
      file.malformed.push_back(file.path + ":" + std::to_string(number) + ": not a \"key = value\" line; skipped");
      continue;
    }
    file.lines.push_back({std::string(key), std::string(trimmedSetting(line.substr(eq + 1))), number});
  }
  return file;
}

// Reads the settings file at `path` into `file`. Only a regular file owned by root and writable by
// nobody else is taken: what it says guards every user of the host. A missing file is an empty
// one. False, with one line in `error`, when the file cannot be read or trusted.
inline bool readSettingsFile(const std::string& path, SettingsFile& file, std::string& error) {
  file = SettingsFile{path, {}, {}};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) ||
      static_cast<std::size_t>(st.st_size) > MaxSettingsBytes) {
    close(fd);
    error = path + ": not trusted (it must be a regular file owned by root and writable by root alone)";
    return false;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0 || text.size() + static_cast<std::size_t>(n) > MaxSettingsBytes) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  file = parseSettingsFile(text, path);
  return true;
}

// The line that sets `key` (the last one); null when none does.
inline const SettingLine* findSettingLine(const SettingsFile& file, std::string_view key) {
  for (auto it = file.lines.rbegin(); it != file.lines.rend(); ++it)
    if (it->key == key) return &*it;
  return nullptr;
}

// Every key a program of the host reads. Those that guard the host come from the file alone on a
// guarded host: a user's environment must not choose another root, other network commands or a
// shell the administrator closed. The others are each login's own. drive_c ... drive_z are a
// login's own too.
struct SettingKey {
  std::string_view key;
  bool guardsTheHost;
};
inline constexpr SettingKey SettingKeys[] = {
    {"root", true},      {"policy", true},   {"admin_group", true}, {"network", true},
    {"command_shell", true}, {"allow_commands", true}, {"on_leave", true},
    {"graphics", false}, {"audio", false},   {"pace", false},       {"saver_after", false},
    {"clock", false},    {"mouse", false},
};

inline bool isDriveSettingKey(std::string_view key) {
  return key.size() == 7 && key.substr(0, 6) == "drive_" && key[6] >= 'c' && key[6] <= 'z';
}

inline const SettingKey* findSettingKey(std::string_view key) {
  for (const SettingKey& k : SettingKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// The lines whose key no program reads (a slip of the pen, mostly), each named "path:N: key: ...".
inline std::vector<std::string> unknownSettingLines(const SettingsFile& file) {
  std::vector<std::string> unknown;
  for (const SettingLine& line : file.lines)
    if (!findSettingKey(line.key) && !isDriveSettingKey(line.key))
      unknown.push_back(settingLinePlace(file.path, line) + ": no such setting; ignored");
  return unknown;
}

// "CORDO_SAVER_AFTER" -> "saver_after".
inline std::string settingKeyOf(std::string_view variable) {
  constexpr std::string_view prefix = "CORDO_";
  if (variable.substr(0, prefix.size()) == prefix) variable.remove_prefix(prefix.size());
  std::string key(variable);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// A setting's value and the name a complaint about it gives: the variable ("CORDO_PACE") or the
// file's line ("/etc/corridor.conf:7: pace").
struct SettingValue {
  std::string value;
  std::string name;
};

using EnvironmentReader = std::function<const char*(const char*)>;

// The setting of `variable`: `fromEnvironment` (its value in the environment, where the
// environment may choose it) when it is given and not empty, else the value of the file's line of
// its key; nothing when neither says anything (an empty value keeps the default).
inline std::optional<SettingValue> lookUpSetting(const SettingsFile& file, const std::string& variable,
                                                 const std::optional<std::string>& fromEnvironment) {
  if (fromEnvironment && !fromEnvironment->empty()) return SettingValue{*fromEnvironment, variable};
  if (const SettingLine* line = findSettingLine(file, settingKeyOf(variable)); line && !line->value.empty())
    return SettingValue{line->value, settingLinePlace(file.path, *line)};
  return std::nullopt;
}

}  // namespace corridor
