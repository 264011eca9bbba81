// Reading cordo's settings. A bad value of an optional setting is named and its default used; only
// a missing menu root, menu program or store helper, or an untrusted settings file, keeps cordo
// from starting.
#include "cordo/cordo_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "network/store_settings.h"

namespace fs = std::filesystem;

#ifndef CORRIDOR_DEFAULT_ROOT
#define CORRIDOR_DEFAULT_ROOT "/var/lib/corridor"
#endif
#ifndef CORRIDOR_SETTINGS_FILE
#define CORRIDOR_SETTINGS_FILE "/etc/corridor.conf"
#endif

namespace cordo {

const char* const kSettingsFile = CORRIDOR_SETTINGS_FILE;

const char* const kUsageLine = "usage: cordo [-l | --login] [-c COMMAND] | --help | --version";

const char* const kMenuOnlyLine = "This account offers the menu only.";

const char* const kHelpText =
    "usage: cordo [-l | --login] [-c COMMAND] | --help | --version\n"
    "Starts the menu store's helper for the login and the Corridor menu in the session folder\n"
    "($XDG_RUNTIME_DIR/corridor, else ~/.cache/corridor) and, each time the menu ends, runs the\n"
    "choice.bat it leaves there as a DOS batch; the batch's line \"cordo\" brings the menu back.\n"
    "\n"
    "As a login shell (a name beginning with \"-\", or -l, --login), leaving the main menu starts\n"
    "the command shell, where typing cordo brings the menu back; ending that shell ends the login.\n"
    "Started from another shell, leaving the menu returns to it. Given -c COMMAND, as sshd does for\n"
    "scp, sftp, rsync and \"ssh host command\", it runs the command through the command shell and\n"
    "ends with its status (a COMMAND that is cordo itself runs the menu, as for a ForceCommand).\n"
    "\n"
    "Settings (environment variables):\n"
    "  CORDO_ROOT      the menu root (default " CORRIDOR_DEFAULT_ROOT ")\n"
    "  CORDO_NETWORK   a directory whose whoami and logout replace the built-in network commands\n"
    "  CORDO_POLICY    open (default) or guarded: whose menus a user may work on\n"
    "  CORDO_COMMAND_SHELL   the command shell (default /bin/bash where it exists, else /bin/sh)\n"
    "  CORDO_ALLOW_COMMANDS  yes (default) or no: no runs no command and no shell, the menu only\n"
    "  CORDO_ON_LEAVE  shell or logout: what leaving the main menu does whether or not cordo is a\n"
    "                  login shell (default: the shell for a login shell, else back to the caller)\n"
    "                  (where the store's helper is installed setgid, these six are ignored: they\n"
    "                  come from " CORRIDOR_SETTINGS_FILE " as root, policy, command_shell,\n"
    "                  allow_commands and on_leave, and network names the network commands)\n"
    "  CORDO_DRIVE_C ... CORDO_DRIVE_Z\n"
    "                  the host directory a DOS drive letter stands for (default: C: is /,\n"
    "                  F: is the parent of the menu root, other letters are not mapped)\n"
    "  CORDO_GRAPHICS, CORDO_AUDIO, CORDO_PACE, CORDO_SAVER_AFTER, CORDO_CLOCK\n"
    "                  passed on to the menu; see corridor(1)\n"
    "  CORDO_MOUSE     on (default) or off: whether clicks and the wheel work the menu\n"
    "\n"
    "cordo passes CORDO_ROOT, CORDO_NETWORK and CORDO_CONNECTION (the connection number of the\n"
    "session) to everything it starts, with the network commands first on PATH, cordo on PATH,\n"
    "and SHELL set to the command shell.\n";

namespace {

constexpr const char* kStoreProgram = "corridor-store";
// Honoured in a build tree only.
constexpr const char* kDevelopmentOnly[] = {"CORDO_ROOT", "CORDO_NETWORK", "CORDO_POLICY",
                                            "CORDO_COMMAND_SHELL", "CORDO_ALLOW_COMMANDS", "CORDO_ON_LEAVE"};

// The helper as packaging installs it on a guarded host: setgid, and root's, so that nobody but
// root can have put it there.
bool isInstalledSetgid(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_ISGID) && st.st_uid == 0;
}

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool isProgram(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

std::string absoluteDirectory(const fs::path& p) {
  std::error_code ec;
  fs::path canonical = fs::canonical(p, ec);
  if (!ec) return canonical.string();
  fs::path absolute = fs::absolute(p, ec);
  return (ec ? p : absolute).lexically_normal().string();
}

std::optional<std::string> setting(const EnvironmentLookup& lookup, const std::string& name) {
  auto value = lookup(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// The helper beside cordo, or in ../libexec/corridor/; empty when there is none.
std::string storeHelperPath(const fs::path& exe) {
  for (const fs::path& candidate : {exe / "network" / kStoreProgram, exe / ".." / "libexec" / "corridor" / kStoreProgram})
    if (isProgram(candidate)) return candidate.lexically_normal().string();
  return {};
}

std::string_view trimmed(std::string_view s) {
  auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// sshd hands a ForceCommand of "cordo" back to the account's shell, which is cordo.
bool namesCordo(std::string_view command) {
  command = trimmed(command);
  return command == "cordo" || (command.size() > 6 && command.substr(command.size() - 6) == "/cordo" &&
                                command.find_first_of(" \t;|&<>$`'\"\\") == std::string_view::npos);
}

template <typename T>
struct Choice {
  std::string_view name;
  T value;
};
constexpr Choice<bool> kAllowChoices[] = {{"yes", true}, {"no", false}};
constexpr Choice<LeaveAction> kLeaveChoices[] = {{"shell", LeaveAction::Shell}, {"logout", LeaveAction::Logout}};

// A named choice; a bad value is named with the choices there are and `fallback` is kept.
template <typename T, size_t N>
void choose(const std::optional<std::string>& value, const Choice<T> (&choices)[N], const std::string& name,
            T& into, T fallback, std::vector<std::string>& warnings) {
  if (!value) return;
  for (const auto& c : choices)
    if (*value == c.name) {
      into = c.value;
      return;
    }
  std::string names, fallbackName;
  for (size_t i = 0; i < N; ++i) {
    names += (i == 0 ? "" : i + 1 == N ? " nor " : ", ") + std::string(choices[i].name);
    if (choices[i].value == fallback) fallbackName = choices[i].name;
  }
  warnings.push_back(name + ": " + *value + " is neither " + names + "; using " + fallbackName);
  into = fallback;
}

std::string defaultCommandShell() { return isProgram("/bin/bash") ? "/bin/bash" : "/bin/sh"; }

}  // namespace

Invocation parseInvocation(const std::string& programName, const std::vector<std::string>& arguments) {
  Invocation invocation;
  invocation.loginShell = !programName.empty() && programName[0] == '-';
  std::optional<std::string> command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help") return {InvocationKind::ShowHelp, false, "", ""};
    if (a == "--version") return {InvocationKind::ShowVersion, false, "", ""};
    if (a == "-l" || a == "--login") {
      invocation.loginShell = true;
    } else if (a == "-c" || a == "-lc") {
      if (i + 1 == arguments.size()) return {InvocationKind::UsageError, false, "", "-c needs a command"};
      invocation.loginShell |= a == "-lc";
      command = arguments[++i];
    } else {
      return {InvocationKind::UsageError, false, "", "unknown argument \"" + a + "\""};
    }
  }
  if (command && !namesCordo(*command)) {
    invocation.kind = InvocationKind::RunCommand;
    invocation.command = *command;
  }
  return invocation;
}

bool leavingStartsShell(const ShellSettings& settings, bool loginShell) {
  if (!settings.allowCommands) return false;
  if (settings.onLeave == LeaveAction::ByInvocation) return loginShell;
  return settings.onLeave == LeaveAction::Shell;
}

ShellSettingsRead readShellSettings(const EnvironmentLookup& lookup, const std::string& exeDir,
                                    const std::string& settingsFile) {
  ShellSettingsRead read;
  const std::string helper = storeHelperPath(exeDir);
  std::optional<std::string> shell, allow, leave;
  std::string prefix = "CORDO_";
  if (!helper.empty() && isInstalledSetgid(helper)) {
    network::StoreSettings file{CORRIDOR_DEFAULT_ROOT, network::StorePolicyKind::Guarded, "", ""};
    std::vector<std::string> complaints;  // the helper names them itself
    if (!network::readStoreSettingsFile(settingsFile, file, complaints, read.fatal)) return read;
    auto given = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v); };
    shell = given(file.commandShell), allow = given(file.allowCommands), leave = given(file.onLeave);
    prefix = settingsFile + ": ";
  } else {
    shell = setting(lookup, "CORDO_COMMAND_SHELL"), allow = setting(lookup, "CORDO_ALLOW_COMMANDS");
    leave = setting(lookup, "CORDO_ON_LEAVE");
  }
  auto named = [&](const char* guardedKey, const char* variable) {
    return prefix == "CORDO_" ? std::string(variable) : prefix + guardedKey;
  };
  ShellSettings s;
  s.commandShell = defaultCommandShell();
  if (shell) {
    if (!shell->empty() && (*shell)[0] == '/' && isProgram(*shell)) s.commandShell = *shell;
    else read.warnings.push_back(named("command_shell", "CORDO_COMMAND_SHELL") + ": " + *shell +
                                 " is not a program; using " + s.commandShell);
  }
  // A value that cannot be read takes the stricter choice: the safe reading of a slip in "no" or
  // "logout" on a kiosk host.
  choose(allow, kAllowChoices, named("allow_commands", "CORDO_ALLOW_COMMANDS"), s.allowCommands, false, read.warnings);
  choose(leave, kLeaveChoices, named("on_leave", "CORDO_ON_LEAVE"), s.onLeave, LeaveAction::Logout, read.warnings);
  read.settings = s;
  return read;
}

SettingsRead readSettings(const EnvironmentLookup& environment, const std::string& exeDir,
                          const std::string& settingsFile) {
  SettingsRead read;
  CordoSettings s;
  fs::path exe(exeDir);

  const fs::path storeCandidates[] = {exe / "network" / kStoreProgram,
                                      exe / ".." / "libexec" / "corridor" / kStoreProgram};
  std::string storePath = storeHelperPath(exe);
  if (storePath.empty()) {
    read.fatal = std::string("the menu store's helper ") + kStoreProgram + " is not installed beside cordo (looked in " +
                 storeCandidates[0].parent_path().string() + " and " +
                 storeCandidates[1].parent_path().lexically_normal().string() + ")";
    return read;
  }
  s.guardedHost = isInstalledSetgid(storePath);
  // On a guarded host the user's environment must not point cordo at another root or other
  // network commands than the ones the store is kept for.
  EnvironmentLookup lookup = environment;
  if (s.guardedHost)
    lookup = [&environment](const std::string& name) -> std::optional<std::string> {
      for (const char* hidden : kDevelopmentOnly)
        if (name == hidden) return std::nullopt;
      return environment(name);
    };

  network::StorePolicyKind policy = network::StorePolicyKind::Open;
  std::string adminNetwork;  // a guarded host's own network commands, from the settings file
  if (s.guardedHost) {
    network::StoreSettings store{CORRIDOR_DEFAULT_ROOT, network::StorePolicyKind::Guarded, ""};
    std::vector<std::string> complaints;  // the helper names them itself
    std::string error;
    if (!network::readStoreSettingsFile(settingsFile, store, complaints, error)) {
      read.fatal = error;
      return read;
    }
    // Users have no rights on a guarded root; only the helper looks into it.
    s.root = fs::path(store.root).lexically_normal().string();
    adminNetwork = store.network;
  } else {
    auto rootSetting = setting(lookup, "CORDO_ROOT");
    std::string root = rootSetting.value_or(CORRIDOR_DEFAULT_ROOT);
    std::string rootName = rootSetting ? "CORDO_ROOT: " + root : "menu root " + root;
    std::error_code ec;
    if (!fs::exists(root, ec)) {
      read.fatal = rootName + " does not exist";
      return read;
    }
    if (!isDirectory(root)) {
      read.fatal = rootName + " is not a directory";
      return read;
    }
    s.root = absoluteDirectory(root);
    if (auto named = setting(lookup, "CORDO_POLICY"); named && !network::parseStorePolicy(*named, policy))
      read.warnings.push_back("CORDO_POLICY: " + *named + " is neither open nor guarded; using open");
  }
  s.storeCommand = {storePath, "--fd", "3"};
  if (!s.guardedHost)
    s.storeCommand.insert(s.storeCommand.end(),
                          {"--root", s.root, "--policy", policy == network::StorePolicyKind::Open ? "open" : "guarded"});

  fs::path builtin;
  for (const fs::path& candidate : {exe / "network", exe / ".." / "libexec" / "corridor" / "network"})
    if (builtin.empty() && isDirectory(candidate)) builtin = absoluteDirectory(candidate);

  if (!adminNetwork.empty()) {
    if (isDirectory(adminNetwork)) s.networkDir = absoluteDirectory(adminNetwork);
    else read.warnings.push_back(settingsFile + ": network " + adminNetwork +
                                 " is not a directory; using the built-in network commands");
  }
  if (auto network = setting(lookup, "CORDO_NETWORK")) {
    if (isDirectory(*network)) s.networkDir = absoluteDirectory(*network);
    else
      read.warnings.push_back("CORDO_NETWORK: " + *network + " is not a directory; using the built-in network commands");
  }
  if (s.networkDir.empty()) s.networkDir = builtin.string();
  if (s.networkDir.empty()) {
    read.fatal = "no network commands found (looked in " + (exe / "network").string() + " and " +
                 (exe / ".." / "libexec" / "corridor" / "network").lexically_normal().string() + ")";
    return read;
  }
  for (const fs::path& candidate : {fs::path(s.networkDir) / "logout", builtin.empty() ? fs::path() : builtin / "logout"})
    if (s.logoutCommand.empty() && !candidate.empty() && isProgram(candidate)) s.logoutCommand = candidate.string();

  for (const fs::path& candidate : {exe / "corridor", exe / ".." / "libexec" / "corridor" / "corridor"})
    if (s.corridorPath.empty() && isProgram(candidate)) s.corridorPath = candidate.lexically_normal().string();
  if (s.corridorPath.empty()) {
    read.fatal = "the menu program corridor is not installed beside cordo (looked in " + exe.string() + ")";
    return read;
  }

  s.drives = readDriveSettings(lookup, s.root, read.warnings);
  ShellSettingsRead shell = readShellSettings(environment, exeDir, settingsFile);
  read.warnings.insert(read.warnings.end(), shell.warnings.begin(), shell.warnings.end());
  if (!shell.settings) {
    read.fatal = shell.fatal;
    return read;
  }
  s.shell = *shell.settings;
  read.settings = std::move(s);
  return read;
}

std::string executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

}  // namespace cordo
