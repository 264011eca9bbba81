// Libraries opened on first use: what a missing one says, and that a present one serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/lazy_library.h"

namespace corridor {
namespace {

int countLinesWith(const std::string& text) {
  const std::vector<std::string> lines = libraryFailures();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST(LazyLibrary, OneThatIsNotThereFailsInOneLineNamingItAndItsUse) {
  LazyLibrary missing("libcorridor-not-installed.so.9", "the test's pictures");
  EXPECT_FALSE(missing.open());
  EXPECT_FALSE(missing.open());  // asked again, it neither opens nor says it twice
  int (*call)(int) = reinterpret_cast<int (*)(int)>(1);
  EXPECT_FALSE(missing.bind(call, "anything"));
  EXPECT_EQ(call, nullptr);
  ASSERT_EQ(countLinesWith("libcorridor-not-installed.so.9"), 1);
  for (const std::string& line : libraryFailures()) {
    if (line.find("libcorridor-not-installed.so.9") == std::string::npos) continue;
    EXPECT_NE(line.find("for the test's pictures: "), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(LazyLibrary, APresentOneServesItsCallsAndNamesOneItLacks) {
  LazyLibrary c("libc.so.6", "the test's strings");
  ASSERT_TRUE(c.open());
  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(c.bind(length, "strlen"));
  EXPECT_EQ(length("corridor"), 8u);
  int (*none)() = nullptr;
  EXPECT_FALSE(c.bind(none, "corridor_no_such_call"));
  EXPECT_EQ(countLinesWith("libc.so.6 for the test's strings: it has no corridor_no_such_call"), 1);
  EXPECT_EQ(countLinesWith("libc.so.6 for the test's strings"), 1);  // nothing said of the call it had
}

}  // namespace
}  // namespace corridor
