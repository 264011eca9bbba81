// The network commands: whoami's line must cut apart at the fixed positions the menu uses, and both
// commands take the connection from the environment cordo sets.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "common/ascii.h"
#include "file_bytes.h"
#include "network/network_identity.h"

extern char** environ;

namespace {

// A status of -1 means that the command could not be started or did not exit by itself, for
// example because a signal ended it.
struct Output {
  std::string text;
  int status = -1;
};

// Runs a network command with CORDO_CONNECTION set to `connection` (unset when null).
Output runNetworkCommand(const std::string& name, const char* connection) {
  std::string program = std::string(CORRIDOR_BUILD_DIR) + "/network/" + name;
  // The process id keeps test runs going on at the same time from writing to one file.
  std::string outFile = testing::TempDir() + "network-" + name + "-" + std::to_string(getpid());
  std::vector<std::string> env;
  // The test's own environment is passed on without any CORDO_CONNECTION it may hold, so that null
  // really means unset and a given value is the sole entry of that name.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("CORDO_CONNECTION=", 0) != 0) env.emplace_back(*e);
  if (connection) env.push_back(std::string("CORDO_CONNECTION=") + connection);
  // These pointers lead into the strings of env, so env must not change from here until the spawn.
  // The list has to end with a null pointer.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is standard output; what the command writes to standard error is not captured.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {program.data(), nullptr};
  pid_t pid;
  Output out;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) return out;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The output file is complete only once the command has ended, so the wait comes before the
  // read.
  waitpid(pid, &status, 0);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  out.text = corridor::testing::readFileBytes(outFile);
  std::remove(outFile.c_str());
  return out;
}

TEST(WhoamiCommand, LineCutsApartAtTheMenusFixedPositions) {
  Output out = runNetworkCommand("whoami", "17");
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.text.back(), '\n');
  EXPECT_EQ(out.text.find('\n'), out.text.size() - 1);  // exactly one line
  std::string line = out.text.substr(0, out.text.size() - 1);
  EXPECT_EQ(line, network::whoAmILine(network::loginName(), network::serverName(), 17));

  // The menu's reading: field 1 up to the comma, upper-cased; the name after 13 characters up to
  // the blank before "ATTACHED "; the server 7 characters after "SERVER"; field 2's number after
  // 11 characters.
  size_t comma = line.find(',');
  ASSERT_NE(comma, std::string::npos);
  std::string field1 = corridor::toUpperAscii(line.substr(0, comma));
  size_t attached = field1.find("ATTACHED ");
  size_t server = field1.find("SERVER");
  ASSERT_NE(attached, std::string::npos);
  ASSERT_NE(server, std::string::npos);
  EXPECT_EQ(field1.substr(0, 13), "YOU ARE USER ");
  // For the name alice, "ATTACHED " starts at 19: 13 characters of lead-in, 5 of name and a blank.
  // So 19 - 14 = 5 characters are the name.
  EXPECT_EQ(field1.substr(13, attached - 14), corridor::toUpperAscii(network::loginName()));
  // "SERVER" is six characters and a blank follows, hence 7. The name is compared as it is because
  // serverName() already gives capitals.
  EXPECT_EQ(field1.substr(server + 7), network::serverName());
  std::string field2 = line.substr(comma + 1);
  field2.erase(0, field2.find_first_not_of(' '));
  // "connection " is 11 characters long; the full stop that ends the line stays with the number.
  EXPECT_EQ(field2.substr(11), "17.");
}

TEST(WhoamiCommand, WithoutAConnectionSaysSoAndFails) {
  // The cast gives the list one element type, which a bare nullptr beside string literals would
  // not. The values are unset, empty, the two neighbours of the range 1 to 250, and numbers with a
  // letter, a sign or a blank attached.
  for (const char* value : {static_cast<const char*>(nullptr), "", "0", "251", "12a", "-3", " 5"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    Output out = runNetworkCommand("whoami", value);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.text, "You are not attached to a server.\n");
  }
}

TEST(LogoutCommand, SaysWhoLoggedOutFromWhere) {
  Output out = runNetworkCommand("logout", "3");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.text, network::logoutLine(network::loginName(), network::serverName(), 3) + "\n");
  EXPECT_EQ(network::logoutLine("alice", "ACCT1", 3), "alice logged out from server ACCT1, connection 3.");
  // Without a connection number the line loses the whole ", connection N" part but keeps its full
  // stop.
  EXPECT_EQ(network::logoutLine("alice", "ACCT1", std::nullopt), "alice logged out from server ACCT1.");
}

TEST(NetworkIdentity, ServerNameIsTheFirstLabelInCapitals) {
  // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts it
  // off.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // In a host name without a dot, find gives npos and substr keeps the whole name.
  std::string expected = corridor::toUpperAscii(std::string(host).substr(0, std::string(host).find('.')));
  EXPECT_EQ(network::serverName(), expected);
  // The menu cuts whoami's line at blanks and at the comma, so either character inside a name
  // would shift the fields.
  EXPECT_EQ(network::serverName().find_first_of(" ,"), std::string::npos);
  EXPECT_EQ(network::loginName().find_first_of(" ,"), std::string::npos);
}

TEST(NetworkIdentity, ConnectionNumbersAreOneToTwoHundredFifty) {
  EXPECT_EQ(network::parseConnectionNumber("1"), 1);
  EXPECT_EQ(network::parseConnectionNumber("250"), 250);
  // Leading zeros are accepted, while signs, blanks and letters are not. 99999999999 is there
  // because it does not fit in 32 bits.
  EXPECT_EQ(network::parseConnectionNumber("007"), 7);
  for (const char* bad : {"", "0", "251", "99999999999", "+5", "5 ", "x"}) EXPECT_EQ(network::parseConnectionNumber(bad), std::nullopt) << bad;
}

}  // namespace
