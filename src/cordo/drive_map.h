// DOS drive letters and the host directories they stand for, and DOS directory names turned into
// host paths below them.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings_file.h"

namespace cordo {

struct DriveMap {
  // Index 0 is A:. An empty entry is a letter that is not mapped.
  std::array<std::string, 26> roots;
  bool mapped(char letter) const;
  const std::string& root(char letter) const;
};

// C: is "/", F: is the parent of the menu root, every other letter unmapped.
DriveMap defaultDriveMap(const std::string& menuRoot);

// Reads the environment.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// A setting's value and the name an error gives it: from the environment, or the settings file.
using SettingFinder = std::function<std::optional<corridor::SettingValue>(const std::string& variable)>;
// Applies drive_c ... drive_z (CORDO_DRIVE_C ...) over the defaults. A value that is not a
// directory is named in `errors` (one line each) and the default kept.
DriveMap readDriveSettings(const SettingFinder& find, const std::string& menuRoot, std::vector<std::string>& errors);

// A directory on a drive: the letter and the names of the directories below the drive's root, as
// they are spelt on disk.
struct DosDirectory {
  char drive = 'C';
  std::vector<std::string> names;
};

std::string hostPath(const DriveMap& map, const DosDirectory& dir);
// "C:\HOME\ALICE" in the spelling on disk.
std::string dosName(const DosDirectory& dir);

// The drive whose root holds `hostDir` most closely (the longest root that contains it), with the
// names below that root; nothing when no mapped drive contains it. `hostDir` is absolute.
std::optional<DosDirectory> locateOnDrive(const DriveMap& map, const std::string& hostDir);

// Resolves the directory part of a cd line (after any drive prefix) from `from`: a leading "\"
// starts at the drive root (a cd line that begins with "/" is a host path, handled before this), "." stays, ".." goes up but never above the drive root. Each name
// is looked up as written, then ignoring case. Nothing when a directory does not exist.
std::optional<DosDirectory> resolveDirectory(const DriveMap& map, const DosDirectory& from,
                                             std::string_view path);

// The letter as 'A'..'Z' when `c` is a drive letter in either case.
std::optional<char> driveLetter(char c);

}  // namespace cordo
