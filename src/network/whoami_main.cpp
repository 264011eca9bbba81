// whoami: who is logged in, on which server and connection, in the one-line form the menu reads.
#include <cstdio>

#include "common/program_options.h"
#include "network/network_identity.h"

namespace {

constexpr const char* kHelp =
    "usage: whoami [--help | --version]\n"
    "Prints who is logged in, on which server and connection, as the Corridor menu reads it:\n"
    "\"You are user ALICE attached to server ACCT1, connection 7.\" Without a session (no\n"
    "CORDO_CONNECTION from cordo) it says so and ends with status 1.\n";

}  // namespace

int main(int argc, char** argv) {
  if (auto option = corridor::programOption(argc, argv)) {
    corridor::answerProgramOption(*option, "whoami", kHelp);
    return 0;
  }
  std::string output;
  const int status = network::whoAmIOutput(output);
  std::fputs(output.c_str(), stdout);
  return status;
}
