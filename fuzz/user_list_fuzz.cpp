// The fuzz input as the user list: read, then written back and read again unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/scripted_console.h"
#include "common/line_search.h"
#include "host/host_files.h"
#include "users/user_registry.h"

using namespace corridor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::ScriptedConsole t;
  const std::string list(reinterpret_cast<const char*>(data), size);
  t.writeFile("userlist.mnu", list);
  auto names = readUserList(t.con);
  for (const auto& n : names)
    if (n.empty()) __builtin_trap();
  // The start's search for one name finds what the reader reads, and nothing else: the names
  // read, and a line made of the input's first bytes, found or not as the reader splits the list.
  using LineSearch = DosFiles::LineSearch;
  for (std::size_t i = 0; i < names.size() && i < 3; ++i)
    if (t.files.findLine("..\\userlist.mnu", names[i]) != LineSearch::Found) __builtin_trap();
  const std::string probe = list.substr(0, std::min<std::size_t>(list.size(), 9));
  FileBuffer reader = FileBuffer::forReading(list);
  bool read = false;
  for (std::string line; !read && reader.readLine(line) == FileError::None;) read = line == probe;
  if (holdsLine(list, probe) != read) __builtin_trap();
  if ((t.files.findLine("..\\userlist.mnu", probe) == LineSearch::Found) != read) __builtin_trap();
  if (!writeUserList(t.con, names)) __builtin_trap();
  auto again = readUserList(t.con);
  std::sort(names.begin(), names.end());
  // A name holding a lone CR or LF splits; anything else must come back as it was.
  bool plain = std::none_of(names.begin(), names.end(),
                            [](const std::string& n) { return n.find_first_of("\r\n") != std::string::npos; });
  if (plain && again != names) __builtin_trap();
  return 0;
}
