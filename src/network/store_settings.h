// The store helper's settings: lines "key = value" of the root-owned settings file, '#' comments and
// blank lines. The helper reads `root`, `policy` and `admin_group`; the file carries the settings of
// the other programs too, so unknown keys are left alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/settings_file.h"
#include "network/store_policy.h"

namespace network {

struct StoreSettings {
  std::string root;             // the menu root, an absolute path
  StorePolicyKind policy = StorePolicyKind::Guarded;
  std::string adminGroup;       // empty: nobody is an administrator
  // cordo's: a folder whose whoami and logout replace the built-in network commands on a guarded
  // host (the store itself binds menus to the kernel's account, whatever who-am-I prints).
  std::string network;
  // cordo's too, kept as written and checked by cordo: the command shell, whether sshd's commands
  // ("cordo -c") may run, and what leaving the menu does.
  std::string commandShell, allowCommands, onLeave;
};

// `text` read over `settings` (which holds the defaults). Every bad line is skipped and named, with
// its line number, in `complaints`.
void parseStoreSettings(std::string_view text, std::string_view fileName, StoreSettings& settings,
                        std::vector<std::string>& complaints);

// The helper's keys of a settings file read already, over `settings`; its malformed lines and bad
// values are named in `complaints`.
void applyStoreSettings(const corridor::SettingsFile& file, StoreSettings& settings,
                        std::vector<std::string>& complaints);

// Parses a policy name ("guarded", "open"); false for anything else.
bool parseStorePolicy(std::string_view text, StorePolicyKind& policy);

// Reads the settings file at `path` over `settings`. Only a file owned by root and writable by
// nobody else is trusted; a missing one leaves the defaults. False, with one line in `error`, when
// the file cannot be read or trusted.
bool readStoreSettingsFile(const std::string& path, StoreSettings& settings, std::vector<std::string>& complaints,
                           std::string& error);

}  // namespace network
