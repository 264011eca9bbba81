// Asking the terminal what it can show: the answers read apart from keys typed meanwhile, the wait
// bounded for a terminal that answers nothing, and the choice auto makes from them in the real
// terminal code, with a scripted terminal answering through a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "console/key_values.h"
#include "host/curses_terminal.h"
#include "host/terminal_probe.h"
#include "pty_harness.h"

namespace corridor {
namespace {

using testing::PtySession;

// ---- The answers ----

TEST(ParseTerminalAnswers, ReadsGraphicsAndSizesAndKeepsKeysApart) {
  struct Case {
    const char* name;
    std::string bytes;
    bool complete, kitty, sixel;
    int cellWidth, cellHeight, areaWidth, areaHeight;
    std::string keys;
  } cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", true, true, false, 0, 0, 0, 0, ""},
      {"xterm as a VT340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true, false, true, 0, 0, 0, 0, ""},
      {"plain xterm", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true, false, false, 0, 0, 0, 0, ""},
      {"a VT132's class is 4, not the sixel attribute", "\x1b[?4;6c", true, false, false, 0, 0, 0, 0, ""},
      {"kitty graphics refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", true, false, true, 0, 0, 0, 0, ""},
      {"sizes", "\x1b[4;400;640t\x1b[6;16;8t\x1b[?1;2c", true, false, false, 8, 16, 640, 400, ""},
      {"keys typed between the answers", "a\x1b[A\x1b_Gi=31;OK\x1b\\b\x1bOB\x1b[?62;4cz", true, true, true, 0, 0, 0, 0,
       "a\x1b[Ab\x1bOBz"},
      {"Esc pressed before an answer", "\x1b\x1b[?62c", true, false, false, 0, 0, 0, 0, "\x1b"},
      {"no device attributes yet", "\x1b[6;16;8t", false, false, false, 8, 16, 0, 0, ""},
      {"nothing", "", false, false, false, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TerminalAnswers a = parseTerminalAnswers(c.bytes, true);
    EXPECT_EQ(a.complete, c.complete) << c.name;
    EXPECT_EQ(a.kittyGraphics, c.kitty) << c.name;
    EXPECT_EQ(a.sixel, c.sixel) << c.name;
    EXPECT_EQ(a.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(a.cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(a.areaWidth, c.areaWidth) << c.name;
    EXPECT_EQ(a.areaHeight, c.areaHeight) << c.name;
    EXPECT_EQ(a.keys, c.keys) << c.name;
  }
}

// The version names the terminal where only whole sixel frames stay exact.
TEST(ParseTerminalAnswers, ReadsTheVersionAndKnowsXtermByIt) {
  struct Case {
    std::string bytes, version;
    bool wholeSixelFrames;
  } cases[] = {
      {"\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4c", "XTerm(379)", true},
      {"\x1bP>|mlterm(3.9.0)\x1b\\\x1b[?63;1;2;3;4;7;29c", "mlterm(3.9.0)", false},
      {"\x1b[?63;1;2;4c", "", false},
      {"\x1bP1$r0m\x1b\\\x1b[?62c", "", false},  // another control string is no version
  };
  for (const Case& c : cases) {
    const TerminalAnswers a = parseTerminalAnswers(c.bytes, true);
    EXPECT_EQ(a.version, c.version) << c.bytes.substr(1);
    EXPECT_EQ(sixelNeedsWholeFrames(a), c.wholeSixelFrames) << c.bytes.substr(1);
    EXPECT_EQ(a.keys, "") << c.bytes.substr(1);
    EXPECT_TRUE(a.complete);
  }
}

TEST(ParseTerminalAnswers, AnAnswerCutOffWaitsForItsRestUntilNothingMoreComes) {
  for (std::string cut : {"\x1b", "\x1b[?62;4", "\x1b_Gi=31;O", "\x1b_Gi=31;OK\x1b"}) {
    TerminalAnswers waiting = parseTerminalAnswers(cut, false);
    EXPECT_FALSE(waiting.complete);
    EXPECT_EQ(waiting.keys, "") << "not yet keys";
    EXPECT_EQ(parseTerminalAnswers(cut, true).keys, cut) << "at the end, what it was: typed";
  }
}

TEST(TerminalQueries, GraphicsQueryFirstAndDeviceAttributesLast) {
  const std::string q = terminalQueries(true);
  EXPECT_EQ(q.rfind("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\", 0), 0u);
  EXPECT_NE(q.find("\x1b[14t"), std::string::npos);
  EXPECT_NE(q.find("\x1b[16t"), std::string::npos);
  EXPECT_EQ(q.substr(q.size() - 3), "\x1b[c");
  EXPECT_EQ(terminalQueries(false).find("\x1b_G"), std::string::npos);
}

// ---- Asking over a descriptor ----

class ProbeOverSocket : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    if (terminal_.joinable()) terminal_.join();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // The terminal's side: waits (bounded) for the queries, then answers in pieces.
  void answerWith(std::vector<std::string> pieces) {
    terminal_ = std::thread([this, pieces] {
      std::string got;
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (got.find("\x1b[c") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds_[1], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(fds_[1], buf, sizeof buf);
        if (n <= 0) return;
        got.append(buf, static_cast<std::size_t>(n));
      }
      queries_ = got;
      for (const std::string& piece : pieces) {
        if (::write(fds_[1], piece.data(), piece.size()) < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  int fds_[2] = {-1, -1};
  std::thread terminal_;
  std::string queries_;
};

TEST_F(ProbeOverSocket, ReadsAnswersThatComeInPiecesAndStopsAtTheDeviceAttributes) {
  answerWith({"\x1b_Gi=31;", "OK\x1b", "\\\x1b[6;20;10t", "q\x1b[?6", "2;4c", "after"});
  // A generous bound: the answers end the wait, not the clock.
  TerminalAnswers a = probeTerminal(fds_[0], true, 5000);
  terminal_.join();
  EXPECT_EQ(queries_, terminalQueries(true));
  EXPECT_TRUE(a.complete);
  EXPECT_TRUE(a.kittyGraphics);
  EXPECT_TRUE(a.sixel);
  EXPECT_EQ(a.cellWidth, 10);
  EXPECT_EQ(a.cellHeight, 20);
  EXPECT_EQ(a.keys, "q");
  // Whatever came after the last answer is still there to be read as keys.
  char buf[16];
  pollfd p{fds_[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(::read(fds_[0], buf, sizeof buf))), "after");
}

TEST_F(ProbeOverSocket, ATerminalThatAnswersNothingEndsTheWaitAtItsBound) {
  answerWith({});
  TerminalAnswers a = probeTerminal(fds_[0], true, 100);
  EXPECT_FALSE(a.complete);
  EXPECT_FALSE(a.kittyGraphics);
  EXPECT_FALSE(a.sixel);
}

// ---- The real terminal code, with a scripted terminal ----

// What the program wrote until `marker` appeared (or 5 s passed), read straight off the terminal's
// side, so the emulator neither sees the queries nor answers them itself.
std::string readUntil(PtySession& pty, std::string_view marker, std::string& seen) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (seen.find(marker) == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{pty.masterFd(), POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[65536];
    ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
    if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EAGAIN) break;
  }
  return seen;
}

enum ChildResult { NoGraphics = 20, Graphics = 10, KeyMatched = 1 };

// In the pseudo-terminal: auto chooses, a frame goes out, the key typed during the questions is
// read, and graphics ends.
int autoChild(const KeyValue& expectedKey) {
  CursesTerminal t;
  t.setGraphics(GraphicsMode::Auto);
  const bool entered = t.enterGraphics();
  if (entered) {
    GraphicsScreen g;
    g.fillBox(100, 100, 300, 200, 12);
    t.showGraphics(g);
  }
  KeyValue key;
  if (t.waitForKey(5)) key = t.readKey();
  if (entered) t.enterText();
  t.shutdown(TextScreen{});
  return (entered ? Graphics : NoGraphics) + (key == expectedKey ? KeyMatched : 0);
}

TEST(AutoGraphics, ChoosesFromTheAnswersAndTheKeyTypedMeanwhileStaysAKey) {
  struct Case {
    const char* name;
    std::string answers;
    KeyValue key;
    int status;
    const char* frameMark;  // what a frame starts with, or null for none
  } cases[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\x\x1b[?62;4;22c", KeyValue("x"), Graphics + KeyMatched, "\x1b_Ga=T"},
      {"sixel", "\x1b[?63;1;2;4;6c\x1bOA", keys::Up, Graphics + KeyMatched, "\x1bP"},
      {"neither", "\x1b[?64;1;2;6;22c" "q", KeyValue("q"), NoGraphics + KeyMatched, nullptr},
      {"no answer at all, a key later", "", KeyValue("x"), NoGraphics + KeyMatched, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty([&] { return autoChild(c.key); });
    std::string out;
    readUntil(pty, "\x1b[c", out);
    ASSERT_NE(out.find(terminalQueries(true)), std::string::npos) << "asked";
    if (!c.answers.empty()) pty.sendKeys(c.answers);
    else pty.sendKeys("x");  // after, or during, the wait: a key either way
    if (c.frameMark) readUntil(pty, c.frameMark, out);
    auto status = pty.waitForExit(10);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
    const std::string all = out + pty.output();
    if (c.frameMark) {
      EXPECT_NE(all.find(c.frameMark), std::string::npos);
    } else {
      EXPECT_EQ(all.find("\x1b_Ga=T"), std::string::npos);
      EXPECT_EQ(all.find("\x1bP"), std::string::npos);
    }
    // Kitty's picture is deleted on leaving; sixels go with the clearing of the screen.
    if (std::string(c.name) == "kitty") {
      EXPECT_NE(all.find("\x1b_Ga=d"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace corridor
