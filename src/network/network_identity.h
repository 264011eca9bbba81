// Who the session is: the login name, the server (this host) and the connection number, as the
// network commands print them and as cordo hands them on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace network {

inline constexpr int kLowestConnection = 1;
inline constexpr int kHighestConnection = 250;
// The environment variable through which cordo passes the connection to everything it starts.
inline constexpr const char* kConnectionVariable = "CORDO_CONNECTION";

// The login name of the real user id; the id's digits when the user database has no entry.
std::string loginName();
// The host name up to its first dot, in capitals.
std::string serverName();
// A connection number written as digits only, 1 to 250; anything else is no connection.
std::optional<int> parseConnectionNumber(std::string_view text);
// The connection of this session, from the environment cordo set.
std::optional<int> sessionConnection();

// "You are user NAME attached to server SERVER, connection N.": the menu program cuts this apart
// at fixed positions, so the form never changes.
std::string whoAmILine(std::string_view name, std::string_view server, int connection);
std::string logoutLine(std::string_view name, std::string_view server, std::optional<int> connection);

inline constexpr const char* kNotAttachedText = "You are not attached to a server.";

// What whoami prints, its line ending included, and its exit status: 0, or 1 without a session.
int whoAmIOutput(std::string& output);

}  // namespace network
