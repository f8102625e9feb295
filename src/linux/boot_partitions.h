// The boot partitions of the system's own disk, told once the whole table is read.
#pragma once

#include "volume_scan.h"

// Leaves out of the scan's letters every volume that is a boot partition of the disk C: lies
// on: FAT, on the same whole disk as the root's device, at a folder whose name holds a boot
// partition's word. Sysfs is read only when a kept volume is FAT at such a folder.
void SettleBootPartitions(VolumeScan *scan);
