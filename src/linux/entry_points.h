// The drive layer's entry points beyond the two kernel calls it answers.
#pragma once

#include "drive_letters.h"
#include "kernel_api.h"
#include "system_calls.h"
#include "volume_scan.h"

// Makes GetLogicalDrives and GetDriveTypeA use system (nullptr for the real one) and forgets
// the snapshot taken from the one before, with the table it kept open.
void UseDriveSystem(const DriveSystem *system);

// GetLogicalDrives' work, for a caller that wants the failure's own error number: takes a new
// snapshot from one read of the table, telling observer (unless null) of each mount whose
// volume the scan keeps. Returns 0, or a negative errno (or kTableNotRegularFile), with the
// snapshot before kept, and the table open only when there is one.
int TakeDriveSnapshot(KeptMountObserver observer, void *context);

// The last snapshot taken: each letter's volume, and the type found for it then (index 0 for
// A:). Only the letters of its mask have one.
const DriveLetters &SnapshotLetters();
UINT SnapshotType(int index);
// Whether the last snapshot found C: by stat("/"), the table listing no mount there: such a C:
// stays mounted whatever a re-check of the table shows.
bool SnapshotRootByStat();
