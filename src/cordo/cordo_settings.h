// What cordo is told by its command line and its environment, and where it finds the programs it
// starts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cordo/drive_map.h"

namespace cordo {

enum class InvocationKind { RunMenu, RunCommand, ShowHelp, ShowVersion, UsageError };

struct Invocation {
  InvocationKind kind = InvocationKind::RunMenu;
  bool loginShell = false;  // named "-..." by login or sshd, or given -l / --login
  std::string command;      // for RunCommand: sshd's "-c COMMAND"
  std::string error;        // for UsageError, one line
};

// programName: argv[0]; arguments: the ones after it. "-c COMMAND" runs the command (scp, sftp,
// "ssh host cmd"), except a command that is cordo itself, which runs the menu as a ForceCommand
// asks.
Invocation parseInvocation(const std::string& programName, const std::vector<std::string>& arguments);

extern const char* const kUsageLine;
extern const char* const kHelpText;
// What sshd's commands get on an account that offers the menu alone.
extern const char* const kMenuOnlyLine;

// What leaving the main menu does. Unset: a login shell starts the command shell, cordo started
// from another shell returns to it.
enum class LeaveAction { ByInvocation, Shell, Logout };

// What a login may do besides the menu.
struct ShellSettings {
  std::string commandShell;   // absolute; run for sshd's commands and on leaving the menu
  bool allowCommands = true;  // false: the menu only, no commands and no shell
  LeaveAction onLeave = LeaveAction::ByInvocation;
};

// Whether leaving the main menu starts the command shell rather than ending cordo.
bool leavingStartsShell(const ShellSettings& settings, bool loginShell);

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
  ShellSettings shell;
};

struct SettingsRead {
  std::optional<CordoSettings> settings;  // nothing when cordo cannot start
  std::vector<std::string> warnings;      // bad values replaced by defaults, one line each
  std::string fatal;                      // why cordo cannot start, one line
};

// The settings file of an installed host, which the store's helper reads too.
extern const char* const kSettingsFile;

// exeDir: the directory of the cordo program, where the menu program, the store's helper and the
// built-in network commands are found (beside it, or in ../libexec/corridor/). settingsFile: the
// host's settings, each overridden by its variable in `lookup` unless it guards a guarded host.
SettingsRead readSettings(const EnvironmentLookup& lookup, const std::string& exeDir,
                          const std::string& settingsFile = kSettingsFile);

struct ShellSettingsRead {
  std::optional<ShellSettings> settings;  // nothing when the settings file cannot be trusted
  std::vector<std::string> warnings;
  std::string fatal;
};

// The shell settings alone, for "cordo -c", which needs neither the menu root nor the menu
// program: command_shell, allow_commands and on_leave of the settings file, overridden by
// CORDO_COMMAND_SHELL, CORDO_ALLOW_COMMANDS and CORDO_ON_LEAVE except on a guarded host.
ShellSettingsRead readShellSettings(const EnvironmentLookup& lookup, const std::string& exeDir,
                                    const std::string& settingsFile = kSettingsFile);

// The directory of the running program, from /proc/self/exe.
std::string executableDirectory();

}  // namespace cordo
