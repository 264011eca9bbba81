/*
 * Checks that hashPassword and verifyPassword fit together, and that verifyPassword turns down
 * hash strings that are damaged or ask for too much work.
 */
#include <gtest/gtest.h>

#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

TEST(PasswordHash, IsAnArgon2idStringThatVerifiesOnlyItsPassword) {
  const std::string hash = hashPassword("SECRET");
  // rfind from position 0 tests for a prefix. The parameters ask for 7168 KiB of memory, five
  // passes and one lane.
  EXPECT_EQ(hash.rfind("$argon2id$v=19$m=7168,t=5,p=1$", 0), 0u) << hash;
  EXPECT_TRUE(verifyPassword(hash, "SECRET"));
  EXPECT_FALSE(verifyPassword(hash, "secret")) << "the callers upper-case; the hash does not";
  EXPECT_FALSE(verifyPassword(hash, "SECRE"));
  EXPECT_FALSE(verifyPassword(hash, ""));
  EXPECT_NE(hashPassword("SECRET"), hash) << "a fresh salt every time";
}

TEST(PasswordHash, AnEmptyPasswordHasAHashToo) {
  // The empty password is hashed like any other, so it verifies against its own hash and nothing
  // else does.
  const std::string hash = hashPassword("");
  EXPECT_TRUE(verifyPassword(hash, ""));
  EXPECT_FALSE(verifyPassword(hash, "X"));
}

// Hash strings come from files everyone can write to: anything malformed, or asking for absurd
// costs, is refused at once.
TEST(PasswordHash, MalformedOrCostlyHashStringsAreRefused) {
  const std::string good = hashPassword("PW");
  // The + 3 steps over "p=1" and leaves the "$", so other parameters can be put before a genuine
  // salt and hash.
  const std::string tail = good.substr(good.find("p=1$") + 3);  // "$salt$hash"
  const std::string cases[] = {
      "",
      "garbage",
      "$argon2id$",
      "$argon2id$v=19$m=4194304,t=5,p=1" + tail,  // 4 GiB
      "$argon2id$v=19$m=7168,t=4000000000,p=1" + tail,
      "$argon2id$v=19$m=7168,t=0,p=1" + tail,
      "$argon2id$v=19$m=7168,t=5,p=1000" + tail,
      "$argon2id$v=19$m=-1,t=5,p=1" + tail,
      "$argon2id$v=19$m=99999999999999999999999,t=5,p=1" + tail,
      "$argon2i$v=19$m=7168,t=5,p=1" + tail,
      good.substr(0, good.size() - 5),
      good + "AAAA",
      good.substr(0, 20) + std::string(1, '\0') + good.substr(21),
      good + std::string(200, 'A'),
  };
  for (const std::string& h : cases) EXPECT_FALSE(verifyPassword(h, "PW")) << h;
  // The unchanged string still verifies, so the refusals above come from the changes and not from
  // a wrong password.
  EXPECT_TRUE(verifyPassword(good, "PW"));
}

}  // namespace
}  // namespace corridor
