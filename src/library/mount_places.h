// Where each volume a scan keeps is mounted, kept as the scan reads the table, so that a
// snapshot names each letter's mount point, source and filesystem type from the one read.
#pragma once

#include <string_view>

#include "drive_letters.h"
#include "volume_scan.h"

// The fields of one kept mount, each empty when it is too long for its room.
struct MountPlace {
  std::string_view mount_point;
  std::string_view source;
  std::string_view fs_type;
  std::string_view options;  // the mount's own options
  unsigned read_only = 0;    // DRIVE_REPORT_READ_ONLY_* bits, from the mount's and the filesystem's
};

// Forgets the places of the scan before.
void ClearMountPlaces();

// A KeptMountObserver: keeps where the volume is mounted. C:'s place is its last mount at "/";
// any other volume's is the first mount it was kept at.
void KeepMountPlace(const MountEntry &mount, const Volume &volume, bool is_root,
                    const VolumeScan &scan, void *context);

// Where the letter at index (0 for A:) of the letters is mounted; every field empty for a
// letter whose volume no kept mount showed (a drive without a medium, C: found by stat). The
// text lives until the places are cleared.
MountPlace PlaceOfLetter(const DriveLetters &letters, int index);
