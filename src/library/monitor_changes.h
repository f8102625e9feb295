// What changed between two snapshots, as the monitors of both platforms tell it: letter masks,
// bit 0 for A:, as Windows' dbcv_unitmask gives them.
#pragma once

#include "drive_report.h"

struct DriveChanges {
  unsigned arrived;
  unsigned left;
  unsigned changed;
};

// The letters that arrived, left, or stayed with another type, mount or device between before
// and after.
DriveChanges ChangesBetween(const drive_report_snapshot *before,
                            const drive_report_snapshot *after);

bool AnyChange(const DriveChanges &changes);

// Writes the changes into the fields of *change that its size says the caller has room for;
// false, with nothing written, when it is null or too small for this interface's first fields.
bool FillChange(const DriveChanges &changes, drive_report_change *change);

// A monitor's read on both platforms: the changes from *last_read to latest written into
// *change, and latest made the last read, the one before released. Returns 1 when something
// changed, 0 when nothing did.
int ReadChanges(drive_report_snapshot **last_read, drive_report_snapshot *latest,
                drive_report_change *change);
