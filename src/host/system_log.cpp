/*
 * Sends lines to syslog with control characters blanked and the length cut, and keeps failures in
 * memory in that same form.
 */
#include "host/system_log.h"

#include <syslog.h>

namespace corridor {

namespace {

constexpr std::size_t MaxLineBytes = 900;

constexpr struct {
  LogLevel level;
  int priority;
} kPriorities[] = {
    {LogLevel::Notice, LOG_NOTICE},
    {LogLevel::Warning, LOG_WARNING},
    {LogLevel::Failure, LOG_ERR},
};

}  // namespace

std::string logSafe(std::string_view line) {
  std::string out(line.substr(0, MaxLineBytes));
  // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and being
  // blanked.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

SystemLog::SystemLog(const char* ident) { ::openlog(ident, LOG_PID, LOG_AUTHPRIV); }

SystemLog::~SystemLog() { ::closelog(); }

void SystemLog::record(LogLevel level, std::string_view line) {
  const std::string safe = logSafe(line);
  // A level without an entry in the table goes out as a notice.
  int priority = LOG_NOTICE;
  for (const auto& p : kPriorities)
    if (p.level == level) priority = p.priority;
  ::syslog(LOG_AUTHPRIV | priority, "%s", safe.c_str());
  if (level == LogLevel::Failure) shown_.push_back(safe);
}

}  // namespace corridor
