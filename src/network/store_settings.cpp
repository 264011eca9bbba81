/*
 * Fills a StoreSettings from key and value lines, read from a file or from text in memory. Both
 * ways in parse first and then meet in applyStoreSettings, which matches lines against the kKeys
 * table and lets the row check and store the value. A field whose key does not appear keeps what
 * the caller put there, so defaults must be set beforehand. A bad value becomes a complaint and
 * does not stop the rest.
 */
#include "network/store_settings.h"

#include "common/settings_file.h"

namespace network {

namespace {

// Each key the helper reads, with what makes its value good and how the value in force is named
// when a bad one is skipped.
struct SettingKey {
  std::string_view key;
  // Must leave the settings untouched when it returns false, because shown then reports the value
  // still in force.
  bool (*apply)(std::string_view value, StoreSettings& settings);
  std::string (*shown)(const StoreSettings& settings);
};

bool isAbsolutePath(std::string_view v) { return !v.empty() && v[0] == '/' && v.find('\0') == std::string_view::npos; }

std::string orNone(const std::string& v) { return v.empty() ? "none" : v; }

const SettingKey kKeys[] = {
    {"root",
     [](std::string_view v, StoreSettings& s) { return isAbsolutePath(v) && (s.root = v, true); },
     [](const StoreSettings& s) { return s.root; }},
    {"policy", [](std::string_view v, StoreSettings& s) { return parseStorePolicy(v, s.policy); },
     [](const StoreSettings& s) { return std::string(s.policy == StorePolicyKind::Open ? "open" : "guarded"); }},
    {"network",
     [](std::string_view v, StoreSettings& s) { return isAbsolutePath(v) && (s.network = v, true); },
     [](const StoreSettings& s) { return orNone(s.network); }},
    {"command_shell", [](std::string_view v, StoreSettings& s) { return s.commandShell = v, true; },
     [](const StoreSettings& s) { return s.commandShell; }},
    {"allow_commands", [](std::string_view v, StoreSettings& s) { return s.allowCommands = v, true; },
     [](const StoreSettings& s) { return s.allowCommands; }},
    {"on_leave", [](std::string_view v, StoreSettings& s) { return s.onLeave = v, true; },
     [](const StoreSettings& s) { return s.onLeave; }},
    {"admin_group",
     [](std::string_view v, StoreSettings& s) {
       // The explicit length 3 keeps the NUL in the set; without it the view would end after the
       // tab. An empty value passes and is shown as "none".
       if (v.find_first_of(std::string_view(" \t\0", 3)) != std::string_view::npos) return false;
       s.adminGroup = std::string(v);
       return true;
     },
     [](const StoreSettings& s) { return orNone(s.adminGroup); }},
};

}  // namespace

// Lines apply in file order, so a later duplicate wins: "policy" given as "open" and then "x"
// stays open, and the complaint ends "using open". A key with no row changes nothing here.
void applyStoreSettings(const corridor::SettingsFile& file, StoreSettings& settings,
                        std::vector<std::string>& complaints) {
  complaints.insert(complaints.end(), file.malformed.begin(), file.malformed.end());
  for (const corridor::SettingLine& line : file.lines)
    for (const SettingKey& k : kKeys)
      if (k.key == line.key && !k.apply(line.value, settings))
        complaints.push_back(corridor::settingLinePlace(file.path, line) + ": bad value " + line.value + "; using " +
                             k.shown(settings));
}

bool parseStorePolicy(std::string_view text, StorePolicyKind& policy) {
  // The match is exact, so "Open" returns false and leaves policy as it was.
  if (text == "guarded") policy = StorePolicyKind::Guarded;
  else if (text == "open") policy = StorePolicyKind::Open;
  else return false;
  return true;
}

void parseStoreSettings(std::string_view text, std::string_view fileName, StoreSettings& settings,
                        std::vector<std::string>& complaints) {
  applyStoreSettings(corridor::parseSettingsFile(text, std::string(fileName)), settings, complaints);
}

bool readStoreSettingsFile(const std::string& path, StoreSettings& settings, std::vector<std::string>& complaints,
                           std::string& error) {
  corridor::SettingsFile file;
  // On failure, settings and complaints are still as the caller passed them.
  if (!corridor::readSettingsFile(path, file, error)) return false;
  applyStoreSettings(file, settings, complaints);
  return true;
}

}  // namespace network
