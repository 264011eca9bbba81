// Passwords are kept only as hash strings of the upper-cased password. The real hasher is
// src/host/sodium_password_hasher (Argon2id).
#pragma once

#include <string>
#include <string_view>

namespace corridor {

class PasswordHasher {
 public:
  virtual ~PasswordHasher() = default;
  // A hash string for the (already upper-cased) password, with a fresh salt; empty when none could
  // be made, which no entry matches.
  virtual std::string hash(std::string_view password) = 0;
  // True when the (already upper-cased) entry is the password the hash string was made from.
  virtual bool verify(std::string_view hashString, std::string_view entry) = 0;
};

}  // namespace corridor
