// logout: says the session is over; cordo ends right after it, and with it the login when cordo is
// the login shell.
#include <cstdio>

#include "network/network_identity.h"

int main() {
  std::puts(network::logoutLine(network::loginName(), network::serverName(), network::sessionConnection()).c_str());
  return 0;
}
