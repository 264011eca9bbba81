#include "network/store_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace network {

namespace {

// Far beyond any settings file; a larger one is not what the administrator wrote.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

std::string_view trimmed(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Each key the helper reads, with what makes its value good. A bad value leaves the default.
struct SettingKey {
  std::string_view key;
  bool (*apply)(std::string_view value, StoreSettings& settings);
};

const SettingKey kKeys[] = {
    {"root",
     [](std::string_view v, StoreSettings& s) {
       if (v.empty() || v[0] != '/' || v.find('\0') != std::string_view::npos) return false;
       s.root = std::string(v);
       return true;
     }},
    {"policy", [](std::string_view v, StoreSettings& s) { return parseStorePolicy(v, s.policy); }},
    {"network",
     [](std::string_view v, StoreSettings& s) {
       if (v.empty() || v[0] != '/' || v.find('\0') != std::string_view::npos) return false;
       s.network = std::string(v);
       return true;
     }},
    {"command_shell", [](std::string_view v, StoreSettings& s) { return s.commandShell = v, true; }},
    {"allow_commands", [](std::string_view v, StoreSettings& s) { return s.allowCommands = v, true; }},
    {"on_leave", [](std::string_view v, StoreSettings& s) { return s.onLeave = v, true; }},
    {"admin_group",
     [](std::string_view v, StoreSettings& s) {
       if (v.find_first_of(std::string_view(" \t\0", 3)) != std::string_view::npos) return false;
       s.adminGroup = std::string(v);
       return true;
     }},
};

}  // namespace

bool parseStorePolicy(std::string_view text, StorePolicyKind& policy) {
  if (text == "guarded") policy = StorePolicyKind::Guarded;
  else if (text == "open") policy = StorePolicyKind::Open;
  else return false;
  return true;
}

void parseStoreSettings(std::string_view text, std::string_view fileName, StoreSettings& settings,
                        std::vector<std::string>& complaints) {
  int number = 0;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    std::string_view key = eq == std::string_view::npos ? std::string_view() : trimmed(line.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : trimmed(line.substr(eq + 1));
    auto where = std::string(fileName) + ":" + std::to_string(number) + ": ";
    if (key.empty()) {
      complaints.push_back(where + "not a \"key = value\" line; skipped");
      continue;
    }
    for (const SettingKey& k : kKeys)
      if (k.key == key && !k.apply(value, settings))
        complaints.push_back(where + "bad value for " + std::string(key) + "; skipped");
  }
}

bool readStoreSettingsFile(const std::string& path, StoreSettings& settings, std::vector<std::string>& complaints,
                           std::string& error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) ||
      static_cast<std::size_t>(st.st_size) > kMaxSettingsBytes) {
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
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxSettingsBytes) break;
  }
  close(fd);
  parseStoreSettings(text, path, settings, complaints);
  return true;
}

}  // namespace network
