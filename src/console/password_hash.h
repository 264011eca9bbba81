// Passwords are kept only as Argon2id hash strings of the upper-cased password.
#pragma once

#include <string>
#include <string_view>

namespace corridor {

// A hash string for the (already upper-cased) password, with a fresh salt.
std::string hashPassword(std::string_view password);
// True when the (already upper-cased) entry is the password the hash string was made from.
bool verifyPassword(std::string_view hashString, std::string_view entry);

}  // namespace corridor
