// The menu as a login starts it maps only what drawing it needs: the saver's, the sound's and the
// passwords' libraries come in when they are first used.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "protected_menus.h"
#include "scripted_console.h"

namespace corridor {
namespace {


// The libraries by the names their files start with; glib and pcre2 come only with chafa, zlib
// only with libpng.
const std::vector<std::string> LazyLibraries = {"libsodium.", "libasound.", "libchafa.", "libglib-2.0.",
                                                "libpcre2-8.", "libpng16.", "libz."};

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file names of the shared objects a process has mapped.
std::vector<std::string> mappedObjects(int pid) {
  std::vector<std::string> names;
  std::istringstream maps(readAll("/proc/" + std::to_string(pid) + "/maps"));
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    const std::string name = line.substr(slash + 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool maps(const std::vector<std::string>& objects, const std::string& prefix) {
  return std::any_of(objects.begin(), objects.end(), [&](const std::string& o) { return o.rfind(prefix, 0) == 0; });
}

// The process of the login that draws the menu: among cordo's children (the store's helper is one
// too) the first that calls itself the menu, as ps shows it.
int menuProcess(int cordo) {
  std::istringstream children(readAll("/proc/" + std::to_string(cordo) + "/task/" + std::to_string(cordo) + "/children"));
  for (int pid; children >> pid;)
    if (readAll("/proc/" + std::to_string(pid) + "/comm") == "corridor\n") return pid;
  return 0;
}

class EndToEndLazyLibraries : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    // A protected main menu, as F5 leaves it: the password is asked before the menu is shown.
    std::string menu;
    {
      testing::ScriptedConsole t;
      ASSERT_TRUE(testing::writeMenuThroughWriter(t, "ALICE", MainMenuPath, {{"Say hello", "", "echo hello"}}, true));
      menu = t.readFile("ALICE.MNU");
    }
    write("root/ALICE.MNU", menu);
  }
};

TEST_F(EndToEndLazyLibraries, TheFirstScreenMapsNoneAndAPasswordBringsInOnlyItsOwn) {
  // The sound left to choose its device, as most logins do: nothing plays, so nothing opens.
  auto pty = startCordo({.audio = "auto", .graphics = "none"});
  ASSERT_TRUE(pty->waitForText("Enter Current Password", 10)) << pty->output();
  const int menu = menuProcess(pty->pid());
  ASSERT_GT(menu, 0);
  const std::vector<std::string> asking = mappedObjects(menu);
  for (const std::string& library : LazyLibraries) EXPECT_FALSE(maps(asking, library)) << library;

  // The password checked against its hash: libsodium now, and still nothing of the saver or the sound.
  pty->sendKeys(toLowerAscii(testing::TestPassword) + "\r");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->rowText(6).find("Say hello"), std::string::npos);
  const std::vector<std::string> opened = mappedObjects(menu);
  EXPECT_TRUE(maps(opened, "libsodium.")) << "the password was checked without libsodium?";
  for (const std::string& library : LazyLibraries)
    if (library != "libsodium.") {
      EXPECT_FALSE(maps(opened, library)) << library;
    }
}

// The file of a library this test program has mapped itself, by the start of its name.
std::string libraryFile(const std::string& prefix) {
  std::istringstream maps(readAll("/proc/self/maps"));
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0) return line.substr(line.find('/'));
  }
  return {};
}

class EndToEndMissingLibrary : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello"}}));
  }
};

TEST_F(EndToEndMissingLibrary, TheSaverRunsInTextAndTheLibraryIsNamedWhenTheMenuEnds) {
  // libpng made unreadable for this login alone: /dev/null over its file in a mount namespace of
  // its own, which only root may make.
  const std::string png = libraryFile("libpng16.");
  ASSERT_FALSE(png.empty());
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
  auto pty = startCordo({.prefix = {"unshare", "-m", "sh", "-c", "mount --bind /dev/null \"$0\" && exec \"$@\"", png},
                         .graphics = "kitty"});
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  // Space starts the saver: with no PNG encoder for kitty, the text saver with its running line.
  pty->sendKeys(" ");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(25).find("Screensaver") != std::string::npos; }, 5))
      << pty->output();
  EXPECT_EQ(pty->output().find("\x1b_G"), std::string::npos) << "a kitty picture was sent";
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
  EXPECT_NE(pty->output().find("corridor: cannot use libpng16.so.16 for the saver's kitty and recorded frames: "),
            std::string::npos)
      << pty->output();
}

}  // namespace
}  // namespace corridor
