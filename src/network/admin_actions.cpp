#include "network/admin_actions.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "common/ascii.h"
#include "common/store_protocol.h"
#include "network/admin_export.h"
#include "network/store_check.h"
#include "network/store_policy.h"

namespace network {

namespace store = corridor::store;
using corridor::StoreChannel;
using corridor::toUpperAscii;
using store::ErrorKind;
using store::Op;
using Names = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;  // store name, content

namespace {

// A new user's main menu when nothing is copied: 26 empty items, as registration makes it.
std::string emptyMainMenu() {
  std::string menu;
  for (int i = 0; i < 78; ++i) menu += "\r\n";
  return menu;
}

// Where one action failed; carried up to the action's end, which says it in one line.
struct Failure {
  std::string why;
};

constexpr struct {
  ErrorKind kind;
  const char* words;
} kErrorWords[] = {
    {ErrorKind::NotFound, "not found"},
    {ErrorKind::AccessDenied, "refused by the menu store"},
    {ErrorKind::Exists, "exists already"},
    {ErrorKind::Other, "the menu store could not do it"},
    {ErrorKind::BadName, "not a name the menu store takes"},
    {ErrorKind::Busy, "the user list is locked by another session (waited 10 seconds); try again later"},
};

// The requests, each answered Ok or thrown as a Failure that names what was asked.
class Store {
 public:
  explicit Store(StoreChannel& channel) : channel_(channel) {}

  // The Ok reply's fields; nullopt for an Error of kind `tolerated`.
  std::optional<Names> ask(Op op, Names fields, const std::string& what,
                           std::optional<ErrorKind> tolerated = std::nullopt) {
    auto reply = channel_.call(store::request(op, std::move(fields)));
    if (!reply) throw Failure{what + ": the menu store's helper stopped answering"};
    if (reply->code == static_cast<std::uint8_t>(store::Reply::Ok)) return std::move(reply->fields);
    auto kind = store::errorKindOf(*reply);
    if (kind && tolerated && *kind == *tolerated) return std::nullopt;
    std::string words = "the menu store gave an answer that makes no sense";
    for (const auto& e : kErrorWords)
      if (kind && e.kind == *kind) words = e.words;
    throw Failure{what + ": " + words};
  }

  std::string read(const std::string& name) {
    auto fields = ask(Op::Read, {name}, "reading " + name);
    if (fields->size() != 1) throw Failure{"reading " + name + ": the menu store gave an answer that makes no sense"};
    return std::move((*fields)[0]);
  }

  // The user list's names; none when it is missing.
  Names users() {
    auto fields = ask(Op::Read, {std::string(store::kUserListName)}, "reading the user list", ErrorKind::NotFound);
    return fields && fields->size() == 1 ? namesOf((*fields)[0]) : Names{};
  }

  // The user whose menus registration offers first; empty when none is named.
  std::string offered() {
    auto fields = ask(Op::Defaults, {}, "asking for the default menus");
    return fields->size() == 1 ? (*fields)[0] : std::string();
  }

  // Every file of `owner`'s base name, sorted.
  Names filesOf(const std::string& owner) { return *ask(Op::List, {owner + ".*"}, "listing the menus of " + owner); }

  Files contentOf(const Names& names) {
    Files files;
    for (const std::string& n : names) files.emplace_back(n, read(n));
    return files;
  }

  // `files` (of any base) written as `owner`'s, each replaced whole by the store; with `replace`,
  // `owner`'s files that are not among them go after.
  int writeAs(const std::string& owner, const Files& files, bool replace) {
    std::set<std::string> written;
    for (const auto& [name, content] : files) {
      const std::string_view ext = store::extensionOf(name);
      const std::string target = owner + (ext.empty() ? "" : "." + std::string(ext));
      ask(Op::Write, {target, content}, "writing " + target);
      written.insert(toUpperAscii(target));
    }
    if (replace)
      for (const std::string& n : filesOf(owner))
        if (!written.count(toUpperAscii(n))) ask(Op::Delete, {n}, "removing " + n, ErrorKind::NotFound);
    return static_cast<int>(files.size());
  }

  // The user list's read-change-write under its lock, as registration makes it; `underLock` runs
  // between the read and the write, so that a list another session holds stops the action before
  // it has changed anything. The hold is let go whatever happens.
  void changeUsers(const std::function<void(Names&)>& change, const std::function<void()>& underLock = [] {}) {
    auto fields = ask(Op::ListLock, {}, "locking the user list");
    try {
      if (fields->size() != 1) throw Failure{"locking the user list: the menu store gave an answer that makes no sense"};
      underLock();
    } catch (const Failure&) {
      channel_.call(store::request(Op::ListUnlock));
      throw;
    }
    Names names = namesOf((*fields)[0]);
    change(names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string list;
    for (const std::string& n : names) list += n + "\r\n";
    // A hold outlasted by a long copy is let go by the store; the menus are in place by then.
    try {
      ask(Op::ListWrite, {list}, "writing the user list");
    } catch (const Failure& f) {
      throw Failure{f.why + " (menus written before it stay: check --repair enters their users)"};
    }
  }

  static Names namesOf(std::string_view text) {
    Names names = linesOf(text);
    std::erase(names, "");
    return names;
  }

 private:
  StoreChannel& channel_;
};

bool contains(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasMainMenu(const Names& files) {
  return std::any_of(files.begin(), files.end(), [](const std::string& n) {
    return corridor::equalsIgnoringAsciiCase(store::extensionOf(n), "MNU");
  });
}

// A user's name as given: the menu name in capitals, or a Failure saying what a name may be.
std::string userName(const std::string& given) {
  if (!store::isPlainBaseName(given) || isReservedOwner(given))
    throw Failure{"\"" + given + "\" is no user name (1 to 8 letters, digits or _-$~!#%&'(){}@^`; not USER or USERLIST)"};
  return toUpperAscii(given);
}

// A registered user's files, main menu among them.
Names menusOf(Store& s, const std::string& owner) {
  Names files = s.filesOf(owner);
  if (!hasMainMenu(files)) throw Failure{"unknown user " + owner + " (no main menu " + owner + ".MNU)"};
  return files;
}

void refuseOverwrite(Store& s, const std::string& owner, bool replace) {
  if (!replace && !s.filesOf(owner).empty())
    throw Failure{owner + " has menus already; --replace replaces them"};
}

std::string count(std::size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// --- Local files: exports and the roots to adopt ----------------------------------------------

std::string readLocal(const std::string& path) {
  int fd = path == "-" ? dup(0) : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Failure{path + ": " + std::strerror(errno)};
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      throw Failure{path + ": " + std::strerror(err)};
    }
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > store::kMaxMessageBytes) {
      close(fd);
      throw Failure{path + ": larger than any menus the store holds"};
    }
  }
  close(fd);
  return text;
}

// Replaced whole, as the store replaces its files: a temporary beside it, synced, renamed over it.
// Readable by its owner alone: an export carries the hashes of the menus' passwords.
void writeLocal(const std::string& path, const std::string& text) {
  if (path == "-") {
    if (!writeAll(1, text)) throw Failure{std::string("standard output: ") + std::strerror(errno)};
    return;
  }
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw Failure{temporary + ": " + std::strerror(errno)};
  int err = 0;
  if (!writeAll(fd, text) || fsync(fd) != 0) err = errno ? errno : EIO;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    unlink(temporary.c_str());
    throw Failure{path + ": " + std::strerror(err)};
  }
}

// An old menu root's files that the store can hold: plain names, regular files, never a link.
std::map<std::string, std::string> rootFiles(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) throw Failure{dir + ": " + std::strerror(errno)};
  std::map<std::string, std::string> files;
  try {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      struct stat st;
      if (!store::isPlainDosName(name) || fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(st.st_mode))
        continue;
      files[name] = readLocal(dir + "/" + name);
    }
  } catch (...) {
    closedir(d);
    throw;
  }
  closedir(d);
  return files;
}

// --- The actions -----------------------------------------------------------------------------

AdminResult listUsers(Store& s, const AdminRequest&) {
  AdminResult r;
  const std::string offered = s.offered();
  for (const std::string& n : s.users()) r.out.push_back(n == offered ? n + "  (default menus)" : n);
  return r;
}

AdminResult addUser(Store& s, const AdminRequest& q) {
  const std::string owner = userName(q.operands[0]);
  if (contains(s.users(), owner)) throw Failure{owner + " is a user already"};
  if (!s.filesOf(owner).empty())
    throw Failure{owner + " has menu files but no entry in the user list; check --repair enters them"};
  Files files = {{owner + ".MNU", emptyMainMenu()}};
  std::string source;
  if (!q.copyFrom.empty()) {
    source = userName(q.copyFrom);
    files = s.contentOf(menusOf(s, source));
  }
  int written = 0;
  s.changeUsers([&owner](Names& names) { names.push_back(owner); },
                [&] { written = s.writeAs(owner, files, false); });
  AdminResult r;
  r.done = "added user " + owner + (source.empty() ? "" : " with a copy of " + source + "'s menus (" +
                                                             count(written, "file") + ")");
  r.out.push_back(r.done);
  return r;
}

AdminResult removeUser(Store& s, const AdminRequest& q) {
  const std::string owner = userName(q.operands[0]);
  const Names files = s.filesOf(owner);
  if (!contains(s.users(), owner) && files.empty()) throw Failure{"unknown user " + owner};
  // The name first, then the menus, as F9 does: a failure between them leaves menus a check enters.
  s.changeUsers([&owner](Names& names) { std::erase(names, owner); });
  s.ask(Op::Delete, {owner + ".*"}, "removing the menus of " + owner, ErrorKind::NotFound);
  if (s.offered() == owner)
    s.ask(Op::SetDefaults, {""}, "clearing the default menus");
  AdminResult r;
  r.done = "removed user " + owner + " and " + count(files.size(), "menu file");
  r.out.push_back(r.done);
  return r;
}

AdminResult copyMenus(Store& s, const AdminRequest& q) {
  const std::string from = userName(q.operands[0]), to = userName(q.operands[1]);
  if (from == to) throw Failure{"copying " + from + "'s menus onto themselves changes nothing"};
  const Files files = s.contentOf(menusOf(s, from));
  if (!contains(s.users(), to)) throw Failure{"unknown user " + to + " (add " + to + " --copy-from " + from + " makes one)"};
  refuseOverwrite(s, to, q.replace);
  const int written = s.writeAs(to, files, true);
  AdminResult r;
  r.done = "copied " + from + "'s menus to " + to + " (" + count(written, "file") + ")";
  r.out.push_back(r.done);
  return r;
}

AdminResult defaultMenus(Store& s, const AdminRequest& q) {
  AdminResult r;
  if (q.operands.empty() && !q.none) {
    const std::string offered = s.offered();
    r.out.push_back(offered.empty() ? "no default menus are named" : offered);
    return r;
  }
  if (q.none) {
    s.ask(Op::SetDefaults, {""}, "clearing the default menus");
    r.done = "new users are offered no default menus";
  } else {
    const std::string owner = userName(q.operands[0]);
    if (!contains(s.users(), owner)) throw Failure{"unknown user " + owner};
    menusOf(s, owner);
    s.ask(Op::SetDefaults, {owner}, "naming " + owner + "'s menus the default");
    r.done = "new users are offered " + owner + "'s menus first";
  }
  r.out.push_back(r.done);
  return r;
}

AdminResult exportMenus(Store& s, const AdminRequest& q) {
  const std::string owner = userName(q.operands[0]);
  MenuExport menus{owner, s.contentOf(menusOf(s, owner))};
  writeLocal(q.operands[1], writeMenuExport(menus));
  AdminResult r;
  r.done = "exported " + owner + "'s menus (" + count(menus.files.size(), "file") + ") to " + q.operands[1];
  if (q.operands[1] != "-") r.out.push_back(r.done);
  return r;
}

AdminResult importMenus(Store& s, const AdminRequest& q) {
  MenuExport menus;
  std::string error;
  if (!readMenuExport(readLocal(q.operands[0]), menus, error)) throw Failure{q.operands[0] + ": " + error};
  const std::string owner = userName(q.as.empty() ? menus.owner : q.as);
  refuseOverwrite(s, owner, q.replace);
  int written = 0;
  s.changeUsers([&owner](Names& names) { names.push_back(owner); },
                [&] { written = s.writeAs(owner, menus.files, true); });
  AdminResult r;
  r.done = "imported " + count(written, "menu file") + " from " + q.operands[0] + " as " + owner;
  r.out.push_back(r.done);
  return r;
}

AdminResult checkStore(Store& s, const AdminRequest& q) {
  AdminResult r;
  Names findings = *s.ask(Op::Check, {q.repair ? "repair" : "check"}, "checking the store");
  int repaired = 0;
  for (const std::string& f : findings) {
    if (f.starts_with(kRepairedMark)) ++repaired;
    else r.status = 1;
    r.out.push_back(f);
  }
  if (findings.empty()) r.out.push_back("the store is in order");
  if (repaired > 0) r.done = "repaired the store: " + count(repaired, "finding") + " put right";
  if (r.status != 0) r.error = count(findings.size() - repaired, "finding") + " left as they are";
  return r;
}

AdminResult adoptRoot(Store& s, const AdminRequest& q) {
  const std::string dir = q.operands[0];
  char here[PATH_MAX], root[PATH_MAX];
  if (!q.storeRoot.empty() && realpath(dir.c_str(), here) && realpath(q.storeRoot.c_str(), root) &&
      std::string(here) == root)
    throw Failure{dir + " is the store's own root"};
  const std::map<std::string, std::string> found = rootFiles(dir);
  // The users: those the old list names, and those with a main menu there.
  std::set<std::string> users;
  std::map<std::string, Files> filesOf;
  for (const auto& [name, content] : found) {
    if (isUserList(name)) {
      for (const std::string& n : Store::namesOf(content))
        if (store::isPlainBaseName(n) && !isReservedOwner(n)) users.insert(toUpperAscii(n));
      continue;
    }
    const std::string base = toUpperAscii(store::baseOf(name));
    if (isReservedOwner(base)) continue;
    filesOf[base].emplace_back(name, content);
    if (corridor::equalsIgnoringAsciiCase(store::extensionOf(name), "MNU")) users.insert(base);
  }
  if (users.empty()) throw Failure{dir + " holds no user list and no main menus"};
  std::string taken;
  for (const std::string& u : users)
    if (!q.replace && !s.filesOf(u).empty()) taken += (taken.empty() ? "" : ", ") + u;
  if (!taken.empty()) throw Failure{"these users have menus in the store already: " + taken + "; --replace replaces them"};
  // A root of many users takes longer than a hold on the list may last: the menus go first, and a
  // failure before the list is written leaves menus that a check enters.
  std::size_t written = 0;
  for (const std::string& u : users) written += s.writeAs(u, filesOf[u], q.replace);
  s.changeUsers([&users](Names& names) { names.insert(names.end(), users.begin(), users.end()); });
  AdminResult r;
  r.done = "adopted " + count(users.size(), "user") + " and " + count(written, "menu file") + " from " + dir;
  r.out.push_back(r.done);
  return r;
}

// What each action takes: its operands, which options, and the function that does it.
struct Action {
  const char* name;
  std::size_t fewest, most;
  const char* options;  // the options it takes, each with a blank either side
  AdminResult (*run)(Store&, const AdminRequest&);
};

const Action kActions[] = {
    {"list", 0, 0, "", listUsers},
    {"add", 1, 1, " --copy-from ", addUser},
    {"remove", 1, 1, "", removeUser},
    {"copy", 2, 2, " --replace ", copyMenus},
    {"default", 0, 1, " --none ", defaultMenus},
    {"export", 2, 2, "", exportMenus},
    {"import", 1, 1, " --as --replace ", importMenus},
    {"check", 0, 0, " --repair ", checkStore},
    {"adopt", 1, 1, " --replace ", adoptRoot},
};

const Action* actionNamed(const std::string& name) {
  for (const Action& a : kActions)
    if (name == a.name) return &a;
  return nullptr;
}

}  // namespace

bool parseAdminArguments(const std::vector<std::string>& args, AdminRequest& q, std::string& error) {
  if (args.empty()) {
    error = "no action given (see --help)";
    return false;
  }
  const Action* action = actionNamed(args[0]);
  if (!action) {
    error = "unknown action \"" + args[0] + "\" (see --help)";
    return false;
  }
  q.action = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a.compare(0, 2, "--") != 0 || a == "-") {
      q.operands.push_back(a);
      continue;
    }
    if (!std::strstr(action->options, (" " + a + " ").c_str())) {
      error = q.action + " takes no option " + a;
      return false;
    }
    const bool valued = a == "--copy-from" || a == "--as";
    if (valued && i + 1 == args.size()) {
      error = a + " needs a user name";
      return false;
    }
    if (a == "--copy-from") q.copyFrom = args[++i];
    else if (a == "--as") q.as = args[++i];
    else if (a == "--replace") q.replace = true;
    else if (a == "--repair") q.repair = true;
    else if (a == "--none") q.none = true;
  }
  if (q.operands.size() < action->fewest || q.operands.size() > action->most || (q.none && !q.operands.empty())) {
    error = "wrong number of operands for " + q.action + " (see --help)";
    return false;
  }
  return true;
}

AdminResult runAdminAction(StoreChannel& channel, const AdminRequest& request) {
  const Action* action = actionNamed(request.action);
  if (!action) return {2, {}, "unknown action " + request.action, ""};
  Store s(channel);
  try {
    return action->run(s, request);
  } catch (const Failure& f) {
    return {1, {}, f.why, ""};
  }
}

bool storeCallsAdministrator(StoreChannel& channel, std::string& error) {
  auto reply = channel.call(store::request(Op::Admin));
  if (reply && reply->code == static_cast<std::uint8_t>(store::Reply::Ok)) return true;
  auto kind = reply ? store::errorKindOf(*reply) : std::nullopt;
  error = kind == ErrorKind::AccessDenied
              ? "only members of the menu store's administrators' group may use corridor-admin"
              : "the menu store does not answer as this program expects (is the helper the same version?)";
  return false;
}

}  // namespace network
