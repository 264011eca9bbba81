// A folder of a test's own under the system's temporary directory, removed with all it holds when
// the object goes. Tests run at the same time, so every folder gets a name no other one has.
#pragma once

#include <string>
#include <string_view>

namespace corridor::testing {

class TempFolder {
 public:
  // The folder is named `prefix` and six random characters; std::runtime_error when it cannot be made.
  explicit TempFolder(std::string_view prefix = "corridor");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Without symbolic links, so that it compares equal to what the programs see as their directory.
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace corridor::testing
