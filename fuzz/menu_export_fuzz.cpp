// The fuzz input as an export of a user's menus: whatever reads must write back to a text that
// reads to the very same files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "network/admin_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  network::MenuExport menus, again;
  std::string error;
  if (!network::readMenuExport(std::string(reinterpret_cast<const char*>(data), size), menus, error)) return 0;
  if (!network::readMenuExport(network::writeMenuExport(menus), again, error)) __builtin_trap();
  if (again.owner != menus.owner || again.files != menus.files) __builtin_trap();
  return 0;
}
