// One line found in a text as the menu program's reader splits it, whole or a block at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/line_search.h"
#include "host/host_files.h"
#include "temp_folder.h"

namespace corridor {
namespace {

// What readLine gives, the reader every other part of the program uses.
bool readerHolds(const std::string& text, const std::string& line) {
  FileBuffer buffer = FileBuffer::forReading(text);
  for (std::string read; buffer.readLine(read) == FileError::None;)
    if (read == line) return true;
  return false;
}

bool fileHolds(const testing::TempFolder& folder, const std::string& text, const std::string& line) {
  const std::string path = folder.file("list");
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_EQ(::write(out, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(out);
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool found = false;
  EXPECT_EQ(findLineInFile(in, line, found), 0);
  ::close(in);
  return found;
}

TEST(LineSearch, FindsWhatTheReaderReadsWholeAndAcrossBlocks) {
  constexpr std::size_t Block = 64 * 1024;
  std::vector<std::string> texts = {"", "\n", "\r", "\r\n", "ALICE", "ALICE\r", "ALICE\r\r\n", "XALICE\nALICEX\n",
                                    "BOB\r\nALICE\r\n\r\nANNA\nZED", "ALICE\rBOB\n", "\nALICE\n\n"};
  // The name where one block ends and the next begins, its line end either side of the seam.
  for (std::size_t shift = 0; shift < 9; ++shift)
    for (const char* end : {"\r\n", "\n", ""}) {
      std::string filler(Block - 4 + shift, 'U');
      filler[filler.size() / 2] = '\n';
      texts.push_back(filler + "\nALICE" + end + "ZED\n");
    }
  // A line longer than a block that ends in the name, and one that is the name after it.
  texts.push_back(std::string(3 * Block, 'X') + "ALICE\r\nBOB\n");
  texts.push_back(std::string(3 * Block, 'X') + "\r\nALICE\r\n");
  texts.push_back(std::string(Block - 1, 'X') + "\r\nALICE");
  texts.push_back(std::string(Block, 'X') + "\rALICE\r\n");

  testing::TempFolder folder("line-search");
  for (const std::string& text : texts)
    for (const std::string line : {"ALICE", "ALICE\r", "", "ZED", "BOB", "ALICE\nZED", "LICE", "X"}) {
      const bool expected = readerHolds(text, line);
      const std::string what = "text of " + std::to_string(text.size()) + " bytes ending \"" +
                               text.substr(text.size() > 12 ? text.size() - 12 : 0) + "\", line \"" + line + "\"";
      EXPECT_EQ(holdsLine(text, line), expected) << what;
      EXPECT_EQ(fileHolds(folder, text, line), expected) << what;
    }
}

}  // namespace
}  // namespace corridor
