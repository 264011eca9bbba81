// Twenty workstations registering twenty new users at the same moment: twenty real cordo
// sessions, each in its own terminal with its own login, on one menu root. No name may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "e2e_fixture.h"
#include "pty_harness.h"

namespace corridor {
namespace {

using testing::PtySession;

constexpr int Sessions = 20;
constexpr double Budget = 60;  // seconds for the whole test

class RegistrationConcurrency : public testing::CordoFixture {
 protected:
  // Each session's who-am-I names the login its terminal was started with.
  void writeNetwork() override {
    script("net/whoami",
           "echo \"You are user $CORRIDOR_TEST_LOGIN attached to server ACCT1, connection $CORDO_CONNECTION.\"");
  }
  // No menus yet, and an empty user list, as a new host is set up (a store makes a missing list
  // under its own spelling of the name).
  void writeMenus() override { write("root/userlist.mnu", ""); }
  double left() const {
    return Budget - std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }
  // Pumps every session until each shows `text`, within what is left of the budget.
  bool allShow(std::vector<std::unique_ptr<PtySession>>& ptys, const std::string& text) {
    std::vector<bool> seen(ptys.size(), false);
    while (left() > 0) {
      bool all = true;
      for (std::size_t i = 0; i < ptys.size(); ++i) {
        if (seen[i]) continue;
        seen[i] = ptys[i]->waitForText(text, 0.02);
        all = all && seen[i];
      }
      if (all) return true;
    }
    for (std::size_t i = 0; i < ptys.size(); ++i)
      if (!seen[i]) ADD_FAILURE() << "session " << i << " never showed \"" << text << "\":\n" << ptys[i]->output();
    return false;
  }

  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

TEST_F(RegistrationConcurrency, TwentyRegistrationsAtOnceLoseNoName) {
  // Started out of their sorted order, so that the list's order is the program's doing.
  std::vector<std::string> logins;
  for (int i = 0; i < Sessions; ++i) logins.push_back("user" + std::string(1, static_cast<char>('a' + (i * 7) % Sessions)));
  std::vector<std::unique_ptr<PtySession>> ptys;
  for (const std::string& login : logins) ptys.push_back(startCordo({.env = {{"CORRIDOR_TEST_LOGIN", login}}}));
  ASSERT_TRUE(allShow(ptys, "Add user ACCT1/USER"));
  // Every session waits at the question; the answers go out together.
  for (auto& p : ptys) p->sendKeys("y");
  ASSERT_TRUE(allShow(ptys, "Read menu from user?"));
  for (auto& p : ptys) p->sendKeys("\r");
  ASSERT_TRUE(allShow(ptys, "Main Menu:  Your Selection?"));

  std::vector<std::string> owners;
  for (const std::string& l : logins) owners.push_back("USER" + std::string(1, static_cast<char>(l[4] - 'a' + 'A')));
  std::vector<std::string> names = owners;
  std::sort(names.begin(), names.end());
  std::string expected;
  for (const std::string& n : names) expected += n + "\r\n";
  EXPECT_EQ(read("root/userlist.mnu"), expected);
  for (const std::string& n : names) EXPECT_TRUE(std::filesystem::exists(dir_ + "/root/" + n + ".MNU")) << n;

  for (std::size_t i = 0; i < ptys.size(); ++i) {
    EXPECT_NE(ptys[i]->rowText(3).find("ACCT1/" + owners[i] + ","), std::string::npos) << ptys[i]->rowText(3);
    ptys[i]->sendFunctionKey(7);
  }
  for (auto& p : ptys) EXPECT_EQ(p->waitForExit(std::max(1.0, left())), 0);
}

}  // namespace
}  // namespace corridor
