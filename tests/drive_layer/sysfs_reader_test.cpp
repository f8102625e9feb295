// Device facts read from a small sysfs-shaped tree: the same folders, links and files the
// kernel gives, for disks, partitions and stacked devices.
#include "sysfs_reader.h"
#include "media_drives.h"
#include "sysfs_files.h"

#include "fixture_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

class BlockDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/block-device-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    MakeFolder("/dev/block");

    Disk("pci/block/sda", "sda", 8, 0, "1");
    Partition("pci/block/sda/sda1", "sda1", 8, 1);
    Disk("pci/block/sdb", "sdb", 8, 16, "0");
    Partition("pci/block/sdb/sdb1", "sdb1", 8, 17);
    Disk("ata/block/sr0", "sr0", 11, 0, "1");
    Disk("virtio/block/vdz", "vdz", 252, 16, "0");
    Write("/devices/virtio/block/vdz/device/type", "5\n");  // an optical drive by SCSI type
    Disk("virtual/block/zram0", "zram0", 251, 0, "0");
    Disk("virtual/block/ram0", "ram0", 1, 0, "0");
    Disk("virtual/block/loop0", "loop0", 7, 0, "0");
    Disk("floppy/block/fd0", "fd0", 2, 0, "1");
    Disk("virtual/block/dm-0", "dm-0", 253, 0, "0");  // LUKS on the removable sda1
    Link("/devices/virtual/block/dm-0/slaves/sda1", "/devices/pci/block/sda/sda1");
    Disk("virtual/block/dm-1", "dm-1", 253, 1, "0");  // on the fixed sdb1
    Link("/devices/virtual/block/dm-1/slaves/sdb1", "/devices/pci/block/sdb/sdb1");
    Disk("virtual/block/md0", "md0", 9, 0, "0");  // RAID of dm-1 and dm-0: one removable member
    Link("/devices/virtual/block/md0/slaves/dm-1", "/devices/virtual/block/dm-1");
    Link("/devices/virtual/block/md0/slaves/dm-0", "/devices/virtual/block/dm-0");
    Disk("virtual/block/dm-9", "dm-9", 253, 9, "0");  // a tree that loops back on itself
    Link("/devices/virtual/block/dm-9/slaves/dm-9", "/devices/virtual/block/dm-9");
    Disk("mmc/block/mmcblk0", "mmcblk0", 179, 0, "0");  // an SD card: the flag stays clear
    Write("/devices/mmc/block/mmcblk0/device/type", "SD\n");
    Partition("mmc/block/mmcblk0/mmcblk0p1", "mmcblk0p1", 179, 1);
    Disk("mmc/block/mmcblk2", "mmcblk2", 179, 16, "0");  // an SD card with an SDIO function
    Write("/devices/mmc/block/mmcblk2/device/type", "SDcombo\n");
    Disk("mmc/block/mmcblk1", "mmcblk1", 179, 8, "0");  // built-in eMMC
    Write("/devices/mmc/block/mmcblk1/device/type", "MMC\n");
    Disk("virtual/block/vdq", "vdq", 252, 32, "0");  // not an mmc disk, whatever its type says
    Write("/devices/virtual/block/vdq/device/type", "SD\n");
    // class/block lists every block device by name, as the kernel does.
    for (const char *named : {"pci/block/sdb/sdb1", "virtual/block/loop0", "pci/block/sda"}) {
      const std::string folder = named;
      Link("/class/block/" + folder.substr(folder.rfind('/') + 1), "/devices/" + folder);
    }
  }

  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
    ASSERT_FALSE(error) << error.message();
  }

  const char *Root() const {
    return root_.c_str();
  }

  // Lists a drive in class/block with its dev file, as the kernel does.
  void ListDrive(const std::string &name, const std::string &number) {
    Write("/devices/drives/" + name + "/dev", number + "\n");
    Link("/class/block/" + name, "/devices/drives/" + name);
  }

  DeviceFacts Facts(unsigned major, unsigned minor) {
    return ReadDeviceFacts(root_.c_str(), major, minor);
  }

 protected:
  void MakeFolder(const std::string &path) {
    std::error_code error;
    std::filesystem::create_directories(root_ + path, error);
    ASSERT_FALSE(error) << path << ": " << error.message();
  }
  void Write(const std::string &path, const std::string &text) {
    MakeFolder(path.substr(0, path.rfind('/')));
    std::ofstream(root_ + path) << text;
  }
  void Link(const std::string &path, const std::string &target) {
    MakeFolder(path.substr(0, path.rfind('/')));
    ASSERT_EQ(symlink((root_ + target).c_str(), (root_ + path).c_str()), 0);
  }
  void Device(const std::string &folder, const std::string &name, unsigned major, unsigned minor,
              const char *type) {
    Write("/devices/" + folder + "/uevent", "MAJOR=" + std::to_string(major) +
                                                "\nMINOR=" + std::to_string(minor) +
                                                "\nDEVNAME=" + name + "\nDEVTYPE=" + type + "\n");
    Link("/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), "/devices/" + folder);
  }
  std::string Read(const std::string &path) {
    std::ifstream file(root_ + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void Disk(const std::string &folder, const std::string &name, unsigned major, unsigned minor,
            const char *removable) {
    Device(folder, name, major, minor, "disk");
    Write("/devices/" + folder + "/removable", std::string(removable) + "\n");
  }
  void Partition(const std::string &folder, const std::string &name, unsigned major,
                 unsigned minor) {
    Device(folder, name, major, minor, "partition");
  }

 private:
  std::string root_;
};

// The drives' numbers as " MAJOR:MINOR" each, " ?MAJOR:MINOR" for one whose dev file was
// not read.
std::string Numbers(const DriveDevice *drives, int count) {
  std::string numbers;
  for (int i = 0; i < count; ++i) {
    numbers += std::string(drives[i].known ? " " : " ?") + std::to_string(drives[i].major) + ":" +
               std::to_string(drives[i].minor);
  }
  return numbers;
}

struct FactsCase {
  const char *name;
  unsigned major;
  unsigned minor;
  DeviceFacts facts;
};

void ExpectFacts(const DeviceFacts &actual, const FactsCase &c) {
  EXPECT_EQ(actual.is_block_device, c.facts.is_block_device) << c.name;
  EXPECT_EQ(actual.removable, c.facts.removable) << c.name;
  EXPECT_EQ(actual.optical, c.facts.optical) << c.name;
  EXPECT_EQ(actual.memory, c.facts.memory) << c.name;
  EXPECT_EQ(actual.loop, c.facts.loop) << c.name;
  EXPECT_EQ(actual.unreadable, c.facts.unreadable) << c.name;
}

TEST_F(BlockDeviceTest, ReadsEachKindOfDevice) {
  const FactsCase cases[] = {
      {"removable disk", 8, 0, {true, true, false, false, false, false}},
      {"partition of a removable disk", 8, 1, {true, true, false, false, false, false}},
      {"fixed disk", 8, 16, {true, false, false, false, false, false}},
      {"partition of a fixed disk", 8, 17, {true, false, false, false, false, false}},
      {"optical drive by name", 11, 0, {true, true, true, false, false, false}},
      {"optical drive by SCSI type", 252, 16, {true, false, true, false, false, false}},
      {"zram", 251, 0, {true, false, false, true, false, false}},
      {"ram disk", 1, 0, {true, false, false, true, false, false}},
      {"loop device", 7, 0, {true, false, false, false, true, false}},
      {"floppy", 2, 0, {true, true, false, false, false, false}},
      {"device-mapper on a removable partition", 253, 0, {true, true, false, false, false, false}},
      {"device-mapper on a fixed partition", 253, 1, {true, false, false, false, false, false}},
      {"md over device-mapper with one removable member",
       9,
       0,
       {true, true, false, false, false, false}},
      {"stacked device that loops", 253, 9, {true, false, false, false, false, false}},
      {"SD card", 179, 0, {true, true, false, false, false, false}},
      {"partition of an SD card", 179, 1, {true, true, false, false, false, false}},
      {"eMMC", 179, 8, {true, false, false, false, false, false}},
      {"SD combo card, a type that fills the buffer",
       179,
       16,
       {true, true, false, false, false, false}},
      {"SD type on a disk that is not mmc", 252, 32, {true, false, false, false, false, false}},
      // A non-zero major is a block device even where sysfs has no folder for it.
      {"device number sysfs does not know", 8, 99, {true, false, false, false, false, false}},
      {"unknown loop number", 7, 99, {true, false, false, false, true, false}},
      {"unknown SCSI CD number", 11, 99, {true, false, true, false, false, false}},
      {"unknown RAM disk number", 1, 99, {true, false, false, true, false, false}},
      {"device-less filesystem", 0, 53, {false, false, false, false, false, false}},
  };
  for (const FactsCase &c : cases) {
    ExpectFacts(Facts(c.major, c.minor), c);
  }
}

TEST_F(BlockDeviceTest, LooksUpDevicesByName) {
  const FactsCase cases[] = {
      {"sdb1", 0, 0, {true, false, false, false, false, false}},
      {"loop0", 0, 0, {true, false, false, false, true, false}},
      {"sda", 0, 0, {true, true, false, false, false, false}},
      {"sdz", 0, 0, {false, false, false, false, false, false}},  // not listed: no block device
  };
  for (const FactsCase &c : cases) {
    ExpectFacts(ReadNamedDeviceFacts(Root(), c.name), c);
  }
}

// Optical drives take letters in the kernel's order of their names, whatever order the folder
// lists them in; names that only start like a drive's are other devices.
TEST_F(BlockDeviceTest, ListsOpticalAndFloppyDrivesInTheirNumbersOrder) {
  for (const auto &[name, number] : {std::pair{"sr10", "11:10"},
                                     {"sr2", "11:2"},
                                     {"fd1", "2:1"},
                                     {"sr0", "11:0"},
                                     {"sr1", "11:1"},
                                     {"fd0", "2:0"},
                                     {"srx", "11:99"},
                                     {"sr", "11:98"},
                                     {"fd0p1", "2:9"},
                                     {"sr3", "11:3"}}) {
    ListDrive(name, number);
  }
  const std::string no_dev_file = std::string(Root()) + "/devices/drives/sr4";
  ASSERT_TRUE(std::filesystem::create_directories(no_dev_file));
  ASSERT_EQ(symlink(no_dev_file.c_str(), (std::string(Root()) + "/class/block/sr4").c_str()), 0);

  MediaDrives drives;
  ASSERT_EQ(ListMediaDrives(Root(), &drives), 0);
  // sr4's number cannot be read: it keeps its place, its number unknown.
  EXPECT_EQ(Numbers(drives.optical, drives.optical_count), " 11:0 11:1 11:2 11:3 ?11:4 11:10");
  ASSERT_EQ(drives.floppy_count, 2);
  EXPECT_EQ(drives.floppy[0].minor, 0u);
  EXPECT_EQ(drives.floppy[1].minor, 1u);
}

// A fact is read whole and as the kernel writes it, or it is not one: the type is then unknown,
// never a default.
TEST_F(BlockDeviceTest, FactsThatDoNotReadAsTheKernelWritesThemAreUnknown) {
  const std::string late_type =
      "MAJOR=8\nMINOR=1\nDEVNAME=sda1\nPADDING=" + std::string(3900, 'p') +
      "\nDEVTYPE=partition\nPARTN=1\n";
  const std::string sdb = "/devices/pci/block/sdb";
  const DeviceFacts unknown{true, false, false, false, false, true};
  const struct {
    const char *name;
    std::string file;
    std::string text;
    unsigned major;
    unsigned minor;
    DeviceFacts facts;
  } cases[] = {
      {"removable flag empty", sdb + "/removable", "", 8, 16, unknown},
      {"removable flag a word", sdb + "/removable", "yes\n", 8, 16, unknown},
      {"removable flag without its newline", sdb + "/removable", "1", 8, 16, unknown},
      {"removable flag of two lines", sdb + "/removable", "1\n0\n", 8, 16, unknown},
      {"SD card's type without its newline", "/devices/mmc/block/mmcblk0/device/type", "SD", 179, 0,
       unknown},
      {"SCSI type empty", "/devices/virtio/block/vdz/device/type", "", 252, 16, unknown},
      // Strict: a type is the one word of a one-line file, never the first of several.
      {"SCSI type a bare newline", "/devices/virtio/block/vdz/device/type", "\n", 252, 16, unknown},
      {"SCSI type of two lines, an optical drive's first", "/devices/virtio/block/vdz/device/type",
       "5\n0\n", 252, 16, unknown},
      {"SCSI type of two lines, an optical drive's last", "/devices/virtio/block/vdz/device/type",
       "0\n5\n", 252, 16, unknown},
      {"SCSI type of two words", "/devices/virtio/block/vdz/device/type", "5 0\n", 252, 16,
       unknown},
      {"SD card's type of two words", "/devices/mmc/block/mmcblk0/device/type", "SD x\n", 179, 0,
       unknown},
      {"SD card's type a bare newline", "/devices/mmc/block/mmcblk0/device/type", "\n", 179, 0,
       unknown},
      {"uevent cut before its newline", sdb + "/uevent",
       "MAJOR=8\nMINOR=16\nDEVNAME=sdb\nDEVTYPE=disk", 8, 16, unknown},
      {"uevent without the device's name", sdb + "/uevent", "MAJOR=8\nMINOR=16\nDEVTYPE=disk\n", 8,
       16, unknown},
      {"uevent empty", sdb + "/uevent", "", 8, 16, unknown},
      {"uevent longer than a page", sdb + "/uevent",
       "MAJOR=8\nMINOR=16\nDEVNAME=sdb\nX=" + std::string(4100, 'x') + "\n", 8, 16, unknown},
      // A page's worth is still read whole: the partition is followed to its removable disk.
      {"uevent of 4 KiB with its type at the end",
       "/devices/pci/block/sda/sda1/uevent",
       late_type,
       8,
       1,
       {true, true, false, false, false, false}},
      // A partition is typed by its disk, never from itself alone.
      {"partition whose disk's uevent is not one", sdb + "/uevent", "garbage", 8, 17, unknown},
      {"partition whose disk has no uevent", "/devices/pci/block/sda/uevent", "", 8, 1, unknown},
  };
  for (const auto &c : cases) {
    const std::string before = Read(c.file);
    if (std::string(c.name) == "partition whose disk has no uevent") {
      ASSERT_EQ(unlink((std::string(Root()) + c.file).c_str()), 0);
    } else {
      Write(c.file, c.text);
    }
    ExpectFacts(Facts(c.major, c.minor), {c.name, c.major, c.minor, c.facts});
    Write(c.file, before);
  }
}

// How many bytes each read of a file gives at most.
std::size_t read_chunk;

ssize_t ReadInChunks(int fd, void *buffer, std::size_t size) {
  return read(fd, buffer, size < read_chunk ? size : read_chunk);
}

// An attribute is read whole only when it ends before the room for one does: a page of text is
// read, and text that fills the room, a byte more, is unknown even where what fits of it would
// read as the kernel writes it; so is a page cut before its newline. However the reads split
// it, the verdict is the same.
TEST_F(BlockDeviceTest, AnAttributeThatFillsItsRoomIsUnknown) {
  const std::string uevent = "/devices/pci/block/sdb/uevent";
  const std::string before = Read(uevent);
  // A uevent of sdb, its last line padded to length bytes in all, ended by last.
  const auto of_length = [](std::size_t length, char last) {
    const std::string head = "MAJOR=8\nMINOR=16\nDEVNAME=sdb\nDEVTYPE=disk\nX=";
    return head + std::string(length - head.size() - 1, 'x') + last;
  };
  const std::size_t page = kAttributeRoom - 1;
  const DeviceFacts fixed{true, false, false, false, false, false};
  const DeviceFacts unknown{true, false, false, false, false, true};
  const struct {
    const char *name;
    std::size_t length;
    char last;
    std::size_t chunk;
    DeviceFacts facts;
    const char *more;  // lines after the page
  } cases[] = {
      {"a page less a byte", page - 1, '\n', page * 2, fixed, ""},
      {"a page", page, '\n', page * 2, fixed, ""},
      {"a page read a byte at a time", page, '\n', 1, fixed, ""},
      {"a page read in two reads", page, '\n', page - 1, fixed, ""},
      {"a page whose last byte is not its newline", page, 'x', page * 2, unknown, ""},
      {"a page and a byte, the newline its last", page + 1, '\n', page * 2, unknown, ""},
      {"a page and a byte read a page at a time", page + 1, '\n', page, unknown, ""},
      {"a page and a byte read a byte at a time", page + 1, '\n', 1, unknown, ""},
      {"a page of whole lines and a line more, read a page at a time", page, '\n', page, unknown,
       "Y=1\n"},
  };
  DriveSystem system = FixtureSystem("/nonexistent", Root());
  system.read = ReadInChunks;
  for (const auto &c : cases) {
    Write(uevent, of_length(c.length, c.last) + c.more);
    read_chunk = c.chunk;
    SelectSystem(&system);
    const DeviceFacts facts = Facts(8, 16);
    SelectSystem(nullptr);
    ExpectFacts(facts, {c.name, 8, 16, c.facts});
  }
  Write(uevent, before);
}

// A device's name fills its room, with its NUL, at kDeviceNameSize - 1 bytes, the longest the
// kernel gives a disk. A longer DEVNAME is not one the kernel wrote: the device is unknown,
// never read by a name cut short.
TEST_F(BlockDeviceTest, DeviceNamesAtTheirRoomsEdge) {
  const std::string uevent = "/devices/pci/block/sdb/uevent";
  const std::string before = Read(uevent);
  const DeviceFacts optical{true, false, true, false, false, false};
  const DeviceFacts unknown{true, false, false, false, false, true};
  const struct {
    std::size_t length;
    DeviceFacts facts;
  } cases[] = {
      {kDeviceNameSize - 2, optical},
      {kDeviceNameSize - 1, optical},
      {kDeviceNameSize, unknown},
      {kDeviceNameSize + 1, unknown},
  };
  for (const auto &c : cases) {
    // "sr" and more: an optical drive by its name, once the name is read.
    const std::string name = "sr" + std::string(c.length - 2, 'x');
    Write(uevent, "MAJOR=8\nMINOR=16\nDEVNAME=" + name + "\nDEVTYPE=disk\n");
    const std::string label = "DEVNAME of " + std::to_string(c.length) + " bytes";
    ExpectFacts(Facts(8, 16), {label.c_str(), 8, 16, c.facts});
  }
  Write(uevent, before);
}

// A name in a stacked device's slaves/ is a device's name: up to kDeviceNameSize - 1 bytes the
// device beneath is read by it (here the removable sda); one longer is no device's, and the
// stack is unknown rather than read as built on nothing.
TEST_F(BlockDeviceTest, NamesInSlavesAtTheirRoomsEdge) {
  const DeviceFacts removable{true, true, false, false, false, false};
  const DeviceFacts unknown{true, false, false, false, false, true};
  const struct {
    std::size_t length;
    DeviceFacts facts;
  } cases[] = {
      {kDeviceNameSize - 1, removable},
      {kDeviceNameSize, unknown},
      {kDeviceNameSize + 1, unknown},
      {40, unknown},
  };
  for (unsigned i = 0; i < std::size(cases); ++i) {
    const std::string md = "md" + std::to_string(30 + i);
    Disk("virtual/block/" + md, md, 9, 30 + i, "0");
    Link("/devices/virtual/block/" + md + "/slaves/" + std::string(cases[i].length, 's'),
         "/devices/pci/block/sda");
    const std::string label = "a name of " + std::to_string(cases[i].length) + " bytes in slaves/";
    ExpectFacts(Facts(9, 30 + i), {label.c_str(), 9, 30 + i, cases[i].facts});
  }
}

// A read that fails once the file is open leaves the fact unknown, whatever its errno: a read
// failing with ENOENT does not make the device absent.
TEST_F(BlockDeviceTest, AReadThatFailsMakesNoFactAbsent) {
  DriveSystem system = FixtureSystem("/nonexistent", Root());
  system.read = [](int, void *, std::size_t) -> ssize_t {
    errno = ENOENT;
    return -1;
  };
  SelectSystem(&system);
  const DeviceFacts facts = ReadDeviceFacts(Root(), 8, 16);
  SelectSystem(nullptr);
  ExpectFacts(facts, {"read fails with ENOENT", 8, 16, {true, false, false, false, false, true}});
}

// A stacked device is removable when any of the devices beneath it is, however many there
// are; a tree deeper or wider than any real one is not guessed at.
TEST_F(BlockDeviceTest, StackedDevicesOfAnyWidthWithinTheWalksBounds) {
  const auto stack = [this](const std::string &name, unsigned minor, int members, int removable) {
    Disk("virtual/block/" + name, name.c_str(), 9, minor, "0");
    for (int i = 0; i < members; ++i) {
      const std::string member = name + "m" + std::to_string(i);
      Disk("wide/block/" + member, member.c_str(), 65, minor * 100 + i, i == removable ? "1" : "0");
      Link("/devices/virtual/block/" + name + "/slaves/" + member, "/devices/wide/block/" + member);
    }
  };
  stack("md10", 10, 20, 15);  // the sixteenth member
  stack("md11", 11, 20, 19);  // the last member, past a first read of names
  stack("md12", 12, 20, -1);
  stack("md13", 13, 70, -1);  // more devices than a walk visits
  // Devices with their members removable from a place in the order slaves/ lists them, which
  // is the order the walk reads them in.
  const auto removable_from = [this, &stack](const std::string &name, unsigned minor, int members,
                                             int first_removable) {
    stack(name, minor, members, -1);
    const std::string slaves = std::string(Root()) + "/devices/virtual/block/" + name + "/slaves";
    DIR *listing = opendir(slaves.c_str());
    ASSERT_NE(listing, nullptr);
    int place = 0;
    for (const dirent *entry; (entry = readdir(listing)) != nullptr;) {
      if (entry->d_name[0] != '.' && place++ >= first_removable) {
        Write("/devices/wide/block/" + std::string(entry->d_name) + "/removable", "1\n");
      }
    }
    closedir(listing);
  };
  // The walk visits kMaxStackDevices devices, the stacked one itself among them.
  removable_from("md14", 14, kMaxStackDevices - 1, kMaxStackDevices - 2);
  stack("md15", 15, kMaxStackDevices - 1, -1);
  removable_from("md16", 16, kMaxStackDevices, kMaxStackDevices - 1);
  // slaves/ is read kNamesPerRead names at a time.
  removable_from("md17", 17, kNamesPerRead, kNamesPerRead - 1);
  removable_from("md18", 18, kNamesPerRead + 1, kNamesPerRead);
  removable_from("md19", 19, 2 * kNamesPerRead, 2 * kNamesPerRead - 1);
  removable_from("md20", 20, 2 * kNamesPerRead + kNamesPerRead / 2, 2 * kNamesPerRead);
  // A chain of stacked devices, each on the next.
  for (int i = 0; i < 10; ++i) {
    const std::string name = "dm-" + std::to_string(20 + i);
    Disk("virtual/block/" + name, name.c_str(), 253, 20 + i, "0");
    if (i > 0) {
      Link("/devices/virtual/block/dm-" + std::to_string(19 + i) + "/slaves/" + name,
           "/devices/virtual/block/" + name);
    }
  }
  // Chains of kMaxStackDepth + 2 devices, each on the next, each with its slaves/ as every
  // real disk has, the last's empty: one of them fixed all through, one whose last is removable.
  for (const unsigned first : {40u, 60u}) {
    for (unsigned i = 0; i < kMaxStackDepth + 2; ++i) {
      const std::string name = "dm-" + std::to_string(first + i);
      const bool last = i == kMaxStackDepth + 1;
      Disk("virtual/block/" + name, name.c_str(), 253, first + i, last && first == 60 ? "1" : "0");
      MakeFolder("/devices/virtual/block/" + name + "/slaves");
      if (!last) {
        Link("/devices/virtual/block/" + name + "/slaves/dm-" + std::to_string(first + i + 1),
             "/devices/virtual/block/dm-" + std::to_string(first + i + 1));
      }
    }
  }
  const FactsCase cases[] = {
      {"sixteenth of twenty members removable", 9, 10, {true, true, false, false, false, false}},
      {"twentieth of twenty members removable", 9, 11, {true, true, false, false, false, false}},
      {"twenty fixed members", 9, 12, {true, false, false, false, false, false}},
      {"seventy members", 9, 13, {true, false, false, false, false, true}},
      {"a chain of nine", 253, 21, {true, false, false, false, false, false}},
      {"a chain of ten", 253, 20, {true, false, false, false, false, true}},
      {"all the devices a walk visits, the last listed member removable",
       9,
       14,
       {true, true, false, false, false, false}},
      {"all the devices a walk visits, fixed", 9, 15, {true, false, false, false, false, false}},
      {"a device more than a walk visits, the last listed member removable",
       9,
       16,
       {true, false, false, false, false, true}},
      {"one read of names, the last listed member removable",
       9,
       17,
       {true, true, false, false, false, false}},
      {"a read of names and one more, the last removable",
       9,
       18,
       {true, true, false, false, false, false}},
      {"two reads of names, the last listed member removable",
       9,
       19,
       {true, true, false, false, false, false}},
      {"forty members, those past two reads of names removable",
       9,
       20,
       {true, true, false, false, false, false}},
      {"a fixed chain as deep as a walk goes, the last's slaves/ empty",
       253,
       41,
       {true, false, false, false, false, false}},
      {"a fixed chain a device deeper", 253, 40, {true, false, false, false, false, true}},
      {"a chain as deep as a walk goes, the last removable",
       253,
       61,
       {true, true, false, false, false, false}},
      {"a chain a device deeper, the last removable",
       253,
       60,
       {true, false, false, false, false, true}},
  };
  for (const FactsCase &c : cases) {
    ExpectFacts(Facts(c.major, c.minor), c);
  }
}

// A drive's dev file is "MAJOR:MINOR" and a newline; a drive whose file reads otherwise keeps
// its place, with its number unknown.
TEST_F(BlockDeviceTest, DriveNumbersReadAsTheKernelWritesThem) {
  const std::pair<const char *, const char *> files[] = {
      {"sr0", "11:0\n"}, {"sr1", ""},       {"sr2", "11:2"},     {"sr3", "x:3\n"},
      {"sr4", "11\n"},   {"sr5", "11:5\n"}, {"sr6", "11: 6\n"},  {"fd0", "2:0\n\n"},
      {"sr7", "11:\n"},  {"sr8", ":8\n"},   {"sr9", "11:9:9\n"},
  };
  for (const auto &[name, text] : files) {
    Write(std::string("/devices/drives/") + name + "/dev", text);
    Link(std::string("/class/block/") + name, std::string("/devices/drives/") + name);
  }
  MediaDrives drives;
  ASSERT_EQ(ListMediaDrives(Root(), &drives), 0);
  EXPECT_EQ(Numbers(drives.optical, drives.optical_count),
            " 11:0 ?11:1 ?11:2 ?11:3 ?11:4 11:5 ?11:6 ?11:7 ?11:8 ?11:9");
  EXPECT_EQ(Numbers(drives.floppy, drives.floppy_count), " ?2:0");
}

// How a folder that lists the block devices is, for the drives' listing: there and listing the
// drives, or one of the ways it cannot be read.
enum class Listing { kDrives, kMissing, kFile, kRefused, kForbidden, kUnreadable };

// The folder whose open fails, with its errno, and the one whose listing fails once open.
std::string refused_folder;
int refused_errno;
std::string unreadable_folder;
int unreadable_fd = -1;

int OpenRefusing(const char *path, int flags) {
  if (refused_folder == path) {
    errno = refused_errno;
    return -1;
  }
  const int fd = open(path, flags);
  if (fd >= 0 && unreadable_folder == path) {
    unreadable_fd = fd;
  }
  return fd;
}

int CloseListing(int fd) {
  if (fd == unreadable_fd) {
    unreadable_fd = -1;  // the number is free for the next open
  }
  return close(fd);
}

ssize_t ListFailing(int fd, void *buffer, std::size_t size) {
  if (fd == unreadable_fd) {
    errno = EIO;
    return -1;
  }
  return getdents64(fd, buffer, size);
}

// The optical and floppy drives' numbers, "sr | fd", or the error.
std::string ListingOf(const char *sys_root) {
  MediaDrives drives;
  const int error = ListMediaDrives(sys_root, &drives);
  if (error != 0) {
    EXPECT_EQ(drives.optical_count + drives.floppy_count, 0) << "drives listed by a failure";
    return "error " + std::to_string(-error);
  }
  return Numbers(drives.optical, drives.optical_count) + " |" +
         Numbers(drives.floppy, drives.floppy_count);
}

// The older block folder lists the same drives as class/block: whenever class/block cannot be
// read, missing and not a folder as much as refused, the drives are its. When neither can be
// read, the cause is the one that is not an absence, and there are never no drives for a
// listing that failed; only with neither folder there is there no sysfs, and so no drives.
TEST_F(BlockDeviceTest, DrivesListedByTheOlderFolderWhenClassBlockCannotBeRead) {
  const std::string drives = " 11:0 11:1 | 2:0";
  const std::string none = " |";
  const struct {
    Listing class_block;
    Listing block;
    std::string expected;
  } cases[] = {
      {Listing::kDrives, Listing::kDrives, drives},
      {Listing::kDrives, Listing::kMissing, drives},
      {Listing::kDrives, Listing::kRefused, drives},
      {Listing::kDrives, Listing::kUnreadable, drives},
      {Listing::kMissing, Listing::kDrives, drives},
      {Listing::kFile, Listing::kDrives, drives},
      {Listing::kRefused, Listing::kDrives, drives},
      {Listing::kForbidden, Listing::kDrives, drives},
      {Listing::kUnreadable, Listing::kDrives, drives},
      {Listing::kMissing, Listing::kMissing, none},
      {Listing::kFile, Listing::kMissing, none},
      {Listing::kMissing, Listing::kFile, none},
      {Listing::kFile, Listing::kFile, none},
      {Listing::kMissing, Listing::kRefused, "error " + std::to_string(EACCES)},
      {Listing::kFile, Listing::kForbidden, "error " + std::to_string(EPERM)},
      {Listing::kMissing, Listing::kUnreadable, "error " + std::to_string(EIO)},
      {Listing::kRefused, Listing::kMissing, "error " + std::to_string(EACCES)},
      {Listing::kRefused, Listing::kFile, "error " + std::to_string(EACCES)},
      {Listing::kForbidden, Listing::kMissing, "error " + std::to_string(EPERM)},
      {Listing::kUnreadable, Listing::kMissing, "error " + std::to_string(EIO)},
      {Listing::kRefused, Listing::kUnreadable, "error " + std::to_string(EACCES)},
      {Listing::kUnreadable, Listing::kRefused, "error " + std::to_string(EIO)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    const std::string sys = "/sys" + std::to_string(i);
    refused_folder = unreadable_folder = "";
    const auto make = [&](const std::string &where, Listing state) {
      const std::string path = std::string(Root()) + sys + where;
      if (state == Listing::kFile) {
        Write(sys + where, "");
      } else if (state != Listing::kMissing) {
        for (const auto &[name, number] :
             {std::pair{"sr1", "11:1"}, {"sda", "8:0"}, {"fd0", "2:0"}, {"sr0", "11:0"}}) {
          Write(sys + "/devices/drives/" + name + "/dev", std::string(number) + "\n");
          Link(sys + where + "/" + name, sys + "/devices/drives/" + name);
        }
      }
      if (state == Listing::kRefused || state == Listing::kForbidden) {
        refused_folder = path;
        refused_errno = state == Listing::kRefused ? EACCES : EPERM;
      } else if (state == Listing::kUnreadable) {
        unreadable_folder = path;
      }
    };
    make("/class/block", c.class_block);
    make("/block", c.block);
    DriveSystem system = FixtureSystem("/nonexistent", Root());
    system.open = OpenRefusing;
    system.close = CloseListing;
    system.read_directory = ListFailing;
    SelectSystem(&system);
    EXPECT_EQ(ListingOf((Root() + sys).c_str()), c.expected)
        << "class/block " << static_cast<int>(c.class_block) << ", block "
        << static_cast<int>(c.block);
    SelectSystem(nullptr);
  }
}

ssize_t ReadFailing(int fd, void *buffer, std::size_t size) {
  if (fd == unreadable_fd) {
    errno = EIO;
    return -1;
  }
  return read(fd, buffer, size);
}

// The floppy driver numbers its drives two to a controller, the controller in bit 7 of the
// minor: a floppy whose dev file cannot be read, or is not there, keeps its place with the
// number its driver gives it, as fd4 and fd5, the first two of the second controller, here.
TEST_F(BlockDeviceTest, FloppiesWhoseNumberCannotBeReadTakeTheirDriversNumbers) {
  ListDrive("fd4", "2:128");
  ListDrive("fd5", "2:129");
  ListDrive("fd7", "2:131");
  ASSERT_EQ(unlink((std::string(Root()) + "/devices/drives/fd5/dev").c_str()), 0);
  refused_folder = "";
  unreadable_folder = std::string(Root()) + "/class/block/fd4/dev";
  DriveSystem system = FixtureSystem("/nonexistent", Root());
  system.open = OpenRefusing;
  system.close = CloseListing;
  system.read = ReadFailing;
  SelectSystem(&system);
  MediaDrives drives;
  const int error = ListMediaDrives(Root(), &drives);
  SelectSystem(nullptr);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(Numbers(drives.floppy, drives.floppy_count), " ?2:128 ?2:129");
}

// The bounds a user meets: a device name of up to 31 bytes, as the kernel's own; an attribute
// of a page; stacks 8 deep beneath a device and 64 devices in all; D: to Z: for the optical
// drives, A: and B: for the floppies. The cases at each edge are derived from these.
TEST(SysfsLimits, AreTheOnesUsersAreToldOf) {
  EXPECT_EQ(kDeviceNameSize, 32u);
  EXPECT_EQ(kAttributeRoom, 4096u + 1);
  EXPECT_EQ(kMaxStackDepth, 8);
  EXPECT_EQ(kMaxStackDevices, 64);
  EXPECT_EQ(kMediaDriveCapacity, 23);
  EXPECT_EQ(kFloppyDriveCapacity, 2);
}

// The listing class/block gives, in the order a test chooses, served in one read.
std::string served_listing;
bool listing_served;

ssize_t ServeListing(int, void *buffer, std::size_t size) {
  if (listing_served || served_listing.size() > size) {
    return 0;
  }
  listing_served = true;
  std::memcpy(buffer, served_listing.data(), served_listing.size());
  return static_cast<ssize_t>(served_listing.size());
}

// D: to Z: hold 23 drives: of more, the ones with the lowest numbers, whatever the order of
// the listing.
TEST_F(BlockDeviceTest, MoreOpticalDrivesThanLettersKeepTheFirstByNumber) {
  const std::vector<std::vector<int>> orders = {
      {22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 99, 30},
      {99, 30, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
      {0, 99, 1, 30, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}};
  for (const int number : orders[0]) {
    ListDrive("sr" + std::to_string(number), "11:" + std::to_string(number));
  }
  std::string expected;
  for (int i = 0; i < kMediaDriveCapacity; ++i) {
    expected += " 11:" + std::to_string(i);
  }
  DriveSystem system = FixtureSystem("/nonexistent", Root());
  system.read_directory = ServeListing;
  SelectSystem(&system);
  for (const std::vector<int> &order : orders) {
    std::vector<std::string> names;
    for (const int number : order) {
      names.push_back("sr" + std::to_string(number));
    }
    served_listing = DirectoryRecords(names);
    listing_served = false;
    MediaDrives drives;
    EXPECT_EQ(ListMediaDrives(Root(), &drives), 0);
    EXPECT_EQ(Numbers(drives.optical, drives.optical_count), expected) << order[0];
  }
  SelectSystem(nullptr);
}

// With /sys a file rather than sysfs, there is no sysfs: devices are typed as without it.
TEST_F(BlockDeviceTest, SysfsThatIsAFileIsNoSysfs) {
  const std::string file = std::string(Root()) + "/not-sysfs";
  Write("/not-sysfs", "");
  MediaDrives drives;
  EXPECT_EQ(ListMediaDrives(file.c_str(), &drives), 0);
  EXPECT_EQ(drives.optical_count + drives.floppy_count, 0);
  ExpectFacts(ReadDeviceFacts(file.c_str(), 8, 0),
              {"disk without sysfs", 8, 0, {true, false, false, false, false, false}});
  ExpectFacts(ReadDeviceFacts(file.c_str(), 7, 0),
              {"loop without sysfs", 7, 0, {true, false, false, false, true, false}});
}

TEST(ListMediaDrives, NoneWithoutSysfs) {
  MediaDrives drives;
  EXPECT_EQ(ListMediaDrives("/nonexistent/sys", &drives), 0);
  EXPECT_EQ(drives.optical_count, 0);
  EXPECT_EQ(drives.floppy_count, 0);
}

TEST(ReadDeviceFacts, WithoutSysfsADeviceNumberIsStillABlockDevice) {
  const DeviceFacts facts = ReadDeviceFacts("/nonexistent/sys", 8, 0);
  EXPECT_TRUE(facts.is_block_device);
  EXPECT_FALSE(facts.removable);
}

TEST(DeviceNameOfSource, AcceptsOnlyAPlainDeviceUnderDev) {
  const std::string longest(kDeviceNameSize - 1, 'x');
  const struct {
    std::string source;
    std::string name;  // empty: no device
  } cases[] = {
      {"/dev/sdb1", "sdb1"},
      {"/dev/nvme0n1p2", "nvme0n1p2"},
      {"/dev/loop8", "loop8"},
      {"/dev/mapper/vg-home", ""},  // a further folder
      {"/dev/../sys/x", ""},
      {"/dev/..", ""},
      {"/dev/.", ""},
      {"/dev/a..b", ""},
      {"/dev/", ""},
      {"dev/sda", ""},
      {"/dev/sda:/dev/sdb", ""},  // bcachefs's several devices
      {"/home/me/disk.img", ""},
      {"me@host:/", ""},
      {std::string("/dev/sd\0a", 9), ""},
      {"/dev/" + longest, longest},
      {"/dev/" + longest + "x", ""},  // longer than a kernel device name
  };
  for (const auto &c : cases) {
    char name[kDeviceNameSize] = "unchanged";
    const bool found = DeviceNameOfSource(c.source, name);
    EXPECT_EQ(found, !c.name.empty()) << c.source;
    if (found) {
      EXPECT_EQ(std::string(name), c.name) << c.source;
    }
  }
}

}  // namespace
