/*
 * Examines the store's root folder and reports what it finds amiss, one line each, putting right,
 * when asked to, what has a repair. checkStore takes the user list's lock unless the session holds
 * it, then runs one Checker in a fixed order: the pass over the root's entries fills `bases`, and
 * the checks of the user list, the defaults and the owner records compare against it. Findings go
 * through note, where each has its own repair, or through noteWrite, where one rewrite of a file
 * settles several. What only a person can decide is reported and kept.
 */
#include "network/store_check.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>

#include "common/ascii.h"
#include "common/store_protocol.h"
#include "network/store_policy.h"

namespace network {

namespace store = corridor::store;
using corridor::toUpperAscii;

namespace {

// A write holds its temporary for milliseconds; one this old belongs to a writer that died.
constexpr time_t kStrayAgeSeconds = 600;
constexpr const char* kTemporaryTag = ".tmp-";

// The store's own entries, by whether each is a folder; anything else under their names was put
// there by hand, and the store refuses to use it.
const std::map<std::string, bool, std::less<>> kStoreEntries = {{kStoreConnectionFolder, true},
                                                                {kTemporaryFolder, true},
                                                                {kUserListLockFile, false},
                                                                {kOwnersFile, false},
                                                                {kDefaultsFile, false}};

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}


bool isUserName(std::string_view name) {
  return store::isPlainBaseName(name) && toUpperAscii(name) == name && !isReservedOwner(name);
}

struct Entry {
  std::string name;
  struct stat st;
};

// One run of the check: what it found, and with `repair` what it put right.
struct Checker {
  StoreSession& s;
  bool repair;
  std::vector<std::string>& findings;
  std::vector<Entry> entries;                 // of the root, stat'ed without following links
  std::map<std::string, bool> bases;          // every user base with files: whether a main menu is one
  std::string listEntry, listText;            // the user list as it stands

  // `what` is wrong; `fix` (0 or an errno) puts it right when there is one and we repair.
  void note(const std::string& what, const std::function<int()>& fix = nullptr) {
    // A finding whose repair was not asked for stands bare; one without a repair is marked as left
    // in either mode. The repair runs before note returns, so it may refer to the caller's locals.
    if (!repair || !fix) {
      findings.push_back(what + (fix ? "" : "; left as it is"));
      return;
    }
    if (int err = fix()) findings.push_back(what + "; cannot repair: " + std::strerror(err));
    else findings.push_back(kRepairedMark + what);
  }

  // Group rights in the file mode tell a store shared through a group from one without: 0660 &
  // 0070 is 0060, 0600 & 0070 is 0.
  bool shared() const { return (s.fileMode & 0070) != 0; }

  // Puts the same content back under the same name with the store's file mode, where a chmod would
  // need the caller to own the file.
  int rewrite(const std::string& entry) {
    std::string content;
    if (int err = readStoreFile(s.rootFd, entry, content)) return err;
    return replaceStoreFile(s.rootFd, entry, content, s.fileMode);
  }

  void checkRoot() {
    struct stat st;
    if (fstat(s.rootFd, &st) != 0) return;
    if (shared()) {
      // Root's, and only root may change it: setup-host.sh sets it right.
      const mode_t want = S_ISGID | 0770;
      if ((st.st_mode & 07777) != want || st.st_uid != 0 || st.st_gid != getegid())
        note("the root has mode " + octal(st.st_mode) + ", owner " + std::to_string(st.st_uid) + ", group " +
             std::to_string(st.st_gid) + " (wanted " + octal(want) + ", root, the store's group; setup-host.sh sets them)");
    } else if (st.st_mode & 0077) {
      // Masking with 07700 takes rights only from the group and others: 0755 becomes 0700.
      note("the root has mode " + octal(st.st_mode) + " (wanted no rights for others)", [this, &st] {
        return fchmod(s.rootFd, st.st_mode & 07700) == 0 ? 0 : errno;
      });
    }
  }

  bool strayTemporary(const std::string& name, const struct stat& st) const {
    // The age is what spares a writer at work: a temporary changed 600 seconds ago stays, one
    // changed 601 seconds ago is stray.
    return name.find(kTemporaryTag) != std::string::npos && S_ISREG(st.st_mode) &&
           std::time(nullptr) - st.st_mtime > kStrayAgeSeconds;
  }

  void checkTemporaries() {
    int tmp = openat(s.rootFd, kTemporaryFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (tmp < 0) return;
    std::vector<std::string> names;
    if (entryNames(tmp, names))
      for (const std::string& n : names) {
        struct stat st;
        if (fstatat(tmp, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && strayTemporary(n, st))
          note(std::string("stray temporary ") + kTemporaryFolder + "/" + n,
               [tmp, &n] { return unlinkat(tmp, n.c_str(), 0) == 0 ? 0 : errno; });
      }
    close(tmp);
  }

  void checkEntries() {
    std::vector<std::string> names;
    if (!entryNames(s.rootFd, names)) return;
    std::sort(names.begin(), names.end());
    std::map<std::string, std::vector<std::string>> spellings;
    for (const std::string& n : names) {
      Entry e{n, {}};
      // An entry that cannot be examined, for instance because it vanished after the names were
      // read, is passed over without a finding.
      if (fstatat(s.rootFd, n.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // Taken out first, so that the store's own entries never count as strays or as a user's
      // files.
      if (auto own = kStoreEntries.find(n); own != kStoreEntries.end()) {
        if (S_ISLNK(e.st.st_mode) || (own->second ? !S_ISDIR(e.st.st_mode) : !S_ISREG(e.st.st_mode)))
          note("the store's " + n + " is not a " + (own->second ? "folder" : "regular file"));
        continue;
      }
      if (!store::isPlainDosName(n)) {
        if (strayTemporary(n, e.st))
          note("stray temporary " + n, [this, &n] { return unlinkat(s.rootFd, n.c_str(), 0) == 0 ? 0 : errno; });
        else
          note("stray entry " + n + " (no name the store serves)");
        continue;
      }
      if (!S_ISREG(e.st.st_mode)) {
        note(n + " is not a regular file");
        continue;
      }
      spellings[toUpperAscii(n)].push_back(n);
      entries.push_back(std::move(e));
    }
    for (const auto& [upper, all] : spellings)
      if (all.size() > 1) note(all[0] + " and " + all[1] + " differ only in case: the store serves one of them");

    for (const Entry& e : entries) {
      const bool wrongMode = (e.st.st_mode & 07777) != s.fileMode;
      const bool wrongGroup = shared() && e.st.st_gid != getegid();
      if (wrongMode || wrongGroup)
        note(e.name + " has mode " + octal(e.st.st_mode) + (wrongGroup ? " and another group than the store's" : "") +
                 " (wanted " + octal(s.fileMode) + ")",
             [this, &e] { return rewrite(e.name); });
      if (isUserList(e.name)) continue;
      const std::string base = toUpperAscii(store::baseOf(e.name));
      if (isReservedOwner(base)) continue;
      // One main menu among a base's files is enough, in whatever order they come; files with
      // other extensions only make sure that the base has a key.
      bases[base] = bases[base] || equalsMainMenu(e.name);
    }
  }

  static bool equalsMainMenu(std::string_view name) {
    return corridor::equalsIgnoringAsciiCase(store::extensionOf(name), "MNU");
  }

  // Findings that one write puts right: the user list's, the owner records'.
  void noteWrite(const std::vector<std::string>& whats, const std::function<int()>& write) {
    // One write serves all the lines, so its outcome holds for each of them; with nothing to
    // change the file is not touched.
    const int err = repair && !whats.empty() ? write() : 0;
    for (const std::string& what : whats)
      if (!repair) findings.push_back(what);
      else if (err) findings.push_back(what + "; cannot repair: " + std::strerror(err));
      else findings.push_back(kRepairedMark + what);
  }

  // Builds the list as it should be in `kept` and the reasons in `changes`. Take the list BOB,
  // ALICE, BOB with main menus for ALICE, BOB and CARL: the second BOB is dropped, CARL is added,
  // and the file becomes ALICE, BOB, CARL. A line that note reports is kept, since the code cannot
  // tell what was meant by it.
  void checkUserList() {
    listEntry = findEntry(s.rootFd, store::kUserListName);
    if (!listEntry.empty() && readStoreFile(s.rootFd, listEntry, listText) != 0) {
      note("the user list cannot be read");
      // Returning here keeps a list that could not be read from being replaced by one built
      // without it.
      return;
    }
    std::vector<std::string> kept, changes;
    std::set<std::string> seen;
    for (const std::string& line : linesOf(listText)) {
      if (line.empty()) continue;
      if (!isUserName(line)) {
        note("the user list's line \"" + line + "\" names no user");
        kept.push_back(line);
      } else if (!seen.insert(line).second) {
        changes.push_back("the user list names " + line + " more than once");
      } else if (auto base = bases.find(line); base == bases.end()) {
        changes.push_back("the user list names " + line + ", who has no menus");
      } else if (!base->second) {
        // Sub-menus without the main menu that leads to them: only an administrator can tell
        // whether to remove them or to give them a main menu.
        note("the user list names " + line + ", who has sub-menus but no main menu");
        kept.push_back(line);
      } else {
        kept.push_back(line);
      }
    }
    for (const auto& [base, hasMain] : bases)
      if (hasMain && !seen.count(base) && isUserName(base)) {
        changes.push_back(base + " has a main menu but no entry in the user list");
        kept.push_back(base);
      } else if (!hasMain && !seen.count(base)) {
        // Sub-menus nobody can reach: only an administrator can tell whose they were.
        note("files of " + base + " belong to no user (no main menu, no entry in the user list)");
      }
    std::sort(kept.begin(), kept.end());
    std::string wanted;
    for (const std::string& n : kept) wanted += n + "\r\n";
    // Order and line ends get a finding of their own only when nothing else changes; otherwise the
    // same write mends them unmentioned.
    if (wanted != listText && changes.empty()) changes.push_back("the user list is not sorted in lines that end CR LF");
    const std::string entry = listEntry.empty() ? std::string(store::kNewUserListName) : listEntry;
    noteWrite(changes, [&] { return replaceStoreFile(s.rootFd, entry, wanted, s.fileMode); });
  }

  void checkDefaults() {
    const std::string owner = defaultMenuOwner(s.rootFd);
    if (owner.empty()) return;
    // `bases` is keyed in capitals. A default owner with sub-menus alone counts as wrong too; the
    // repair removes the record and no menu.
    auto base = bases.find(toUpperAscii(owner));
    if (base == bases.end() || !base->second)
      note("the default menus are " + owner + "'s, who has no main menu",
           [this] { return unlinkat(s.rootFd, kDefaultsFile, 0) == 0 ? 0 : errno; });
  }

  // Which account a uid is now, by login name in capitals; empty when there is none.
  static std::string ownerOfUid(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw, *result = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) != 0 || !result) return {};
    return toUpperAscii(pw.pw_name);
  }

  void checkOwners() {
    std::string text;
    if (readStoreFile(s.rootFd, kOwnersFile, text) != 0) return;
    std::string kept;
    std::vector<std::string> changes;
    std::set<std::string> seen;
    int number = 0;
    for (const std::string& line : linesOf(text)) {
      // Blank lines are counted as well, so that the number in a finding is the line's number in
      // the file.
      ++number;
      if (line.empty()) continue;
      const std::string where = std::string(kOwnersFile) + " line " + std::to_string(number);
      const auto blank = line.find(' ');
      const std::string name = line.substr(0, blank);
      const std::string uid = blank == std::string::npos ? "" : line.substr(blank + 1);
      // The order of the tests matters, because stoull throws on text without digits. Ten digits
      // at most cannot overflow it, and the last test turns away 4294967296, which does not fit a
      // 32-bit uid.
      if (!isUserName(name) || uid.empty() || uid.size() > 10 || uid.find_first_not_of("0123456789") != std::string::npos ||
          std::stoull(uid) > static_cast<uid_t>(-1)) {
        changes.push_back(where + " is no owner record");
        continue;
      }
      // The name is noted before its account is looked up, so a later record of it is dropped even
      // when the first one is dropped too.
      if (!seen.insert(name).second) {
        // The first record of a name is the one the store goes by.
        changes.push_back(where + " records " + name + " a second time");
        continue;
      }
      const std::string now = ownerOfUid(static_cast<uid_t>(std::stoull(uid)));
      if (now != name) {
        const std::string what = where + ": " + name + " belongs to account " + uid + ", which " +
                                 (now.empty() ? std::string("is gone") : "is now " + now);
        // Menus still there stay their account's until an administrator removes them.
        if (!bases.count(name)) {
          changes.push_back(what);
          continue;
        }
        note(what + ", and " + name + "'s menus are still there");
      }
      kept += line + "\n";
    }
    noteWrite(changes, [&] { return replaceStoreFile(s.rootFd, kOwnersFile, kept, s.fileMode); });
  }
};

}  // namespace

// A line end closes a line and opens none, so A CR LF B CR LF gives two lines, not three, and a
// last line without its end still counts. One CR before the LF is dropped.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

int checkStore(StoreSession& s, bool repair, std::vector<std::string>& findings) {
  int lock = -1;
  // A lock the session already holds is used and left in place; only one taken here is closed
  // below. Without the lock nothing is checked and the errno comes back, while findings, however
  // many, still give 0.
  if (s.listLockFd < 0 && (lock = lockUserList(s.rootFd, s.fileMode)) < 0) return errno;
  Checker c{s, repair, findings, {}, {}, {}, {}};
  c.checkRoot();
  c.checkTemporaries();
  c.checkEntries();
  c.checkUserList();
  c.checkDefaults();
  c.checkOwners();
  if (lock >= 0) close(lock);
  return 0;
}

}  // namespace network
