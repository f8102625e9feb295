// GetLogicalDrives and GetDriveTypeA as a program calls them, on a fixture mount table and
// sysfs tree, through a drive system whose calls fail or report a changed table on cue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry_points.h"
#include "fixture_system.h"
#include "kernel_api.h"

namespace {

// The sysfs calls a fault can hit.
enum class SysfsCall { kNone, kOpen, kRead, kList };

// What the fake system's calls do beyond the real ones.
struct Faults {
  std::string table_path;
  int table_reads_to_fail;  // the next reads of the table fail...
  int table_read_errno;     // ...with this errno
  int sysfs_reads_to_fail;  // the next reads of other files fail with EINTR
  bool table_changed;       // the next poll() reports a change
  int table_fd;             // the descriptor the table was opened on
  bool stat_root_works;
  dev_t root_device;             // what stat("/") says
  int table_opens_to_fail;       // the next opens of the table fail...
  int table_open_errno;          // ...with this errno
  int table_seeks_to_fail;       // the next lseeks of the table fail with EIO
  int table_fstats_to_fail;      // the next fstats of the table fail...
  int table_fstat_errno;         // ...with this errno
  int table_passes;              // how often the table was read from its start
  int sysfs_opens;               // how many files and folders were opened in sysfs
  SysfsCall failing_call;        // this call fails for sysfs paths that end so...
  std::string failing_path;      // ...
  int failing_errno;             // ...with this errno
  std::vector<int> failing_fds;  // open descriptors of the failing paths
};

Faults faults;

bool EndsWith(const std::string &text, const std::string &end) {
  return !end.empty() && text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int FakeOpen(const char *path, int flags) {
  if (faults.table_path == path && faults.table_opens_to_fail > 0) {
    --faults.table_opens_to_fail;
    errno = faults.table_open_errno;
    return -1;
  }
  const bool failing = EndsWith(path, faults.failing_path);
  if (failing && faults.failing_call == SysfsCall::kOpen) {
    errno = faults.failing_errno;
    return -1;
  }
  const int fd = open(path, flags);
  faults.sysfs_opens += faults.table_path != path;
  if (fd >= 0 && faults.table_path == path) {
    faults.table_fd = fd;
  }
  if (fd >= 0 && failing) {
    faults.failing_fds.push_back(fd);
  }
  return fd;
}

int FakeClose(int fd) {
  faults.failing_fds.erase(std::remove(faults.failing_fds.begin(), faults.failing_fds.end(), fd),
                           faults.failing_fds.end());
  return close(fd);
}

bool FailingFd(int fd) {
  return std::find(faults.failing_fds.begin(), faults.failing_fds.end(), fd) !=
         faults.failing_fds.end();
}

ssize_t FakeRead(int fd, void *buffer, std::size_t size) {
  if (FailingFd(fd) && faults.failing_call == SysfsCall::kRead) {
    errno = faults.failing_errno;
    return -1;
  }
  int &to_fail = fd == faults.table_fd ? faults.table_reads_to_fail : faults.sysfs_reads_to_fail;
  if (to_fail > 0) {
    --to_fail;
    errno = fd == faults.table_fd ? faults.table_read_errno : EINTR;
    return -1;
  }
  return read(fd, buffer, size);
}

ssize_t FakeReadDirectory(int fd, void *buffer, std::size_t size) {
  if (FailingFd(fd) && faults.failing_call == SysfsCall::kList) {
    errno = faults.failing_errno;
    return -1;
  }
  return getdents64(fd, buffer, size);
}

off_t FakeLseek(int fd, off_t offset, int whence) {
  if (fd == faults.table_fd && faults.table_seeks_to_fail > 0) {
    --faults.table_seeks_to_fail;
    errno = EIO;
    return -1;
  }
  if (fd == faults.table_fd && offset == 0 && whence == SEEK_SET) {
    ++faults.table_passes;
  }
  return lseek(fd, offset, whence);
}

int FakeFstat(int fd, struct stat *status) {
  if (fd == faults.table_fd && faults.table_fstats_to_fail > 0) {
    --faults.table_fstats_to_fail;
    errno = faults.table_fstat_errno;
    return -1;
  }
  return fstat(fd, status);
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
  enum Kind {
    kDrives,
    kType,
    kRewriteTable,
    kFailTableReads,
    kFailSysfsReads,
    kFailTableOpens,
    kFailTableSeeks,
    kFailTableFstats,
    kFailSysfs,
    kTablePasses,
    kSysfsOpensAtMost,
  } kind;
  std::string text;  // the root string, the new table's name, or the failing path's end
  DWORD expected;    // the mask, type or count; kFailSysfs: the call
  int error = 0;     // kFailTableReads, kFailSysfs: the errno; kDrives: the expected last error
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
Step FailTableOpens(int count, int error) {
  return {Step::kFailTableOpens, "", static_cast<DWORD>(count), error};
}
Step FailTableSeeks(int count) {
  return {Step::kFailTableSeeks, "", static_cast<DWORD>(count)};
}
Step FailTableFstats(int count, int error) {
  return {Step::kFailTableFstats, "", static_cast<DWORD>(count), error};
}
// From now on, call fails with error for sysfs paths that end with path_end.
Step FailSysfs(SysfsCall call, const char *path_end, int error) {
  return {Step::kFailSysfs, path_end, static_cast<DWORD>(call), error};
}
Step SysfsOpensAtMost(int count) {  // since the case began
  return {Step::kSysfsOpensAtMost, "", static_cast<DWORD>(count)};
}
Step TablePasses(int count) {  // the table has been read from its start this often
  return {Step::kTablePasses, "", static_cast<DWORD>(count)};
}

struct EntryCase {
  const char *name;
  const char *table;
  std::vector<Step> steps;
  bool stat_root_works = false;
  bool optical_drive = false;         // sysfs lists an optical drive, sr0
  dev_t root_device = makedev(8, 1);  // what stat("/") says, where it works
  int descriptor_limit = 0;           // run under this RLIMIT_NOFILE, with only fds 0-2 open
  int closed_stream = -1;             // with the limit, this standard stream closed too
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
  if (name == "a device of each kind") {
    return root + data + Line("253:0", "/", "/crypt", "ext4", "/dev/mapper/luks") +
           Line("7:0", "/", "/iso", "iso9660", "/dev/loop0") + ram;
  }
  if (name == "a fixed stack") {
    return root + Line("253:1", "/", "/crypt", "ext4", "/dev/mapper/crypt");
  }
  if (name == "a stack that loops wide") {
    return root + Line("253:5", "/", "/looped", "ext4", "/dev/mapper/looped");
  }
  // A host's tree bound in at a state folder, with a RAM disk in it: as written, RAM below /var
  // would be the system's state.
  if (name == "host tree at a state folder") {
    return root + Line("8:17", "/", "/var/host", "ext4", "/dev/sdb1") +
           Line("0:3", "/", "/var/host/proc", "proc", "proc") +
           Line("0:30", "/", "/var/host/media/ram", "tmpfs", "tmpfs");
  }
  if (name == "root on tmpfs") {
    return Line("0:45", "/", "/", "tmpfs", "tmpfs") + data;
  }
  if (name == "root on nfs") {  // a diskless node's
    return Line("0:45", "/", "/", "nfs", "10.0.0.1:/srv/nfsroot/node7", "rw,vers=3,addr=10.0.0.1") +
           data;
  }
  if (name == "root on a disc") {  // a live system's, run from its disc
    return Line("11:0", "/", "/", "iso9660", "/dev/sr0") + data;
  }
  if (name == "root on 9p") {  // a gVisor sandbox's
    return Line("0:45", "/", "/", "9p", "none", "rw,trans=fd,rfdno=4,wfdno=4") + data;
  }
  if (name == "root on virtiofs") {  // a Kata container's: a part of the guest's share
    return Line("0:45", "/0123abcd/rootfs", "/", "virtiofs", "none", "rw") + data;
  }
  if (name == "root a folder of the host") {
    return Line("254:1", "/srv/containers/web", "/", "ext4", "/dev/vda1") + ram;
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
  if (name == "scratch gone, a newcomer has its number") {
    return root + data + bind + Line("0:30", "/", "/mnt/newcomer", "tmpfs", "tmpfs");
  }
  if (name == "scratch back") {
    return root + data + bind + Line("0:30", "/", "/scratch", "tmpfs", "tmpfs");
  }
  // A tmpfs mounted again at /scratch gets whatever stand-in number is free then; a mount of
  // another namespace may have taken its old one. Only the same type, source and mount point
  // show the volume: not another tmpfs there, nor a folder of one.
  if (name == "scratch back with another number") {
    return root + data + bind + Line("0:31", "/", "/scratch", "tmpfs", "tmpfs");
  }
  if (name == "scratch back with another number, a squatter has its own") {
    return root + data + bind + Line("0:30", "/", "/mnt/squatter", "tmpfs", "tmpfs") +
           Line("0:31", "/", "/scratch", "tmpfs", "tmpfs");
  }
  if (name == "another source at scratch") {
    return root + data + bind + Line("0:31", "/", "/scratch", "tmpfs", "other");
  }
  if (name == "another type at scratch") {
    return root + data + bind + Line("0:31", "/", "/scratch", "ramfs", "tmpfs");
  }
  if (name == "a folder of a tmpfs at scratch") {
    return root + data + bind + Line("0:31", "/dir", "/scratch", "tmpfs", "tmpfs");
  }
  // A disk's volume is known by its device number alone: another disk at /data is not it.
  if (name == "another disk at data") {
    return root + Line("8:33", "/", "/data", "ext4", "/dev/sdb1") + ram;
  }
  // A tmpfs at a mount point of more than 8 KiB, and another filesystem there that took its
  // freed number: past an identity's room, its type and source still tell.
  const std::string long_point = "/mnt/" + std::string(9000, 'p');
  if (name == "tmpfs at a long mount point") {
    return root + Line("0:30", "/", long_point, "tmpfs", "tmpfs");
  }
  if (name == "ramfs took over the long mount point") {
    return root + Line("0:30", "/", long_point, "ramfs", "ramfs");
  }
  // A host's tree whose boot partition is listed before C: is mounted over, and forgotten once
  // the tree is known; a volume after it takes the bytes C:'s identity had.
  if (name == "host tree, C: mounted over after its boot") {
    return Table("host tree, C: mounted over after its boot, nothing after") +
           Line("0:31", "/", "/srv/later", "tmpfs", "later");
  }
  if (name == "host tree, C: mounted over after its boot, nothing after") {
    return root + Line("8:17", "/", "/host", "ext4", "/dev/sdb1") +
           Line("253:1", "/", "/host/boot", "ext4", "/dev/mapper/crypt") +
           Line("0:40", "/", "/", "overlay", "overlay", "rw,lowerdir=/l,upperdir=/u,workdir=/w") +
           Line("0:3", "/", "/host/proc", "proc", "proc");
  }
  if (name == "no root") {
    return data + ram;
  }
  if (name == "cut before their types") {
    // The reader's buffer is 64 KiB: one line cut in its options, one in its type.
    auto cut_in = [](const std::string &type, std::size_t keep_of_tail) {
      const std::string head = "70 1 0:71 / /mnt/";
      const std::string tail = " rw,nosuid,nodev,relatime - " + type + " " + type + " rw\n";
      const std::size_t mount_point = 65536 - head.size() - keep_of_tail;
      return head + std::string(mount_point, 'd') + tail;
    };
    return root + cut_in("tmpfs", 10) + cut_in("sysfs", 31) + data;
  }
  if (name == "disc drive and a tmpfs") {
    return root + Line("0:30", "/", "/data", "tmpfs", "tmpfs");
  }
  if (name == "cut in its source") {
    // Longer than the reader's buffer, cut in its source: its type was read whole.
    return root + Line("0:72", "/", "/big", "tmpfs", std::string(70000, 's')) + data;
  }
  if (name == "root cut in a layer of data") {
    // The cut falls in the overlay's last option, which names a folder of /data: cut, it
    // is not a layer, and /data keeps its letter.
    const std::string head = "21 1 0:40 / / rw - overlay overlay rw,lowerdir=/data/";
    return head + std::string(70000, 'l') + "\n" + data;
  }
  if (name == "pools") {
    return root + Line("0:50", "/", "/tank/a", "zfs", "tank/a") +
           Line("0:51", "/", "/tank/b", "zfs", "tank/b");
  }
  if (name == "pools, the first dataset gone") {
    return root + Line("0:51", "/", "/tank/b", "zfs", "tank/b");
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
    Device("virtual/block/loop0", "loop0", 7, 0, "disk", "0");
    Device("virtual/block/dm-5", "dm-5", 253, 5, "disk", "0");  // lists itself five times
    ASSERT_EQ(mkdir((root_ + "/sys/devices/virtual/block/dm-5/slaves").c_str(), 0755), 0);
    for (const char *name : {"a", "b", "c", "d", "e"}) {
      ASSERT_EQ(symlink((root_ + "/sys/devices/virtual/block/dm-5").c_str(),
                        (root_ + "/sys/devices/virtual/block/dm-5/slaves/" + name).c_str()),
                0);
    }
    Device("virtual/block/dm-1", "dm-1", 253, 1, "disk", "0");  // LUKS on the fixed disk
    ASSERT_EQ(mkdir((root_ + "/sys/devices/virtual/block/dm-1/slaves").c_str(), 0755), 0);
    ASSERT_EQ(symlink((root_ + "/sys/devices/pci/block/sda/sda1").c_str(),
                      (root_ + "/sys/devices/virtual/block/dm-1/slaves/sda1").c_str()),
              0);
    Device("virtual/block/dm-0", "dm-0", 253, 0, "disk", "0");  // LUKS on the stick
    ASSERT_EQ(mkdir((root_ + "/sys/devices/virtual/block/dm-0/slaves").c_str(), 0755), 0);
    ASSERT_EQ(symlink((root_ + "/sys/devices/pci/block/sdb/sdb1").c_str(),
                      (root_ + "/sys/devices/virtual/block/dm-0/slaves/sdb1").c_str()),
              0);
    if (GetParam().optical_drive) {
      ASSERT_EQ(mkdir((root_ + "/sys/class").c_str(), 0755), 0);
      ASSERT_EQ(mkdir((root_ + "/sys/class/block").c_str(), 0755), 0);
      ASSERT_EQ(symlink((root_ + "/sys/devices/ata/block/sr0").c_str(),
                        (root_ + "/sys/class/block/sr0").c_str()),
                0);
      std::ofstream(root_ + "/sys/devices/ata/block/sr0/dev") << "11:0\n";
      // The older folder of disks lists the drive too.
      ASSERT_EQ(mkdir((root_ + "/sys/block").c_str(), 0755), 0);
      ASSERT_EQ(symlink((root_ + "/sys/devices/ata/block/sr0").c_str(),
                        (root_ + "/sys/block/sr0").c_str()),
                0);
    }

    faults = Faults{};
    faults.table_path = root_ + "/mountinfo";
    faults.table_fd = -1;
    faults.stat_root_works = GetParam().stat_root_works;
    faults.root_device = GetParam().root_device;
    table_path_ = faults.table_path;
    sys_root_ = root_ + "/sys";
    system_ = FixtureSystem(table_path_.c_str(), sys_root_.c_str());
    system_.open = FakeOpen;
    system_.close = FakeClose;
    system_.read = FakeRead;
    system_.read_directory = FakeReadDirectory;
    system_.lseek = FakeLseek;
    system_.poll = FakePoll;
    system_.stat = FakeStat;
    system_.fstat = FakeFstat;
    WriteTable(GetParam().table);
    UseDriveSystem(&system_);
  }

  void TearDown() override {
    UseDriveSystem(nullptr);
    std::error_code error;
    std::filesystem::remove_all(root_, error);
    ASSERT_FALSE(error) << error.message();
  }

  void RunSteps();

  void WriteTable(const std::string &name) {
    std::ofstream(table_path_, std::ios::trunc) << Table(name);
  }

 private:
  void Device(const std::string &folder, const std::string &name, unsigned major, unsigned minor,
              const char *type, const char *removable) {
    const std::string dir = root_ + "/sys/devices/" + folder;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::filesystem::create_directories(root_ + "/sys/dev/block", error);
    ASSERT_FALSE(error) << error.message();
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

// Runs the case's steps; with a descriptor limit, in a child process whose only descriptors
// are the standard streams, under that limit.
TEST_P(EntryPointsTest, AnswersEachCallInTurn) {
  const int limit = GetParam().descriptor_limit;
  if (limit == 0) {
    RunSteps();
    return;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close_range(3, ~0u, 0);
    if (GetParam().closed_stream >= 0) {
      close(GetParam().closed_stream);
    }
    const rlimit descriptors{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_NOFILE, &descriptors) != 0) {
      _exit(2);
    }
    RunSteps();
    std::fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the steps failed at the limit";
}

void EntryPointsTest::RunSteps() {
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
      case Step::kFailTableOpens:
        faults.table_opens_to_fail = static_cast<int>(step.expected);
        faults.table_open_errno = step.error;
        break;
      case Step::kFailTableSeeks:
        faults.table_seeks_to_fail = static_cast<int>(step.expected);
        break;
      case Step::kFailTableFstats:
        faults.table_fstats_to_fail = static_cast<int>(step.expected);
        faults.table_fstat_errno = step.error;
        break;
      case Step::kFailSysfs:
        faults.failing_call = static_cast<SysfsCall>(step.expected);
        faults.failing_path = step.text;
        faults.failing_errno = step.error;
        break;
      case Step::kSysfsOpensAtMost:
        EXPECT_LE(faults.sysfs_opens, static_cast<int>(step.expected)) << "step " << number;
        break;
      case Step::kTablePasses:
        EXPECT_EQ(faults.table_passes, static_cast<int>(step.expected)) << "step " << number;
        break;
    }
  }
}

constexpr DWORD kBasic = Bit('C') | Bit('D') | Bit('E');
constexpr DWORD kAllLetters = 0x3FFFFFF & ~Bit('B');
constexpr DWORD kErrorIoDevice = 1117;
constexpr DWORD kErrorTooManyOpenFiles = 4;
// An error number with no Windows code of its own travels in an application's code.
constexpr DWORD kErrorOfErrno = 0x20000000;
// The sysfs files and folders a snapshot of "a fixed stack" opens: the drives' listing, in
// class/block and then, as this tree has neither, in the older block folder; for
// the partition sda1 its uevent, its disk's uevent, removable flag and device/type, and its
// own slaves/; for dm-1 its own uevent, removable flag, device/type and slaves/, and then the
// same five of sda1 again. A walk that also followed "." or ".." in a slaves/ folder would
// open more.
constexpr int kSysfsOpensOfAFixedStack = 16;
constexpr DWORD kFive = Bit('C') | Bit('D') | Bit('E') | Bit('F') | Bit('G');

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
    // A letter in another system's tree is judged as the scan judged it when it is checked
    // again after a change.
    {"LetterInAHostTreeCheckedAgain",
     "host tree at a state folder",
     {Drives(Bit('C') | Bit('D') | Bit('E')), Type("E:", DRIVE_RAMDISK),
      Rewrite("host tree at a state folder"), Type("E:", DRIVE_RAMDISK),
      Type("D:", DRIVE_REMOVABLE)}},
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
    // Cut before its type is read whole, a line decides nothing: no letter, UNKNOWN or other.
    {"LinesCutBeforeTheirTypesTakeNoLetter",
     "cut before their types",
     {Drives(Bit('C') | Bit('D')), Type("D:", DRIVE_REMOVABLE)}},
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
    // A fact sysfs has but that cannot be read leaves the type unknown, never guessed; a fact
    // that is absent is one.
    {"EveryKindOfDeviceRead",
     "a device of each kind",
     {Drives(kFive), Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE),
      Type("E:", DRIVE_REMOVABLE), Type("F:", DRIVE_CDROM), Type("G:", DRIVE_RAMDISK)}},
    {"DeviceFolderCannotBeOpened",
     "a device of each kind",
     {FailSysfs(SysfsCall::kOpen, "/uevent", EMFILE), Drives(kFive), Type("C:", DRIVE_UNKNOWN),
      Type("D:", DRIVE_UNKNOWN), Type("E:", DRIVE_UNKNOWN), Type("F:", DRIVE_UNKNOWN),
      Type("G:", DRIVE_RAMDISK)}},
    {"RemovableFlagCannotBeRead",
     "a device of each kind",
     {FailSysfs(SysfsCall::kRead, "/removable", EIO), Drives(kFive), Type("C:", DRIVE_UNKNOWN),
      Type("D:", DRIVE_UNKNOWN), Type("E:", DRIVE_UNKNOWN), Type("F:", DRIVE_UNKNOWN),
      Type("G:", DRIVE_RAMDISK)}},
    {"DeviceTypeCannotBeOpened",
     "a device of each kind",
     {FailSysfs(SysfsCall::kOpen, "/device/type", ENFILE), Drives(kFive), Type("C:", DRIVE_UNKNOWN),
      Type("D:", DRIVE_UNKNOWN), Type("G:", DRIVE_RAMDISK)}},
    {"DevicesBeneathCannotBeListed",
     "a device of each kind",
     {FailSysfs(SysfsCall::kList, "/slaves", EIO), Drives(kFive), Type("C:", DRIVE_FIXED),
      Type("D:", DRIVE_REMOVABLE), Type("E:", DRIVE_UNKNOWN), Type("F:", DRIVE_CDROM)}},
    // Only the letter whose fact failed: the stick read through its number, not through the
    // device stacked on it.
    {"OneDevicesUeventCannotBeRead",
     "a device of each kind",
     {FailSysfs(SysfsCall::kRead, "/8:17/uevent", EIO), Drives(kFive), Type("C:", DRIVE_FIXED),
      Type("D:", DRIVE_UNKNOWN), Type("E:", DRIVE_REMOVABLE), Type("F:", DRIVE_CDROM)}},
    // A stacked device whose tree loops back on itself, five times a level, is walked within
    // bounds: a few hundred files at most, where following it all would be millions.
    {"StackThatLoopsWide",
     "a stack that loops wide",
     {Drives(Bit('C') | Bit('D')), Type("D:", DRIVE_FIXED), SysfsOpensAtMost(500)}},
    {"TableOpenInterruptedBySignals",
     "basic",
     {FailTableOpens(3, EINTR), Drives(kBasic), Type("D:", DRIVE_REMOVABLE)}},
    // A table that cannot be opened says why, as Windows numbers the causes.
    {"TableCannotBeOpened",
     "basic",
     {FailTableOpens(1, ENOENT), Drives(0, 2), FailTableOpens(1, EACCES), Drives(0, 5),
      FailTableOpens(1, EMFILE), Drives(0, 4), FailTableOpens(1, ENFILE), Drives(0, 4),
      FailTableOpens(1, ENOMEM), Drives(0, 8), Drives(kBasic)}},
    // An fstat of the opened table that fails says its own cause: the table's kind is not known.
    {"TableCannotBeStatted",
     "basic",
     {FailTableFstats(1, EIO), Drives(0, kErrorIoDevice), FailTableFstats(1, ENOMEM), Drives(0, 8),
      FailTableFstats(1, EOVERFLOW), Drives(0, kErrorOfErrno | EOVERFLOW), Drives(kBasic)}},
    // A failed seek before a re-read leaves the last answers, and the change is read later.
    {"SeekBeforeTheRereadFails",
     "basic",
     {Drives(kBasic), Rewrite("data gone, its bind stays"), FailTableSeeks(1),
      Type("D:", DRIVE_REMOVABLE), Type("C:", DRIVE_FIXED), Type("D:", DRIVE_NO_ROOT_DIR)}},
    // One re-read for one change: later queries only poll.
    {"ChangeReadOnce",
     "basic",
     {Drives(kBasic), TablePasses(1), Type("C:", DRIVE_FIXED), TablePasses(1),
      Rewrite("data gone, its bind stays"), Type("D:", DRIVE_NO_ROOT_DIR), TablePasses(2),
      Type("C:", DRIVE_FIXED), Type("E:", DRIVE_RAMDISK), TablePasses(2)}},
    // A chroot on a filesystem without a device: C: is a local disk all the same.
    {"NoMountAtRootOnADevicelessFilesystem",
     "no root",
     {Drives(kBasic), Type("C:", DRIVE_FIXED)},
     true,
     false,
     makedev(0, 45)},
    // C: is the system's volume, fixed whatever holds it: RAM, a host's share.
    {"RootOnTmpfs", "root on tmpfs", {Drives(Bit('C') | Bit('D')), Type("C:", DRIVE_FIXED)}},
    {"RootOnNfs", "root on nfs", {Drives(Bit('C') | Bit('D')), Type("C:", DRIVE_FIXED)}},
    {"RootOnADisc", "root on a disc", {Drives(Bit('C') | Bit('D')), Type("C:", DRIVE_FIXED)}},
    {"RootOn9p", "root on 9p", {Drives(Bit('C') | Bit('D')), Type("C:", DRIVE_FIXED)}},
    {"RootOnVirtiofs", "root on virtiofs", {Drives(Bit('C') | Bit('D')), Type("C:", DRIVE_FIXED)}},
    // A container's "/" is a folder of the host's disk; it stays C: through changes.
    {"RootAFolderOfTheHost",
     "root a folder of the host",
     {Drives(Bit('C') | Bit('D')), Rewrite("root a folder of the host"), Type("C:", DRIVE_FIXED),
      Type("D:", DRIVE_RAMDISK)}},
    // With the standard streams and the table, no descriptor is left for sysfs: the drives
    // cannot be listed, and the call says why rather than give letters that would move. One
    // more is all the work needs, stacked devices too.
    {"FourDescriptors",
     "a device of each kind",
     {Drives(0, kErrorTooManyOpenFiles), Type("C:", DRIVE_NO_ROOT_DIR)},
     false,
     false,
     makedev(8, 1),
     4},
    {"FiveDescriptors",
     "a device of each kind",
     {Drives(kFive), Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE),
      Type("E:", DRIVE_REMOVABLE), Type("F:", DRIVE_CDROM), Type("G:", DRIVE_RAMDISK)},
     false,
     false,
     makedev(8, 1),
     5},
    // The kernel hands a freed stand-in number to the next mount: that newcomer, elsewhere,
    // is not the volume that had it. The volume itself, back where it was, is.
    {"NewcomerWithAFreedNumber",
     "basic",
     {Drives(kBasic), Type("E:", DRIVE_RAMDISK), Rewrite("scratch gone, a newcomer has its number"),
      Type("E:", DRIVE_NO_ROOT_DIR), Type("D:", DRIVE_REMOVABLE), Rewrite("scratch back"),
      Type("E:", DRIVE_RAMDISK)}},
    // Unmounted and mounted again where it was, a volume without a device answers its type
    // again whatever number it has now, a squatter holding its old one or not; what differs
    // in its type, source or folder is a newcomer.
    {"MountedAgainWhereItWasWithAnotherNumber",
     "basic",
     {Drives(kBasic), Rewrite("scratch gone, a newcomer has its number"),
      Type("E:", DRIVE_NO_ROOT_DIR),
      Rewrite("scratch back with another number, a squatter has its own"),
      Type("E:", DRIVE_RAMDISK), Rewrite("another source at scratch"),
      Type("E:", DRIVE_NO_ROOT_DIR), Rewrite("scratch back with another number"),
      Type("E:", DRIVE_RAMDISK), Rewrite("another type at scratch"), Type("E:", DRIVE_NO_ROOT_DIR),
      Rewrite("a folder of a tmpfs at scratch"), Type("E:", DRIVE_NO_ROOT_DIR),
      Type("D:", DRIVE_REMOVABLE)}},
    {"DiskKnownByItsNumber",
     "basic",
     {Drives(kBasic), Rewrite("another disk at data"), Type("D:", DRIVE_NO_ROOT_DIR),
      Type("E:", DRIVE_RAMDISK)}},
    {"LongMountPointTakenOver",
     "tmpfs at a long mount point",
     {Drives(Bit('C') | Bit('D')), Type("D:", DRIVE_RAMDISK),
      Rewrite("ramfs took over the long mount point"), Type("D:", DRIVE_NO_ROOT_DIR),
      Rewrite("tmpfs at a long mount point"), Type("D:", DRIVE_RAMDISK)}},
    // C: is known after any change, its identity moved down when its boot partition's is
    // forgotten.
    {"RootKnownAfterAnEarlierVolumeIsForgotten",
     "host tree, C: mounted over after its boot",
     {Drives(Bit('C') | Bit('D') | Bit('E')), Rewrite("host tree, C: mounted over after its boot"),
      Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE), Type("E:", DRIVE_RAMDISK),
      Rewrite("host tree, C: mounted over after its boot, nothing after"), Type("C:", DRIVE_FIXED),
      Type("E:", DRIVE_NO_ROOT_DIR)}},
    // The drives take the first letters after C:: when they cannot be listed, the call fails
    // rather than give the tmpfs the drive's letter; the older block folder lists them too.
    {"DriveListingCannotBeOpened",
     "disc drive and a tmpfs",
     {FailSysfs(SysfsCall::kOpen, "/block", EACCES), Drives(0, 5)},
     false,
     true},
    {"DriveListingCannotBeRead",
     "disc drive and a tmpfs",
     {FailSysfs(SysfsCall::kList, "/block", EIO), Drives(0, kErrorIoDevice)},
     false,
     true},
    {"DriveListedByTheOlderFolder",
     "disc drive and a tmpfs",
     {FailSysfs(SysfsCall::kOpen, "/class/block", EACCES), Drives(Bit('C') | Bit('D') | Bit('E')),
      Type("D:", DRIVE_CDROM), Type("E:", DRIVE_RAMDISK)},
     false,
     true},
    // With one listing refused and the other not there, the cause is the refusal, and no
    // letter is given: the drives are not known to be none.
    {"DriveListingRefusedAndNoOlderFolder",
     "basic",
     {FailSysfs(SysfsCall::kOpen, "/class/block", EACCES), Drives(0, 5)}},
    {"OlderDriveListingRefusedAndNoNewerFolder",
     "basic",
     {FailSysfs(SysfsCall::kOpen, "/sys/block", EACCES), Drives(0, 5)}},
    {"DriveListedByTheOlderFolderWhenTheNewerIsMissing",
     "disc drive and a tmpfs",
     {FailSysfs(SysfsCall::kOpen, "/class/block", ENOENT), Drives(Bit('C') | Bit('D') | Bit('E')),
      Type("D:", DRIVE_CDROM), Type("E:", DRIVE_RAMDISK)},
     false,
     true},
    {"DriveListedByTheOlderFolderWhenTheNewerIsNoFolder",
     "disc drive and a tmpfs",
     {FailSysfs(SysfsCall::kOpen, "/class/block", ENOTDIR), Drives(Bit('C') | Bit('D') | Bit('E')),
      Type("D:", DRIVE_CDROM), Type("E:", DRIVE_RAMDISK)},
     false,
     true},
    // A drive whose number cannot be read keeps its letter, and its type is not guessed.
    {"DriveNumberCannotBeRead",
     "disc drive and a tmpfs",
     {FailSysfs(SysfsCall::kRead, "/sr0/dev", EIO), Drives(Bit('C') | Bit('D') | Bit('E')),
      Type("D:", DRIVE_UNKNOWN), Type("E:", DRIVE_RAMDISK)},
     false,
     true},
    {"LineCutInItsSourceKeepsItsLetter",
     "cut in its source",
     {Drives(Bit('C') | Bit('D') | Bit('E')), Type("D:", DRIVE_RAMDISK),
      Type("E:", DRIVE_REMOVABLE)}},
    {"OverlayRootCutInItsLastOption",
     "root cut in a layer of data",
     {Drives(Bit('C') | Bit('D')), Type("D:", DRIVE_REMOVABLE)}},
    // A pool is one volume: it stays while any of its datasets is mounted.
    {"PoolStaysWhileADatasetIsMounted",
     "pools",
     {Drives(Bit('C') | Bit('D')), Type("D:", DRIVE_FIXED),
      Rewrite("pools, the first dataset gone"), Type("D:", DRIVE_FIXED), Rewrite("basic"),
      Type("D:", DRIVE_NO_ROOT_DIR)}},
    // A partition is typed by its disk: when the disk's uevent cannot be read, not at all.
    {"PartitionsDiskCannotBeRead",
     "a device of each kind",
     {FailSysfs(SysfsCall::kRead, "/../uevent", EIO), Drives(kFive), Type("C:", DRIVE_UNKNOWN),
      Type("D:", DRIVE_UNKNOWN), Type("E:", DRIVE_UNKNOWN), Type("F:", DRIVE_CDROM),
      Type("G:", DRIVE_RAMDISK)}},
    {"DevicesBeneathCannotBeOpened",
     "a device of each kind",
     {FailSysfs(SysfsCall::kOpen, "253:0/slaves", EACCES), Drives(kFive), Type("C:", DRIVE_FIXED),
      Type("D:", DRIVE_REMOVABLE), Type("E:", DRIVE_UNKNOWN), Type("F:", DRIVE_CDROM)}},
    {"DeviceBeneathCannotBeRead",
     "a device of each kind",
     {FailSysfs(SysfsCall::kRead, "/slaves/sdb1/uevent", EIO), Drives(kFive),
      Type("C:", DRIVE_FIXED), Type("D:", DRIVE_REMOVABLE), Type("E:", DRIVE_UNKNOWN)}},
    // Where sysfs is not a folder, there is no sysfs: the devices are typed as without it.
    {"SysfsNotAFolder",
     "a device of each kind",
     {FailSysfs(SysfsCall::kOpen, "/uevent", ENOTDIR), Drives(kFive), Type("C:", DRIVE_FIXED),
      Type("D:", DRIVE_FIXED), Type("E:", DRIVE_FIXED), Type("F:", DRIVE_CDROM),
      Type("G:", DRIVE_RAMDISK)}},
    // The files a stacked device's facts take, and no more: its own, the partition's and its
    // disk's, and a look for what is beneath each.
    {"StackReadFileByFile",
     "a fixed stack",
     {Type("D:", DRIVE_FIXED), SysfsOpensAtMost(kSysfsOpensOfAFixedStack)}},
    // With no descriptor above the standard streams to be had, the cause is too many files.
    {"ThreeDescriptorsAndStandardInputClosed",
     "basic",
     {Drives(0, kErrorTooManyOpenFiles)},
     false,
     false,
     makedev(8, 1),
     3,
     0},
    {"NoMountAtRootAndNoStat",
     "no root",
     {Drives(Bit('D') | Bit('E')), Type("C:", DRIVE_NO_ROOT_DIR)}},
};

INSTANTIATE_TEST_SUITE_P(Calls, EntryPointsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EntryCase> &info) {
                           return std::string(info.param.name);
                         });

// The descriptor the layer keeps its table open on: the one of this process's that names a
// mountinfo file, or -1.
int KeptTableDescriptor() {
  for (int fd = 0; fd < 64; ++fd) {
    char link[64];
    char target[256];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\0';
      if (std::strstr(target, "/mountinfo") != nullptr) {
        return fd;
      }
    }
  }
  return -1;
}

int OpenDescriptorCount() {
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) {
    count += fcntl(fd, F_GETFD) != -1;
  }
  return count;
}

// A table that cannot be used, and every sysfs failure, leave no descriptor open behind them,
// however often the calls are made.
TEST(DriveLayerDescriptors, NoneLeftOpenByAFailure) {
  char folder[] = "/tmp/descriptors-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string root = folder;
  const std::string fifo = root + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string table = root + "/table";
  std::ofstream(table) << "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  const std::string unlistable = root + "/unlistable";  // class/block is a file: ENOTDIR
  ASSERT_TRUE(std::filesystem::create_directories(unlistable + "/class"));
  std::ofstream(unlistable + "/class/block") << "";
  const struct {
    const char *name;
    std::string table;
    std::string sys_root;
  } cases[] = {
      {"a FIFO", fifo, root},
      {"a device", "/dev/null", root},
      {"no table", root + "/missing", root},
      {"a folder", root, root},
      {"sysfs without class/block", table, unlistable},
      {"a table that works", table, root},
  };
  for (const auto &c : cases) {
    DriveSystem system = FixtureSystem(c.table.c_str(), c.sys_root.c_str());
    UseDriveSystem(&system);
    const int before = OpenDescriptorCount();
    for (int i = 0; i < 20; ++i) {
      GetDriveTypeA("C:");  // before a snapshot it takes one
      GetLogicalDrives();
      GetDriveTypeA("D:");
      UseDriveSystem(&system);  // forgets the snapshot, and closes what it kept
    }
    EXPECT_EQ(OpenDescriptorCount(), before) << c.name;
    UseDriveSystem(nullptr);
  }
  std::filesystem::remove_all(root);
}

// With a standard stream closed, the table the layer keeps open must not take its place: a
// later write to standard output or error would otherwise go to it, or a read of input come
// from it. Nor may the table reach the programs a caller starts.
TEST(DriveLayerDescriptors, NeverTakeTheStandardStreamsNorReachChildren) {
  const std::vector<int> closed_sets[] = {{}, {0, 1, 2}, {2}, {0}, {1, 2}};
  for (const std::vector<int> &closed : closed_sets) {
    EXPECT_EXIT(
        {
          UseDriveSystem(nullptr);
          for (const int fd : closed) {
            close(fd);
          }
          const DWORD mask = GetLogicalDrives();
          GetDriveTypeA("C:");
          bool still_closed = true;
          for (const int fd : closed) {
            still_closed = still_closed && fcntl(fd, F_GETFD) == -1;
          }
          const int table = KeptTableDescriptor();
          const bool close_on_exec = table > 2 && (fcntl(table, F_GETFD) & FD_CLOEXEC) != 0;
          _exit(mask != 0 && still_closed && close_on_exec ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << closed.size() << " streams closed";
  }
}

}  // namespace
