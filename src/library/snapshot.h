// A snapshot as the library hands it to its caller: one allocation holding the drives and
// their text, which the caller releases.
#pragma once

#include "drive_listing.h"
#include "drive_report.h"

// Copies a listing out into a new snapshot; nullptr when there is no memory for it.
drive_report_snapshot *CopyListing(const DriveListing &listing);
