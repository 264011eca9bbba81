/*
 * Makes a uniquely named directory for a test and deletes it again.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace corridor::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
  std::string name = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make " + name + ": " + std::strerror(errno));
  path_ = fs::canonical(name).string();
}

TempFolder::~TempFolder() {
  // Failures go into ec, since an exception leaving a destructor would end the program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace corridor::testing
