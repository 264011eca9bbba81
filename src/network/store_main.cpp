// corridor-store: the one program with rights on the guarded menu root. Installed setgid to the
// store's group, it serves one connection (the descriptor cordo hands it) for the user who started
// it, known from the kernel, and trusts nothing else of theirs: not the environment, not the
// arguments beyond the descriptor, not the descriptors 0 to 2.
//
//   corridor-store [--fd N]                                 installed: settings from the settings file
//   corridor-store --root DIR [--fd N] [--policy open|guarded] [--admin-group G]
//                                                           not setgid: a development store of one's own
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/program_options.h"
#include "common/store_protocol.h"
#include "network/store_policy.h"
#include "network/store_server.h"
#include "network/store_settings.h"

namespace {

constexpr const char* kProgram = "corridor-store";

constexpr const char* kHelp =
    "usage: corridor-store [--fd N]\n"
    "       corridor-store --root DIR [--fd N] [--policy open|guarded] [--admin-group GROUP]\n"
    "Serves the menu root to the user who started it over the socket on descriptor N (3 unless\n"
    "given); cordo starts it once per login. Installed setgid, it takes its settings from\n"
    CORRIDOR_SETTINGS_FILE " alone; otherwise --root names a development store of one's own.\n";

// One line to the log of logins (LOG_AUTHPRIV), where journald keeps it with them.
void logLine(int priority, const std::string& line) {
  ::openlog(kProgram, LOG_PID, LOG_AUTHPRIV);
  ::syslog(priority, "%s", line.c_str());
}

// A helper that will not serve says why on its standard error, which cordo shows, and in the log.
int refuse(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
  logLine(LOG_ERR, why);
  return 1;
}

// A caller may start the helper with 0, 1 or 2 closed; the first file it opens would then take that
// number and receive whatever is written to standard error.
void keepStandardDescriptorsOpen() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) < 0) std::_Exit(1);
}

bool parseDescriptor(std::string_view text, int& fd) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  fd = std::atoi(std::string(text).c_str());
  return true;
}

struct Arguments {
  int fd = 3;
  network::StoreSettings settings;
  std::string error;
};

// Only --fd counts when privileged: the rest belongs to development stores.
Arguments parseArguments(int argc, char** argv, bool privileged) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) {
      a.error = "missing value after " + std::string(arg);
      return a;
    }
    std::string_view value = argv[++i];
    if (arg == "--fd") {
      if (!parseDescriptor(value, a.fd)) a.error = "bad descriptor: " + std::string(value);
    } else if (privileged) {
      continue;
    } else if (arg == "--root") {
      a.settings.root = std::string(value);
    } else if (arg == "--policy") {
      if (!network::parseStorePolicy(value, a.settings.policy)) a.error = "bad policy: " + std::string(value);
    } else if (arg == "--admin-group") {
      a.settings.adminGroup = std::string(value);
    } else {
      a.error = "unknown argument " + std::string(arg);
    }
    if (!a.error.empty()) return a;
  }
  return a;
}

struct Account {
  std::string login;
  gid_t gid = 0;
  bool found = false;
};

Account accountOf(uid_t uid) {
  Account account;
  std::vector<char> buf(16384);
  passwd pw, *result = nullptr;
  int rc;
  while ((rc = getpwuid_r(uid, &pw, buf.data(), buf.size(), &result)) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (rc == 0 && result) account = {pw.pw_name, pw.pw_gid, true};
  return account;
}

// The caller's menu name: the login name in capitals, when it can name files and is no reserved
// name; empty otherwise.
std::string menuOwnerOf(const Account& account) {
  if (!account.found) return {};
  std::string owner = corridor::toUpperAscii(account.login);
  if (!corridor::store::isPlainBaseName(owner) || network::isReservedOwner(owner)) return {};
  return owner;
}

bool isMemberOf(const Account& account, const std::string& group) {
  if (group.empty() || !account.found) return false;
  std::vector<char> buf(16384);
  struct group gr, *result = nullptr;
  int rc;
  while ((rc = getgrnam_r(group.c_str(), &gr, buf.data(), buf.size(), &result)) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (rc != 0 || !result) {
    std::fprintf(stderr, "%s: no group %s; nobody is an administrator\n", kProgram, group.c_str());
    return false;
  }
  const gid_t wanted = gr.gr_gid;
  std::vector<gid_t> groups(64);
  for (int attempt = 0; attempt < 8; ++attempt) {
    int n = static_cast<int>(groups.size());
    if (getgrouplist(account.login.c_str(), account.gid, groups.data(), &n) >= 0) {
      groups.resize(static_cast<std::size_t>(n));
      for (gid_t g : groups)
        if (g == wanted) return true;
      return false;
    }
    groups.resize(static_cast<std::size_t>(n) > groups.size() ? static_cast<std::size_t>(n) : groups.size() * 2);
  }
  return false;
}

// The installed store's root is root's, and nobody outside the store's group may change it; a
// development store is its user's own.
std::string untrustedRoot(const struct stat& st, bool privileged) {
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  if (!privileged) return st.st_uid == getuid() ? "" : "not owned by you";
  if (st.st_uid != 0) return "not owned by root";
  if (st.st_mode & S_IWOTH) return "writable by others";
  if ((st.st_mode & S_IWGRP) && st.st_gid != getegid()) return "writable by a group other than the store's";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  keepStandardDescriptorsOpen();
  // A dropped peer or a file size limit must come back as a failed write, never end the helper
  // between a temporary and its rename.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  const bool privileged = getegid() != getgid() || geteuid() != getuid();
  if (auto option = corridor::programOption(argc, argv)) {
    corridor::answerProgramOption(*option, kProgram, kHelp);
    return 0;
  }

  Arguments args = parseArguments(argc, argv, privileged);
  if (!args.error.empty()) return refuse(args.error);
  network::StoreSettings settings = args.settings;
  if (privileged) {
    clearenv();
    settings = network::StoreSettings();
    settings.root = CORRIDOR_DEFAULT_ROOT;
    std::vector<std::string> complaints;
    std::string error;
    bool trusted = network::readStoreSettingsFile(CORRIDOR_SETTINGS_FILE, settings, complaints, error);
    for (const std::string& c : complaints) std::fprintf(stderr, "%s: %s\n", kProgram, c.c_str());
    if (!trusted) return refuse(error);
  } else if (settings.root.empty()) {
    return refuse("a development store needs --root DIR");
  }
  umask(privileged ? 007 : 077);
  const mode_t fileMode = privileged ? 0660 : 0600;
  const mode_t folderMode = privileged ? 02770 : 0700;

  int rootFd = open(settings.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return refuse(settings.root + ": " + std::strerror(errno));
  struct stat st;
  if (fstat(rootFd, &st) != 0) return refuse(settings.root + ": " + std::strerror(errno));
  if (std::string why = untrustedRoot(st, privileged); !why.empty()) return refuse(settings.root + ": " + why);

  if (fstat(args.fd, &st) != 0 || !S_ISSOCK(st.st_mode))
    return refuse("descriptor " + std::to_string(args.fd) + " is not a socket");
  fcntl(args.fd, F_SETFD, FD_CLOEXEC);

  network::StoreConnection connection = network::takeStoreConnection(
      rootFd, folderMode, fileMode, privileged ? std::optional<uid_t>(getuid()) : std::nullopt);
  if (connection.number == 0) return refuse(connection.error);

  const Account account = accountOf(getuid());
  network::StoreSession session;
  session.rootFd = rootFd;
  session.policy = settings.policy;
  session.caller = {menuOwnerOf(account), isMemberOf(account, settings.adminGroup)};
  session.uid = getuid();
  session.connection = connection.number;
  session.fileMode = fileMode;
  session.log = [](const std::string& line) { logLine(LOG_WARNING, line); };
  network::serveConnection(session, args.fd);
  return 0;
}
