// Which drive letter each volume of a scan gets, and which of them a mount shows later.
#pragma once

#include <string_view>

#include "kernel_api.h"
#include "mount_table_reader.h"
#include "volume.h"
#include "volume_scan.h"

struct DriveLetters {
  DWORD mask;        // bit n set: letter 'A' + n has a volume
  DWORD drive_mask;  // the letters of optical and floppy drives, there with a medium or none
  // Each letter's volume, and the identity that tells it apart when its number is a stand-in
  // (a drive's or a floppy's needs none), kept in the letters' own pool: a copy of the scan's
  // identities that letters take, so that a new scan leaves the letters as they were.
  IdentifiedVolume of[kDriveLetterCount];
  IdentityPool identities;
  // The scan's tree of another system, whose mounts a re-check judges as the scan did.
  HostTree host_tree;
};

// The mount point of the letter at index as its volume was seen; empty for a drive, a floppy,
// C: found by stat, and a mount point too long to keep.
std::string_view MountPointOfLetter(const DriveLetters &letters, int index);

// C: for the filesystem at "/"; A: and B: for floppy drives, then floppies; D: to Z: for the
// optical drives, then the other volumes in table order, less those that are C:'s own and
// those the table's family makes the system's. A view takes its letter for the volume it shows.
// Written in place: the letters are as large as the scan, and the layer runs on a small stack.
void LettersOfScan(const VolumeScan &scan, DriveLetters *letters);

// Marks in mounted (one flag a letter) the letters whose volume the line shows as it was seen,
// or whose automount point it is: a bind of one folder of a volume does not keep its letter.
void MarkLettersShown(const MountLine &line, const DriveLetters &letters, bool *mounted);
