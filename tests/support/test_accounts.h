// Real Unix accounts for the tests that need two users attacking each other: made when the test
// runs as root, removed afterwards. The tests that use them share the names (and the store's
// settings file of the build), so they take turns through one lock.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corridor::testing {

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // every group of the account, its own among them
};

class TestAccounts {
 public:
  // Waits for the turn; then removes whatever an earlier run left of `users` and `groups`.
  TestAccounts(std::vector<std::string> users, std::vector<std::string> groups);
  // Removes the accounts and groups made, and gives the turn back.
  ~TestAccounts();
  TestAccounts(const TestAccounts&) = delete;
  TestAccounts& operator=(const TestAccounts&) = delete;

  bool addGroup(const std::string& name);
  // A user without a home folder or a login shell, with a group of its own and the given others.
  bool addUser(const std::string& name, const std::vector<std::string>& otherGroups = {});
  std::optional<Account> account(const std::string& name) const;
  std::optional<gid_t> groupId(const std::string& name) const;

 private:
  void removeAll();
  std::vector<std::string> users_, groups_;
  int turn_ = -1;
};

// Whether root runs the test: only then can accounts be made.
bool runningAsRoot();
// Whether every folder above `path` lets other users through.
bool reachableByOthers(const std::string& path);
// Runs `command` through /bin/sh with its output dropped; true when it exited 0.
bool quietly(const std::string& command);
// Becomes `who` in a child process that was just forked: groups, group, then user. False when one
// of them failed (the child must then end).
bool becomeAccount(const Account& who);

// The accounts and groups the tests with real users make, and the store's settings file of the
// build that they write: all shared, so covered by the turn. At most 8 characters each, as a menu
// owner must be.
namespace two_users {
inline constexpr const char* kStoreGroup = "cortst_g";
inline constexpr const char* kAdminGroup = "cortst_m";
inline constexpr const char* kUserA = "cortst_a";
inline constexpr const char* kUserB = "cortst_b";
inline constexpr const char* kAdmin = "cortst_c";
#ifdef CORRIDOR_BUILD_DIR
inline const std::string kSettings = std::string(CORRIDOR_BUILD_DIR) + "/store-testbed.conf";
#endif
}  // namespace two_users

}  // namespace corridor::testing
