// The fuzz input as the settings file, read by every program that reads it: the parse keeps
// nothing with a line end or a blank at its edges, and each reader takes what it gets.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings_file.h"
#include "host/host_settings.h"
#include "network/store_settings.h"

using namespace corridor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SettingsFile file =
      parseSettingsFile(std::string(reinterpret_cast<const char*>(data), size), "/etc/corridor.conf");
  for (const SettingLine& line : file.lines) {
    if (line.key.empty() || line.key.find_first_of("\n=") != std::string::npos) __builtin_trap();
    if (line.value.find('\n') != std::string::npos) __builtin_trap();
    if (!line.value.empty() && (line.value.front() == ' ' || line.value.back() == ' ')) __builtin_trap();
  }
  network::StoreSettings store;
  store.root = "/var/lib/corridor";
  std::vector<std::string> complaints;
  network::applyStoreSettings(file, store, complaints);
  if (store.root.empty() || store.root[0] != '/') __builtin_trap();
  std::ostringstream err;
  HostSettings host = readHostSettings(file, [](const char*) -> const char* { return nullptr; }, err);
  if (!(host.pace > 0)) __builtin_trap();
  return 0;
}
