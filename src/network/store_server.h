// The menu store's request handling: one connection's requests over the menu root's directory
// descriptor, under a policy. Everything is opened relative to that descriptor with no link
// followed, only regular files are read or replaced, and a file is replaced whole through a
// temporary beside it, so a kill at any moment leaves the old file or the new one.
#pragma once

#include <sys/types.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/store_protocol.h"
#include "network/store_policy.h"

namespace network {

// Hidden entries of the root that belong to the store itself.
inline constexpr const char* kStoreConnectionFolder = ".connections";
inline constexpr const char* kUserListLockFile = ".userlist.lock";
inline constexpr const char* kOwnersFile = ".owners";
// Where a file being replaced is written before it is renamed over the old one.
inline constexpr const char* kTemporaryFolder = ".tmp";
// The user whose menus registration offers first, named by an administrator.
inline constexpr const char* kDefaultsFile = ".defaults";

// One connection: who is calling, what the store lets them do, and the locks they hold.
struct StoreSession {
  int rootFd = -1;
  StorePolicyKind policy = StorePolicyKind::Guarded;
  StoreCaller caller;      // owner empty when the login name cannot be a menu name
  uid_t uid = 0;           // recorded against the owner name in .owners
  int connection = 0;
  mode_t fileMode = 0600;  // of every file written: 0660 in the shared store
  bool helloDone = false;
  bool ended = false;      // set when the connection must end after this reply
  int listLockFd = -1;     // the user list's lock while ListLock holds it
  long long listLockUntilMs = 0;  // when that hold runs out, on the monotonic clock
  // A read-change-write of the list takes milliseconds; a hold ends this long after it was taken,
  // however busy the connection keeps itself, so that nobody can keep the list from the others.
  int listHoldMs = 3000;
  long long listCoolUntilMs = 0;  // after a hold ran out: no new one before this
  // Where refused and failed requests are told (syslog in the helper); nothing when empty.
  std::function<void(const std::string&)> log;
  int refusalsLogged = 0;  // so that a caller who keeps asking cannot flood the log
};

// The log line of a request the store refused or failed: the request, the file it names (never
// what is written) and the caller.
std::string describeRefusal(const StoreSession& session, const corridor::store::Message& request,
                            corridor::store::ErrorKind kind);

// The reply to one request. Never throws; a failure is an Error reply.
corridor::store::Message handleRequest(StoreSession& session, const corridor::store::Message& request);

// Serves requests from `socketFd` until end of file, a malformed frame or a Hello refused; then
// lets go of the user list's lock.
void serveConnection(StoreSession& session, int socketFd);
void releaseUserListLock(StoreSession& session);

// Takes the lowest free connection number by an exclusive lock on ROOT/.connections/N. The number
// (0 on failure) and its lock's descriptor, held for as long as the process lives.
struct StoreConnection {
  int number = 0;
  int lockFd = -1;
  std::string error;
  int userSlotFd = -1;  // one of the user's own places, held with the number
};
// The lowest free number 1 to 250, by a lock in ROOT/.connections held while the helper lives. On a
// store users share, give the caller's uid: one of their own places there is taken first, so that
// one user holds at most 16 numbers at once and cannot keep the others from logging in.
StoreConnection takeStoreConnection(int rootFd, mode_t folderMode, mode_t fileMode,
                                    std::optional<uid_t> sharedBy = std::nullopt);

// Replaces the root's file `name` with `content`: a temporary ".tmp/NAME.tmp-PID" made anew, flushed,
// renamed over the old file, the directory flushed. Stray temporaries of dead writers of the same
// name go first. 0 or the errno of the failure; the old file is then untouched.
int replaceStoreFile(int rootFd, const std::string& name, std::string_view content, mode_t mode);

// What the store's own checks read the root with. Every entry name of the directory (false when it
// cannot be read); the entry a plain name stands for, exactly or ignoring case (empty when none);
// a regular file's content (0 or an errno).
bool entryNames(int dirFd, std::vector<std::string>& names);
std::string findEntry(int rootFd, std::string_view name);
int readStoreFile(int rootFd, const std::string& entry, std::string& content);
// Writes all of `data` to `fd`, through interruptions and short writes; false with errno set.
bool writeAll(int fd, std::string_view data);
// The user named in the defaults file; empty when none (or none that can be a user) is named.
std::string defaultMenuOwner(int rootFd);
// The user list's lock, waited for within a bound: its descriptor, or -1 and errno (ETIMEDOUT when
// another connection kept it).
int lockUserList(int rootFd, mode_t mode);

}  // namespace network
