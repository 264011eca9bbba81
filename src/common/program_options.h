// The two options every program of Corridor answers before anything else, and does nothing else
// then: --help and --version. Includes nothing of the project.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#ifndef CORRIDOR_VERSION
#define CORRIDOR_VERSION "1.0"
#endif

namespace corridor {

inline constexpr std::string_view kProductVersion = CORRIDOR_VERSION;

enum class ProgramOption { Help, Version };

// The first --help or --version among the arguments after argv[0]; nothing when there is none.
inline std::optional<ProgramOption> programOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i] ? argv[i] : "";
    if (a == "--help") return ProgramOption::Help;
    if (a == "--version") return ProgramOption::Version;
  }
  return std::nullopt;
}

// Prints the help text or "NAME (Corridor) VERSION" on standard output; the program then ends with 0.
inline void answerProgramOption(ProgramOption option, std::string_view name, std::string_view help) {
  if (option == ProgramOption::Help)
    std::fwrite(help.data(), 1, help.size(), stdout);
  else
    std::printf("%.*s (Corridor) %.*s\n", static_cast<int>(name.size()), name.data(),
                static_cast<int>(kProductVersion.size()), kProductVersion.data());
  std::fflush(stdout);
}

}  // namespace corridor
