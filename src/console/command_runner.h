// Runs command lines through /bin/sh -c, with the network commands first on PATH.
#pragma once

#include <string>

namespace corridor {

class CommandRunner {
 public:
  // networkDirectory: the folder whose whoami and logout come first on PATH.
  explicit CommandRunner(std::string networkDirectory);
  // Runs one line in the current directory and waits. Returns false only when the shell could not
  // be started; the command's own exit status is not reported.
  bool run(const std::string& commandLine);
  const std::string& networkDirectory() const { return network_; }

 private:
  std::string network_;
};

}  // namespace corridor
