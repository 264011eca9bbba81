// Password hash strings through libsodium: Argon2id with a small memory cost, so checking a
// password keeps the program within its memory budget.
#include "host/sodium_password_hasher.h"

#include <sodium.h>

#include <charconv>
#include <cstring>
#include <optional>

#include "host/lazy_library.h"

namespace corridor {

namespace {

constexpr unsigned long long OpsLimit = 5;
constexpr std::size_t MemLimit = 7 * 1024 * 1024;
// A hash string is only checked when what it asks for is within reason: a file of the shared menu
// root must not be able to make the program take gigabytes or hours.
constexpr unsigned long MaxMemoryKiB = 64 * 1024;
constexpr unsigned long MaxPasses = 32;
constexpr unsigned long MaxLanes = 8;
constexpr std::string_view Prefix = "$argon2id$v=19$m=";

// libsodium's calls, opened at the first password to hash or check; null when it cannot serve.
struct SodiumCalls {
  decltype(&::crypto_pwhash_str_alg) hashString;
  decltype(&::crypto_pwhash_str_verify) verifyString;
};

const SodiumCalls* sodium() {
  static const std::optional<SodiumCalls> calls = []() -> std::optional<SodiumCalls> {
    LazyLibrary library(CORRIDOR_SODIUM_LIBRARY, "passwords");
    SodiumCalls c{};
    decltype(&::sodium_init) start = nullptr;
    if (!library.bind(start, "sodium_init") || !library.bind(c.hashString, "crypto_pwhash_str_alg") ||
        !library.bind(c.verifyString, "crypto_pwhash_str_verify"))
      return std::nullopt;
    if (start() < 0) {
      library.fail("it does not start");
      return std::nullopt;
    }
    return c;
  }();
  return calls ? &*calls : nullptr;
}

// Reads "NAME=number" at the front of `rest` and moves past it and the character after it.
bool takeParameter(std::string_view& rest, std::string_view name, char after, unsigned long& value) {
  if (rest.substr(0, name.size()) != name) return false;
  rest.remove_prefix(name.size());
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc{} || end == rest.data() || end == rest.data() + rest.size() || *end != after) return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
  return true;
}

// "$argon2id$v=19$m=M,t=T,p=P$salt$hash" with bounded costs.
bool acceptableHashString(std::string_view h) {
  if (h.empty() || h.size() >= crypto_pwhash_STRBYTES || h.find('\0') != std::string_view::npos) return false;
  if (h.substr(0, Prefix.size()) != Prefix) return false;
  std::string_view rest = h.substr(Prefix.size() - 2);  // from "m="
  unsigned long m = 0, t = 0, p = 0;
  if (!takeParameter(rest, "m=", ',', m) || !takeParameter(rest, "t=", ',', t) || !takeParameter(rest, "p=", '$', p))
    return false;
  return m <= MaxMemoryKiB && t >= 1 && t <= MaxPasses && p >= 1 && p <= MaxLanes;
}

}  // namespace

std::string hashPassword(std::string_view password) {
  const SodiumCalls* calls = sodium();
  if (!calls) return {};  // no hash, which no entry matches and no dialog stores
  char out[crypto_pwhash_STRBYTES];
  if (calls->hashString(out, password.data(), password.size(), OpsLimit, MemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};  // out of memory: an empty hash, which no entry matches
  return std::string(out);
}

bool verifyPassword(std::string_view hashString, std::string_view entry) {
  if (!acceptableHashString(hashString)) return false;
  const SodiumCalls* calls = sodium();
  if (!calls) return false;
  // libsodium reads the hash string as a C string of its own fixed size.
  char str[crypto_pwhash_STRBYTES] = {};
  std::memcpy(str, hashString.data(), hashString.size());
  return calls->verifyString(str, entry.data(), entry.size()) == 0;
}

}  // namespace corridor
