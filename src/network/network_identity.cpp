// The host's stand-ins for the network's idea of a user, a server and a connection.
#include "network/network_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "common/ascii.h"

namespace network {

namespace {

// The who-am-I line is cut at blanks and commas, so a name never carries them (nor control
// characters, which would reach the terminal as they are).
std::string printableWord(std::string_view text) {
  std::string word;
  for (unsigned char c : text) word += (c <= ' ' || c == ',' || c == 127) ? '_' : static_cast<char>(c);
  return word;
}

}  // namespace

namespace {

std::string lookUpLoginName() {
  uid_t uid = getuid();
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return printableWord(found->pw_name);
  return std::to_string(uid);
}

}  // namespace

// Looked up once per process: the user a process runs as does not change, and cordo asks before
// its first menu, so that the menus it forks answer who-am-I without reading the user database.
std::string loginName() {
  static const std::string name = lookUpLoginName();
  return name;
}

std::string serverName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "SERVER";
  std::string name(host);
  name = name.substr(0, name.find('.'));
  if (name.empty()) return "SERVER";
  return printableWord(corridor::toUpperAscii(name));
}

std::optional<int> parseConnectionNumber(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < kLowestConnection || value > kHighestConnection) return std::nullopt;
  return value;
}

std::optional<int> sessionConnection() {
  const char* value = std::getenv(kConnectionVariable);
  if (!value) return std::nullopt;
  return parseConnectionNumber(value);
}

std::string whoAmILine(std::string_view name, std::string_view server, int connection) {
  return "You are user " + std::string(name) + " attached to server " + std::string(server) +
         ", connection " + std::to_string(connection) + ".";
}

int whoAmIOutput(std::string& output) {
  const auto connection = sessionConnection();
  output = (connection ? whoAmILine(loginName(), serverName(), *connection) : std::string(kNotAttachedText)) + "\n";
  return connection ? 0 : 1;
}

std::string logoutLine(std::string_view name, std::string_view server, std::optional<int> connection) {
  std::string line = std::string(name) + " logged out from server " + std::string(server);
  if (connection) line += ", connection " + std::to_string(*connection);
  return line + ".";
}

}  // namespace network
