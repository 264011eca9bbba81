/*
 * Decides what a caller may do from the policy, the caller and the names or list texts passed in;
 * it keeps no state and opens no file. The request handlers in store_server.cpp ask here before
 * they act. Open policy or an administrator passes the rights checks, except that mayAccess
 * settles the user list first.
 */
#include "network/store_policy.h"

#include <algorithm>
#include <vector>

#include "common/ascii.h"
#include "common/store_protocol.h"

namespace network {

using corridor::equalsIgnoringAsciiCase;
namespace store = corridor::store;

namespace {

// An empty owner, as a login unfit for a menu name gets, owns nothing.
bool ownBase(const StoreCaller& caller, std::string_view name) {
  return !caller.owner.empty() && equalsIgnoringAsciiCase(store::baseOf(name), caller.owner);
}

// The list's names as a sorted multiset: lines without CR LF, blank lines left out.
std::vector<std::string_view> listNames(std::string_view text) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> names;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) names.push_back(line);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool isReservedOwner(std::string_view owner) {
  return equalsIgnoringAsciiCase(owner, "USERLIST") || equalsIgnoringAsciiCase(owner, "USER");
}

bool isUserList(std::string_view name) { return equalsIgnoringAsciiCase(name, store::kUserListName); }

bool mayAccess(StorePolicyKind policy, const StoreCaller& caller, StoreAccess access, std::string_view name) {
  // Tested before the policy, so even administrators change the list only through writeList, under
  // its lock.
  if (isUserList(name)) return access == StoreAccess::Read;
  if (policy == StorePolicyKind::Open || caller.admin) return true;
  return ownBase(caller, name);
}

bool mayDeletePattern(StorePolicyKind policy, const StoreCaller& caller, std::string_view pattern) {
  if (policy == StorePolicyKind::Open || caller.admin) return true;
  // The base must be the caller's own, spelled out: "ALICE?" would also match ALICE1's files.
  std::string_view base = store::baseOf(pattern);
  // For ALICE, "ALICE.*" passes but "*.MNU" is refused outright.
  return base.find_first_of("?*") == std::string_view::npos && ownBase(caller, base);
}

bool mayActAs(StorePolicyKind policy, const StoreCaller& caller, std::string_view name) {
  if (policy == StorePolicyKind::Open || caller.admin) return true;
  return !caller.owner.empty() && equalsIgnoringAsciiCase(name, caller.owner);
}

bool mayChangeUserList(StorePolicyKind policy, const StoreCaller& caller, std::string_view before,
                       std::string_view after) {
  if (policy == StorePolicyKind::Open || caller.admin) return true;
  auto old = listNames(before), now = listNames(after);
  // Case counts here, unlike in ownBase: to ALICE, a line "alice" is someone else's and must stay.
  auto mine = [&caller](std::string_view n) { return n == caller.owner; };
  if (std::count_if(now.begin(), now.end(), mine) > 1) return false;
  old.erase(std::remove_if(old.begin(), old.end(), mine), old.end());
  now.erase(std::remove_if(now.begin(), now.end(), mine), now.end());
  // Duplicates count: ALICE turning "BOB" into "ALICE, BOB, BOB" leaves one BOB against two, so it
  // is refused.
  return old == now;
}

}  // namespace network
