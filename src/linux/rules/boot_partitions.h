// What tells a boot partition of the system's own disk mounted where a user's drives are: the
// automounter mounts a partition it finds unmounted at a folder named by its label, so a
// machine that boots from one disk and keeps its boot partition unmounted (a media player
// started from an SD card with its system on a USB disk, a multi-boot manager's other systems)
// shows it among the sticks. Windows gives the boot partitions of its system disk no letter.
// A new row is a line of docs/rules.md's table, which a test compares.
#pragma once

#include <string_view>

// The types the boot firmware reads: a boot partition is FAT.
inline constexpr std::string_view kBootPartitionTypes[] = {"msdos", "vfat"};

// The words in a boot partition's label, as the folder the automounter names by it shows, in
// any case: "BOOT", "bootfs", "system-boot", "prjboot0", "EFI". A FAT partition of the system
// disk named otherwise is a user's (an e-reader's or a camera's storage shared over USB).
inline constexpr std::string_view kBootLabelWords[] = {"boot", "efi"};
