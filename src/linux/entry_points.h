// The drive layer's entry points beyond the two kernel calls it answers.
#pragma once

#include "system_calls.h"

// Makes GetLogicalDrives and GetDriveTypeA use system (nullptr for the real one) and forgets
// the snapshot taken from the one before, with the table it kept open.
void UseDriveSystem(const DriveSystem *system);
