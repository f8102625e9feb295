// The rules for C:, the system's own volume, as rows.
#pragma once

#include <string_view>

#include "kernel_api.h"

// C:, the letter of the filesystem at "/", as on Windows.
inline constexpr int kSystemLetter = 'C' - 'A';

// A type the system's volume answers as another: it is a fixed disk whatever it lives on (a
// Raspberry Pi's SD card, a stick the system was installed to).
struct SystemTypeRule {
  UINT device_type;
  UINT answered;
};

inline constexpr SystemTypeRule kSystemTypeRules[] = {
    {DRIVE_REMOVABLE, DRIVE_FIXED},
};

// Mount sources that name the kernel's boot root, which an image-based system moves aside
// once it has mounted its real root: wherever it is then mounted, it is C:'s own.
inline constexpr std::string_view kBootRootSources[] = {"/dev/root"};
