// A snapshot as the library hands it to its caller: one allocation holding the drives and
// their text, which the caller releases.
#pragma once

#include <cstddef>

#include "drive_listing.h"
#include "drive_report.h"

// Copies a listing out into a new snapshot, with room for state_size bytes of the platform's
// own state for later re-checks (see SnapshotState); nullptr when there is no memory for it.
drive_report_snapshot *CopyListing(const DriveListing &listing, std::size_t state_size = 0);

// The room for the platform's state that CopyListing made, for the platform to fill in once
// and read after; null when it asked for none.
void *SnapshotState(const drive_report_snapshot *snapshot);

// The number of the snapshot's drive at letter (either case), or -1 when it has none there.
int SnapshotDriveOfLetter(const drive_report_snapshot *snapshot, char letter);
