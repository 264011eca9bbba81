// The menu as a login starts it maps only what drawing it needs: the saver's, the sound's and the
// passwords' libraries come in when they are first used.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtySession;
using testing::TermKey;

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
// too) the one with curses mapped.
int menuProcess(int cordo) {
  std::istringstream children(readAll("/proc/" + std::to_string(cordo) + "/task/" + std::to_string(cordo) + "/children"));
  for (int pid; children >> pid;)
    if (maps(mappedObjects(pid), "libncursesw.")) return pid;
  return 0;
}

class EndToEndLazyLibraries : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello"}}));
  }
};

TEST_F(EndToEndLazyLibraries, TheFirstScreenMapsNoneAndAPasswordBringsInOnlyItsOwn) {
  // The sound left to choose its device, as most logins do: nothing plays, so nothing opens.
  auto pty = startCordo({.audio = "auto", .graphics = "none"});
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  const int menu = menuProcess(pty->pid());
  ASSERT_GT(menu, 0);
  const std::vector<std::string> atStart = mappedObjects(menu);
  for (const std::string& library : LazyLibraries) EXPECT_FALSE(maps(atStart, library)) << library;

  // A password set with F5 is hashed: libsodium now, and still nothing of the saver or the sound.
  pty->sendFunctionKey(5);
  ASSERT_TRUE(pty->waitForText("SECURITY SETTINGS", 5)) << pty->output();
  pty->sendKeys(" ");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->cell(10, 61).text == "x"; }, 5)) << pty->rowText(10);
  pty->sendKey(TermKey::Enter);
  ASSERT_TRUE(pty->waitForText("Enter New Password", 5)) << pty->output();
  pty->sendKeys("hush\r");
  ASSERT_TRUE(pty->waitForText("Repeat New Password", 5)) << pty->output();
  pty->sendKeys("hush\r");
  ASSERT_TRUE(pty->waitUntil([&] { return read("root/ALICE.MNU").rfind('\x1d', 0) == 0; }, 10)) << pty->output();
  const std::vector<std::string> afterPassword = mappedObjects(menu);
  EXPECT_TRUE(maps(afterPassword, "libsodium.")) << "the hash was made without libsodium?";
  for (const std::string& library : LazyLibraries)
    if (library != "libsodium.") EXPECT_FALSE(maps(afterPassword, library)) << library;
}

}  // namespace
}  // namespace corridor
