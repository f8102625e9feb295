// What sysfs says about the block device behind a device number.
#pragma once

#include "drive_kind.h"

// Reads the facts for device major:minor from the sysfs tree mounted at sys_root ("/sys" on a
// running system). The paths it reads are made from the device numbers and the names sysfs
// itself lists; a device number sysfs does not know is not a block device.
DeviceFacts ReadDeviceFacts(const char *sys_root, unsigned major, unsigned minor);
