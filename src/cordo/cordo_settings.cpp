// Reading cordo's settings. A bad value of an optional setting is named and its default used; only
// a missing menu root, menu program or store helper, or an untrusted settings file, keeps cordo
// from starting.
#include "cordo/cordo_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "network/store_settings.h"

namespace fs = std::filesystem;

#ifndef CORRIDOR_DEFAULT_ROOT
// The guard lets a build name its own root. It must be a string literal, because the help text
// below joins it to its neighbours when compiled.
#define CORRIDOR_DEFAULT_ROOT "/var/lib/corridor"
#endif
#ifndef CORRIDOR_SETTINGS_FILE
#define CORRIDOR_SETTINGS_FILE "/etc/corridor.conf"
#endif

namespace cordo {

const char* const kSettingsFile = CORRIDOR_SETTINGS_FILE;

const char* const kUsageLine = "usage: cordo [-l | --login] [-c COMMAND] | --help | --version";

const char* const kMenuOnlyLine = "This account offers the menu only.";

// The first line repeats kUsageLine, so the two change together. The words "these six" count the
// entries from CORDO_ROOT to CORDO_ON_LEAVE, so a setting added among them, or moved out, needs
// that note changed, and the keys marked guardsTheHost must agree with it.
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
    "Settings: the lines \"key = value\" of " CORRIDOR_SETTINGS_FILE " (see corridor.conf(5)), each\n"
    "overridden by its environment variable, CORDO_ and the key in capitals:\n"
    "  CORDO_ROOT      the menu root (default " CORRIDOR_DEFAULT_ROOT ")\n"
    "  CORDO_NETWORK   a directory whose whoami and logout replace the built-in network commands\n"
    "  CORDO_POLICY    open (default) or guarded: whose menus a user may work on\n"
    "  CORDO_COMMAND_SHELL   the command shell (default /bin/bash where it exists, else /bin/sh)\n"
    "  CORDO_ALLOW_COMMANDS  yes (default) or no: no runs no command and no shell, the menu only\n"
    "  CORDO_ON_LEAVE  shell or logout: what leaving the main menu does whether or not cordo is a\n"
    "                  login shell (default: the shell for a login shell, else back to the caller)\n"
    "                  (where the store's helper is installed setgid, these six guard the host and\n"
    "                  come from the file alone, and the policy there is guarded by default)\n"
    "  CORDO_DRIVE_C ... CORDO_DRIVE_Z\n"
    "                  the host directory a DOS drive letter stands for (default: C: is /,\n"
    "                  F: is the parent of the menu root, other letters are not mapped)\n"
    "  CORDO_GRAPHICS, CORDO_AUDIO, CORDO_PACE, CORDO_SAVER_AFTER, CORDO_CLOCK\n"
    "                  read by the menu; see corridor(1)\n"
    "  CORDO_MOUSE     on (default) or off: whether clicks and the wheel work the menu\n"
    "\n"
    "cordo passes CORDO_ROOT, CORDO_NETWORK and CORDO_CONNECTION (the connection number of the\n"
    "session) to everything it starts, with the network commands first on PATH, cordo on PATH,\n"
    "and SHELL set to the command shell.\n";

namespace {

constexpr const char* kStoreProgram = "corridor-store";
// On a guarded host the settings that guard it come from the settings file alone; the rest are
// each login's own, and the environment overrides the file.
bool guardsTheHost(const std::string& variable) {
  // A variable without a known key counts as not guarding the host, so the environment may still
  // set it there.
  const corridor::SettingKey* key = corridor::findSettingKey(corridor::settingKeyOf(variable));
  return key && key->guardsTheHost;
}

// From the environment where it may choose the setting, else from the settings file.
SettingFinder settingFinder(const corridor::SettingsFile& file, const EnvironmentLookup& environment, bool guardedHost) {
  // The file and the environment lookup are held by reference, so both must outlive the finder.
  // The guard is checked anew for every variable: on a guarded host the environment is not even
  // asked for a guarding setting, while elsewhere it is asked for each one.
  return [&file, &environment, guardedHost](const std::string& variable) {
    const bool environmentMay = !guardedHost || !guardsTheHost(variable);
    return corridor::lookUpSetting(file, variable, environmentMay ? environment(variable) : std::nullopt);
  };
}

// The settings file: on a guarded host it must be there to be trusted, or cordo does not start;
// elsewhere one that cannot be read is named and left out.
bool readHostSettingsFile(const std::string& path, bool guardedHost, corridor::SettingsFile& file,
                          std::vector<std::string>& warnings, std::string& fatal) {
  std::string error;
  // False is returned only with `fatal` set, and both callers then give up at once. A true return
  // may still have added a warning.
  if (corridor::readSettingsFile(path, file, error)) return true;
  if (guardedHost) {
    fatal = error;
    return false;
  }
  warnings.push_back(error + "; its settings are left out");
  // Whatever a failed read may have put into `file` is dropped, so that no half-read settings take
  // effect and the lookups go on against an empty file.
  file = corridor::SettingsFile{path, {}, {}};
  return true;
}

// The helper as packaging installs it on a guarded host: setgid, and root's, so that nobody but
// root can have put it there.
bool isInstalledSetgid(const std::string& path) {
  // All the conditions must hold together: a setgid file of another owner, or root's helper
  // without the setgid bit, leaves the host unguarded. stat follows a symbolic link, so it is the
  // file at its end that counts.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_ISGID) && st.st_uid == 0;
}

bool isDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// A directory can carry the execute bit too, so the file type is checked first. Errors give false
// rather than an exception.
bool isProgram(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

// canonical resolves symbolic links but needs the path to exist. When it fails, the path is only
// made absolute and tidied by its text, so the caller still gets something to work with or to
// name.
std::string absoluteDirectory(const fs::path& p) {
  std::error_code ec;
  fs::path canonical = fs::canonical(p, ec);
  if (!ec) return canonical.string();
  fs::path absolute = fs::absolute(p, ec);
  return (ec ? p : absolute).lexically_normal().string();
}

// The helper beside cordo, or in ../libexec/corridor/; empty when there is none.
std::string storeHelperPath(const fs::path& exe) {
  // The order is the preference: a helper beside cordo wins over one in libexec. Both
  // readShellSettings and readSettings search through here, so they judge the same helper when
  // deciding whether the host is guarded.
  for (const fs::path& candidate : {exe / "network" / kStoreProgram, exe / ".." / "libexec" / "corridor" / kStoreProgram})
    if (isProgram(candidate)) return candidate.lexically_normal().string();
  return {};
}

std::string_view trimmed(std::string_view s) {
  // Only blanks and tabs at the ends go. For "  cordo " the first kept index is 2 and the last is
  // 6, so 5 characters from index 2 remain. An all-blank text must return early, since there is no
  // last character to count from.
  auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// sshd hands a ForceCommand of "cordo" back to the account's shell, which is cordo.
bool namesCordo(std::string_view command) {
  command = trimmed(command);
  // A path ending in "/cordo" counts only without blanks or shell characters: "/usr/bin/cordo" is
  // cordo itself, but "cat x/cordo" is a command that merely ends alike. "cordo -l" matches
  // neither form and is run as a command.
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
void choose(const std::optional<corridor::SettingValue>& setting, const Choice<T> (&choices)[N], T& into, T fallback,
            std::vector<std::string>& warnings) {
  // An absent setting leaves `into` as the caller had it; `fallback` is for a value that is
  // present but unknown. The two can differ, as they may for a setting whose default is more
  // generous than its fallback.
  if (!setting) return;
  // The comparison is exact, capitals included, so "No" is a bad value and takes the fallback.
  for (const auto& c : choices)
    if (setting->value == c.name) {
      into = c.value;
      return;
    }
  std::string names, fallbackName;
  for (size_t i = 0; i < N; ++i) {
    // The separator depends on the position: two choices read "yes nor no", three would read "a, b
    // nor c". For CORDO_ALLOW_COMMANDS set to "maybe" the warning ends "maybe is neither yes nor
    // no; using no". The fallback has to be one of the choices, or its name stays empty.
    names += (i == 0 ? "" : i + 1 == N ? " nor " : ", ") + std::string(choices[i].name);
    if (choices[i].value == fallback) fallbackName = choices[i].name;
  }
  warnings.push_back(setting->name + ": " + setting->value + " is neither " + names + "; using " + fallbackName);
  into = fallback;
}

std::string defaultCommandShell() { return isProgram("/bin/bash") ? "/bin/bash" : "/bin/sh"; }

}  // namespace

Invocation parseInvocation(const std::string& programName, const std::vector<std::string>& arguments) {
  Invocation invocation;
  // By convention login starts a shell under a name with a leading "-", such as "-cordo".
  invocation.loginShell = !programName.empty() && programName[0] == '-';
  std::optional<std::string> command;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Arguments are taken from left to right and the first of help, version or an error decides,
    // dropping what came before. "-l --help" shows the help, while "-x --help" is a usage error.
    if (a == "--help") return {InvocationKind::ShowHelp, false, "", ""};
    if (a == "--version") return {InvocationKind::ShowVersion, false, "", ""};
    if (a == "-l" || a == "--login") {
      invocation.loginShell = true;
    } else if (a == "-c" || a == "-lc") {
      if (i + 1 == arguments.size()) return {InvocationKind::UsageError, false, "", "-c needs a command"};
      invocation.loginShell |= a == "-lc";
      // The step past the operand keeps it from being read as an option: "-c --help" runs a
      // command named --help. When -c is given twice, the last command counts. Any word after the
      // command is parsed as an argument of cordo, not passed to the command.
      command = arguments[++i];
    } else {
      return {InvocationKind::UsageError, false, "", "unknown argument \"" + a + "\""};
    }
  }
  // When the command is cordo itself, `kind` and `command` keep their defaults, but loginShell
  // stays as found, so "-lc cordo" still counts as a login shell.
  if (command && !namesCordo(*command)) {
    invocation.kind = InvocationKind::RunCommand;
    invocation.command = *command;
  }
  return invocation;
}

bool leavingStartsShell(const ShellSettings& settings, bool loginShell) {
  // This check comes first because a ban on commands outranks the leave action: with allowCommands
  // false, even "shell" in CORDO_ON_LEAVE starts none.
  if (!settings.allowCommands) return false;
  if (settings.onLeave == LeaveAction::ByInvocation) return loginShell;
  return settings.onLeave == LeaveAction::Shell;
}

namespace {

ShellSettings shellSettingsFrom(const SettingFinder& find, std::vector<std::string>& warnings) {
  ShellSettings s;
  s.commandShell = defaultCommandShell();
  if (auto shell = find("CORDO_COMMAND_SHELL")) {
    // The path must be absolute, so "zsh" is refused even if it is on PATH. The warning names
    // s.commandShell, which still holds the default set above.
    if (shell->value[0] == '/' && isProgram(shell->value)) s.commandShell = shell->value;
    else warnings.push_back(shell->name + ": " + shell->value + " is not a program; using " + s.commandShell);
  }
  // A value that cannot be read takes the stricter choice: the safe reading of a slip in "no" or
  // "logout" on a kiosk host.
  choose(find("CORDO_ALLOW_COMMANDS"), kAllowChoices, s.allowCommands, false, warnings);
  // A misspelt "shel" therefore becomes Logout, and leavingStartsShell answers false even for a
  // login shell. Without the setting, the action stays at the default of ShellSettings.
  choose(find("CORDO_ON_LEAVE"), kLeaveChoices, s.onLeave, LeaveAction::Logout, warnings);
  return s;
}

}  // namespace

ShellSettingsRead readShellSettings(const EnvironmentLookup& lookup, const std::string& exeDir,
                                    const std::string& settingsFile) {
  ShellSettingsRead read;
  // A missing helper is no error here, unlike in readSettings: the host then counts as unguarded,
  // and the shell settings can be read without a menu root or menu program.
  const std::string helper = storeHelperPath(exeDir);
  const bool guardedHost = !helper.empty() && isInstalledSetgid(helper);
  corridor::SettingsFile file;
  if (!readHostSettingsFile(settingsFile, guardedHost, file, read.warnings, read.fatal)) return read;
  read.settings = shellSettingsFrom(settingFinder(file, lookup, guardedHost), read.warnings);
  return read;
}

SettingsRead readSettings(const EnvironmentLookup& environment, const std::string& exeDir,
                          const std::string& settingsFile) {
  SettingsRead read;
  CordoSettings s;
  fs::path exe(exeDir);

  // Named again only for the message below; the list must match the one storeHelperPath searches.
  const fs::path storeCandidates[] = {exe / "network" / kStoreProgram,
                                      exe / ".." / "libexec" / "corridor" / kStoreProgram};
  std::string storePath = storeHelperPath(exe);
  if (storePath.empty()) {
    read.fatal = std::string("the menu store's helper ") + kStoreProgram + " is not installed beside cordo (looked in " +
                 storeCandidates[0].parent_path().string() + " and " +
                 storeCandidates[1].parent_path().lexically_normal().string() + ")";
    return read;
  }
  // This must be known before the settings file is read, since it decides whether an unreadable
  // file is fatal and which settings the environment may choose.
  s.guardedHost = isInstalledSetgid(storePath);
  corridor::SettingsFile file;
  if (!readHostSettingsFile(settingsFile, s.guardedHost, file, read.warnings, read.fatal)) return read;
  for (std::string& unknown : corridor::unknownSettingLines(file)) read.warnings.push_back(std::move(unknown));
  const SettingFinder find = settingFinder(file, environment, s.guardedHost);

  network::StorePolicyKind policy = network::StorePolicyKind::Open;
  if (s.guardedHost) {
    network::StoreSettings store;  // guarded unless the file says otherwise
    store.root = CORRIDOR_DEFAULT_ROOT;
    std::vector<std::string> complaints;  // the helper names them itself
    // The root comes from the file alone, without `find`, so CORDO_ROOT in the environment has no
    // say. The default set before this call stays when the file names no root.
    network::applyStoreSettings(file, store, complaints);
    // Users have no rights on a guarded root; only the helper looks into it.
    s.root = fs::path(store.root).lexically_normal().string();
  } else {
    auto rootSetting = find("CORDO_ROOT");
    std::string root = rootSetting ? rootSetting->value : CORRIDOR_DEFAULT_ROOT;
    std::string rootName = rootSetting ? rootSetting->name + ": " + root : "menu root " + root;
    std::error_code ec;
    if (!fs::exists(root, ec)) {
      read.fatal = rootName + " does not exist";
      return read;
    }
    if (!isDirectory(root)) {
      read.fatal = rootName + " is not a directory";
      return read;
    }
    // The resolved path goes to the helper as --root and to the drive settings, so both work from
    // the same folder whatever cordo's current folder was.
    s.root = absoluteDirectory(root);
    if (auto named = find("CORDO_POLICY"); named && !network::parseStorePolicy(named->value, policy))
      read.warnings.push_back(named->name + ": " + named->value + " is neither open nor guarded; using open");
  }
  s.storeCommand = {storePath, "--fd", "3"};
  // Only an unguarded helper is told its root and policy on the command line. On a guarded host
  // the policy variable above is never read from a setting and goes unused.
  if (!s.guardedHost)
    s.storeCommand.insert(s.storeCommand.end(),
                          {"--root", s.root, "--policy", policy == network::StorePolicyKind::Open ? "open" : "guarded"});

  // Looked for even when CORDO_NETWORK names a good directory, because the logout command may
  // still have to come from here.
  fs::path builtin;
  for (const fs::path& candidate : {exe / "network", exe / ".." / "libexec" / "corridor" / "network"})
    if (builtin.empty() && isDirectory(candidate)) builtin = absoluteDirectory(candidate);

  // A guarded host's own network commands are named by root, as an absolute path: cordo's
  // current folder is the user's to choose.
  if (auto network = find("CORDO_NETWORK")) {
    if ((!s.guardedHost || network->value[0] == '/') && isDirectory(network->value))
      s.networkDir = absoluteDirectory(network->value);
    else
      read.warnings.push_back(network->name + ": " + network->value +
                              " is not a directory; using the built-in network commands");
  }
  if (s.networkDir.empty()) s.networkDir = builtin.string();
  if (s.networkDir.empty()) {
    read.fatal = "no network commands found (looked in " + (exe / "network").string() + " and " +
                 (exe / ".." / "libexec" / "corridor" / "network").lexically_normal().string() + ")";
    return read;
  }
  // A replacement directory need not bring its own logout: the built-in one is tried next. When
  // neither has one, logoutCommand stays empty and cordo still starts.
  for (const fs::path& candidate : {fs::path(s.networkDir) / "logout", builtin.empty() ? fs::path() : builtin / "logout"})
    if (s.logoutCommand.empty() && !candidate.empty() && isProgram(candidate)) s.logoutCommand = candidate.string();

  for (const fs::path& candidate : {exe / "corridor", exe / ".." / "libexec" / "corridor" / "corridor"})
    if (s.corridorPath.empty() && isProgram(candidate)) s.corridorPath = candidate.lexically_normal().string();
  if (s.corridorPath.empty()) {
    read.fatal = "the menu program corridor is not installed beside cordo (looked in " + exe.string() + ")";
    return read;
  }

  // Needs s.root settled, since by default F: stands for the parent of the menu root.
  s.drives = readDriveSettings(find, s.root, read.warnings);
  s.shell = shellSettingsFrom(find, read.warnings);
  // Settings are handed over only here, so after any fatal return read.settings is still unfilled,
  // though warnings gathered by then are kept.
  read.settings = std::move(s);
  return read;
}

std::string executableDirectory() {
  std::error_code ec;
  // The link names the real executable, so cordo started through a symbolic link still finds the
  // programs installed beside the real file.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}

}  // namespace cordo
