// What the system keeps in its own places that is no user's drive, as rows: in a package's
// folder, below a state folder, in scratch space or in a hidden folder, a disk or a share is a
// drive wherever it is mounted, but RAM, an image mounted from a file and a union of folders
// are the system's machinery, which on Windows lives inside C: or has no letter. A new kind of
// machinery is a row here and a line of docs/rules.md's table, which a test compares.
#pragma once

#include <string_view>

#include "rules/device_names.h"
#include "rules/vocabulary.h"

// The kinds of filesystem that are the system's own in its places: RAM, and unions of folders.
inline constexpr FsKind kMachineryKinds[] = {FsKind::kMemory, FsKind::kUnion};

// The classes of block device that are images or RAM, not disks: a loop device's file, a RAM
// disk. Told by the kernel's fixed numbers, which the line carries (see kFixedMajors).
inline constexpr DeviceClass kMachineryDeviceClasses[] = {DeviceClass::kLoop, DeviceClass::kMemory};

// A hidden folder: a path component that starts with this, below a user's place, is a
// program's own (a cache, a sandbox, a tool's state), not a place a user keeps drives.
inline constexpr std::string_view kHiddenFolderMark = "/.";
