// The batch interpreter's face on the real machine: cordo's terminal, /bin/sh, /proc and the
// network logout command.
#pragma once

#include <string>

#include "cordo/batch_host.h"

namespace cordo {

class TerminalHost : public BatchHost {
 public:
  // logoutCommand: the path of the network logout program, run without a shell.
  explicit TerminalHost(std::string logoutCommand) : logout_(std::move(logoutCommand)) {}

  void write(std::string_view text) override;
  void runShell(const std::string& command, const std::string& directory) override;
  void runShellInto(const std::string& command, const std::string& directory, const ChunkSink& sink) override;
  void runShellFrom(const std::string& command, const std::string& directory, const std::string& input) override;
  void readStandardInput(const ChunkSink& sink) override;
  std::optional<char> waitKey() override;
  std::string memoryReport(bool classify) override;
  void runLogout() override;
  TerminalSize terminalSize() override;

 private:
  std::string logout_;
};

}  // namespace cordo
