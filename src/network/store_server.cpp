#include "network/store_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/line_search.h"
#include "network/store_check.h"

namespace network {

using corridor::equalsIgnoringAsciiCase;
using corridor::store::ErrorKind;
using corridor::store::Message;
using corridor::store::Op;
using corridor::store::errorReply;
using corridor::store::okReply;
namespace store = corridor::store;

namespace {

// The largest file content a reply carries, over as many frames as it takes.
constexpr std::size_t kMaxContentBytes = store::kMaxMessageBytes - 64;
// How long a request waits for another connection's hold on the user list, and how long a
// connection may sit idle holding it: a stalled client must not stop every registration.
constexpr int kListLockWaitMs = 10'000;
// How many connections one user may hold at once: one user cannot take every number from the rest.
constexpr int kConnectionsPerUser = 16;

ErrorKind errorOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
      return ErrorKind::AccessDenied;
    case EEXIST:
    case ENOTEMPTY:
      return ErrorKind::Exists;
    case ETIMEDOUT:
      return ErrorKind::Busy;
    default:
      return ErrorKind::Other;
  }
}

Message failure(int err) { return errorReply(errorOf(err)); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens `name` in `dirFd` only if it is (or, with O_CREAT, becomes) a regular file: never through a
// link, never a FIFO or a device, which could block the helper or act on being opened. -1 and errno
// on failure; EACCES for an entry of the wrong kind.
int openRegular(int dirFd, const char* name, int flags, mode_t mode = 0) {
  struct stat before;
  bool existed = fstatat(dirFd, name, &before, AT_SYMLINK_NOFOLLOW) == 0;
  if (existed && !S_ISREG(before.st_mode)) {
    errno = EACCES;
    return -1;
  }
  if (!existed && (errno != ENOENT || !(flags & O_CREAT))) return -1;
  int fd = openat(dirFd, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (existed && (st.st_dev != before.st_dev || st.st_ino != before.st_ino))) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

bool isRegularEntry(int dirFd, const std::string& name) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Every entry name of the directory, in the order it gives them. False when it cannot be read.
bool entryNames(int dirFd, std::vector<std::string>& names) {
  int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  names.clear();
  while (dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  closedir(dir);
  return true;
}

// The root's entry that the plain name `name` stands for: exactly as spelled, else one that
// differs only in case, as on DOS. Empty when there is none.
std::string findEntry(int rootFd, std::string_view name) {
  // The spellings files are made in come first; only a name in none of them costs a reading of the
  // whole root, which may hold thousands of users' files.
  struct stat st;
  for (const std::string& spelling : {std::string(name), corridor::toUpperAscii(name), corridor::toLowerAscii(name)})
    if (fstatat(rootFd, spelling.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return spelling;
  std::vector<std::string> names;
  if (!entryNames(rootFd, names)) return {};
  for (const std::string& n : names)
    if (equalsIgnoringAsciiCase(n, name)) return n;
  return {};
}

namespace {

// The root's regular files with plain names matching `pattern`, sorted: never hidden files or
// temporaries, which no plain name spells.
bool matchingFiles(int rootFd, std::string_view pattern, std::vector<std::string>& out) {
  std::vector<std::string> names;
  if (!entryNames(rootFd, names)) return false;
  out.clear();
  for (const std::string& n : names)
    if (store::isPlainDosName(n) && store::matchesStorePattern(pattern, n) && isRegularEntry(rootFd, n))
      out.push_back(n);
  std::sort(out.begin(), out.end());
  return true;
}

int readAll(int fd, std::string& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (out.size() + static_cast<std::size_t>(n) > kMaxContentBytes) return EFBIG;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

// The content of the root's regular file `entry` (an existing entry's own spelling).
int readStoreFile(int rootFd, const std::string& entry, std::string& content) {
  Fd fd(openRegular(rootFd, entry.c_str(), O_RDONLY));
  if (fd.get() < 0) return errno;
  return readAll(fd.get(), content);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

// A writer's pid from a temporary's name tail; 0 when the tail is not one.
pid_t writerPid(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  long pid = 0;
  for (char c : digits) pid = pid * 10 + (c - '0');
  return static_cast<pid_t>(pid);
}

// Removes the temporaries of `name` left by writers that were killed before their rename. One of
// this process's own is stray too: this process writes one file at a time.
void sweepTemporaries(int tmpFd, const std::string& name) {
  std::vector<std::string> names;
  if (!entryNames(tmpFd, names)) return;
  const std::string prefix = name + ".tmp-";
  for (const std::string& n : names) {
    if (n.size() <= prefix.size() || !equalsIgnoringAsciiCase(std::string_view(n).substr(0, prefix.size()), prefix))
      continue;
    pid_t pid = writerPid(std::string_view(n).substr(prefix.size()));
    if (pid <= 0) continue;
    if (pid == getpid() || (kill(pid, 0) != 0 && errno == ESRCH)) unlinkat(tmpFd, n.c_str(), 0);
  }
}

void interruptOnly(int) {}

}  // namespace

// Waits, within a bound, for the exclusive lock on the root's user list lock file. The wait is the
// kernel's, so a waiter is handed the lock as it is let go instead of racing for it. The
// descriptor, or -1 and errno.
int lockUserList(int rootFd, mode_t mode) {
  Fd fd(openRegular(rootFd, kUserListLockFile, O_RDWR | O_CREAT, mode));
  if (fd.get() < 0) return -1;
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd.release();
  if (errno != EWOULDBLOCK) return -1;
  struct sigaction quiet {}, old {};
  quiet.sa_handler = interruptOnly;
  sigemptyset(&quiet.sa_mask);
  sigaction(SIGALRM, &quiet, &old);
  itimerval bound{}, none{};
  bound.it_value.tv_sec = kListLockWaitMs / 1000;
  setitimer(ITIMER_REAL, &bound, nullptr);
  const int rc = flock(fd.get(), LOCK_EX);
  const int err = errno;
  setitimer(ITIMER_REAL, &none, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  if (rc == 0) return fd.release();
  errno = err == EINTR ? ETIMEDOUT : err;
  return -1;
}

namespace {

long long steadyMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Lets the list go once its hold has run out; true when it is (still) held. A connection whose hold
// ran out waits as long again before it may take the list anew, so that the others waiting for it
// get their turn.
bool holdingUserList(StoreSession& s) {
  if (s.listLockFd >= 0 && steadyMs() >= s.listLockUntilMs) {
    releaseUserListLock(s);
    s.listCoolUntilMs = steadyMs() + s.listHoldMs;
  }
  return s.listLockFd >= 0;
}

// The user list's content, empty when it is missing; 0 or the errno of the failure.
int readUserList(int rootFd, std::string& content) {
  content.clear();
  std::string entry = findEntry(rootFd, store::kUserListName);
  if (entry.empty()) return 0;
  return readStoreFile(rootFd, entry, content);
}

// ROOT/.owners as it stands, empty when missing; 0 or the errno of the failure. It is only ever
// replaced whole, so a read without the lock sees one version or the next.
int readOwners(int rootFd, std::string& owners) {
  owners.clear();
  Fd fd(openRegular(rootFd, kOwnersFile, O_RDONLY));
  if (fd.get() >= 0) return readAll(fd.get(), owners);
  return errno == ENOENT ? 0 : errno;
}

// The uid recorded for `owner`, when there is one.
std::optional<std::string_view> recordedUid(std::string_view owners, std::string_view owner) {
  while (!owners.empty()) {
    auto end = owners.find('\n');
    std::string_view line = owners.substr(0, end);
    owners = end == std::string_view::npos ? std::string_view() : owners.substr(end + 1);
    auto blank = line.find(' ');
    if (blank != std::string_view::npos && line.substr(0, blank) == owner) return line.substr(blank + 1);
  }
  return std::nullopt;
}

// Checks `owner` against ROOT/.owners and records it for `uid` the first time it is used, so two
// logins that upper-case to the same name never share menus. A record is never taken back, so a
// login already recorded is answered without the user list's lock: a user holding that lock must
// keep nobody from logging in. Only a first record is made under it.
Message recordOwner(StoreSession& s) {
  const std::string mine = std::to_string(s.uid);
  std::string owners;
  if (int err = readOwners(s.rootFd, owners)) return failure(err);
  if (auto uid = recordedUid(owners, s.caller.owner))
    return *uid == mine ? okReply() : errorReply(ErrorKind::AccessDenied);
  Fd lock(lockUserList(s.rootFd, s.fileMode));
  if (lock.get() < 0) return failure(errno);
  if (int err = readOwners(s.rootFd, owners)) return failure(err);
  if (auto uid = recordedUid(owners, s.caller.owner))
    return *uid == mine ? okReply() : errorReply(ErrorKind::AccessDenied);
  if (!owners.empty() && owners.back() != '\n') owners += '\n';
  owners += s.caller.owner + " " + mine + "\n";
  if (int err = replaceStoreFile(s.rootFd, kOwnersFile, owners, s.fileMode)) return failure(err);
  return okReply();
}

// --- The requests, one function each -------------------------------------------------------------

using Fields = std::vector<std::string>;

Message hello(StoreSession& s, const Fields&) {
  if (s.caller.owner.empty()) {
    s.ended = true;
    return errorReply(ErrorKind::AccessDenied);
  }
  if (!s.helloDone) {
    Message recorded = recordOwner(s);
    if (recorded.code != static_cast<std::uint8_t>(store::Reply::Ok)) {
      s.ended = true;
      return recorded;
    }
    s.helloDone = true;
  }
  return okReply({s.caller.owner, std::to_string(s.connection)});
}

// The entry of the root's file `name` when the caller may read it; else the Error reply.
std::optional<Message> readableEntry(StoreSession& s, const std::string& name, std::string& entry) {
  if (!store::isPlainDosName(name)) return errorReply(ErrorKind::BadName);
  if (!mayAccess(s.policy, s.caller, StoreAccess::Read, name)) return errorReply(ErrorKind::AccessDenied);
  entry = findEntry(s.rootFd, name);
  if (entry.empty()) return errorReply(ErrorKind::NotFound);
  return std::nullopt;
}

Message readFile(StoreSession& s, const Fields& f) {
  std::string entry, content;
  if (auto refused = readableEntry(s, f[0], entry)) return *refused;
  if (int err = readStoreFile(s.rootFd, entry, content)) return failure(err);
  return okReply({std::move(content)});
}

// Looked through where it lies, a block at a time: the list of a million names is never held.
Message findLine(StoreSession& s, const Fields& f) {
  std::string entry;
  if (auto refused = readableEntry(s, f[0], entry)) return *refused;
  Fd fd(openRegular(s.rootFd, entry.c_str(), O_RDONLY));
  if (fd.get() < 0) return failure(errno);
  bool found = false;
  if (int err = corridor::findLineInFile(fd.get(), f[1], found)) return failure(err);
  return okReply({found ? "1" : "0"});
}

Message writeFile(StoreSession& s, const Fields& f) {
  if (!store::isPlainDosName(f[0])) return errorReply(ErrorKind::BadName);
  if (!mayAccess(s.policy, s.caller, StoreAccess::Write, f[0])) return errorReply(ErrorKind::AccessDenied);
  std::string entry = findEntry(s.rootFd, f[0]);
  if (entry.empty()) entry = f[0];
  else if (!isRegularEntry(s.rootFd, entry)) return errorReply(ErrorKind::AccessDenied);
  if (int err = replaceStoreFile(s.rootFd, entry, f[1], s.fileMode)) return failure(err);
  return okReply();
}

Message fileExists(StoreSession& s, const Fields& f) {
  if (!store::isPlainDosName(f[0])) return errorReply(ErrorKind::BadName);
  if (!mayAccess(s.policy, s.caller, StoreAccess::Read, f[0])) return errorReply(ErrorKind::AccessDenied);
  std::string entry = findEntry(s.rootFd, f[0]);
  return okReply({!entry.empty() && isRegularEntry(s.rootFd, entry) ? "1" : "0"});
}

Message listFiles(StoreSession& s, const Fields& f) {
  if (!store::isPlainDosPattern(f[0])) return errorReply(ErrorKind::BadName);
  std::vector<std::string> names;
  if (!matchingFiles(s.rootFd, f[0], names)) return failure(errno);
  std::erase_if(names, [&s](const std::string& n) { return !mayAccess(s.policy, s.caller, StoreAccess::Read, n); });
  Message reply = okReply(std::move(names));
  if (!store::bodySize(reply)) return errorReply(ErrorKind::Other);
  return reply;
}

Message deleteFiles(StoreSession& s, const Fields& f) {
  if (!store::isPlainDosPattern(f[0])) return errorReply(ErrorKind::BadName);
  if (!mayDeletePattern(s.policy, s.caller, f[0])) return errorReply(ErrorKind::AccessDenied);
  std::vector<std::string> names;
  if (!matchingFiles(s.rootFd, f[0], names)) return failure(errno);
  int deleted = 0, lastError = 0;
  for (const std::string& n : names) {
    if (!mayAccess(s.policy, s.caller, StoreAccess::Delete, n)) continue;
    if (unlinkat(s.rootFd, n.c_str(), 0) == 0) ++deleted;
    else lastError = errno;
  }
  if (deleted > 0) fsync(s.rootFd);
  if (lastError) return failure(lastError);
  return deleted > 0 ? okReply() : errorReply(ErrorKind::NotFound);
}

// renameat2's RENAME_NOREPLACE, so that two connections renaming onto one name never lose a file;
// a link and an unlink where the file system does not have it.
int renameNoReplace(int rootFd, const std::string& from, const std::string& to) {
  if (renameat2(rootFd, from.c_str(), rootFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (linkat(rootFd, from.c_str(), rootFd, to.c_str(), 0) != 0) return errno;
  if (unlinkat(rootFd, from.c_str(), 0) != 0) return errno;
  return 0;
}

Message renameFile(StoreSession& s, const Fields& f) {
  if (!store::isPlainDosName(f[0]) || !store::isPlainDosName(f[1])) return errorReply(ErrorKind::BadName);
  if (!mayAccess(s.policy, s.caller, StoreAccess::Rename, f[0]) ||
      !mayAccess(s.policy, s.caller, StoreAccess::Rename, f[1]))
    return errorReply(ErrorKind::AccessDenied);
  std::string from = findEntry(s.rootFd, f[0]);
  if (from.empty()) return errorReply(ErrorKind::NotFound);
  if (!isRegularEntry(s.rootFd, from)) return errorReply(ErrorKind::AccessDenied);
  std::string to = findEntry(s.rootFd, f[1]);
  int err = 0;
  if (to.empty()) {
    err = renameNoReplace(s.rootFd, from, f[1]);
  } else if (to == from) {
    // The same file under another spelling of its name: only the case changes.
    if (f[1] != from && renameat(s.rootFd, from.c_str(), s.rootFd, f[1].c_str()) != 0) err = errno;
  } else {
    return errorReply(ErrorKind::Exists);
  }
  if (err) return failure(err);
  fsync(s.rootFd);
  return okReply();
}

Message lockList(StoreSession& s, const Fields&) {
  if (!holdingUserList(s)) {
    if (steadyMs() < s.listCoolUntilMs) return errorReply(ErrorKind::Other);
    s.listLockFd = lockUserList(s.rootFd, s.fileMode);
    if (s.listLockFd < 0) return failure(errno);
    s.listLockUntilMs = steadyMs() + s.listHoldMs;
  }
  std::string content;
  if (int err = readUserList(s.rootFd, content)) {
    releaseUserListLock(s);
    return failure(err);
  }
  return okReply({std::move(content)});
}

Message writeList(StoreSession& s, const Fields& f) {
  if (!holdingUserList(s)) return errorReply(ErrorKind::Other);
  std::string before;
  Message reply = okReply();
  if (int err = readUserList(s.rootFd, before)) {
    reply = failure(err);
  } else if (!mayChangeUserList(s.policy, s.caller, before, f[0])) {
    reply = errorReply(ErrorKind::AccessDenied);
  } else {
    std::string entry = findEntry(s.rootFd, store::kUserListName);
    if (entry.empty()) entry = std::string(store::kNewUserListName);
    if (int err = replaceStoreFile(s.rootFd, entry, f[0], s.fileMode)) reply = failure(err);
  }
  // The lock covers one read-change-write, whatever came of it.
  releaseUserListLock(s);
  return reply;
}

Message unlockList(StoreSession& s, const Fields&) {
  releaseUserListLock(s);
  return okReply();
}

Message copyUser(StoreSession& s, const Fields& f) {
  const std::string& from = f[0];
  if (!store::isPlainBaseName(from)) return errorReply(ErrorKind::BadName);
  if (isReservedOwner(from)) return errorReply(ErrorKind::AccessDenied);
  const std::string& owner = s.caller.owner;
  // Only a new user fills their menus this way: copying over a working set would lose it.
  if (!findEntry(s.rootFd, owner + ".MNU").empty()) return errorReply(ErrorKind::AccessDenied);
  if (equalsIgnoringAsciiCase(from, owner)) return okReply();
  std::vector<std::string> names;
  if (!matchingFiles(s.rootFd, from + ".*", names)) return failure(errno);
  int lastError = 0;
  for (const std::string& n : names) {
    std::string content;
    if (int err = readStoreFile(s.rootFd, n, content)) {
      lastError = err;
      continue;
    }
    std::string_view ext = store::extensionOf(n);
    std::string target = owner + (ext.empty() ? "" : "." + std::string(ext));
    std::string entry = findEntry(s.rootFd, target);
    if (entry.empty()) entry = target;
    else if (!isRegularEntry(s.rootFd, entry)) {
      lastError = EACCES;
      continue;
    }
    if (int err = replaceStoreFile(s.rootFd, entry, content, s.fileMode)) lastError = err;
  }
  return lastError ? failure(lastError) : okReply();
}

Message actAs(StoreSession& s, const Fields& f) {
  if (!store::isPlainBaseName(f[0])) return errorReply(ErrorKind::BadName);
  return mayActAs(s.policy, s.caller, f[0]) ? okReply() : errorReply(ErrorKind::AccessDenied);
}

Message defaults(StoreSession& s, const Fields&) { return okReply({defaultMenuOwner(s.rootFd)}); }

// Only a user with a main menu can be offered: registration copies from nothing else.
Message setDefaults(StoreSession& s, const Fields& f) {
  if (!s.caller.admin) return errorReply(ErrorKind::AccessDenied);
  if (f[0].empty()) {
    if (unlinkat(s.rootFd, kDefaultsFile, 0) != 0 && errno != ENOENT) return failure(errno);
    fsync(s.rootFd);
    return okReply();
  }
  if (!store::isPlainBaseName(f[0]) || isReservedOwner(f[0])) return errorReply(ErrorKind::BadName);
  const std::string owner = corridor::toUpperAscii(f[0]);
  const std::string main = findEntry(s.rootFd, owner + ".MNU");
  if (main.empty() || !isRegularEntry(s.rootFd, main)) return errorReply(ErrorKind::NotFound);
  if (int err = replaceStoreFile(s.rootFd, kDefaultsFile, owner + "\n", s.fileMode)) return failure(err);
  return okReply();
}

Message check(StoreSession& s, const Fields& f) {
  if (!s.caller.admin) return errorReply(ErrorKind::AccessDenied);
  if (f[0] != "check" && f[0] != "repair") return errorReply(ErrorKind::Other);
  std::vector<std::string> findings;
  if (int err = checkStore(s, f[0] == "repair", findings)) return failure(err);
  return okReply(std::move(findings));
}

Message admin(StoreSession& s, const Fields&) {
  return s.caller.admin ? okReply() : errorReply(ErrorKind::AccessDenied);
}

struct Handler {
  Op op;
  Message (*run)(StoreSession&, const Fields&);
};

const Handler kHandlers[] = {
    {Op::Hello, hello},           {Op::Read, readFile},        {Op::Write, writeFile},
    {Op::Exists, fileExists},     {Op::List, listFiles},       {Op::Delete, deleteFiles},
    {Op::Rename, renameFile},     {Op::ListLock, lockList},    {Op::ListWrite, writeList},
    {Op::ListUnlock, unlockList}, {Op::CopyUser, copyUser},    {Op::MayActAs, actAs},
    {Op::Defaults, defaults},     {Op::SetDefaults, setDefaults}, {Op::Check, check},
    {Op::Admin, admin},
    {Op::FindLine, findLine},
};

bool sendAll(int fd, std::string_view data) { return writeAll(fd, data); }

}  // namespace

int replaceStoreFile(int rootFd, const std::string& name, std::string_view content, mode_t mode) {
  // Temporaries wait in a folder of their own, so that sweeping those of dead writers reads a
  // handful of names, never the whole root.
  const mode_t folderMode = mode | ((mode & 0444) >> 2);
  if (mkdirat(rootFd, kTemporaryFolder, folderMode) != 0 && errno != EEXIST) return errno;
  Fd tmp(openat(rootFd, kTemporaryFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (tmp.get() < 0) return errno;
  sweepTemporaries(tmp.get(), name);
  const std::string temporary = name + ".tmp-" + std::to_string(getpid());
  Fd fd(openat(tmp.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
  if (fd.get() < 0) return errno;
  int err = 0;
  if (fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), content) || fsync(fd.get()) != 0) err = errno ? errno : EIO;
  if (close(fd.release()) != 0 && !err) err = errno;
  if (!err && renameat(tmp.get(), temporary.c_str(), rootFd, name.c_str()) != 0) err = errno;
  if (err) {
    unlinkat(tmp.get(), temporary.c_str(), 0);
    return err;
  }
  // The rename lasts only once the directory is on the disk.
  fsync(rootFd);
  return 0;
}

StoreConnection takeStoreConnection(int rootFd, mode_t folderMode, mode_t fileMode, std::optional<uid_t> sharedBy) {
  if (mkdirat(rootFd, kStoreConnectionFolder, folderMode) != 0 && errno != EEXIST)
    return {0, -1, std::string("cannot create ") + kStoreConnectionFolder + ": " + std::strerror(errno)};
  Fd folder(openat(rootFd, kStoreConnectionFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0)
    return {0, -1, std::string(kStoreConnectionFolder) + " is not a plain folder: " + std::strerror(errno)};
  // A lock needs only an open descriptor; another user's lock file may be readable only.
  auto takeLock = [&](const std::string& name) {
    int fd = openRegular(folder.get(), name.c_str(), O_RDWR | O_CREAT, fileMode);
    if (fd < 0 && errno == EACCES) fd = openRegular(folder.get(), name.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    close(fd);
    return -1;
  };
  // First one of the user's own places, so that no user holds more than their share of numbers.
  int slot = -1;
  if (sharedBy) {
    for (int k = 1; k <= kConnectionsPerUser && slot < 0; ++k)
      slot = takeLock("u" + std::to_string(*sharedBy) + "-" + std::to_string(k));
    if (slot < 0)
      return {0, -1, "this user has " + std::to_string(kConnectionsPerUser) + " sessions open already"};
  }
  for (int n = 1; n <= 250; ++n) {
    const int fd = takeLock(std::to_string(n));
    if (fd >= 0) return {n, fd, "", slot};
  }
  if (slot >= 0) close(slot);
  return {0, -1, "no free connection number (all 250 in use)"};
}

std::string defaultMenuOwner(int rootFd) {
  std::string content;
  if (readStoreFile(rootFd, kDefaultsFile, content) != 0) return {};
  std::string owner = content.substr(0, content.find_first_of("\r\n"));
  return store::isPlainBaseName(owner) && !isReservedOwner(owner) ? owner : std::string();
}

namespace {

struct RequestName {
  Op op;
  const char* name;
  bool namesAFile;  // its first field is the name of a file or a user
};
constexpr RequestName kRequestNames[] = {
    {Op::Hello, "hello", false},        {Op::Read, "read", true},
    {Op::Write, "write", true},         {Op::Exists, "exists", true},
    {Op::List, "list", true},           {Op::Delete, "delete", true},
    {Op::Rename, "rename", true},       {Op::ListLock, "lock the user list", false},
    {Op::ListWrite, "write the user list", false}, {Op::ListUnlock, "unlock the user list", false},
    {Op::CopyUser, "copy the menus of", true},     {Op::MayActAs, "act as", true},
    {Op::Defaults, "read the default menus", false}, {Op::SetDefaults, "set the default menus to", true},
    {Op::Check, "check", false},        {Op::Admin, "administer", false},
    {Op::FindLine, "find a line in", true},
};
constexpr const char* kErrorWords[] = {"", "not found", "refused", "exists", "failed", "bad name", "busy"};
constexpr int kMostRefusalsLogged = 20;

// A name from outside, as a log line may hold it.
std::string loggableName(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 64)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return name.size() > 64 ? out + "..." : out;
}

// Answers a caller is told as part of the work (a file not there yet, a name taken, the list
// held by someone else, a question of rights) are no news for the log.
bool worthLogging(const Message& request, ErrorKind kind) {
  if (kind == ErrorKind::NotFound || kind == ErrorKind::Exists || kind == ErrorKind::Busy) return false;
  return static_cast<Op>(request.code) != Op::MayActAs;
}

}  // namespace

std::string describeRefusal(const StoreSession& s, const Message& request, ErrorKind kind) {
  std::string what = "request " + std::to_string(request.code);
  for (const RequestName& r : kRequestNames)
    if (static_cast<std::uint8_t>(r.op) == request.code) {
      what = r.name;
      if (r.namesAFile && !request.fields.empty()) what += " " + loggableName(request.fields[0]);
    }
  const auto k = static_cast<std::size_t>(kind);
  const std::string word = k < std::size(kErrorWords) && k > 0 ? kErrorWords[k] : "failed";
  return what + ": " + word + " for uid " + std::to_string(s.uid) +
         (s.caller.owner.empty() ? std::string() : " (" + s.caller.owner + ")");
}

void releaseUserListLock(StoreSession& s) {
  if (s.listLockFd >= 0) close(s.listLockFd);
  s.listLockFd = -1;
}

Message handleRequest(StoreSession& s, const Message& request) {
  if (store::requestFieldCount(request.code) != static_cast<int>(request.fields.size()))
    return errorReply(ErrorKind::Other);
  const auto op = static_cast<Op>(request.code);
  if (op != Op::Hello && !s.helloDone) return errorReply(ErrorKind::AccessDenied);
  for (const Handler& h : kHandlers)
    if (h.op == op) return h.run(s, request.fields);
  return errorReply(ErrorKind::Other);
}

void serveConnection(StoreSession& s, int socketFd) {
  std::string buffer;
  store::MessageAssembly assembly;
  char chunk[65536];
  while (!s.ended) {
    Message request;
    store::FrameStatus status = store::takeMessage(buffer, assembly, request);
    if (status == store::FrameStatus::Malformed) {
      if (s.log) s.log("a malformed request from uid " + std::to_string(s.uid) + " ended its connection");
      break;
    }
    if (status == store::FrameStatus::Complete) {
      const Message reply = handleRequest(s, request);
      if (auto kind = store::errorKindOf(reply); kind && s.log && worthLogging(request, *kind)) {
        if (s.refusalsLogged < kMostRefusalsLogged) s.log(describeRefusal(s, request, *kind));
        else if (s.refusalsLogged == kMostRefusalsLogged)
          s.log("uid " + std::to_string(s.uid) + ": further refusals of this connection are not logged");
        ++s.refusalsLogged;
      }
      auto frame = store::encodeMessage(reply);
      if (!frame) frame = store::encodeFrame(errorReply(ErrorKind::Other));
      if (!sendAll(socketFd, *frame)) break;
      continue;
    }
    if (holdingUserList(s)) {
      pollfd p{socketFd, POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(std::max<long long>(0, s.listLockUntilMs - steadyMs())));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        releaseUserListLock(s);
        continue;
      }
    }
    ssize_t n = read(socketFd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  releaseUserListLock(s);
}

}  // namespace network
