// Password hash strings through libsodium: Argon2id, "$argon2id$v=19$m=...".
#pragma once

#include <string>
#include <string_view>

#include "console/password_hash.h"

namespace corridor {

// A hash string for the (already upper-cased) password, with a fresh salt.
std::string hashPassword(std::string_view password);
// True when the (already upper-cased) entry is the password the hash string was made from.
bool verifyPassword(std::string_view hashString, std::string_view entry);

class SodiumPasswordHasher final : public PasswordHasher {
 public:
  std::string hash(std::string_view password) override { return hashPassword(password); }
  bool verify(std::string_view hashString, std::string_view entry) override {
    return verifyPassword(hashString, entry);
  }
};

}  // namespace corridor
