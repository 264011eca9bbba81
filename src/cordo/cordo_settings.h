// What cordo is told by its command line and its environment, and where it finds the programs it
// starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cordo/drive_map.h"

namespace cordo {

enum class InvocationKind { RunMenu, ShowHelp, UsageError };

struct Invocation {
  InvocationKind kind = InvocationKind::RunMenu;
  std::string error;  // for UsageError, one line
};

// The arguments after argv[0]. A login shell's "-l"/"--login" and sshd's "-c COMMAND" are
// accepted; the command is not run, the menu is (as with a ForceCommand).
Invocation parseInvocation(const std::vector<std::string>& arguments);

extern const char* const kUsageLine;
extern const char* const kHelpText;

struct CordoSettings {
  std::string root;           // absolute
  std::string networkDir;     // absolute: first on PATH of every command
  std::string logoutCommand;  // the logout program cordo runs for a "logout" line
  std::string corridorPath;   // the menu program
  // The store's helper and its arguments, the socket being descriptor 3.
  std::vector<std::string> storeCommand;
  // The helper is installed setgid and owned by root: the store is guarded, and the environment
  // chooses neither the root nor the network commands nor the policy.
  bool guardedHost = false;
  DriveMap drives;
};

struct SettingsRead {
  std::optional<CordoSettings> settings;  // nothing when cordo cannot start
  std::vector<std::string> warnings;      // bad values replaced by defaults, one line each
  std::string fatal;                      // why cordo cannot start, one line
};

// The settings file of an installed host, which the store's helper reads too.
extern const char* const kSettingsFile;

// exeDir: the directory of the cordo program, where the menu program, the store's helper and the
// built-in network commands are found (beside it, or in ../libexec/corridor/). settingsFile: where
// a guarded host's root is read from.
SettingsRead readSettings(const EnvironmentLookup& lookup, const std::string& exeDir,
                          const std::string& settingsFile = kSettingsFile);

// The directory of the running program, from /proc/self/exe.
std::string executableDirectory();

}  // namespace cordo
