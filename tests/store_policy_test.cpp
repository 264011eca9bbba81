// Who may do what in the menu store: one table of callers, files and answers.
#include <gtest/gtest.h>

#include "network/store_policy.h"

using namespace network;

namespace {

const StoreCaller alice{"ALICE", false};
const StoreCaller boss{"BOSS", true};
constexpr auto Guarded = StorePolicyKind::Guarded;
constexpr auto Open = StorePolicyKind::Open;

TEST(StorePolicy, FilesByCallerAccessAndName) {
  const struct {
    StorePolicyKind policy;
    const StoreCaller& caller;
    StoreAccess access;
    const char* name;
    bool allowed;
  } cases[] = {
      // A user's own files, whatever the case of the name.
      {Guarded, alice, StoreAccess::Read, "ALICE.MNU", true},
      {Guarded, alice, StoreAccess::Write, "alice.f", true},
      {Guarded, alice, StoreAccess::Delete, "Alice.FD", true},
      {Guarded, alice, StoreAccess::Rename, "ALICE", true},
      // Another user's, also one whose name only begins like the caller's.
      {Guarded, alice, StoreAccess::Read, "BOB.MNU", false},
      {Guarded, alice, StoreAccess::Write, "BOB.MNU", false},
      {Guarded, alice, StoreAccess::Delete, "BOB.F", false},
      {Guarded, alice, StoreAccess::Rename, "BOB.F", false},
      {Guarded, alice, StoreAccess::Write, "ALICE1.MNU", false},
      {Guarded, alice, StoreAccess::Read, "ALIC.MNU", false},
      // The user list: everyone reads it, nobody replaces it as a file.
      {Guarded, alice, StoreAccess::Read, "USERLIST.MNU", true},
      {Guarded, alice, StoreAccess::Read, "userlist.mnu", true},
      {Guarded, alice, StoreAccess::Write, "USERLIST.MNU", false},
      {Guarded, boss, StoreAccess::Delete, "userlist.mnu", false},
      {Open, alice, StoreAccess::Rename, "USERLIST.MNU", false},
      // Administrators and the open store work on everyone's files.
      {Guarded, boss, StoreAccess::Write, "BOB.MNU", true},
      {Guarded, boss, StoreAccess::Delete, "BOB.F", true},
      {Open, alice, StoreAccess::Write, "BOB.MNU", true},
      {Open, alice, StoreAccess::Read, "BOB.F", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mayAccess(c.policy, c.caller, c.access, c.name), c.allowed)
        << c.caller.owner << " " << static_cast<int>(c.access) << " " << c.name
        << (c.policy == Open ? " open" : " guarded");
}

TEST(StorePolicy, DeletePatternsMustSpellOutTheCallersOwnBase) {
  const struct {
    StorePolicyKind policy;
    const StoreCaller& caller;
    const char* pattern;
    bool allowed;
  } cases[] = {
      {Guarded, alice, "ALICE.*", true},  {Guarded, alice, "alice.f?", true}, {Guarded, alice, "ALICE", true},
      {Guarded, alice, "ALICE?.*", false}, {Guarded, alice, "A*.*", false},   {Guarded, alice, "*.*", false},
      {Guarded, alice, "BOB.*", false},   {Guarded, boss, "BOB.*", true},     {Open, alice, "*.*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(mayDeletePattern(c.policy, c.caller, c.pattern), c.allowed) << c.pattern;
}

TEST(StorePolicy, ActingAsAnotherUserIsForAdministratorsAndTheOpenStore) {
  EXPECT_TRUE(mayActAs(Guarded, alice, "ALICE"));
  EXPECT_TRUE(mayActAs(Guarded, alice, "alice"));
  EXPECT_FALSE(mayActAs(Guarded, alice, "BOB"));
  EXPECT_TRUE(mayActAs(Guarded, boss, "BOB"));
  EXPECT_TRUE(mayActAs(Open, alice, "BOB"));
  EXPECT_FALSE(mayActAs(Guarded, StoreCaller{}, ""));
}

TEST(StorePolicy, AUserChangesOnlyTheirOwnNameInTheList) {
  const struct {
    const char* before;
    const char* after;
    bool allowed;
  } cases[] = {
      {"BOB\r\nCAROL\r\n", "ALICE\r\nBOB\r\nCAROL\r\n", true},   // registering
      {"", "ALICE\r\n", true},                                 // the first user of a new root
      {"ALICE\r\nBOB\r\n", "BOB\r\n", true},                   // leaving
      {"BOB\r\nALICE\r\n", "ALICE\r\nBOB\r\n", true},          // sorted anew
      {"BOB\r\n\r\nCAROL", "BOB\nCAROL\n", true},              // line ends and blank lines
      {"ALICE\r\nBOB\r\n", "ALICE\r\n", false},                // removing another
      {"BOB\r\n", "BOB\r\nEVE\r\n", false},                    // adding another
      {"BOB\r\n", "bob\r\nALICE\r\n", false},                  // changing another
      {"BOB\r\n", "ALICE\r\nALICE\r\nBOB\r\n", false},         // one's name twice
      {"BOB\r\nBOB\r\n", "BOB\r\nALICE\r\n", false},           // a duplicate of another removed
      {"BOB\r\n", "BOB \r\nALICE\r\n", false},                 // another's line changed by a blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayChangeUserList(Guarded, alice, c.before, c.after), c.allowed) << c.before << " -> " << c.after;
    // Administrators (deleting a user with F9) and the open store change any name.
    EXPECT_TRUE(mayChangeUserList(Guarded, boss, c.before, c.after));
    EXPECT_TRUE(mayChangeUserList(Open, alice, c.before, c.after));
  }
}

TEST(StorePolicy, TheListAndCaptureNamesAreNoOwners) {
  for (const char* name : {"USERLIST", "userlist", "USER", "User"}) EXPECT_TRUE(isReservedOwner(name)) << name;
  for (const char* name : {"USERS", "ALICE", "USERLIS"}) EXPECT_FALSE(isReservedOwner(name)) << name;
}

}  // namespace
