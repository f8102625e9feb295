// Fuzzes the sysfs reader through the drive system seam: the input makes a small sysfs tree of
// block devices (each one's uevent, removable flag, device/type and dev file, its partitions'
// disks and the devices beneath it in slaves/), chooses each file's contents, and makes reads
// short, interrupted or failing. Every device is then read twice: with its files served
// cleanly, and with the input's faults. A fault may make a type unknown, never another type;
// short and interrupted reads change nothing; and a drive's failing dev file moves no other
// drive's letter. The shapes at the reader's bounds come too: uevents padded to the room's
// exact edge, device names at their room's edge, type, removable and dev files a byte away
// from the kernel's shape, and listings whose records end at a read's end or run past it.
// Checked: a uevent that fits is read as it would be without its padding, and one that does
// not, or that names a device longer than any, is unknown; a type or flag not as the kernel
// writes it makes a disk unknown; a dev file not as written gives no known number; names
// that are no drive's move no drive; and a listing whose record runs past the read fails.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "filesystem_kind.h"
#include "fixture_system.h"
#include "media_drives.h"
#include "sysfs_files.h"
#include "sysfs_reader.h"
#include "system_calls.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// What a file's reads do.
// kRecordPastRead is a listing's: the last record it gives says it is 8 bytes longer than the
// read, as the kernel's 8-byte aligned records would.
enum class Fault {
  kNone,
  kOpenFails,
  kReadFails,
  kShortReads,
  kInterrupted,
  kListFails,
  kRecordPastRead
};

struct File {
  std::string text;
  Fault fault = Fault::kNone;
  bool present = true;
  bool kernel = true;      // the text is the kernel's
  bool malformed = false;  // the text is a byte or so away from the kernel's shape
};

struct Device {
  std::string name;
  unsigned major;
  unsigned minor;
  int disk;  // for a partition, the device it is part of; -1 for a disk
  File uevent, removable, type, dev;
  std::string unpadded_uevent;  // the kernel's uevent without its padding line
  // The name slaves/ folders list it by: its own, or one the input makes about the room's edge
  // for a device name, so that a name too long for the room is seen in slaves/ alone.
  std::string listed_as;
  std::vector<int> beneath;  // the devices in its slaves/
  Fault slaves_fault = Fault::kNone;
};

std::vector<Device> devices;
bool with_faults;
// Names class/block lists besides the devices': no drive's, with records of the lengths the
// input chooses, so that a listing's records end anywhere about a read's end.
std::vector<std::string> fillers;
Fault class_block_fault;
bool without_padding;  // serve the kernel's uevents without their padding
bool without_fillers;  // list no fillers

// An open file of the fake system: its text and how far it was read, or a folder's records.
struct Open {
  bool used;
  std::string text;
  std::size_t at;
  Fault fault;
  bool interrupted;
};
Open opens[16];
constexpr int kFirstFd = 100;

const char *const kSysRoot = "/fz";

// The device a folder path names, and the rest of the path after it; -1 when none.
int DeviceOfPath(std::string path, std::string *rest) {
  int device = -1;
  const std::string by_number = std::string(kSysRoot) + "/dev/block/";
  const std::string by_name = std::string(kSysRoot) + "/class/block/";
  std::string tail;
  if (path.compare(0, by_number.size(), by_number) == 0) {
    tail = path.substr(by_number.size());
    const std::size_t slash = tail.find('/');
    const std::string number = tail.substr(0, slash);
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (number == std::to_string(devices[i].major) + ":" + std::to_string(devices[i].minor)) {
        device = static_cast<int>(i);
      }
    }
    tail = slash == std::string::npos ? "" : tail.substr(slash + 1);
  } else if (path.compare(0, by_name.size(), by_name) == 0) {
    tail = path.substr(by_name.size());
    const std::size_t slash = tail.find('/');
    const std::string name = tail.substr(0, slash);
    for (std::size_t i = 0; i < devices.size(); ++i) {
      if (name == devices[i].name) {
        device = static_cast<int>(i);
      }
    }
    tail = slash == std::string::npos ? "" : tail.substr(slash + 1);
  } else {
    return -1;
  }
  // Walk down: ".." to a partition's disk, "slaves/NAME" to a device beneath.
  while (device >= 0 && !tail.empty()) {
    if (tail.compare(0, 3, "../") == 0 || tail == "..") {
      device = devices[device].disk;
      tail = tail.size() > 2 ? tail.substr(3) : "";
    } else if (tail.compare(0, 7, "slaves/") == 0) {
      const std::string after = tail.substr(7);
      const std::size_t slash = after.find('/');
      const std::string name = after.substr(0, slash);
      int below = -1;
      for (const int index : devices[device].beneath) {
        if (devices[index].listed_as == name) {
          below = index;
        }
      }
      device = below;
      tail = slash == std::string::npos ? "" : after.substr(slash + 1);
    } else {
      break;
    }
  }
  *rest = tail;
  return device;
}

int OpenSlot(const std::string &text, Fault fault) {
  for (int i = 0; i < 16; ++i) {
    if (!opens[i].used) {
      opens[i] = Open{true, text, 0, with_faults ? fault : Fault::kNone, false};
      return kFirstFd + i;
    }
  }
  errno = EMFILE;
  return -1;
}

int FakeOpen(const char *path, int flags) {
  const std::string text = path;
  if (text == std::string(kSysRoot) + "/class/block" && (flags & O_DIRECTORY) != 0) {
    std::vector<std::string> names = {".", ".."};
    for (std::size_t i = 0; i < devices.size() || (!without_fillers && i < fillers.size()); ++i) {
      if (!without_fillers && i < fillers.size()) {
        names.push_back(fillers[i]);
      }
      if (i < devices.size()) {
        names.push_back(devices[i].name);
      }
    }
    return OpenSlot(DirectoryRecords(names), class_block_fault);
  }
  std::string rest;
  const int index = DeviceOfPath(text, &rest);
  if (index < 0) {
    errno = ENOENT;
    return -1;
  }
  const Device &device = devices[index];
  if (rest == "slaves" && (flags & O_DIRECTORY) != 0) {
    if (device.beneath.empty()) {
      errno = ENOENT;
      return -1;
    }
    std::vector<std::string> names = {".", ".."};
    for (const int below : device.beneath) {
      names.push_back(devices[below].listed_as);
    }
    if (with_faults && device.slaves_fault == Fault::kOpenFails) {
      errno = EACCES;
      return -1;
    }
    return OpenSlot(DirectoryRecords(names), device.slaves_fault);
  }
  const File *file = rest == "uevent"        ? &device.uevent
                     : rest == "removable"   ? &device.removable
                     : rest == "device/type" ? &device.type
                     : rest == "dev"         ? &device.dev
                                             : nullptr;
  if (file == nullptr || !file->present) {
    errno = ENOENT;
    return -1;
  }
  if (with_faults && file->fault == Fault::kOpenFails) {
    errno = EIO;
    return -1;
  }
  if (file == &device.uevent && without_padding && file->kernel) {
    return OpenSlot(device.unpadded_uevent, file->fault);
  }
  return OpenSlot(file->text, file->fault);
}

Open *Slot(int fd) {
  Check(fd >= kFirstFd && fd < kFirstFd + 16 && opens[fd - kFirstFd].used);
  return &opens[fd - kFirstFd];
}

int FakeClose(int fd) {
  Slot(fd)->used = false;
  return 0;
}

ssize_t FakeRead(int fd, void *buffer, std::size_t size) {
  Open *open = Slot(fd);
  if (open->fault == Fault::kReadFails) {
    errno = EIO;
    return -1;
  }
  if (open->fault == Fault::kInterrupted && !open->interrupted) {
    open->interrupted = true;
    errno = EINTR;
    return -1;
  }
  open->interrupted = false;
  std::size_t length = open->text.size() - open->at;
  length = length < size ? length : size;
  if (open->fault == Fault::kShortReads && length > 1) {
    length = 1;
  }
  std::memcpy(buffer, open->text.data() + open->at, length);
  open->at += length;
  return static_cast<ssize_t>(length);
}

ssize_t FakeReadDirectory(int fd, void *buffer, std::size_t size) {
  Open *open = Slot(fd);
  if (open->fault == Fault::kListFails || open->fault == Fault::kReadFails) {
    errno = EIO;
    return -1;
  }
  // Whole records only, as the kernel gives them.
  std::size_t length = 0;
  while (open->at + length < open->text.size()) {
    dirent64 header;
    std::memcpy(&header, open->text.data() + open->at + length, offsetof(dirent64, d_name));
    if (length + header.d_reclen > size) {
      break;
    }
    length += header.d_reclen;
    if (open->fault == Fault::kShortReads) {
      break;
    }
  }
  std::memcpy(buffer, open->text.data() + open->at, length);
  if (open->fault == Fault::kRecordPastRead && length > 0 &&
      open->at + length == open->text.size()) {
    std::size_t last = 0;  // the last record's start in the buffer
    for (std::size_t at = 0; at < length;) {
      last = at;
      unsigned short record;
      std::memcpy(&record, static_cast<char *>(buffer) + at + offsetof(dirent64, d_reclen),
                  sizeof record);
      at += record;
    }
    unsigned short record;
    char *field = static_cast<char *>(buffer) + last + offsetof(dirent64, d_reclen);
    std::memcpy(&record, field, sizeof record);
    record = static_cast<unsigned short>(record + 8);
    std::memcpy(field, &record, sizeof record);
  }
  open->at += length;
  return static_cast<ssize_t>(length);
}

int FakeDuplicateAbove(int fd, int) {
  return fd;
}

const DriveSystem kFuzzSystem = {
    "/nonexistent", kSysRoot, FakeOpen, FakeClose, FakeRead,           FakeReadDirectory,
    nullptr,        nullptr,  nullptr,  nullptr,   FakeDuplicateAbove,
};

Fault PickFault(FuzzedDataProvider &input, bool listing = false) {
  switch (input.ConsumeIntegralInRange<int>(0, 12)) {
    case 5:
      return listing ? Fault::kRecordPastRead : Fault::kNone;
    case 0:
      return Fault::kOpenFails;
    case 1:
      return Fault::kReadFails;
    case 2:
      return Fault::kShortReads;
    case 3:
      return Fault::kInterrupted;
    case 4:
      return Fault::kListFails;
    default:
      return Fault::kNone;
  }
}

bool FailingFault(Fault fault) {
  return fault == Fault::kOpenFails || fault == Fault::kReadFails || fault == Fault::kListFails ||
         fault == Fault::kRecordPastRead;
}

// A file's text: as the kernel would write it, one of the near misses of its shape, or
// whatever the input says.
File PickFile(FuzzedDataProvider &input, const std::string &kernel_text,
              const std::vector<std::string> &near_misses = {}) {
  File file;
  const int shape = input.ConsumeIntegralInRange<int>(0, 11);
  file.present = shape != 0;
  file.kernel = shape <= 6;
  file.malformed = shape >= 10 && !near_misses.empty();
  file.text =
      file.kernel ? kernel_text
      : file.malformed
          ? near_misses[input.ConsumeIntegralInRange<std::size_t>(0, near_misses.size() - 1)]
          : input.ConsumeRandomLengthString(64);
  file.fault = PickFault(input);
  return file;
}

// A one-line attribute's near misses: empty, a bare newline, no newline, a second line, a
// space inside or around.
std::vector<std::string> NearMissesOf(const std::string &word) {
  return {"",
          "\n",
          word,
          word + "\n" + word + "\n",
          word + "\n\n",
          word + " x\n",
          " " + word + "\n",
          word + " \n"};
}

// A uevent's padding line, for a uevent of length bytes or, when it cannot be so long, none.
std::string PaddingTo(std::size_t length, std::size_t unpadded) {
  const std::size_t line = std::string("PADDING=\n").size();
  return length >= unpadded + line ? "PADDING=" + std::string(length - unpadded - line, 'p') + "\n"
                                   : "";
}

// Whether a name is a drive's: sr or fd and a number.
bool IsDriveName(const std::string &name) {
  if (name.size() < 3 || (name.compare(0, 2, "sr") != 0 && name.compare(0, 2, "fd") != 0)) {
    return false;
  }
  return name.find_first_not_of("0123456789", 2) == std::string::npos;
}

const char *const kNames[] = {"sda", "sda1",  "sr0",   "fd0",     "mmcblk0", "mmcblk0p1", "dm-0",
                              "md0", "loop0", "zram0", "nvme0n1", "sr1",     "vda",       "ram0"};

void MakeDevices(FuzzedDataProvider &input) {
  devices.clear();
  const int count = input.ConsumeIntegralInRange<int>(1, 6);
  for (int i = 0; i < count; ++i) {
    Device device;
    // Names that end in a digit too, so that later devices can be drives (sr03 is drive 3).
    device.name = kNames[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
    device.name += i == 0 ? "" : std::to_string(i);
    if (input.ConsumeIntegralInRange<int>(0, 5) == 0) {  // a name about its room's edge
      const std::size_t length =
          kDeviceNameSize - 2 + input.ConsumeIntegralInRange<std::size_t>(0, 3);
      device.name.resize(length, 'n');
    }
    for (bool taken = true; taken;) {
      taken = false;
      for (const Device &other : devices) {
        if (other.name == device.name) {
          device.name += "x";
          taken = true;
        }
      }
    }
    device.major = input.ConsumeIntegralInRange<unsigned>(1, 3) * 100;
    device.minor = static_cast<unsigned>(i);
    device.disk = i > 0 && input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(0, i - 1) : -1;
    device.listed_as = device.name;
    if (input.ConsumeIntegralInRange<int>(0, 5) == 0) {
      const std::size_t length =
          kDeviceNameSize - 1 + input.ConsumeIntegralInRange<std::size_t>(0, 2);
      device.listed_as = "a" + std::to_string(i);
      device.listed_as.resize(length, 'a');
    }
    const std::string type = device.disk >= 0 ? "partition" : "disk";
    const std::string head =
        "MAJOR=" + std::to_string(device.major) + "\nMINOR=" + std::to_string(device.minor) + "\n";
    const std::string tail = "DEVNAME=" + device.name + "\nDEVTYPE=" + type + "\n";
    device.unpadded_uevent = head + tail;
    const std::size_t room_edge =
        kAttributeRoom - 2 + input.ConsumeIntegralInRange<std::size_t>(0, 3);
    const std::string padding =
        input.ConsumeBool()
            ? PaddingTo(input.ConsumeBool() ? 600 : room_edge, device.unpadded_uevent.size())
            : "";
    device.uevent = PickFile(input, head + padding + tail);
    const std::string removable = input.ConsumeBool() ? "1" : "0";
    device.removable = PickFile(input, removable + "\n", NearMissesOf(removable));
    const char *const types[] = {"5", "0", "SD", "MMC", "SDcombo", "SDIO"};
    const std::string device_type = types[input.ConsumeIntegralInRange<int>(0, 5)];
    device.type = PickFile(input, device_type + "\n", NearMissesOf(device_type));
    const std::string major = std::to_string(device.major);
    const std::string minor = std::to_string(device.minor);
    device.dev = PickFile(
        input, major + ":" + minor + "\n",
        {major + ":\n", ":" + minor + "\n", major + ":" + minor, major + ":" + minor + "\n\n",
         major + ": " + minor + "\n", major + ":" + minor + ":" + minor + "\n",
         "4294967296:" + minor + "\n", major + minor + "\n", "\n"});
    devices.push_back(device);
  }
  // Devices beneath others, in any shape, loops included.
  for (Device &device : devices) {
    const int beneath = input.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < beneath; ++i) {
      device.beneath.push_back(input.ConsumeIntegralInRange<int>(0, count - 1));
    }
    device.slaves_fault = PickFault(input, true);
  }
  fillers.clear();
  const int filler_count = input.ConsumeIntegralInRange<int>(0, 300);
  for (int i = 0; i < filler_count; ++i) {
    // Names of 1 to 255 bytes: records of 24 to 280 bytes, in steps of 8.
    fillers.push_back("f" + std::to_string(i) +
                      std::string(input.ConsumeIntegralInRange<std::size_t>(0, 250), 'f'));
  }
  class_block_fault =
      input.ConsumeIntegralInRange<int>(0, 7) == 0 ? Fault::kRecordPastRead : Fault::kNone;
}

// Whether any file the reads may touch has a fault that fails.
bool AnyFailingFault() {
  for (const Device &device : devices) {
    for (const File *file : {&device.uevent, &device.removable, &device.type, &device.dev}) {
      if (FailingFault(file->fault)) {
        return true;
      }
    }
    if (FailingFault(device.slaves_fault)) {
      return true;
    }
  }
  return false;
}

bool SameFacts(const DeviceFacts &a, const DeviceFacts &b) {
  return a.is_block_device == b.is_block_device && a.removable == b.removable &&
         a.optical == b.optical && a.memory == b.memory && a.loop == b.loop &&
         a.unreadable == b.unreadable;
}

bool SameDrives(const DriveDevice *a, const DriveDevice *b, int count) {
  for (int i = 0; i < count; ++i) {
    if (a[i].major != b[i].major || a[i].minor != b[i].minor || a[i].known != b[i].known) {
      return false;
    }
  }
  return true;
}

bool SameListing(const MediaDrives &a, const MediaDrives &b) {
  return a.optical_count == b.optical_count && a.floppy_count == b.floppy_count &&
         SameDrives(a.optical, b.optical, a.optical_count) &&
         SameDrives(a.floppy, b.floppy, a.floppy_count);
}

// The checks of the shapes at the reader's bounds, on the tree read cleanly.
void CheckBounds() {
  with_faults = false;
  bool all_fit = true;
  for (const Device &device : devices) {
    const DeviceFacts facts = ReadDeviceFacts(kSysRoot, device.major, device.minor);
    const bool uevent_read = device.uevent.present && device.uevent.kernel;
    const bool fits = device.uevent.text.size() < kAttributeRoom;
    all_fit = all_fit && (!uevent_read || fits);
    // A uevent past its room, or naming a device longer than any, is not the kernel's whole.
    if (uevent_read && (!fits || device.name.size() >= kDeviceNameSize)) {
      Check(facts.unreadable);
    }
    // A disk's flag or type a byte away from the kernel's shape is no fact of it.
    const bool disk_read =
        uevent_read && fits && device.name.size() < kDeviceNameSize && device.disk < 0;
    if (disk_read && ((device.removable.present && device.removable.malformed) ||
                      (device.type.present && device.type.malformed))) {
      Check(facts.unreadable);
    }
    // A device read as far as its slaves/, which lists a name too long for any device, is
    // unknown: only one removable before it stops the walk short of it.
    bool long_name_beneath = false;
    for (const int below : device.beneath) {
      long_name_beneath = long_name_beneath || devices[below].listed_as.size() >= kDeviceNameSize;
    }
    if (device.uevent.present && long_name_beneath) {
      Check(facts.unreadable || facts.removable);
    }
  }
  // Padding within the room changes nothing.
  if (all_fit) {
    for (const Device &device : devices) {
      without_padding = false;
      const DeviceFacts padded = ReadDeviceFacts(kSysRoot, device.major, device.minor);
      without_padding = true;
      const DeviceFacts unpadded = ReadDeviceFacts(kSysRoot, device.major, device.minor);
      without_padding = false;
      Check(SameFacts(padded, unpadded));
    }
  }
  // Names that are no drive's, whatever their records' lengths, move no drive; a dev file
  // not as the kernel writes it gives no known number.
  MediaDrives listed;
  Check(ListMediaDrives(kSysRoot, &listed) == 0);
  without_fillers = true;
  MediaDrives unfilled;
  Check(ListMediaDrives(kSysRoot, &unfilled) == 0);
  without_fillers = false;
  Check(SameListing(listed, unfilled));
  int readable_numbers = 0;
  for (const Device &device : devices) {
    readable_numbers += IsDriveName(device.name) && device.dev.present && !device.dev.malformed;
  }
  int known = 0;
  for (int i = 0; i < listed.optical_count; ++i) {
    known += listed.optical[i].known;
  }
  for (int i = 0; i < listed.floppy_count; ++i) {
    known += listed.floppy[i].known;
  }
  Check(known <= readable_numbers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  MakeDevices(input);
  const bool failing = AnyFailingFault();
  SelectSystem(&kFuzzSystem);

  for (const Device &device : devices) {
    with_faults = false;
    const DeviceFacts clean = ReadDeviceFacts(kSysRoot, device.major, device.minor);
    const DeviceFacts clean_by_name = ReadNamedDeviceFacts(kSysRoot, device.name.c_str());
    with_faults = true;
    const DeviceFacts faulty = ReadDeviceFacts(kSysRoot, device.major, device.minor);
    const DeviceFacts faulty_by_name = ReadNamedDeviceFacts(kSysRoot, device.name.c_str());
    Check(clean.is_block_device);
    for (const FsKind kind : {FsKind::kDisc, FsKind::kLocal, FsKind::kDisk, FsKind::kUnknown}) {
      const UINT truth = DriveTypeOf(kind, clean);
      const UINT seen = DriveTypeOf(kind, faulty);
      const UINT truth_by_name = DriveTypeOf(kind, clean_by_name);
      const UINT seen_by_name = DriveTypeOf(kind, faulty_by_name);
      // A fault may only make the type unknown; without failing faults, nothing changes.
      Check(seen == truth || seen == DRIVE_UNKNOWN);
      Check(seen_by_name == truth_by_name || seen_by_name == DRIVE_UNKNOWN);
      if (!failing) {
        Check(seen == truth && seen_by_name == truth_by_name);
      }
    }
    if (!failing) {
      Check(SameFacts(clean, faulty) && SameFacts(clean_by_name, faulty_by_name));
    }
  }
  for (const Open &open : opens) {
    Check(!open.used);  // every file opened was closed
  }

  CheckBounds();
  for (const Open &open : opens) {
    Check(!open.used);
  }

  // The drives: a failing dev file leaves every drive in its place; a listing whose record
  // runs past its read lists none, and says so.
  with_faults = false;
  MediaDrives clean_drives;
  Check(ListMediaDrives(kSysRoot, &clean_drives) == 0);
  with_faults = true;
  MediaDrives drives;
  const int listing = ListMediaDrives(kSysRoot, &drives);
  if (class_block_fault == Fault::kRecordPastRead) {
    Check(listing != 0 && drives.optical_count == 0 && drives.floppy_count == 0);
    SelectSystem(nullptr);
    return 0;
  }
  Check(listing == 0);
  Check(drives.optical_count == clean_drives.optical_count &&
        drives.floppy_count == clean_drives.floppy_count);
  for (int i = 0; i < drives.optical_count; ++i) {
    const DriveDevice &seen = drives.optical[i];
    const DriveDevice &truth = clean_drives.optical[i];
    Check(!seen.known || (seen.major == truth.major && seen.minor == truth.minor));
  }
  for (const Open &open : opens) {
    Check(!open.used);
  }
  SelectSystem(nullptr);
  return 0;
}
