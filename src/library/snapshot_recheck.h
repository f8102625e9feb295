// What a snapshot keeps of the drive layer's letters, so that a letter of that snapshot can be
// checked again later against the mount table, as GetDriveTypeA re-checks the layer's last one.
#pragma once

#include "drive_letters.h"

struct SnapshotRecheck {
  DriveLetters letters;     // each letter's volume as the snapshot's scan saw it, with its identity
  unsigned always_mounted;  // letters a re-check keeps: the drives, and C: found by stat
};

// Keeps what the layer's last snapshot needs for a re-check.
void KeepRecheck(SnapshotRecheck *recheck);

// Whether the volume the snapshot saw at the letter of index (0 for A:) is mounted now, from one
// read of the table; a table that cannot be read leaves the snapshot's answer standing. The
// library's lock must be held: the table is read with the layer's buffer.
bool MountedNow(const SnapshotRecheck &recheck, int index);
