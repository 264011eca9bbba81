// corridor-admin: the administrators' command for the menu store. It starts the store's helper as
// cordo does, for the user who runs it, and works only through the helper's requests: the helper
// knows the caller from the kernel and grants what the store's policy and its administrators'
// group allow, so this program holds no rights of its own.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/program_options.h"
#include "cordo/cordo_settings.h"
#include "cordo/store_link.h"
#include "host/store_channel.h"
#include "host/system_log.h"
#include "network/admin_actions.h"

namespace {

constexpr const char* kProgram = "corridor-admin";

constexpr const char* kHelp =
    "usage: corridor-admin ACTION [OPERANDS]\n"
    "Works on the menu store for members of its administrators' group (the store's admin_group).\n"
    "  list                            the registered users (and whose menus are the default)\n"
    "  add NAME [--copy-from USER]     register NAME with an empty main menu, or a copy of USER's\n"
    "  remove NAME                     take NAME off the user list and remove all their menus\n"
    "  copy FROM TO [--replace]        copy FROM's menus to the user TO\n"
    "  default [NAME | --none]         show or name the menus registration offers new users first\n"
    "  export NAME FILE                write NAME's menus to FILE as text (- for standard output)\n"
    "  import FILE [--as NAME] [--replace]\n"
    "                                  register the user of an export (or NAME) with its menus\n"
    "  check [--repair]                check the store's files, list and owners; repair what can be\n"
    "  adopt DIR [--replace]           take the users and menus of an old menu root into the store\n"
    "Exit status 0 on success, 1 when an action failed or a check found what it left, 2 for a\n"
    "usage error. Without the installed setgid helper (a build tree) the store is a development\n"
    "store over CORDO_ROOT, with CORDO_POLICY and CORDO_ADMIN_GROUP (default: your own group).\n";

// Gives back 1, the exit status of a failed action, so that main can return the call itself; a
// usage error and a settings warning ignore the value.
int complain(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
  return 1;
}

std::optional<std::string> environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// A development store's administrators: the group named, else the caller's own, since whoever
// owns a development root may do everything with it anyway.
std::string developmentAdminGroup() {
  if (auto named = environment("CORDO_ADMIN_GROUP"); named && !named->empty()) return *named;
  // getgrgid fills storage that the next call may overwrite, so the name leaves here as a copy. A
  // group id without an entry gives an empty name, which is still passed on.
  const group* own = getgrgid(getgid());
  return own ? own->gr_name : "";
}

// Joins the arguments with single blanks for the log and does not mark where one ends: copy, ALICE
// and BOB become copy ALICE BOB.
std::string quotedAction(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

}  // namespace

// Arguments and settings are dealt with before the helper starts, so a mistake in either ends the
// program without a store link or a log record.
int main(int argc, char** argv) {
  if (auto option = corridor::programOption(argc, argv)) {
    corridor::answerProgramOption(*option, kProgram, kHelp);
    return 0;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  network::AdminRequest request;
  std::string error;
  if (!network::parseAdminArguments(args, request, error)) {
    complain(error);
    return 2;
  }

  cordo::SettingsRead read = cordo::readSettings(environment, cordo::executableDirectory());
  for (const std::string& warning : read.warnings) complain(warning);
  if (!read.settings) return complain(read.fatal);
  std::vector<std::string> command = read.settings->storeCommand;
  // Only without a guarded host is the administrators' group given on the helper's command line.
  if (!read.settings->guardedHost) command.insert(command.end(), {"--admin-group", developmentAdminGroup()});
  request.storeRoot = read.settings->root;

  corridor::SystemLog log(kProgram);
  cordo::StoreLinkStarted started = cordo::startStoreLink(command);
  for (const std::string& note : started.notes) std::fprintf(stderr, "%s\n", note.c_str());
  if (!started.link) {
    log.record(corridor::LogLevel::Failure, "cannot reach the menu store: " + started.error);
    return complain(started.error);
  }
  const cordo::StoreLink link = *started.link;
  network::AdminResult result;
  {
    corridor::StoreChannel channel(link.socketFd);
    // Asked before the action, so that a caller who is refused, or for whom the question fails,
    // runs none of it. The reason goes into `error`, not result.error, so the refusal is not
    // logged a second time below.
    if (!network::storeCallsAdministrator(channel, error)) {
      log.record(corridor::LogLevel::Warning, link.owner + " was refused \"" + quotedAction(args) + "\": " + error);
      complain(error);
      result.status = 1;
    } else {
      result = network::runAdminAction(channel, request);
    }
  }
  // The channel's scope has ended before this wait. The helper's exit status is not looked at, so
  // only `result` decides how the program ends.
  waitpid(link.helperPid, nullptr, 0);
  for (const std::string& line : result.out) std::printf("%s\n", line.c_str());
  // Empties stdout's buffer before the action's error goes to stderr, so that both come out in
  // order when they go to the same place.
  std::fflush(stdout);
  // A change is logged even when the action also reports an error, so one run can leave both a
  // notice and a failure. Status 1 with neither a change nor an error leaves no record here.
  if (!result.done.empty()) log.record(corridor::LogLevel::Notice, link.owner + ": " + result.done);
  else if (result.error.empty() && result.status == 0)
    log.record(corridor::LogLevel::Notice, link.owner + ": ran \"" + quotedAction(args) + "\"");
  if (!result.error.empty()) {
    log.record(corridor::LogLevel::Failure, link.owner + ": \"" + quotedAction(args) + "\" failed: " + result.error);
    complain(result.error);
  }
  return result.status;
}
