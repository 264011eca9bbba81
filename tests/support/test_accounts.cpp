/*
 * Creates throwaway Unix users and groups through the system's account commands and looks up their
 * ids. A TestAccounts object takes a lock file first, clears leftovers of the names it was given,
 * and clears them again before letting the lock go, so tests sharing names take turns. Adding
 * accounts belongs between the two.
 */
#include "test_accounts.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace corridor::testing {

namespace {

constexpr const char* kTurnLock = "/tmp/corridor-test-accounts.lock";

}  // namespace

bool quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool runningAsRoot() { return geteuid() == 0; }

bool reachableByOthers(const std::string& path) {
  namespace fs = std::filesystem;
  for (fs::path p = fs::path(path).parent_path(); !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
    // The parent of / is / itself, so the loop would not end without this.
    if (p == p.root_path()) break;
  }
  return true;
}

// The user id goes last, because after giving up root the process may no longer change its groups.
bool becomeAccount(const Account& who) {
  return setgroups(who.groups.size(), who.groups.data()) == 0 && setgid(who.gid) == 0 && setuid(who.uid) == 0;
}

TestAccounts::TestAccounts(std::vector<std::string> users, std::vector<std::string> groups)
    : users_(std::move(users)), groups_(std::move(groups)) {
  turn_ = open(kTurnLock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (turn_ >= 0) flock(turn_, LOCK_EX);
  // A run that was killed may have left its accounts behind, and adding them again would fail.
  removeAll();
}

TestAccounts::~TestAccounts() {
  removeAll();
  if (turn_ >= 0) close(turn_);
}

void TestAccounts::removeAll() {
  for (const std::string& user : users_) quietly("userdel -f " + user);
  // A user's own group goes with the user, unless a group of that name was left over.
  for (const std::string& group : users_) quietly("groupdel " + group);
  for (const std::string& group : groups_) quietly("groupdel " + group);
}

bool TestAccounts::addGroup(const std::string& name) { return quietly("groupadd " + name); }

bool TestAccounts::addUser(const std::string& name, const std::vector<std::string>& otherGroups) {
  std::string command = "useradd -M -U -s /usr/sbin/nologin";
  if (!otherGroups.empty()) {
    command += " -G ";
    for (std::size_t i = 0; i < otherGroups.size(); ++i) command += (i ? "," : "") + otherGroups[i];
  }
  return quietly(command + " " + name);
}

std::optional<Account> TestAccounts::account(const std::string& name) const {
  passwd* pw = getpwnam(name.c_str());
  if (!pw) return std::nullopt;
  Account a{name, pw->pw_uid, pw->pw_gid, std::vector<gid_t>(64)};
  int n = static_cast<int>(a.groups.size());
  // Fails when the user is in more than 64 groups; otherwise n becomes the real count, used to
  // shrink the list.
  if (getgrouplist(name.c_str(), pw->pw_gid, a.groups.data(), &n) < 0) return std::nullopt;
  a.groups.resize(static_cast<std::size_t>(n));
  return a;
}

std::optional<gid_t> TestAccounts::groupId(const std::string& name) const {
  group* gr = getgrnam(name.c_str());
  if (!gr) return std::nullopt;
  return gr->gr_gid;
}

}  // namespace corridor::testing
