// What a platform's side of the library lists of the drives, for the snapshot to copy out.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kListedLetterCount = 26;  // A: to Z:

// A field longer than this, less its NUL, is listed empty: no path the kernel's calls take is.
constexpr std::size_t kListedFieldSize = 4096;

struct ListedDrive {
  char letter;
  std::uint32_t type;  // a DRIVE_* code
  // Each empty where the drive has no mount; the text is the platform's until the listing's
  // use returns.
  std::string_view mount_point;
  std::string_view source;
  std::string_view fs_type;
  std::string_view options;  // the mount's own options, as the kernel lists them
  unsigned read_only;        // DRIVE_REPORT_READ_ONLY_* bits
  bool has_device;           // whether major and minor are the drive's device number
  unsigned major;
  unsigned minor;
  bool is_system;  // the drive the system runs from: C: on Linux, the Windows folder's on Windows
};

struct DriveListing {
  int count;
  ListedDrive drives[kListedLetterCount];  // in the order of their letters
};
