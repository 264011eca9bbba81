// The menu waiting for a key: processor time, wake-ups and resident size over a stretch of idle
// seconds, beside dialog --menu idling the same stretch as the baseline.
#include <cstdio>
#include <sstream>
#include <thread>

#include "bench_support.h"

using namespace corridor::bench;
using corridor::testing::PtyOptions;
using corridor::testing::PtySession;

namespace {

constexpr double IdleSeconds = 10;

// As sample fills it, the counters are totals since the process began; as idle returns it,
// cpuSeconds and wakeups cover only the idle stretch.
struct Sample {
  double cpuSeconds = 0;
  long wakeups = 0;
  long rssKiB = 0, hwmKiB = 0;
};

Sample sample(int pid) {
  Sample s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name before this point stands in parentheses and may hold spaces or parentheses
  // itself, so splitting starts after the last one; the first word read is then field 3.
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  // Both times are in clock ticks: at 100 a second, 3 + 2 ticks make 0.05 s.
  s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  // Goes word by word, so values and units of other lines also pass through key and match nothing.
  while (status >> key) {
    long v = 0;
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      status >> v;
      // Both kinds of context switch add up here.
      s.wakeups += v;
    } else if (key == "VmRSS:") {
      status >> s.rssKiB;
    } else if (key == "VmHWM:") {
      status >> s.hwmKiB;
    }
  }
  return s;
}

Sample idle(PtySession& pty) {
  // Lets the start-up drawing finish, so that its work falls before the first sample.
  pty.pump(500);
  Sample before = sample(pty.pid());
  auto start = std::chrono::steady_clock::now();
  while (secondsSince(start) < IdleSeconds) pty.pump(100);  // keep reading, as a terminal does
  Sample after = sample(pty.pid());
  // The memory figures are not differences: hwmKiB is the peak since the process began, start-up
  // included.
  return {after.cpuSeconds - before.cpuSeconds, after.wakeups - before.wakeups, after.rssKiB, after.hwmKiB};
}

}  // namespace

int main() {
  MenuRoot root(1000);
  PtySession menu({BuildDir + "/corridor"}, corridorOptions(root, "auto", "none"));
  if (!menu.waitForText("Your Selection?", 10)) return 1;
  Sample ours = idle(menu);

  PtySession dialog({"dialog", "--menu", "Main Menu", "20", "60", "10", "A", "Run true", "B", "Tools"}, PtyOptions{});
  if (!dialog.waitForText("Run true", 10)) return 1;
  Sample theirs = idle(dialog);

  // For example, 0.01 s of processor time over 10 s is 0.1 %, half the budget.
  const double share = ours.cpuSeconds / IdleSeconds * 100;
  std::printf("idle menu over %.0f s: %.3f %% of one core (budget 0.2 %%, ratio %.2f), %.1f wake-ups a second\n",
              IdleSeconds, share, share / 0.2, static_cast<double>(ours.wakeups) / IdleSeconds);
  std::printf("dialog --menu idle (baseline): %.3f %% of one core, %.1f wake-ups a second\n",
              theirs.cpuSeconds / IdleSeconds * 100, static_cast<double>(theirs.wakeups) / IdleSeconds);
  std::printf("resident size in the menu: %ld KiB now, %ld KiB at most (budget 16384 KiB, ratio %.2f); dialog %ld KiB\n",
              ours.rssKiB, ours.hwmKiB, static_cast<double>(ours.hwmKiB) / 16384, theirs.rssKiB);
  return 0;
}
