// The library's interface on small machines: where each letter is mounted, from the one read
// of the table, for each way a letter gets its volume; its errors and its edges.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drive_report.h"
#include "entry_points.h"
#include "machine_table.h"

namespace {

// Each drive of a snapshot as "X: TYPE|mount point|source|fs type", a line each.
std::string Listing(const drive_report_snapshot *snapshot) {
  std::string text;
  for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
    text += std::string(1, drive_report_drive_letter(snapshot, i)) + ": " +
            drive_report_type_name(drive_report_drive_type(snapshot, i)) + "|" +
            drive_report_drive_mount_point(snapshot, i) + "|" +
            drive_report_drive_source(snapshot, i) + "|" + drive_report_drive_fs_type(snapshot, i) +
            "\n";
  }
  return text;
}

// A line of the table for a mount of device at point, of type from source.
std::string Line(int id, const std::string &device, const std::string &point,
                 const std::string &type, const std::string &source,
                 const std::string &options = "rw", const std::string &root = "/") {
  return std::to_string(id) + " 1 " + device + " " + root + " " + point + " rw - " + type + " " +
         source + " " + options + "\n";
}

const std::string kRoot = Line(20, "8:2", "/", "ext4", "/dev/sda2");

struct Case {
  const char *name;
  std::vector<std::string> devices;
  std::string mountinfo;
  std::string listing;
};

const std::vector<std::string> kDisks = {"sda 8:0", "sda2 8:2 partition-of=sda",
                                         "sdb 8:16 removable", "sdb1 8:17 partition-of=sdb"};

const Case kCases[] = {
    {"EscapesUndone", kDisks,
     kRoot + Line(21, "8:17", "/media/bob/MY\\040DISK", "vfat", "/dev/disk/by-label/MY\\040DISK"),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\n"
     "D: DRIVE_REMOVABLE|/media/bob/MY DISK|/dev/disk/by-label/MY DISK|vfat\n"},
    {"LastMountAtRootIsC", kDisks, Line(19, "0:2", "/", "rootfs", "rootfs") + kRoot,
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\n"},
    {"FirstMountOfAFilesystemIsItsPlace", kDisks,
     kRoot + Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1") +
         Line(22, "8:17", "/srv/stick", "vfat", "/dev/sdb1"),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_REMOVABLE|/media/stick|/dev/sdb1|vfat\n"},
    {"AutomountPointWithNothingOverIt", kDisks,
     kRoot + Line(21, "0:31", "/data", "autofs", "systemd-1", "rw,fd=44,direct"),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_UNKNOWN|/data|systemd-1|autofs\n"},
    {"FilesystemOverAnAutomountPoint", kDisks,
     kRoot + Line(21, "0:31", "/data", "autofs", "systemd-1", "rw,fd=44,direct") +
         "22 21 8:17 / /data rw - ext4 /dev/sdb1 rw\n",
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_REMOVABLE|/data|/dev/sdb1|ext4\n"},
    {"OpticalDriveWithAndWithoutADisc",
     {"sda 8:0", "sda2 8:2 partition-of=sda", "sr0 11:0 removable cd", "sr1 11:1 removable cd"},
     kRoot + Line(21, "11:1", "/media/cd", "iso9660", "/dev/sr1"),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_CDROM|||\n"
     "E: DRIVE_CDROM|/media/cd|/dev/sr1|iso9660\n"},
    {"FloppyWithADisk",
     {"sda 8:0", "sda2 8:2 partition-of=sda", "fd0 2:0 removable"},
     kRoot + Line(21, "2:0", "/media/floppy", "vfat", "/dev/fd0"),
     "A: DRIVE_REMOVABLE|/media/floppy|/dev/fd0|vfat\nC: DRIVE_FIXED|/|/dev/sda2|ext4\n"},
    {"ShareWithoutABlockDevice", kDisks,
     kRoot + Line(21, "0:52", "/mnt/files", "nfs4", "server:/export/files"),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_REMOTE|/mnt/files|server:/export/files|nfs4\n"},
    {"SourceThatFillsItsRoomLessItsNul", kDisks,
     kRoot + Line(21, "0:52", "/mnt/files", "nfs4", "server:/" + std::string(4095 - 8, 'x')),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_REMOTE|/mnt/files|server:/" +
         std::string(4095 - 8, 'x') + "|nfs4\n"},
    {"SourceOneByteTooLongIsGivenEmpty", kDisks,
     kRoot + Line(21, "0:52", "/mnt/files", "nfs4", "server:/" + std::string(4096 - 8, 'x')),
     "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_REMOTE|/mnt/files||nfs4\n"},
};

class LibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/library-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    table_ = root_ + "/mountinfo";
    sys_ = root_ + "/sys";
  }

  void TearDown() override {
    UseDriveSystem(nullptr);
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // Answers from a machine of these devices and this table.
  void UseMachine(const std::vector<std::string> &devices, const std::string &mountinfo) {
    ASSERT_EQ(LayOutSysfs(sys_, devices), "");
    ASSERT_EQ(WriteTextFile(table_, mountinfo), "");
    system_ = MachineSystem(table_.c_str(), sys_.c_str());
    UseDriveSystem(&system_);
  }

  std::string root_;
  std::string table_;
  std::string sys_;
  DriveSystem system_;
};

TEST_F(LibraryTest, NamesWhereEachLetterIsMounted) {
  for (const Case &test : kCases) {
    SCOPED_TRACE(test.name);
    std::filesystem::remove_all(sys_);
    UseMachine(test.devices, test.mountinfo);
    drive_report_snapshot *snapshot = nullptr;
    ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
    EXPECT_EQ(Listing(snapshot), test.listing);
    drive_report_release_snapshot(snapshot);
  }
}

// In a chroot whose root is no mount, C: is the filesystem that holds "/", mounted nowhere the
// table shows.
int RootOnSda2(const char *, struct stat *status) {
  *status = {};
  status->st_dev = makedev(8, 2);
  return 0;
}

TEST_F(LibraryTest, CFoundByStatHasNoMount) {
  UseMachine(kDisks, Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1"));
  system_.stat = RootOnSda2;
  drive_report_snapshot *snapshot = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
  EXPECT_EQ(Listing(snapshot),
            "C: DRIVE_FIXED|||\nD: DRIVE_REMOVABLE|/media/stick|/dev/sdb1|vfat\n");
  drive_report_release_snapshot(snapshot);
}

TEST_F(LibraryTest, AQueryAnswersAsGetDriveTypeA) {
  UseMachine(kDisks, kRoot + Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1"));
  EXPECT_EQ(drive_report_query_type('C'), unsigned{DRIVE_REPORT_FIXED});
  EXPECT_EQ(drive_report_query_type('d'), unsigned{DRIVE_REPORT_REMOVABLE});
  EXPECT_EQ(drive_report_query_type('E'), unsigned{DRIVE_REPORT_NO_ROOT_DIR});
  EXPECT_EQ(drive_report_query_type('1'), unsigned{DRIVE_REPORT_NO_ROOT_DIR});
  EXPECT_EQ(drive_report_query_type('\0'), unsigned{DRIVE_REPORT_NO_ROOT_DIR});
}

// The descriptors this process has open, as /proc/self/fd lists them (less the listing's own).
int OpenDescriptors() {
  int count = -1;  // the listing's own descriptor
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    count += entry.is_symlink() || !entry.is_directory();
  }
  return count;
}

// A read() that fails while reads_fail is set: the table opens, and its read fails.
bool reads_fail = false;
ssize_t ReadUnlessFailing(int fd, void *buffer, std::size_t size) {
  if (reads_fail) {
    errno = EIO;
    return -1;
  }
  return read(fd, buffer, size);
}

// A snapshot that fails once the table is open (its read fails) leaves no descriptor open,
// however often it is tried; once a snapshot is taken, a failed one after it keeps the table
// the first one re-checks on, and no more.
TEST_F(LibraryTest, AFailedSnapshotLeavesNoDescriptorOpen) {
  UseMachine(kDisks, kRoot);
  system_.read = ReadUnlessFailing;
  const int before = OpenDescriptors();
  ASSERT_GT(before, 0);
  drive_report_snapshot *snapshot = nullptr;
  reads_fail = true;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drive_report_take_snapshot(&snapshot), -EIO);
    EXPECT_EQ(OpenDescriptors(), before) << "after failure " << i + 1;
  }
  reads_fail = false;
  ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
  drive_report_release_snapshot(snapshot);
  EXPECT_EQ(OpenDescriptors(), before + 1);  // the table, for the queries' re-checks
  reads_fail = true;
  EXPECT_EQ(drive_report_take_snapshot(&snapshot), -EIO);
  reads_fail = false;
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(drive_report_query_type('C'), unsigned{DRIVE_REPORT_FIXED});
}

// A poll() that reports a change of the table once after each rewrite, as the kernel does.
bool table_rewritten = false;
int ChangeOnceAfterARewrite(pollfd *fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = table_rewritten ? POLLPRI : 0;
  }
  const bool changed = table_rewritten;
  table_rewritten = false;
  return changed ? 1 : 0;
}

// A query after the table changed answers for what is mounted now: a RAM disk unmounted and
// mounted again where it was answers its type again, though a squatter holds its old stand-in
// number and it has another; another tmpfs there, of another source, is not it.
TEST_F(LibraryTest, AQueryAfterARemountAnswersForTheVolumeMountedAgain) {
  const std::string scratch = Line(21, "0:30", "/scratch", "tmpfs", "scratch");
  const std::string squatter = Line(22, "0:30", "/mnt/squatter", "tmpfs", "squatter");
  const struct {
    const char *name;
    std::string mountinfo;
    unsigned type;
  } changes[] = {
      {"unmounted, a squatter has its number", kRoot + squatter, DRIVE_REPORT_NO_ROOT_DIR},
      {"mounted again with another number",
       kRoot + squatter + Line(23, "0:31", "/scratch", "tmpfs", "scratch"), DRIVE_REPORT_RAMDISK},
      {"another source there", kRoot + Line(24, "0:32", "/scratch", "tmpfs", "other"),
       DRIVE_REPORT_NO_ROOT_DIR},
  };
  UseMachine(kDisks, kRoot + scratch);
  system_.poll = ChangeOnceAfterARewrite;
  drive_report_snapshot *snapshot = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
  ASSERT_EQ(Listing(snapshot),
            "C: DRIVE_FIXED|/|/dev/sda2|ext4\nD: DRIVE_RAMDISK|/scratch|scratch|tmpfs\n");
  drive_report_release_snapshot(snapshot);
  for (const auto &change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_EQ(WriteTextFile(table_, change.mountinfo), "");
    table_rewritten = true;
    EXPECT_EQ(drive_report_query_type('D'), change.type);
    EXPECT_EQ(drive_report_query_type('C'), unsigned{DRIVE_REPORT_FIXED});
  }
}

TEST_F(LibraryTest, FailuresAreNegatedErrnosWithTheirText) {
  struct Failure {
    const char *name;
    std::string table;
    int error;
    const char *text;
  };
  const Failure failures[] = {
      {"NoTable", root_ + "/none", -ENOENT, "No such file or directory"},
      {"TableIsAFolder", root_, -0x10000, "The mount table is not a regular file"},
  };
  ASSERT_EQ(LayOutSysfs(sys_, kDisks), "");
  for (const Failure &failure : failures) {
    SCOPED_TRACE(failure.name);
    system_ = MachineSystem(failure.table.c_str(), sys_.c_str());
    UseDriveSystem(&system_);
    drive_report_snapshot *snapshot = reinterpret_cast<drive_report_snapshot *>(&system_);
    EXPECT_EQ(drive_report_take_snapshot(&snapshot), failure.error);
    EXPECT_EQ(snapshot, nullptr);
    EXPECT_STREQ(drive_report_error_text(failure.error), failure.text);
  }
  EXPECT_EQ(drive_report_take_snapshot(nullptr), -EINVAL);
}

// Every machine of machine_tables/, at its first table: the snapshot's letters and types are
// those its users see, and every drive with a mount point names its filesystem's type.
TEST_F(LibraryTest, GivesEachMachineTheReportsLettersAndTypes) {
  int machines = 0;
  for (const auto &entry : std::filesystem::directory_iterator(MACHINE_TABLES)) {
    if (entry.path().extension() != ".txt") {
      continue;
    }
    ++machines;
    SCOPED_TRACE(entry.path().filename().string());
    Machine machine;
    ASSERT_EQ(ReadMachine(entry.path().string(), &machine), "");
    ASSERT_FALSE(machine.phases.empty());
    std::filesystem::remove_all(sys_);
    UseMachine(machine.devices, machine.phases[0].mountinfo);
    drive_report_snapshot *snapshot = nullptr;
    ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
    std::string types;
    for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
      types += std::string(1, drive_report_drive_letter(snapshot, i)) + ": " +
               (drive_report_type_name(drive_report_drive_type(snapshot, i)) + 6) + "\n";
      if (drive_report_drive_mount_point(snapshot, i)[0] != '\0') {
        EXPECT_STRNE(drive_report_drive_fs_type(snapshot, i), "")
            << drive_report_drive_letter(snapshot, i) << ":";
      }
    }
    EXPECT_EQ(types, machine.phases[0].report);
    drive_report_release_snapshot(snapshot);
  }
  EXPECT_GT(machines, 0) << "no machine files in " << MACHINE_TABLES;
}

// A mount's facts beyond its place: whether it is read-only, by the mount's options and by the
// filesystem's, its options' text, its device number and whether it is the system's drive.
TEST_F(LibraryTest, GivesEachDrivesFacts) {
  struct Facts {
    const char *name;
    std::string line;  // D:'s mount, after C:'s
    unsigned read_only;
    const char *options;
  };
  const auto StickLine = [](const std::string &mount_options, const std::string &super_options) {
    return "21 1 8:17 / /media/stick " + mount_options + " - vfat /dev/sdb1 " + super_options +
           "\n";
  };
  const Facts cases[] = {
      {"ReadWrite", StickLine("rw,nosuid,relatime", "rw,fmask=0022"), 0u, "rw,nosuid,relatime"},
      {"ReadOnlyMountOfAWritableFilesystem", StickLine("ro,relatime", "rw"),
       unsigned{DRIVE_REPORT_READ_ONLY_MOUNT}, "ro,relatime"},
      {"WritableMountOfAReadOnlyFilesystem", StickLine("rw", "ro,fmask=0022"),
       unsigned{DRIVE_REPORT_READ_ONLY_FILESYSTEM}, "rw"},
      {"BothReadOnly", StickLine("ro", "ro"),
       unsigned{DRIVE_REPORT_READ_ONLY_MOUNT | DRIVE_REPORT_READ_ONLY_FILESYSTEM}, "ro"},
      {"RoOnlyInsideAnotherOption", StickLine("rw,x-ro", "rw,errors=remount-ro"), 0u, "rw,x-ro"},
      {"RoLastOfTheSuperOptions", StickLine("rw", "rw,ro"),
       unsigned{DRIVE_REPORT_READ_ONLY_FILESYSTEM}, "rw"},
  };
  for (const Facts &test : cases) {
    SCOPED_TRACE(test.name);
    std::filesystem::remove_all(sys_);
    UseMachine(kDisks,
               "20 1 8:2 / / rw,relatime - ext4 /dev/sda2 ro,errors=remount-ro\n" + test.line);
    drive_report_snapshot *snapshot = nullptr;
    ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
    ASSERT_EQ(drive_report_drive_count(snapshot), 2);
    EXPECT_EQ(drive_report_drive_read_only(snapshot, 0),
              unsigned{DRIVE_REPORT_READ_ONLY_FILESYSTEM});
    EXPECT_STREQ(drive_report_drive_options(snapshot, 0), "rw,relatime");
    EXPECT_EQ(drive_report_drive_read_only(snapshot, 1), test.read_only);
    EXPECT_STREQ(drive_report_drive_options(snapshot, 1), test.options);
    unsigned major = 99;
    unsigned minor = 99;
    EXPECT_EQ(drive_report_drive_device(snapshot, 0, &major, &minor), 1);
    EXPECT_EQ(major * 1000 + minor, 8002u);
    EXPECT_EQ(drive_report_drive_device(snapshot, 1, &major, &minor), 1);
    EXPECT_EQ(major * 1000 + minor, 8017u);
    EXPECT_EQ(drive_report_drive_is_system(snapshot, 0), 1);
    EXPECT_EQ(drive_report_drive_is_system(snapshot, 1), 0);
    drive_report_release_snapshot(snapshot);
  }
}

// A drive without a medium has no mount, no options and nothing read-only, but its drive's own
// device number; numbers the snapshot does not have give nothing.
TEST_F(LibraryTest, DriveWithoutAMediumAndNumbersPastTheDrives) {
  UseMachine({"sda 8:0", "sda2 8:2 partition-of=sda", "sr0 11:0 removable cd"}, kRoot);
  drive_report_snapshot *snapshot = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
  ASSERT_EQ(drive_report_drive_count(snapshot), 2);
  ASSERT_EQ(drive_report_drive_letter(snapshot, 1), 'D');
  EXPECT_STREQ(drive_report_drive_options(snapshot, 1), "");
  EXPECT_EQ(drive_report_drive_read_only(snapshot, 1), 0u);
  EXPECT_EQ(drive_report_drive_is_system(snapshot, 1), 0);
  unsigned major = 0;
  unsigned minor = 0;
  EXPECT_EQ(drive_report_drive_device(snapshot, 1, &major, nullptr), 1);
  EXPECT_EQ(drive_report_drive_device(snapshot, 1, nullptr, &minor), 1);
  EXPECT_EQ(major * 1000 + minor, 11000u);
  for (const int drive : {-1, 2, INT_MAX}) {
    SCOPED_TRACE(drive);
    major = minor = 7;
    EXPECT_EQ(drive_report_drive_device(snapshot, drive, &major, &minor), 0);
    EXPECT_EQ(major + minor, 0u);
    EXPECT_EQ(drive_report_drive_options(snapshot, drive), nullptr);
    EXPECT_EQ(drive_report_drive_read_only(snapshot, drive), 0u);
    EXPECT_EQ(drive_report_drive_is_system(snapshot, drive), 0);
  }
  drive_report_release_snapshot(snapshot);
  EXPECT_EQ(drive_report_drive_device(nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(drive_report_drive_is_system(nullptr, 0), 0);
  EXPECT_EQ(drive_report_version(), DRIVE_REPORT_VERSION);
  EXPECT_EQ(drive_report_version(), 10100);
}

// A snapshot's letters checked again after the table changed: each against the volume that
// snapshot saw, whatever later snapshots the library took.
TEST_F(LibraryTest, ASnapshotsLettersAreCheckedAgainstItsOwnVolumes) {
  const std::vector<std::string> devices = {"sda 8:0", "sda2 8:2 partition-of=sda",
                                            "sdb 8:16 removable", "sdb1 8:17 partition-of=sdb",
                                            "sr0 11:0 removable cd"};
  const std::string stick = Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1");
  const std::string share = Line(22, "0:52", "/mnt/files", "nfs4", "server:/export");
  UseMachine(devices, kRoot + stick);
  drive_report_snapshot *first = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&first), 0);
  EXPECT_EQ(drive_report_snapshot_query_type(first, 'e'), unsigned{DRIVE_REPORT_REMOVABLE});
  // The stick goes, a share comes and takes its letter in a later snapshot.
  ASSERT_EQ(WriteTextFile(table_, kRoot + share), "");
  drive_report_snapshot *second = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&second), 0);
  struct Query {
    const drive_report_snapshot *snapshot;
    char letter;
    unsigned type;
  };
  const Query queries[] = {
      {first, 'C', DRIVE_REPORT_FIXED},       {first, 'D', DRIVE_REPORT_CDROM},
      {first, 'E', DRIVE_REPORT_NO_ROOT_DIR}, {first, 'F', DRIVE_REPORT_NO_ROOT_DIR},
      {second, 'E', DRIVE_REPORT_REMOTE},     {second, 'd', DRIVE_REPORT_CDROM},
      {first, '1', DRIVE_REPORT_NO_ROOT_DIR}, {nullptr, 'C', DRIVE_REPORT_NO_ROOT_DIR},
  };
  for (const Query &query : queries) {
    SCOPED_TRACE(std::string(query.snapshot == first ? "first " : "second ") + query.letter);
    EXPECT_EQ(drive_report_snapshot_query_type(query.snapshot, query.letter), query.type);
  }
  // Back again: the first snapshot's stick is mounted once more.
  ASSERT_EQ(WriteTextFile(table_, kRoot + stick), "");
  EXPECT_EQ(drive_report_snapshot_query_type(first, 'E'), unsigned{DRIVE_REPORT_REMOVABLE});
  EXPECT_EQ(drive_report_snapshot_query_type(second, 'E'), unsigned{DRIVE_REPORT_NO_ROOT_DIR});
  drive_report_release_snapshot(first);
  drive_report_release_snapshot(second);
}

// C: found by stat stays C: whatever the table shows later; a table that cannot be read leaves
// the snapshot's answer.
TEST_F(LibraryTest, ARecheckKeepsCFoundByStatAndAnUnreadableTablesAnswer) {
  UseMachine(kDisks, Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1"));
  system_.stat = RootOnSda2;
  drive_report_snapshot *snapshot = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
  ASSERT_EQ(WriteTextFile(table_, ""), "");
  EXPECT_EQ(drive_report_snapshot_query_type(snapshot, 'C'), unsigned{DRIVE_REPORT_FIXED});
  EXPECT_EQ(drive_report_snapshot_query_type(snapshot, 'D'), unsigned{DRIVE_REPORT_NO_ROOT_DIR});
  std::filesystem::remove(table_);
  EXPECT_EQ(drive_report_snapshot_query_type(snapshot, 'D'), unsigned{DRIVE_REPORT_REMOVABLE});
  drive_report_release_snapshot(snapshot);
}

TEST(LibraryErrorText, GivesTextForEveryValue) {
  EXPECT_STREQ(drive_report_error_text(0), "Success");
  EXPECT_STREQ(drive_report_error_text(-ENOMEM), "Cannot allocate memory");
  EXPECT_STREQ(drive_report_error_text(-4095), "Unknown error");
  EXPECT_STREQ(drive_report_error_text(EIO), "Unknown error");
  EXPECT_STREQ(drive_report_error_text(INT_MIN), "Unknown error");
}

TEST(LibraryTypeName, NamesWindowsConstants) {
  EXPECT_STREQ(drive_report_type_name(DRIVE_REPORT_UNKNOWN), "DRIVE_UNKNOWN");
  EXPECT_STREQ(drive_report_type_name(DRIVE_REPORT_RAMDISK), "DRIVE_RAMDISK");
  EXPECT_STREQ(drive_report_type_name(7), "(Invalid)");
}

TEST_F(LibraryTest, NumbersPastTheDrivesHaveNothing) {
  UseMachine(kDisks, kRoot);
  drive_report_snapshot *snapshot = nullptr;
  ASSERT_EQ(drive_report_take_snapshot(&snapshot), 0);
  ASSERT_EQ(drive_report_drive_count(snapshot), 1);
  for (const int drive : {-1, 1, INT_MAX}) {
    SCOPED_TRACE(drive);
    EXPECT_EQ(drive_report_drive_letter(snapshot, drive), '\0');
    EXPECT_EQ(drive_report_drive_type(snapshot, drive), unsigned{DRIVE_REPORT_NO_ROOT_DIR});
    EXPECT_EQ(drive_report_drive_mount_point(snapshot, drive), nullptr);
    EXPECT_EQ(drive_report_drive_source(snapshot, drive), nullptr);
    EXPECT_EQ(drive_report_drive_fs_type(snapshot, drive), nullptr);
  }
  drive_report_release_snapshot(snapshot);
  EXPECT_EQ(drive_report_drive_count(nullptr), 0);
  EXPECT_EQ(drive_report_drive_letter(nullptr, 0), '\0');
  drive_report_release_snapshot(nullptr);
}

}  // namespace
