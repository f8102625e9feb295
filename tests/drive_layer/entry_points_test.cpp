// GetLogicalDrives and GetDriveTypeA as a program calls them, on a fixture mount table and
// sysfs tree, through a drive system whose calls fail or report a changed table on cue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "drives.h"
#include "fixture_system.h"
#include "kernel_api.h"

namespace {

// What the fake system's calls do beyond the real ones.
struct Faults {
  std::string table_path;
  int table_reads_to_fail;  // the next reads of the table fail...
  int table_read_errno;     // ...with this errno
  int sysfs_reads_to_fail;  // the next reads of other files fail with EINTR
  bool table_changed;       // the next poll() reports a change
  int table_fd;             // the descriptor the table was opened on
  bool stat_root_works;
  dev_t root_device;  // what stat("/") says
};

Faults faults;

int FakeOpen(const char *path, int flags) {
  const int fd = open(path, flags);
  if (fd >= 0 && faults.table_path == path) {
    faults.table_fd = fd;
  }
  return fd;
}

ssize_t FakeRead(int fd, void *buffer, std::size_t size) {
  int &to_fail = fd == faults.table_fd ? faults.table_reads_to_fail : faults.sysfs_reads_to_fail;
  if (to_fail > 0) {
    --to_fail;
    errno = fd == faults.table_fd ? faults.table_read_errno : EINTR;
    return -1;
  }
  return read(fd, buffer, size);
}

int FakePoll(pollfd *fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = faults.table_changed ? POLLPRI : 0;
  }
  const bool changed = faults.table_changed;
  faults.table_changed = false;  // the kernel clears the flag when it reports it
  return changed ? 1 : 0;
}

int FakeStat(const char *path, struct stat *status) {
  if (std::string(path) != "/" || !faults.stat_root_works) {
    errno = ENOENT;
    return -1;
  }
  *status = {};
  status->st_dev = faults.root_device;
  return 0;
}

// A step of a case: a call and what it must answer, or a change to the world.
struct Step {
  enum Kind { kDrives, kType, kRewriteTable, kFailTableReads, kFailSysfsReads } kind;
  std::string text;  // the root string, or the new table's name
  DWORD expected;    // the mask or type; for kFailTableReads, the count; kDrives, the last error
  int error = 0;     // kFailTableReads: the errno; kDrives: the expected last error
};

Step Drives(DWORD mask, DWORD last_error = 0) {
  return {Step::kDrives, "", mask, static_cast<int>(last_error)};
}
Step Type(const char *root, UINT type) {
  return {Step::kType, root, type};
}
Step Rewrite(const char *table) {  // the table changes, and the kernel flags it
  return {Step::kRewriteTable, table, 0};
}
Step FailTableReads(int count, int error) {
  return {Step::kFailTableReads, "", static_cast<DWORD>(count), error};
}
Step FailSysfsReads(int count) {
  return {Step::kFailSysfsReads, "", static_cast<DWORD>(count)};
}

struct EntryCase {
  const char *name;
  const char *table;
  std::vector<Step> steps;
  bool stat_root_works = false;
  bool optical_drive = false;  // sysfs lists an optical drive, sr0
};

void PrintTo(const EntryCase &c, std::ostream *os) {
  *os << c.name;
}

constexpr DWORD Bit(char letter) {
  return DWORD{1} << (letter - 'A');
}

// A table line: device, root, mount point, type, source.
std::string Line(const std::string &device, const std::string &root, const std::string &point,
                 const std::string &type, const std::string &source = "src",
                 const std::string &super = "rw") {
  static int id = 20;
  return std::to_string(++id) + " 1 " + device + " " + root + " " + point + " rw - " + type + " " +
         source + " " + super + "\n";
}

// The tables the cases use, by name.
std::string Table(const std::string &name) {
  const std::string root = Line("8:1", "/", "/", "ext4", "/dev/sda1");
  const std::string data = Line("8:17", "/", "/data", "ext4", "/dev/sdb1");
  const std::string bind = Line("8:17", "/projects", "/srv/projects", "ext4", "/dev/sdb1");
  const std::string ram = Line("0:30", "/", "/scratch", "tmpfs", "tmpfs");
  if (name == "basic") {
    return root + data + bind + ram;
  }
  if (name == "data gone, its bind stays") {
    return root + bind + ram;
  }
  if (name == "floppy, root and every letter") {
    std::string table = Line("2:0", "/", "/media/floppy", "vfat") + root;
    for (int i = 0; i < 23; ++i) {
      table += Line("0:" + std::to_string(100 + i), "/", "/mnt/m" + std::to_string(i), "tmpfs");
    }
    return table;
  }
  if (name == "disc in the drive") {
    return root + Line("11:0", "/", "/media/u/DISC", "iso9660", "/dev/sr0") + data;
  }
  if (name == "disc ejected") {
    return root + data;
  }
  // The filesystem mounted over an automount point names it as its parent.
  const std::string automount = "40 1 0:40 / /data rw - autofs systemd-1 rw,fd=44,pgrp=1,direct\n";
  if (name == "automount") {
    return root + automount + ram;
  }
  if (name == "automount in use") {
    return root + automount + ram + "90 40 8:17 / /data rw - ext4 /dev/sdb1 rw\n";
  }
  if (name == "automount gone") {
    return root + ram;
  }
  if (name == "no root") {
    return data + ram;
  }
  if (name == "root with long options") {
    // Longer than the reader's buffer; the fields that matter come first.
    return Line("8:1", "/", "/", "overlay", "overlay", "rw,lowerdir=" + std::string(100000, 'l')) +
           data;
  }
  ADD_FAILURE() << "no table named " << name;
  return "";
}

class EntryPointsTest : public testing::TestWithParam<EntryCase> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/entry-points-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    // sda is fixed, sdb removable; the floppy is fd0.
    Device("pci/block/sda", "sda", 8, 0, "disk", "0");
    Device("pci/block/sda/sda1", "sda1", 8, 1, "partition", nullptr);
    Device("pci/block/sdb", "sdb", 8, 16, "disk", "1");
    Device("pci/block/sdb/sdb1", "sdb1", 8, 17, "partition", nullptr);
    Device("floppy/block/fd0", "fd0", 2, 0, "disk", "1");
    Device("ata/block/sr0", "sr0", 11, 0, "disk", "1");
    if (GetParam().optical_drive) {
      ASSERT_EQ(mkdir((root_ + "/sys/class").c_str(), 0755), 0);
      ASSERT_EQ(mkdir((root_ + "/sys/class/block").c_str(), 0755), 0);
      ASSERT_EQ(symlink((root_ + "/sys/devices/ata/block/sr0").c_str(),
                        (root_ + "/sys/class/block/sr0").c_str()),
                0);
      std::ofstream(root_ + "/sys/devices/ata/block/sr0/dev") << "11:0\n";
    }

    faults =
        Faults{root_ + "/mountinfo", 0, 0, 0, false, -1, GetParam().stat_root_works, makedev(8, 1)};
    table_path_ = faults.table_path;
    sys_root_ = root_ + "/sys";
    system_ = FixtureSystem(table_path_.c_str(), sys_root_.c_str());
    system_.open = FakeOpen;
    system_.read = FakeRead;
    system_.poll = FakePoll;
    system_.stat = FakeStat;
    WriteTable(GetParam().table);
    UseDriveSystem(&system_);
  }

  void TearDown() override {
    UseDriveSystem(nullptr);
    ASSERT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
  }

  void WriteTable(const std::string &name) {
    std::ofstream(table_path_, std::ios::trunc) << Table(name);
  }

 private:
  void Device(const std::string &folder, const std::string &name, unsigned major, unsigned minor,
              const char *type, const char *removable) {
    const std::string dir = root_ + "/sys/devices/" + folder;
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "' '" + root_ + "/sys/dev/block'").c_str()), 0);
    std::ofstream(dir + "/uevent") << "MAJOR=" << major << "\nMINOR=" << minor
                                   << "\nDEVNAME=" << name << "\nDEVTYPE=" << type << "\n";
    if (removable != nullptr) {
      std::ofstream(dir + "/removable") << removable << "\n";
    }
    const std::string link =
        root_ + "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
  }

  std::string root_;
  std::string table_path_;
  std::string sys_root_;
  DriveSystem system_;
};

TEST_P(EntryPointsTest, AnswersEachCallInTurn) {
  int number = 0;
  for (const Step &step : GetParam().steps) {
    ++number;
    switch (step.kind) {
      case Step::kDrives: {
        SetLastError(12345);
        EXPECT_EQ(GetLogicalDrives(), step.expected) << "step " << number;
        if (step.expected == 0) {
          EXPECT_EQ(GetLastError(), static_cast<DWORD>(step.error)) << "step " << number;
        }
        break;
      }
      case Step::kType:
        EXPECT_EQ(GetDriveTypeA(step.text.c_str()), step.expected)
            << "step " << number << ": " << step.text;
        break;
      case Step::kRewriteTable:
        WriteTable(step.text);
        faults.table_changed = true;
        break;
      case Step::kFailTableReads:
        faults.table_reads_to_fail = static_cast<int>(step.expected);
        faults.table_read_errno = step.error;
        break;
      case Step::kFailSysfsReads:
        faults.sysfs_reads_to_fail = static_cast<int>(step.expected);
        break;
    }
  }
}

constexpr DWORD kBasic = Bit('C') | Bit('D') | Bit('E');
constexpr DWORD kAllLetters = 0x3FFFFFF & ~Bit('B');
constexpr DWORD kErrorIoDevice = 1117;

const EntryCase kCases[] = {
    {"QueriesBeforeAnyGetLogicalDrives",
     "basic",
     {Type("D:", DRIVE_REMOVABLE), Type("C:", DRIVE_FIXED), Type("E:", DRIVE_RAMDISK),
      Type("F:", DRIVE_NO_ROOT_DIR), Drives(kBasic)}},
    {"EveryRootStringForm",
     "floppy, root and every letter",
     {Drives(kAllLetters),
      Type("A:", DRIVE_REMOVABLE),
      Type("a:", DRIVE_REMOVABLE),
      Type("A:\\", DRIVE_REMOVABLE),
      Type("a:/", DRIVE_REMOVABLE),
      Type("C:", DRIVE_FIXED),
      Type("c:", DRIVE_FIXED),
      Type("C:\\", DRIVE_FIXED),
      Type("c:/", DRIVE_FIXED),
      Type("Z:", DRIVE_RAMDISK),
      Type("z:", DRIVE_RAMDISK),
      Type("Z:\\", DRIVE_RAMDISK),
      Type("z:/", DRIVE_RAMDISK),
      Type("B:", DRIVE_NO_ROOT_DIR),
      Type("A", DRIVE_NO_ROOT_DIR),
      Type("A:\\x", DRIVE_NO_ROOT_DIR),
      Type("A:\\\\", DRIVE_NO_ROOT_DIR),
      Type("Z::", DRIVE_NO_ROOT_DIR),
      Type("[:", DRIVE_NO_ROOT_DIR),
      Type("@:", DRIVE_NO_ROOT_DIR),
      Type("", DRIVE_NO_ROOT_DIR)}},
    {"UnmountedWhileABindOfAFolderStays",
     "basic",
     {Drives(kBasic), Type("D:", DRIVE_REMOVABLE), Rewrite("data gone, its bind stays"),
      Type("D:", DRIVE_NO_ROOT_DIR), Type("C:", DRIVE_FIXED), Type("E:", DRIVE_RAMDISK)}},
    // Back in the table, the same filesystem answers again: the letter follows the volume.
    {"UnmountedThenMountedAgain",
     "basic",
     {Drives(kBasic), Rewrite("data gone, its bind stays"), Type("D:", DRIVE_NO_ROOT_DIR),
      Rewrite("basic"), Type("D:", DRIVE_REMOVABLE),
      // A new snapshot sees the table as it is now.
      Rewrite("data gone, its bind stays"), Drives(Bit('C') | Bit('D')),
      Type("D:", DRIVE_RAMDISK)}},
    {"TableOpensButCannotBeRead",
     "basic",
     {FailTableReads(1, EIO), Drives(0, kErrorIoDevice), Drives(kBasic)}},
    {"TableReadFailsBeforeAnyGetLogicalDrives",
     "basic",
     {FailTableReads(1, EIO), Type("C:", DRIVE_NO_ROOT_DIR), Type("C:", DRIVE_FIXED)}},
    {"TableReadInterruptedBySignals",
     "basic",
     {FailTableReads(3, EINTR), Drives(kBasic), Type("D:", DRIVE_REMOVABLE)}},
    {"SysfsReadsInterruptedBySignals",
     "basic",
     {FailSysfsReads(4), Drives(kBasic), Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE)}},
    {"ChangeFlaggedAndTheRereadFailing",
     "basic",
     {Drives(kBasic), Rewrite("data gone, its bind stays"), FailTableReads(1, EIO),
      Type("D:", DRIVE_REMOVABLE),  // the last answer stands while the table cannot be read
      Type("D:", DRIVE_NO_ROOT_DIR)}},
    {"LineLongerThanTheBufferStillCounts",
     "root with long options",
     {Drives(Bit('C') | Bit('D')), Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE)}},
    {"NoMountAtRootTakesTheFilesystemOfRoot",
     "no root",
     {Drives(kBasic), Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE), Rewrite("no root"),
      Type("C:", DRIVE_FIXED)},
     true},
    // A drive is there with a disc or none: its letter stays when the disc goes, and the
    // disc answers through it rather than taking a letter of its own.
    {"DriveStaysWhenItsDiscIsEjected",
     "disc in the drive",
     {Drives(Bit('C') | Bit('D') | Bit('E')), Type("D:", DRIVE_CDROM), Type("E:", DRIVE_REMOVABLE),
      Rewrite("disc ejected"), Type("D:", DRIVE_CDROM), Type("E:", DRIVE_REMOVABLE),
      Drives(Bit('C') | Bit('D') | Bit('E')), Type("D:", DRIVE_CDROM)},
     false,
     true},
    // An automount point keeps its letter whether or not something is mounted over it, and
    // what is mounted over it answers through that letter; gone, the letter is gone.
    {"AutomountKeepsItsLetter",
     "automount",
     {Drives(Bit('C') | Bit('D') | Bit('E')), Type("D:", DRIVE_UNKNOWN),
      Rewrite("automount in use"), Type("D:", DRIVE_UNKNOWN), Type("E:", DRIVE_RAMDISK),
      Drives(Bit('C') | Bit('D') | Bit('E')), Type("D:", DRIVE_REMOVABLE),
      // Expired, it keeps the letter, and the snapshot's type.
      Rewrite("automount"), Type("D:", DRIVE_REMOVABLE), Rewrite("automount gone"),
      Type("D:", DRIVE_NO_ROOT_DIR), Type("E:", DRIVE_RAMDISK)}},
    {"NoMountAtRootAndNoStat",
     "no root",
     {Drives(Bit('D') | Bit('E')), Type("C:", DRIVE_NO_ROOT_DIR)}},
};

INSTANTIATE_TEST_SUITE_P(Calls, EntryPointsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EntryCase> &info) {
                           return std::string(info.param.name);
                         });

// With the standard streams closed, the table the layer keeps open must not take their place:
// a later write to standard output would otherwise go to it, or a read of input come from it.
TEST(DriveLayerDescriptors, NeverTakeTheStandardStreams) {
  EXPECT_EXIT(
      {
        UseDriveSystem(nullptr);
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        const DWORD mask = GetLogicalDrives();
        const bool streams_still_closed = fcntl(STDIN_FILENO, F_GETFD) == -1 &&
                                          fcntl(STDOUT_FILENO, F_GETFD) == -1 &&
                                          fcntl(STDERR_FILENO, F_GETFD) == -1;
        GetDriveTypeA("C:");
        _exit(mask != 0 && streams_still_closed ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
