#include "drive_type_name.h"

namespace {

// Indexed by code: the codes the platform defines are exactly 0 to 6.
constexpr const char *kDriveTypeNames[] = {
    "DRIVE_UNKNOWN",      // 0
    "DRIVE_NO_ROOT_DIR",  // 1
    "DRIVE_REMOVABLE",    // 2
    "DRIVE_FIXED",        // 3
    "DRIVE_REMOTE",       // 4
    "DRIVE_CDROM",        // 5
    "DRIVE_RAMDISK",      // 6
};

constexpr std::uint32_t kDriveTypeCount = sizeof kDriveTypeNames / sizeof kDriveTypeNames[0];

}  // namespace

const char *DriveTypeName(std::uint32_t code) {
  // Unsigned comparison, so codes with the top bit set fall back too.
  return code < kDriveTypeCount ? kDriveTypeNames[code] : "(Invalid)";
}
