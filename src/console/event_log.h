// What the program tells the host's log: logins, registrations, deletions, refused passwords and
// every failure it meets. One line each, never a password or a hash. The host sends the lines to
// syslog; the scripted console of the tests keeps them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corridor {

enum class LogLevel { Notice, Warning, Failure };

class EventLog {
 public:
  virtual ~EventLog() = default;
  virtual void record(LogLevel level, std::string_view line) = 0;
};

// Where a console sends its lines until it is given a log: nowhere.
class NoEventLog final : public EventLog {
 public:
  void record(LogLevel, std::string_view) override {}
};

// Keeps every line, for the tests and for a program that shows its failures after the screen ends.
class KeptEventLog : public EventLog {
 public:
  struct Entry {
    LogLevel level;
    std::string line;
  };
  void record(LogLevel level, std::string_view line) override { entries.push_back({level, std::string(line)}); }
  std::vector<Entry> entries;
};

}  // namespace corridor
