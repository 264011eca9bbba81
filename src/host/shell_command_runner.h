// Runs command lines through /bin/sh -c, with the network commands first on PATH.
#pragma once

#include <string>

#include "console/command_runner.h"

namespace corridor {

class ShellCommandRunner final : public CommandRunner {
 public:
  // networkDirectory: the folder whose whoami and logout come first on PATH.
  explicit ShellCommandRunner(std::string networkDirectory);
  bool run(const std::string& commandLine) override;
  const std::string& networkDirectory() const { return network_; }

 private:
  std::string network_;
};

}  // namespace corridor
