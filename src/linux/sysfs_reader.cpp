#include "sysfs_reader.h"

#include <cstdio>
#include <cstring>

#include "rules/device_names.h"
#include "sysfs_files.h"
#include "text.h"

// Everything the readers here hold is in static storage: the program runs on a stack as small
// as cat's, and the layer reads one device at a time on one thread.

namespace {

// The class a device's name gives it, or none.
const DeviceClass *ClassOfName(std::string_view name) {
  for (const DeviceNameRule &rule : kDeviceNames) {
    if (StartsWith(name, rule.prefix)) {
      return &rule.device_class;
    }
  }
  return nullptr;
}

// Sets the fact a device's class gives; a card's depends on its kind, its device/type.
void ApplyClass(DeviceClass device_class, bool typed, std::string_view type, DeviceFacts *facts) {
  switch (device_class) {
    case DeviceClass::kOptical:
      facts->optical = true;
      return;
    case DeviceClass::kFloppy:
      facts->removable = true;
      return;
    case DeviceClass::kCard:
      facts->removable = facts->removable || (typed && IsOneOf(type, kRemovableCardTypes));
      return;
    case DeviceClass::kMemory:
      facts->memory = true;
      return;
    case DeviceClass::kLoop:
      facts->loop = true;
      return;
  }
}

// A block device's uevent: KEY=VALUE lines, the last one ended too. The kernel always writes
// the device's number and name; without them the file is not one it wrote.
struct Uevent {
  unsigned major;
  unsigned minor;
  bool partition;
  char name[kDeviceNameSize];
};

int ReadUevent(Uevent *uevent) {
  std::string_view text;
  const int error = ReadAttributeText("uevent", &text);
  if (error != 0) {
    return error;
  }
  std::string_view major;
  std::string_view minor;
  std::string_view name;
  std::string_view type;
  if (text.empty() || text.back() != '\n' || !FindKeyValue(text, '\n', "MAJOR", &major) ||
      !FindKeyValue(text, '\n', "MINOR", &minor) || !FindKeyValue(text, '\n', "DEVNAME", &name) ||
      !ParseDecimal(major, &uevent->major) || !ParseDecimal(minor, &uevent->minor) ||
      name.empty() || name.size() >= kDeviceNameSize) {
    return kNotAsWritten;
  }
  uevent->partition = FindKeyValue(text, '\n', "DEVTYPE", &type) && type == "partition";
  std::memcpy(uevent->name, name.data(), name.size());
  uevent->name[name.size()] = '\0';
  return 0;
}

// The removable flag: "0" or "1".
int ReadRemovable(bool *removable) {
  std::string_view word;
  const int error = ReadWord("removable", &word);
  if (error == 0 && word != "0" && word != "1") {
    return kNotAsWritten;
  }
  *removable = error == 0 && word == "1";
  return error;
}

// The facts the disk at the folder gives by its name, its removable flag and its device/type,
// which is a SCSI peripheral type (5: CD/DVD) or, for an mmc card, its kind.
void ReadDiskFacts(const char *name, DeviceFacts *facts) {
  bool removable_flag = false;
  const int removable = ReadRemovable(&removable_flag);
  std::string_view type;
  const int has_type = ReadWord("device/type", &type);
  if ((removable != 0 && !IsAbsent(removable)) || (has_type != 0 && !IsAbsent(has_type))) {
    facts->unreadable = true;
    return;
  }
  const bool typed = has_type == 0;
  facts->removable = removable_flag;
  facts->optical = typed && type == kOpticalScsiType;
  facts->memory = facts->loop = false;
  if (const DeviceClass *device_class = ClassOfName(name)) {
    ApplyClass(*device_class, typed, type, facts);
  }
}

// The names of one slaves/ folder, read a part at a time: the names after the first skip.
struct FolderNames {
  int skip;
  int count;
  bool more;  // the folder has names past these
  char names[kNamesPerRead][kDeviceNameSize];
  bool too_long;  // a name longer than any device's
};

bool KeepName(const char *name, void *context) {
  FolderNames *part = static_cast<FolderNames *>(context);
  if (part->skip > 0) {
    --part->skip;
    return true;
  }
  if (part->count == kNamesPerRead) {
    part->more = true;
    return false;
  }
  const std::size_t length = std::strlen(name);
  if (length >= kDeviceNameSize) {
    part->too_long = true;
    return false;
  }
  std::memcpy(part->names[part->count++], name, length + 1);
  return true;
}

// Reads the names of the folder after the first skip; absent when there is no such folder.
int ListNames(int skip, FolderNames *part) {
  part->skip = skip;
  part->count = 0;
  part->more = part->too_long = false;
  const OwnedFile listing(OpenFolder(folder));
  if (listing.fd < 0) {
    return listing.fd;
  }
  const int error = ForEachDirectoryEntry(listing.fd, KeepName, part);
  return error != 0 ? Failed(error) : part->too_long ? -ENAMETOOLONG : 0;
}

// The walk down a stacked device: the devices on the way from the first, to tell a tree that
// leads back to itself, the names being read at each depth, and the devices left to visit.
struct StackWalk {
  int devices_left;
  unsigned majors[kMaxStackDepth + 1];
  unsigned minors[kMaxStackDepth + 1];
  FolderNames names[kMaxStackDepth + 1];
};
StackWalk walk;

bool OnTheWay(int depth, unsigned major, unsigned minor) {
  for (int i = 0; i < depth; ++i) {
    if (walk.majors[i] == major && walk.minors[i] == minor) {
      return true;
    }
  }
  return false;
}

DeviceFacts FactsOfFolder(int depth);

// Adds the facts of the devices a device-mapper or md device at the folder is built on: it is
// removable when one of them is.
void AddFactsBeneath(int depth, DeviceFacts *facts) {
  const std::size_t device_folder = PushFolder("slaves");
  if (device_folder == sizeof folder) {
    facts->unreadable = true;
    return;
  }
  FolderNames &part = walk.names[depth];
  for (int seen = 0; !facts->removable && !facts->unreadable;) {
    const int listed = ListNames(seen, &part);
    if (IsAbsent(listed)) {
      break;  // built on nothing
    }
    if (listed != 0 || (part.count > 0 && depth == kMaxStackDepth)) {
      facts->unreadable = true;
      break;
    }
    for (int i = 0; i < part.count && !facts->removable && !facts->unreadable; ++i) {
      const std::size_t slaves = PushFolder(part.names[i]);
      const DeviceFacts under = slaves == sizeof folder
                                    ? DeviceFacts{true, false, false, false, false, true}
                                    : FactsOfFolder(depth + 1);
      if (slaves != sizeof folder) {
        CutFolder(slaves);
      }
      facts->removable = under.removable;
      facts->unreadable = under.unreadable;
    }
    if (!part.more) {
      break;
    }
    seen += part.count;
  }
  CutFolder(device_folder);
}

// Facts of the block device whose sysfs folder is the folder, following a partition to its
// disk and a stacked device to the devices beneath it.
DeviceFacts FactsOfFolder(int depth) {
  DeviceFacts facts{};
  if (walk.devices_left-- <= 0) {
    facts.is_block_device = facts.unreadable = true;  // more devices than any real stack
    return facts;
  }
  Uevent device;
  const int event = ReadUevent(&device);
  if (event != 0) {
    facts.is_block_device = facts.unreadable = !IsAbsent(event);
    return facts;
  }
  facts.is_block_device = true;
  if (OnTheWay(depth, device.major, device.minor)) {
    return facts;  // a tree that leads back to a device on the way adds nothing
  }
  walk.majors[depth] = device.major;
  walk.minors[depth] = device.minor;

  // A partition's removable flag and kind are its disk's; sysfs keeps the disk one folder up,
  // and a partition always has one.
  if (device.partition) {
    const std::size_t partition = PushFolder("..");
    Uevent disk;
    if (partition == sizeof folder || ReadUevent(&disk) != 0) {
      facts.unreadable = true;
    } else {
      ReadDiskFacts(disk.name, &facts);
    }
    if (partition != sizeof folder) {
      CutFolder(partition);
    }
  } else {
    ReadDiskFacts(device.name, &facts);
  }
  if (!facts.unreadable && !facts.removable) {
    AddFactsBeneath(depth, &facts);
  }
  return facts;
}

DeviceFacts FactsOfDeviceFolder() {
  walk.devices_left = kMaxStackDevices;
  return FactsOfFolder(0);
}

bool WholeDiskOfFolder(int depth, DeviceNumber *disk);

// The lowest numbered whole disk beneath the device at the folder, into *disk, so that the
// answer does not hang on the order the folder lists its names in; false when none is, or
// the tree cannot be read.
[[gnu::cold, gnu::noinline]] bool LowestDiskBeneath(int depth, DeviceNumber *disk) {
  const std::size_t device_folder = PushFolder("slaves");
  if (device_folder == sizeof folder) {
    return false;
  }
  FolderNames &part = walk.names[depth];  // no walk of ReadDeviceFacts is under way
  bool found = false;
  bool failed = false;
  for (int seen = 0; !failed;) {
    const int listed = ListNames(seen, &part);
    if (IsAbsent(listed)) {
      break;
    }
    failed = listed != 0;
    for (int i = 0; i < part.count && !failed; ++i) {
      DeviceNumber under{};
      const std::size_t slave = PushFolder(part.names[i]);
      failed = slave == sizeof folder || !WholeDiskOfFolder(depth + 1, &under);
      if (slave != sizeof folder) {
        CutFolder(slave);
      }
      if (!failed && (!found || under.major < disk->major ||
                      (under.major == disk->major && under.minor < disk->minor))) {
        *disk = under;
        found = true;
      }
    }
    if (!part.more) {
      break;
    }
    seen += part.count;
  }
  CutFolder(device_folder);
  return found && !failed;
}

// The whole disk under the device whose sysfs folder is the folder: a partition's disk, one
// folder up; for a device built on others, the lowest numbered of the disks beneath it; a
// device built on nothing is a disk of its own.
[[gnu::cold]] bool WholeDiskOfFolder(int depth, DeviceNumber *disk) {
  Uevent device;
  if (depth > kMaxStackDepth || ReadUevent(&device) != 0) {
    return false;
  }
  if (device.partition) {
    Uevent whole{};
    const std::size_t partition = PushFolder("..");
    const bool read = partition != sizeof folder && ReadUevent(&whole) == 0;
    if (partition != sizeof folder) {
      CutFolder(partition);
    }
    *disk = DeviceNumber{whole.major, whole.minor};
    return read;
  }
  const std::size_t slaves = PushFolder("slaves");
  if (slaves == sizeof folder) {
    return false;
  }
  FolderNames &part = walk.names[depth];
  const int listed = ListNames(0, &part);
  CutFolder(slaves);
  if (IsAbsent(listed) || (listed == 0 && part.count == 0)) {
    *disk = DeviceNumber{device.major, device.minor};  // built on nothing: a disk of its own
    return true;
  }
  return listed == 0 && LowestDiskBeneath(depth, disk);
}

}  // namespace

DeviceFacts ReadDeviceFacts(const char *sys_root, unsigned major, unsigned minor) {
  if (major == 0) {
    return DeviceFacts{};
  }
  char number[32];
  std::snprintf(number, sizeof number, "%u:%u", major, minor);
  DeviceFacts facts{};
  if (SetFolder(sys_root, "/dev/block/", number)) {
    facts = FactsOfDeviceFolder();
  }
  if (!facts.is_block_device) {
    facts.is_block_device = true;
    for (const DeviceMajorRule &rule : kFixedMajors) {
      if (rule.major == major) {
        ApplyClass(rule.device_class, false, {}, &facts);
      }
    }
  }
  return facts;
}

DeviceFacts ReadNamedDeviceFacts(const char *sys_root, const char *name) {
  if (!SetFolder(sys_root, "/class/block/", name)) {
    return DeviceFacts{};
  }
  return FactsOfDeviceFolder();
}

[[gnu::cold]] bool ReadWholeDisk(const char *sys_root, unsigned major, unsigned minor,
                                 DeviceNumber *disk) {
  char number[32];
  std::snprintf(number, sizeof number, "%u:%u", major, minor);
  return major != 0 && SetFolder(sys_root, "/dev/block/", number) && WholeDiskOfFolder(0, disk);
}

[[gnu::cold]] bool ReadLoopBackingFile(const char *sys_root, unsigned major, unsigned minor,
                                       char *path, std::size_t size) {
  char number[32];
  std::snprintf(number, sizeof number, "%u:%u", major, minor);
  std::string_view text;
  if (major == 0 || !SetFolder(sys_root, "/dev/block/", number) ||
      ReadAttribute("loop/backing_file", path, size, &text) != 0 || text.size() < 2 ||
      text.back() != '\n') {
    return false;
  }
  path[text.size() - 1] = '\0';  // the newline: the text was read into path itself
  return true;
}

bool DeviceNameOfSource(std::string_view source, char (&name)[kDeviceNameSize]) {
  constexpr std::string_view kDevFolder = "/dev/";
  if (!StartsWith(source, kDevFolder)) {
    return false;
  }
  const std::string_view device(source.data() + kDevFolder.size(),
                                source.size() - kDevFolder.size());
  if (device.empty() || device.size() >= kDeviceNameSize || device == "." ||
      device.find('/') != std::string_view::npos || device.find('\0') != std::string_view::npos ||
      device.find("..") != std::string_view::npos) {
    return false;
  }
  std::memcpy(name, device.data(), device.size());
  name[device.size()] = '\0';
  return true;
}
