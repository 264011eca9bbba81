// whoami: who is logged in, on which server and connection, in the one-line form the menu reads.
#include <cstdio>

#include "network/network_identity.h"

int main() {
  auto connection = network::sessionConnection();
  if (!connection) {
    std::puts(network::kNotAttachedText);
    return 1;
  }
  std::puts(network::whoAmILine(network::loginName(), network::serverName(), *connection).c_str());
  return 0;
}
