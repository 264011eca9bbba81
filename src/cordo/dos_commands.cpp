// more and mem.
#include "cordo/dos_commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

namespace cordo {

namespace {

// Rows a line takes on a terminal `columns` wide: UTF-8 continuation bytes take no column, tabs
// go to the next multiple of eight.
int screenRows(std::string_view line, int columns) {
  int column = 0;
  for (unsigned char c : line) {
    // A carriage return counts for nothing either, so a line ending in CR LF is not measured one
    // column too wide.
    if ((c & 0xC0) == 0x80 || c == '\r') continue;
    // From column 3 a tab goes to 8; from column 8 it goes to 16, not nowhere.
    column = (c == '\t') ? (column / 8 + 1) * 8 : column + 1;
  }
  // An unknown width counts as 80, which also keeps the division below from dividing by zero.
  if (columns <= 0) columns = 80;
  // Rounds up: 81 columns on a width of 80 give (81 + 79) / 80 = 2 rows. An empty line gives 0 and
  // is raised to 1, since its newline still takes a row.
  return std::max(1, (column + columns - 1) / columns);
}

// What must survive from one chunk to the next: the rows filled since the last stop, how the user
// answered, and a line whose end has not arrived yet. pageOutput fills it by position, so the
// order of the fields matters.
struct Pager {
  BatchHost& host;
  TerminalSize size;
  int used = 0;
  bool quit = false;
  bool keysGone = false;
  std::string partial;

  void show(std::string_view line) {
    int height = screenRows(line, size.columns);
    int capacity = size.rows - 1;  // the last row is for the prompt
    // With 24 rows the capacity is 23: after 23 rows one more line brings the prompt. The test on
    // used lets a line taller than the whole screen through on a fresh one, where stopping would
    // gain nothing.
    if (size.rows > 1 && !keysGone && used > 0 && used + height > capacity) {
      host.write(kMorePrompt);
      auto key = host.waitKey();
      // Back to the first column and erase to the end of the row, so that the next line overwrites
      // the prompt.
      host.write("\r\x1b[K");
      if (!key) keysGone = true;
      else if (*key == 'q' || *key == 'Q' || *key == '\x03') {
        quit = true;
        // Leaves just enough room for the line in hand: with capacity 23 and height 1, used
        // becomes 22, then 23 once it is written, and the next line stops again.
        return;
      } else if (*key == '\r' || *key == '\n') used = std::max(0, capacity - height);
      else used = 0;
    }
    host.write(std::string(line) + "\n");
    used += height;
  }

  // Returns false once the user has quit, which tells the source that it need not deliver more.
  bool feed(std::string_view chunk) {
    if (quit) return false;
    // Chunks may break anywhere: "ab" followed by "c\nd" shows "abc" and keeps "d" for the next
    // call.
    partial.append(chunk);
    size_t start = 0;
    for (size_t end; !quit && (end = partial.find('\n', start)) != std::string::npos; start = end + 1)
      show(std::string_view(partial).substr(start, end - start));
    // Done after the loop, because the views given to show point into this string.
    partial.erase(0, start);
    return !quit;
  }
};

std::string withThousands(unsigned long long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: 1234567 gets a comma before index 1 (six left) and index 4
    // (three left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Text wider than its column is returned whole: the row grows crooked, but no digit is lost.
std::string rightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string leftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string kilobytes(unsigned long long kb) { return withThousands(kb) + "K"; }

// "Key:   value kB" lines, values in kB.
std::map<std::string, unsigned long long> readKeyedNumbers(const std::string& path) {
  std::map<std::string, unsigned long long> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    unsigned long long value = 0;
    // Reads the leading number and ignores the unit after it; a line without a number adds no
    // entry.
    if (rest >> value) values[line.substr(0, colon)] = value;
  }
  return values;
}

struct ProcessSize {
  std::string name;
  long pid = 0;
  unsigned long long residentKb = 0;
};

std::vector<ProcessSize> processesOf(const std::string& procDir, unsigned uid) {
  std::vector<ProcessSize> found;
  std::error_code ec;
  // A listing that fails, at the start or midway, ends the loop, and what was found so far is
  // still reported.
  for (std::filesystem::directory_iterator it(procDir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string pidText = it->path().filename().string();
    // Nine digits at most keep the number within what std::stol can return, so the conversion
    // below cannot throw.
    if (pidText.empty() || pidText.size() > 9 || !std::all_of(pidText.begin(), pidText.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) continue;
    // A process may end between the listing and this open; then no line is read, mine stays false
    // and it is left out.
    std::ifstream in(it->path() / "status");
    std::string line, name;
    bool mine = false, hasSize = false;
    unsigned long long rss = 0;
    while (std::getline(in, line)) {
      if (line.rfind("Name:", 0) == 0) {
        name = line.substr(5);
        name.erase(0, name.find_first_not_of(" \t"));
      } else if (line.rfind("Uid:", 0) == 0) {
        std::istringstream ids(line.substr(4));
        unsigned real = 0;
        // The first number on the line is the real user id, the one compared here; the others are
        // not read.
        mine = (ids >> real) && real == uid;
      } else if (line.rfind("VmRSS:", 0) == 0) {
        std::istringstream value(line.substr(6));
        hasSize = static_cast<bool>(value >> rss);
      }
    }
    // Kernel threads have no resident size of their own.
    if (mine && hasSize) found.push_back({name, std::stol(pidText), rss});
  }
  // Equal sizes are ordered by process id, so that ties do not depend on the order of the listing.
  std::sort(found.begin(), found.end(), [](const ProcessSize& a, const ProcessSize& b) {
    return a.residentKb != b.residentKb ? a.residentKb > b.residentKb : a.pid < b.pid;
  });
  return found;
}

constexpr size_t kLargestShown = 10;

}  // namespace

void pageOutput(BatchHost& host, const std::function<void(const ChunkSink&)>& feed) {
  Pager pager{host, host.terminalSize(), 0, false, false, {}};
  feed([&](std::string_view chunk) { return pager.feed(chunk); });
  // The last line may have come without a newline and is still waiting in partial; after a quit it
  // is dropped.
  if (!pager.quit && !pager.partial.empty()) pager.show(pager.partial);
}

std::string memoryReport(const std::string& procDir, unsigned uid, const std::string& userName, bool classify) {
  auto info = readKeyedNumbers(procDir + "/meminfo");
  if (!info.count("MemTotal")) return "\nMemory report not available: cannot read " + procDir + "/meminfo\n";
  unsigned long long total = info["MemTotal"];
  // Without MemAvailable the sum of what can be freed stands in for it; a key that is missing
  // there counts as 0.
  unsigned long long available = info.count("MemAvailable")
                                     ? info["MemAvailable"]
                                     : info["MemFree"] + info["Buffers"] + info["Cached"] + info["SReclaimable"];
  // The values are unsigned: were available above total, the subtraction for the used column would
  // wrap to a huge number.
  available = std::min(available, total);
  unsigned long long swapTotal = info["SwapTotal"], swapFree = std::min(info["SwapFree"], info["SwapTotal"]);

  auto row = [](const std::string& label, unsigned long long t, unsigned long long u, unsigned long long f) {
    // 16 + 3 * 14 = 58 characters, the width of the rule below; a change to one needs the other.
    return leftAligned(label, 16) + rightAligned(kilobytes(t), 14) + rightAligned(kilobytes(u), 14) +
           rightAligned(kilobytes(f), 14) + "\n";
  };
  const std::string rule = "----------------  ------------  ------------  ------------\n";
  std::string out = "\nMemory Type              Total          Used          Free\n" + rule;
  out += row("Memory", total, total - available, available);
  out += row("Swap", swapTotal, swapTotal - swapFree, swapFree);
  out += rule;
  out += row("Total memory", total + swapTotal, total - available + swapTotal - swapFree, available + swapFree);

  if (classify) {
    out += "\nLargest processes of " + userName + ":\n\n";
    out += "  Name                  PID          Size\n";
    out += "  ---------------  --------  ------------\n";
    auto processes = processesOf(procDir, uid);
    // Only ever shortens: resizing a shorter list would fill it up with empty processes.
    if (processes.size() > kLargestShown) processes.resize(kLargestShown);
    for (const auto& p : processes)
      out += "  " + leftAligned(p.name.substr(0, 15), 15) + rightAligned(std::to_string(p.pid), 10) +
             rightAligned(kilobytes(p.residentKb), 14) + "\n";
  }
  return out;
}

}  // namespace cordo
