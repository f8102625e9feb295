// What the kernel's names and fixed numbers for block devices say of them, as rows. A new
// kind of device named by its driver is a row here.
#pragma once

#include <string_view>

// What a device's name tells, before anything sysfs says of it.
enum class DeviceClass : unsigned char {
  kOptical,  // a CD or DVD drive: always an optical drive, with a disc or none
  kFloppy,   // a floppy drive: removable media whatever its flag says
  kCard,     // an MMC or SD card: an SD card is removable media though its flag is clear
  kMemory,   // a RAM block device
  kLoop,     // a disk image file
};

struct DeviceNameRule {
  std::string_view prefix;  // of the kernel's device name
  DeviceClass device_class;
};

// Sorted by prefix; no prefix starts another, so at most one matches a name.
inline constexpr DeviceNameRule kDeviceNames[] = {
    {"fd", DeviceClass::kFloppy},    // the floppy driver's fd0, fd1, ...
    {"loop", DeviceClass::kLoop},    // loop0, loop1, ...
    {"mmcblk", DeviceClass::kCard},  // mmcblk0, and its partitions mmcblk0p1, ...
    {"ram", DeviceClass::kMemory},   // the RAM disk driver's ram0, ...
    {"sr", DeviceClass::kOptical},   // the SCSI CD driver's sr0, sr1, ...
    {"zram", DeviceClass::kMemory},  // compressed RAM
};

// The card kinds (a card's device/type) that are removable media, as SD cards in a reader are.
inline constexpr std::string_view kRemovableCardTypes[] = {"SD", "SDcombo"};

// The SCSI peripheral type (a disk's device/type) of a CD or DVD drive.
inline constexpr std::string_view kOpticalScsiType = "5";

// The majors whose devices are of one class even where sysfs has no folder for them.
struct DeviceMajorRule {
  unsigned major;
  DeviceClass device_class;
};

inline constexpr DeviceMajorRule kFixedMajors[] = {
    {1, DeviceClass::kMemory},    // the RAM disk driver
    {7, DeviceClass::kLoop},      // loop devices
    {11, DeviceClass::kOptical},  // the SCSI CD driver
};

// The device numbers the drivers of optical and floppy drives always give: a drive whose dev
// file cannot be read keeps its letter with them. srN is minor N of the SCSI CD major; fdN has
// the drive's bits in the minor, two drives a controller and the controller in bit 7.
inline constexpr unsigned kScsiCdromMajor = 11;
inline constexpr unsigned kFloppyMajor = 2;
constexpr unsigned FloppyMinor(unsigned drive) {
  return (drive & 3u) | ((drive & 4u) << 5);
}
