// logout: says the session is over; cordo ends right after it, and with it the login when cordo is
// the login shell.
#include <cstdio>

#include "common/program_options.h"
#include "network/network_identity.h"

namespace {

constexpr const char* kHelp =
    "usage: logout [--help | --version]\n"
    "Says that the Corridor session is over (\"ALICE logged out from server ACCT1 connection 7.\").\n"
    "A menu batch's line \"logout\" runs it, and cordo ends right after it.\n";

}  // namespace

int main(int argc, char** argv) {
  // Asking for help must never end anything.
  if (auto option = corridor::programOption(argc, argv)) {
    corridor::answerProgramOption(*option, "logout", kHelp);
    return 0;
  }
  std::puts(network::logoutLine(network::loginName(), network::serverName(), network::sessionConnection()).c_str());
  return 0;
}
