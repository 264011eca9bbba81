// What the benchmarks share: a menu root the size of a real site, the programs run in a
// pseudo-terminal, and medians.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "file_bytes.h"
#include "pty_harness.h"
#include "temp_folder.h"

namespace corridor::bench {

namespace fs = std::filesystem;

inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

inline std::string menuFile(const std::vector<std::array<std::string, 3>>& items, const std::string& title = "") {
  std::vector<std::string> lines;
  if (!title.empty()) lines.push_back(title);
  for (int i = 0; i < 26; ++i)
    for (int f = 0; f < 3; ++f) lines.push_back(i < static_cast<int>(items.size()) ? items[i][f] : "");
  for (int c : {7, 7, 7, 0, 0, 7}) lines.push_back(" " + std::to_string(c) + " ");
  return crlf(lines);
}

// The login name as the built-in whoami reports it, in capitals and cut to eight.
inline std::string loginOwner() {
  const passwd* pw = ::getpwuid(::getuid());
  return corridor::toUpperAscii(pw ? pw->pw_name : std::to_string(::getuid())).substr(0, 8);
}

// A menu root of `users` registered users with a menu each, the current login among them; with
// `menus` given, only the first that many names and the login have a menu (a million files would
// take minutes to make and gigabytes of disk).
class MenuRoot {
 public:
  explicit MenuRoot(int users, int menus = -1) {
    std::vector<std::string> names;
    for (int i = 1; i < users; ++i) {
      char n[16];
      std::snprintf(n, sizeof n, "U%05d", i);
      names.push_back(n);
    }
    names.push_back(owner());
    std::sort(names.begin(), names.end());
    std::ofstream(dir_ / "userlist.mnu", std::ios::binary) << crlf(names);
    const std::string menu = menuFile({{"Run true", "", "true"}, {"Tools", "", "SUB-MENU"}, {"List", "C:\\tmp", "ls"}});
    for (std::size_t i = 0; i < names.size(); ++i)
      if (menus < 0 || static_cast<int>(i) < menus || names[i] == owner())
        std::ofstream(dir_ / (names[i] + ".MNU"), std::ios::binary) << menu;
    std::ofstream(dir_ / (owner() + ".B"), std::ios::binary) << menuFile({{"Inner", "", "true"}, {"Two", "", "true"}}, "Tools");
  }
  std::string path() const { return dir_.string(); }
  std::string owner() const { return loginOwner(); }
  // The state a hand-off leaves: back on sub-menu B, slot 2.
  void leaveState(int connection) { leaveStateIn(dir_.string(), connection); }
  // The same in a session folder of its own, where cordo keeps the connection folders now.
  void leaveStateIn(const std::string& session, int connection) {
    fs::create_directories(fs::path(session) / std::to_string(connection));
    std::ofstream(fs::path(session) / std::to_string(connection) / (owner() + ".tmp"), std::ios::binary)
        << crlf({owner(), "B", " 2 ", " 7 ", " 7 ", " 7 ", " 0 ", " 0 ", " 7 "});
  }

 private:
  testing::TempFolder folder_{"corridor-bench"};
  fs::path dir_ = folder_.path();
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

inline double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

inline const std::string BuildDir = CORRIDOR_BUILD_DIR;

// corridor started as cordo starts it: in the menu root, on connection 1, with the built-in
// network commands.
inline testing::PtyOptions corridorOptions(const MenuRoot& root, const std::string& audio, const std::string& graphics) {
  testing::PtyOptions o;
  o.workingDir = root.path();
  o.env = {{"CORDO_NETWORK", BuildDir + "/network"}, {"CORDO_CONNECTION", "1"}, {"CORDO_AUDIO", audio},
           {"CORDO_GRAPHICS", graphics}};
  return o;
}

// The frames the program recorded (CORDO_GRAPHICS=record:DIR), in their order.
inline std::vector<std::string> recordedFrames(const std::string& dir) {
  std::vector<std::string> files;
  if (fs::is_directory(dir))
    for (const auto& f : fs::directory_iterator(dir)) files.push_back(f.path().string());
  std::sort(files.begin(), files.end());  // the numbers are zero-padded
  return files;
}

// The saver's effect of hot key `key` recorded for `seconds` into a folder of a menu root of ten
// users, which lasts as long as the program; the folder.
inline std::string recordEffect(const std::string& key, double seconds) {
  static MenuRoot root(10);
  const std::string dir = root.path() + "/frames";
  fs::create_directories(dir);
  testing::PtySession pty({BuildDir + "/corridor"}, corridorOptions(root, "none", "record:" + dir));
  if (!pty.waitForText("Your Selection?", 10)) return {};
  pty.sendKeys(" ");
  pty.pump(500);
  pty.sendKeys(key);
  const auto start = std::chrono::steady_clock::now();
  while (secondsSince(start) < seconds) pty.pump(20);
  return dir;
}

// The frames a breakdown tool looks at, from its arguments KEY|DIR [KEEP_DIR]: a folder of
// recorded frames, or the effect of that hot key recorded for BENCH_SECONDS (5), kept in KEEP_DIR
// where given, to compare builds on.
inline std::vector<std::string> framesToBreakDown(int argc, char** argv) {
  std::string dir = argv[1];
  if (!fs::is_directory(dir)) {
    const char* s = std::getenv("BENCH_SECONDS");
    dir = recordEffect(dir, s ? std::atof(s) : 5);
    if (argc > 2) {
      fs::copy(dir, argv[2]);
      dir = argv[2];
    }
  }
  std::printf("%s: ", dir.c_str());
  return recordedFrames(dir);
}

}  // namespace corridor::bench
