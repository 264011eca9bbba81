// Batch lines come from a file anyone with rights on the connection directory can write: taking
// them apart and running them against a host that does nothing must never go wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cordo/batch_interpreter.h"
#include "cordo/batch_line.h"

namespace {

struct NullHost : cordo::BatchHost {
  void write(std::string_view) override {}
  void runShell(const std::string&, const std::string&) override {}
  void runShellInto(const std::string&, const std::string&, const cordo::ChunkSink& sink) override { sink("a\nb\n"); }
  void runShellFrom(const std::string&, const std::string&, const std::string&) override {}
  void readStandardInput(const cordo::ChunkSink& sink) override { sink("c"); }
  std::optional<char> waitKey() override { return ' '; }
  std::string memoryReport(bool) override { return "m\n"; }
  void runLogout() override {}
  cordo::TerminalSize terminalSize() override { return {3, 4}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& raw : cordo::splitBatchLines(text)) {
    cordo::BatchLine line = cordo::parseBatchLine(raw);
    if (line.verb == cordo::BatchVerb::SwitchDrive && (line.argument.size() != 1 || line.argument[0] < 'A' || line.argument[0] > 'Z'))
      std::abort();
    if (!line.pipedFrom.empty() && line.verb != cordo::BatchVerb::More) std::abort();
    if (!line.pipedInto.empty() && line.verb != cordo::BatchVerb::Mem) std::abort();
  }
  // Directories that do not exist: every cd fails, every drive switch but C: is invalid.
  cordo::DriveMap drives;
  drives.roots['C' - 'A'] = "/nonexistent-cordo-fuzz";
  cordo::BatchState state = cordo::startBatchState(drives, "/nonexistent-cordo-fuzz/x");
  NullHost host;
  cordo::runBatch(state, text, host);
  return 0;
}
