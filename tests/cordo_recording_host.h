// The tests' face of the batch interpreter's host: everything written and every command asked for
// goes into one transcript, in order; keys and command outputs come from the test.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cordo/batch_interpreter.h"

struct RecordingHost : cordo::BatchHost {
  std::string transcript;
  std::deque<std::optional<char>> keys;  // once empty, the keys have run out
  int keysAsked = 0;
  // What runShellInto delivers for a command, in chunks.
  std::map<std::string, std::vector<std::string>> shellOutput;
  int chunksDelivered = 0;
  std::string memory = "MEM\n";
  cordo::TerminalSize size{0, 80};

  void write(std::string_view text) override { transcript += text; }
  void runShell(const std::string& command, const std::string& directory) override {
    transcript += "{sh " + directory + ": " + command + "}\n";
  }
  void runShellInto(const std::string& command, const std::string& directory,
                    const cordo::ChunkSink& sink) override {
    transcript += "{sh> " + directory + ": " + command + "}\n";
    for (const auto& chunk : shellOutput[command]) {
      ++chunksDelivered;
      if (!sink(chunk)) break;
    }
  }
  void runShellFrom(const std::string& command, const std::string& directory, const std::string& input) override {
    transcript += "{sh< " + directory + ": " + command + " <<" + input + "}\n";
  }
  void readStandardInput(const cordo::ChunkSink& sink) override { sink("from stdin\n"); }
  std::optional<char> waitKey() override {
    ++keysAsked;
    transcript += "{key}";
    if (keys.empty()) return std::nullopt;
    auto key = keys.front();
    keys.pop_front();
    return key;
  }
  std::string memoryReport(bool classify) override { return classify ? "MEM/C\n" : memory; }
  void runLogout() override { transcript += "{logout}\n"; }
  cordo::TerminalSize terminalSize() override { return size; }
};
