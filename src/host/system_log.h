// The program's log lines to syslog (the authentication facility, so journald keeps them with the
// logins), and the failures among them kept to be shown once the screen has ended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/event_log.h"

namespace corridor {

class SystemLog final : public EventLog {
 public:
  // `ident` names the program in every line ("corridor", "cordo").
  explicit SystemLog(const char* ident);
  ~SystemLog() override;
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  void record(LogLevel level, std::string_view line) override;

  // The failures recorded so far, in order, for the user to read once the screen has ended.
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  std::vector<std::string> shown_;
};

// One line as it may go to a log: control characters (a line end in a name from outside) become
// blanks, and it is cut to a length a log line can hold.
std::string logSafe(std::string_view line);

}  // namespace corridor
