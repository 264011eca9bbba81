// more and mem: the pager stops every screenful and can be quit, and the memory report reads the
// host's figures from a /proc tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cordo/dos_commands.h"
#include "cordo/terminal_host.h"
#include "cordo_recording_host.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string numberedLines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// RecordingHost::waitKey writes {key} itself, so this string also fixes the order: prompt, wait
// for a key, then carriage return and erase to the line's end, so that the next text starts on a
// clean row.
constexpr const char* kPrompt = "-- More --{key}\r\x1b[K";

void pageTenLines(RecordingHost& host) {
  cordo::pageOutput(host, [](const cordo::ChunkSink& sink) {
    // Lines cut across chunks, and a last line without its line end.
    std::string text = numberedLines(1, 10);
    text.pop_back();
    sink(text.substr(0, 13));
    sink(text.substr(13));
  });
}

TEST(MoreCommand, StopsEveryScreenfulAndFollowsTheKeys) {
  struct Case {
    int rows;
    std::deque<std::optional<char>> keys;
    std::string transcript;
  };
  const Case cases[] = {
      // five rows: four lines and the prompt; a blank shows the next screenful, q ends it
      {5, {' ', 'q'}, numberedLines(1, 4) + kPrompt + numberedLines(5, 8) + kPrompt},
      // Enter shows one more line
      {5, {'\r', 'x', ' '}, numberedLines(1, 4) + kPrompt + numberedLines(5, 5) + kPrompt + numberedLines(6, 9) + kPrompt +
                                numberedLines(10, 10)},
      // once the keys run out the rest goes by without stopping
      {5, {}, numberedLines(1, 4) + kPrompt + numberedLines(5, 10)},
      // output that is not a terminal is never stopped
      {0, {'q'}, numberedLines(1, 10)},
      // everything fits: no prompt
      {24, {'q'}, numberedLines(1, 10)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.rows);
    RecordingHost host;
    host.size = {k.rows, 80};
    host.keys = k.keys;
    pageTenLines(host);
    EXPECT_EQ(host.transcript, k.transcript);
  }
}

// At 10 columns, 25 characters fill three rows, all that a four-row screen leaves beside the
// prompt. The pager must therefore stop before "next", although only one line has been written.
TEST(MoreCommand, LongLinesTakeTheirWrappedRows) {
  RecordingHost host;
  host.size = {4, 10};
  host.keys = {'q'};
  cordo::pageOutput(host, [](const cordo::ChunkSink& sink) { sink(std::string(25, 'x') + "\nnext\n"); });
  EXPECT_EQ(host.transcript, std::string(25, 'x') + "\n" + kPrompt);
}

// Three rows hold two lines and the prompt. The prompt appears only once a third line arrives, so
// the third chunk meets the q, the sink returns false and the remaining three are left
// undelivered.
TEST(MoreCommand, QuittingStopsReadingTheProducer) {
  RecordingHost host;
  host.size = {3, 80};
  host.keys = {'q'};
  host.shellOutput["yes"] = {"y\n", "y\n", "y\n", "y\n", "y\n", "y\n"};
  cordo::pageOutput(host, [&](const cordo::ChunkSink& sink) { host.runShellInto("yes", "/", sink); });
  EXPECT_EQ(host.chunksDelivered, 3);
}

// On the real host a producer that never ends is ended by quitting: the pipe closes under it.
TEST(MoreCommand, QuittingEndsAnEndlessShellProducer) {
  cordo::TerminalHost real("");
  size_t seen = 0;
  // The sink refuses more after 100000 bytes. If the host ignored that answer, this call would
  // never return, so a failure shows as a hang. Chunks can overshoot the limit, hence the
  // comparison with at least.
  real.runShellInto("yes", "/", [&](std::string_view chunk) {
    seen += chunk.size();
    return seen < 100000;
  });
  EXPECT_GE(seen, 100000u);
}

class MemCommand : public ::testing::Test {
 protected:
  void file(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(proc + "/" + name).parent_path());
    std::ofstream(proc + "/" + name) << text;
  }
  // Only the real and effective ids, the first two on the Uid line, are the given uid. An empty
  // rss leaves out the VmRSS line, as Linux does for kernel threads.
  void process(int pid, const std::string& name, unsigned uid, const std::string& rss) {
    std::string text = "Name:\t" + name + "\nState:\tS (sleeping)\nUid:\t" + std::to_string(uid) + "\t" +
                       std::to_string(uid) + "\t0\t0\n";
    if (!rss.empty()) text += "VmRSS:\t" + rss + " kB\n";
    file(std::to_string(pid) + "/status", text);
  }
  corridor::testing::TempFolder folder{"cordo-proc"};
  std::string proc = folder.path();
};

// Use is total less MemAvailable: 16,000,000 - 4,000,000 = 12,000,000. MemFree is far smaller, so
// using it by mistake would show. The total row adds memory and swap.
TEST_F(MemCommand, ShowsMemoryAndSwapInUseAndFree) {
  file("meminfo", "MemTotal:       16000000 kB\nMemFree:          100000 kB\nMemAvailable:    4000000 kB\n"
                  "SwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n");
  std::string report = cordo::memoryReport(proc, 1000, "alice", false);
  EXPECT_NE(report.find("Memory             16,000,000K   12,000,000K    4,000,000K\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Swap                2,000,000K      500,000K    1,500,000K\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Total memory       18,000,000K   12,500,000K    5,500,000K\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("alice"), std::string::npos);
}

// Free is MemFree, Buffers and Cached together: 100 + 50 + 150 = 300, which leaves 700 in use.
TEST_F(MemCommand, WithoutMemAvailableCountsCachesAsFree) {
  file("meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 150 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
  EXPECT_NE(cordo::memoryReport(proc, 0, "u", false).find("Memory                  1,000K          700K          300K\n"),
            std::string::npos);
}

TEST_F(MemCommand, ClassifyListsTheUsersLargestProcesses) {
  file("meminfo", "MemTotal: 1000 kB\nMemAvailable: 500 kB\n");
  process(10, "small", 1000, "100");
  process(11, "big", 1000, "90000");
  process(12, "theirs", 1001, "500000");
  process(13, "kthread", 1000, "");
  process(14, "a-very-long-process-name", 1000, "2000");
  // This entry has the right uid and the largest size, so it would head the list if folders whose
  // names are not numbers were read.
  file("self/status", "Name:\tnot-a-pid\nUid:\t1000\nVmRSS:\t999999 kB\n");
  std::string report = cordo::memoryReport(proc, 1000, "alice", true);
  size_t big = report.find("  big                    11       90,000K\n");
  // The name column keeps 15 characters, so the longer name is cut there.
  size_t longName = report.find("  a-very-long-pro        14        2,000K\n");
  size_t small = report.find("  small                  10          100K\n");
  EXPECT_NE(report.find("Largest processes of alice:"), std::string::npos) << report;
  ASSERT_NE(big, std::string::npos) << report;
  ASSERT_NE(longName, std::string::npos) << report;
  ASSERT_NE(small, std::string::npos) << report;
  // The positions found in the report grow down the page, so these two comparisons check the order
  // from largest to smallest.
  EXPECT_LT(big, longName);
  EXPECT_LT(longName, small);
  EXPECT_EQ(report.find("theirs"), std::string::npos);
  EXPECT_EQ(report.find("kthread"), std::string::npos);
  EXPECT_EQ(report.find("not-a-pid"), std::string::npos);
}

// The fixture writes no meminfo of its own, so the report finds an empty folder here and must give
// a message instead of figures.
TEST_F(MemCommand, SaysSoWhenTheFiguresCannotBeRead) {
  EXPECT_NE(cordo::memoryReport(proc, 0, "u", true).find("Memory report not available"), std::string::npos);
}

}  // namespace
