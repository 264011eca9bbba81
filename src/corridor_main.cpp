// corridor: the menu program. cordo runs it in the session folder (linked into cordo itself, in a
// child of its own for every turn); it ends after writing choice.bat and reports the directory it
// ended in, where cordo finds the batch. Built alone it is the corridor program.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "common/menu_report.h"
#include "common/program_options.h"
#include "common/soon.h"
#include "console/console.h"
#include "console/music_player.h"
#include "console/random.h"
#include "host/curses_terminal.h"
#include "host/host_files.h"
#include "host/host_settings.h"
#include "host/lazy_library.h"
#include "host/shell_command_runner.h"
#include "host/sodium_password_hasher.h"
#include "host/sound_sinks.h"
#include "host/store_files.h"
#include "host/system_clock.h"
#include "host/system_log.h"
#include "host/terminal_type.h"
#include "menu/menu_files.h"
#include "menu_program.h"
#include "network/network_identity.h"
#include "shell/startup.h"

namespace {

// The network commands cordo chose, else the built-in ones installed beside this program.
std::string networkDirectory() {
  if (const char* n = std::getenv("CORDO_NETWORK"); n && *n) return n;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (exe.parent_path() / "network").string();
}

// Whether `network` holds the network commands shipped with this program (beside it, or beside a
// cordo in bin/), whose answers the program can give itself.
bool isShippedNetwork(const std::string& network) {
  struct stat named {};
  if (network.empty() || ::stat((network + "/whoami").c_str(), &named) != 0) return false;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return false;
  for (const auto& dir : {exe / "network", exe / ".." / "libexec" / "corridor" / "network"}) {
    struct stat shipped {};
    if (::stat((dir / "whoami").c_str(), &shipped) == 0 && shipped.st_dev == named.st_dev &&
        shipped.st_ino == named.st_ino)
      return true;
  }
  return false;
}

// Set by cordo once the login's first run has shown the settings' warnings.
constexpr const char* WarnedVariable = "CORDO_WARNED";
// cordo's own warnings of the login, one a line, for the first run to say.
constexpr const char* HandedNoticesVariable = "CORDO_NOTICES";

// A descriptor cordo handed down, named in the environment variable `name`; -1 when there is none.
int inheritedDescriptor(const char* name) {
  const char* fdText = std::getenv(name);
  if (!fdText || !*fdText) return -1;
  char* end = nullptr;
  long fd = std::strtol(fdText, &end, 10);
  if (*end != '\0' || fd < 3 || fd > INT_MAX || ::fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
  // The commands the program runs have no business with it.
  ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  return static_cast<int>(fd);
}

// The settings' warnings to say on the login's first run: the menu program's own, logged here,
// and those cordo handed down (it has logged them), with what the store's helper said on starting.
std::vector<std::string> startNotices(const std::string& ownWarnings, const std::vector<std::string>& helperSaid,
                                      corridor::EventLog& log) {
  std::vector<std::string> notices;
  if (const char* warned = std::getenv(WarnedVariable); warned && std::string(warned) == "1") return notices;
  auto take = [&notices](const std::string& text, corridor::EventLog* logTo) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      if (logTo) logTo->record(corridor::LogLevel::Warning, line);
      notices.push_back(line);
    }
  };
  if (const char* handed = std::getenv(HandedNoticesVariable)) take(handed, nullptr);
  for (const std::string& line : helperSaid) take(line, nullptr);
  take(ownWarnings, &log);
  return notices;
}

// cordo starts a login's first menu beside the store's helper; the menu sets its terminal up and
// waits here, before anything asks the store, for the connection the helper gave the login (a
// line) and what the helper said on starting (a line each). A gate closed with nothing in it is a
// login the helper refused: the run ends before its first screen. Without a gate, nothing to wait for.
std::optional<std::vector<std::string>> passGate() {
  const int fd = inheritedDescriptor("CORDO_GATE_FD");
  ::unsetenv("CORDO_GATE_FD");
  if (fd < 0) return std::vector<std::string>{};
  std::string text;
  char buffer[4096];
  for (;;) {
    // The helper started beside the menu's own setting up and answers within moments of it; the
    // gate is closed at once after its word.
    corridor::readableSoon(fd, corridor::kSoon);
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 65536) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  std::istringstream lines(text);
  std::string connection;
  if (!std::getline(lines, connection) || !network::parseConnectionNumber(connection)) return std::nullopt;
  ::setenv(network::kConnectionVariable, connection.c_str(), 1);
  std::vector<std::string> said;
  for (std::string line; std::getline(lines, line);) said.push_back(line);
  return said;
}

// The pipe on which cordo learns where the program ended; -1 when started without cordo.
int reportDescriptor() { return inheritedDescriptor(corridor::kReportVariable); }

// The program is ending: cordo is told now, and wakes while the rest of the ending is done.
void sayEndingSoon(int fd) {
  if (fd < 0) return;
  if (::write(fd, &corridor::kEndingSoon, 1) < 0) { /* cordo is gone */ }
}

// Who the who-am-I answer the program gives itself names, cut out as the start cuts it.
std::optional<corridor::NetworkIdentity> ownAnswersIdentity() {
  std::string text;
  if (network::whoAmIOutput(text) != 0) return std::nullopt;
  return corridor::identityInAnswer(text);
}

// The menu store's connection that cordo holds for the login; without one (the program started by
// hand) the menu root is the current directory's files themselves. Where the who-am-I is the
// program's own answer (`ownWhoAmI`), the start's first requests to the store go ahead of it.
std::unique_ptr<corridor::DosFiles> menuFiles(bool ownWhoAmI) {
  const int store = inheritedDescriptor("CORDO_STORE_FD");
  if (store < 0) return std::make_unique<corridor::HostFiles>();
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  auto files = std::make_unique<corridor::StoreFiles>(store, ec ? std::string(".") : here.string());
  if (ownWhoAmI)
    if (auto id = ownAnswersIdentity())
      files->expectStart(id->owner, corridor::startingMenuFile(*files, id->owner, id->connection));
  return files;
}

// Tells cordo where the program ended, so that it runs the batch from there.
void reportFinalDirectory(int fd, const std::string& dir) {
  if (fd < 0) return;
  std::string line = dir + "\n";
  if (::write(fd, line.data(), line.size()) < 0) { /* cordo is gone */ }
  ::close(fd);
}

#ifndef CORRIDOR_SETTINGS_FILE
#define CORRIDOR_SETTINGS_FILE "/etc/corridor.conf"
#endif

constexpr const char* kHelp =
    "usage: corridor [--help | --version]\n"
    "The Corridor menu, full screen on the terminal. cordo starts it for each turn of a login and\n"
    "runs the choice.bat it leaves behind; started by hand, it works on the menu files of the\n"
    "current directory. It takes no other arguments; CORDO_GRAPHICS, CORDO_AUDIO, CORDO_PACE,\n"
    "CORDO_SAVER_AFTER, CORDO_CLOCK and CORDO_MOUSE choose how the saver is shown and when it\n"
    "starts, how the sound is played, whether the prompt line shows a clock and whether the\n"
    "mouse picks items (see corridor(1)), over the same settings of " CORRIDOR_SETTINGS_FILE "\n"
    "(see corridor.conf(5)).\n";

// The host's settings file; one that cannot be read or trusted is named and the defaults are used.
corridor::SettingsFile settingsFile(std::ostream& warnings) {
  corridor::SettingsFile file;
  std::string error;
  if (!corridor::readSettingsFile(CORRIDOR_SETTINGS_FILE, file, error)) warnings << "corridor: " << error << "; using the defaults\n";
  for (const std::string& line : file.malformed) warnings << "corridor: " << line << "\n";
  return file;
}

// A full screen needs a terminal on both ends and a TERM the host describes; anything else ends
// here with one line, before curses could abort or wait on a screen nobody sees.
bool terminalIsUsable() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::cerr << "corridor: standard input and output must be a terminal\n";
    return false;
  }
  return true;
}

// curses set up for the terminal, waiting to take it over; nothing where the terminal's type
// cannot show a full screen, with why said on standard error unless `quiet`. Only a type that
// curses could not use is looked into, for what to say and for another name it runs under.
std::unique_ptr<corridor::CursesTerminal> terminalOfItsType(bool quiet) {
  using corridor::CursesTerminal;
  try {
    return std::make_unique<CursesTerminal>(CursesTerminal::Waiting{});
  } catch (const std::exception&) {
  }
  const corridor::TerminalTypeCheck check = corridor::checkTerminalType();
  if (!quiet && !check.usable) std::cerr << "corridor: " << check.problem << "\n";
  if (!check.usable) return nullptr;
  if (!quiet && !check.note.empty()) std::cerr << "corridor: " << check.note << "\n";
  return std::make_unique<CursesTerminal>(CursesTerminal::Waiting{});
}

// The settings file as last seen, to tell whether it changed since: nothing where there is none.
std::optional<std::array<long long, 5>> settingsFileVersion() {
  struct stat st {};
  if (::stat(CORRIDOR_SETTINGS_FILE, &st) != 0) return std::nullopt;
  return std::array<long long, 5>{static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                                  static_cast<long long>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// What a run needs that neither the terminal's turn nor the login's decides: its settings, curses
// set up aside, and the services the console is given. The menu forked ahead makes them while
// the item runs.
struct MenuParts {
  // Written before the screen starts they would vanish under it, at every run of the login: they
  // are logged and shown once the screen has ended, on the login's first run only.
  std::ostringstream settingsWarnings;
  std::optional<std::array<long long, 5>> settingsVersion = settingsFileVersion();
  corridor::HostSettings settings;
  std::unique_ptr<corridor::CursesTerminal> terminal;  // none where curses cannot be set up
  corridor::SystemClock clock;
  // Made at the turn, not ahead: the sound device or file is opened only once the item has ended,
  // which may use the device itself, and the menu before has stopped writing the file. What the
  // device has to say waits until the terminal is ours no more.
  std::ostringstream soundErrors;
  std::unique_ptr<corridor::SoundSink> sink;
  std::unique_ptr<corridor::ShellCommandRunner> runner;
  bool ownWhoAmI = false;
};

// `quiet`: nothing said where the terminal cannot be used (the run says it).
std::unique_ptr<MenuParts> makeMenuParts(bool quiet) {
  using namespace corridor;
  auto parts = std::make_unique<MenuParts>();
  parts->settings = readHostSettings(settingsFile(parts->settingsWarnings), [](const char* n) { return std::getenv(n); },
                                     parts->settingsWarnings);
  try {
    parts->terminal = terminalOfItsType(quiet);
  } catch (const std::exception& e) {
    if (!quiet) std::cerr << "corridor: " << e.what() << "\n";
  }
  if (parts->terminal) parts->terminal->setGraphics(parts->settings.graphics, parts->settings.recordDir);
  parts->runner = std::make_unique<ShellCommandRunner>(networkDirectory());
  // The who-am-I answered at every start without a process or a capture file for it.
  parts->ownWhoAmI = isShippedNetwork(parts->runner->networkDirectory());
  if (parts->ownWhoAmI) parts->runner->answerItself("whoami", network::whoAmIOutput);
  return parts;
}

// The parts made ahead by prepareMenuProgram, waiting for the run.
std::unique_ptr<MenuParts>& preparedParts() {
  static std::unique_ptr<MenuParts> prepared;
  return prepared;
}

}  // namespace

int corridor::runMenuProgram(int argc, char** argv) {
  using namespace corridor;
  if (auto option = programOption(argc, argv)) {
    answerProgramOption(*option, "corridor", kHelp);
    return 0;
  }
  // The terminal's Ctrl-C and Ctrl-\ act whenever curses does not hold it (before it starts, and
  // between its end and ours): a key typed ahead there must not end the program before it has
  // told cordo where it ended. The terminal's own handlers take SIGINT while curses runs.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  if (!terminalIsUsable()) return 1;
  const int report = reportDescriptor();
  SystemLog log("corridor");
  std::unique_ptr<MenuParts> parts = std::move(preparedParts());
  // Made here; or again where the settings file changed since they were made ahead, or curses
  // could not be set up then (quietly), to say why.
  if (!parts || !parts->terminal || parts->settingsVersion != settingsFileVersion()) {
    parts.reset();
    parts = makeMenuParts(false);
  }
  if (!parts->terminal) return 1;
  try {
    parts->terminal->takeTerminal();
  } catch (const std::exception& e) {
    std::cerr << "corridor: " << e.what() << "\n";
    return 1;
  }
  const HostSettings& settings = parts->settings;
  int status = 0;
  std::string failure;
  std::string finalDirectory;
  std::vector<std::string> unsaid;
  {
    CursesTerminal& terminal = *parts->terminal;
    terminal.setMouse(settings.mouse);
    parts->sink = makeSoundSink(settings.audio, settings.wavFile, [&terminal] { terminal.bell(); }, parts->soundErrors);
    SystemClock& clock = parts->clock;
    ShellCommandRunner& runner = *parts->runner;
    // The login's name, which the who-am-I answer gives, looked up while the gate may still be
    // shut (cordo has it in place for every later menu); the store is asked nothing before it
    // opens.
    network::loginName();
    const std::optional<std::vector<std::string>> helperSaid = passGate();
    if (!helperSaid) return 1;
    std::unique_ptr<DosFiles> menuRoot = menuFiles(parts->ownWhoAmI);
    DosFiles& files = *menuRoot;
    SodiumPasswordHasher passwords;
    {
      MusicPlayer music(*parts->sink);
      Console con(terminal, clock, music, files, runner, passwords);
      // A start that waits on the store shows what it is doing meanwhile; the hook goes with the console.
      struct SlowRepliesShown {
        StoreFiles* store;
        ~SlowRepliesShown() {
          if (store) store->onSlowReply({});
        }
      } slowReplies{dynamic_cast<StoreFiles*>(&files)};
      if (slowReplies.store) slowReplies.store->onSlowReply([&con] { con.present(); });
      con.setLog(log);
      con.setPace(settings.pace);
      con.setIdleSaverSeconds(settings.saverAfter);
      con.setShowsClock(settings.clock);
      con.setStartNotices(startNotices(parts->settingsWarnings.str(), *helperSaid, log));
      MenuSession session;
      // Every start is a fresh process, so the text saver would otherwise wander the same way each time.
      seedRandom(clock.secondsSinceMidnight());
      try {
        startProgram(con, session);
      } catch (const ProgramEnd& end) {
        status = end.status;
        sayEndingSoon(report);
      } catch (const std::exception& e) {
        failure = e.what();
        status = 70;
      }
      files.closeAll();
      // A run that ended before its first menu stood says them after the screen.
      unsaid = con.takeStartNotices();
      terminal.shutdown(con.screen());
    }
    finalDirectory = files.currentDirectory();
  }
  const std::string soundErrors = parts->soundErrors.str();
  parts.reset();
  std::cerr << soundErrors;
  for (const std::string& line : unsaid) std::cerr << line << "\n";
  // A library the saver, the sound or the passwords wanted that could not be opened: the run went
  // on without it (the text saver, the bell, no password accepted), and here is why.
  for (const std::string& line : libraryFailures()) {
    log.record(LogLevel::Warning, line);
    std::cerr << "corridor: " << line << "\n";
  }
  if (!failure.empty()) {
    log.record(LogLevel::Failure, failure);
    std::cerr << "corridor: " << failure << "\n";
  }
  // The failures the screen could only hint at, where the user reads them now that it has ended.
  else
    for (const std::string& line : log.shown()) std::cerr << "corridor: " << line << "\n";
  // A run that ended by a signal reports nothing: there is no batch of its own to run. One that
  // ended on a failure reports, so that cordo runs its batch and ends with its status.
  if (status == 0 || status == FailedStatus) reportFinalDirectory(report, finalDirectory);
  return status;
}

void corridor::prepareMenuProgram() {
  // Quietly: the run makes them itself where the terminal is no terminal, and says why.
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return;
  preparedParts() = makeMenuParts(true);
}

#ifndef CORRIDOR_MENU_LINKED_IN
int main(int argc, char** argv) { return corridor::runMenuProgram(argc, argv); }
#endif
