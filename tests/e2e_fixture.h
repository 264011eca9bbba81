// What every end-to-end test of cordo stands on: a folder of its own with a menu root, a network
// folder and a runtime folder (the session folder is run/corridor, the connection folder
// run/corridor/7), the network's who-am-I and logout stood in for by scripts, and the real cordo
// started in a pseudo-terminal on them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pty_harness.h"
#include "temp_folder.h"

namespace corridor::testing {

// What one start of cordo differs in.
struct CordoRun {
  std::vector<std::string> prefix{};  // a command cordo runs under (faketime)
  std::string audio = "none";         // CORDO_AUDIO
  std::string graphics = "none";      // CORDO_GRAPHICS
  std::vector<std::pair<std::string, std::string>> env{};  // on top of the CORDO_ settings
  std::vector<std::string> args{};    // cordo's own arguments
};

class CordoFixture : public ::testing::Test {
 protected:
  // A new folder for the test with root/, net/ and run/ in it, then the two hooks below.
  void SetUp() override;

  // The fake network; by default ALICE on connection 7 of ACCT1, and a logout that does nothing.
  virtual void writeNetwork();
  // The test's own menu files.
  virtual void writeMenus() {}

  // Paths are relative to the test's folder.
  void write(const std::string& rel, const std::string& bytes);
  std::string read(const std::string& rel);
  void script(const std::string& rel, const std::string& body);  // a shell script its owner may run
  bool exists(const std::string& rel);
  // net/whoami answering for `user` on connection 7 of ACCT1.
  void whoami(const std::string& user);

  // cordo as a user starts it, on the test's menu root and network folder.
  std::unique_ptr<PtySession> startCordo(const CordoRun& run = {});

  TempFolder folder_{"corridor-e2e"};
  std::string dir_ = folder_.path();  // the test's folder
};

}  // namespace corridor::testing
