// The monitor: what it tells between two reads, on tables a test rewrites (which the kernel
// does not flag, so the monitor reads them at every tick), its errors and the edges of its
// change record; and, as root in a mount namespace of the test's own, mounts that come and go
// on the kernel's real table, with and without the kernel's device events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drive_report.h"
#include "entry_points.h"
#include "machine_table.h"
#include "monitor_linux.h"

namespace {

// Every wait is for an event, never for a time: this is only how long a test gives up after.
constexpr int kGenerousTimeoutMs = 20000;

std::string Line(int id, const std::string &device, const std::string &point,
                 const std::string &type, const std::string &source,
                 const std::string &mount_options = "rw") {
  return std::to_string(id) + " 1 " + device + " / " + point + " " + mount_options + " - " + type +
         " " + source + " rw\n";
}

const std::vector<std::string> kDisks = {
    "sda 8:0",  "sda2 8:2 partition-of=sda", "sdb 8:16 removable", "sdb1 8:17 partition-of=sdb",
    "sdc 8:32", "sdc1 8:33 partition-of=sdc"};
const std::string kRoot = Line(20, "8:2", "/", "ext4", "/dev/sda2");
const std::string kStick = Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1");
const std::string kShare = Line(22, "0:52", "/mnt/files", "nfs4", "server:/export");
constexpr unsigned kD = 1u << 3;
constexpr unsigned kE = 1u << 4;

drive_report_change EmptyChange() {
  drive_report_change change{};
  change.size = sizeof change;
  return change;
}

class MonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/monitor-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    table_ = root_ + "/mountinfo";
    sys_ = root_ + "/sys";
    missing_table_ = root_ + "/none";
    ASSERT_EQ(LayOutSysfs(sys_, kDisks), "");
  }

  void TearDown() override {
    UseDriveSystem(nullptr);
    UseDeviceEventSource(nullptr);
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  void UseTable(const std::string &mountinfo) {
    ASSERT_EQ(WriteTextFile(table_, mountinfo), "");
    system_ = MachineSystem(table_.c_str(), sys_.c_str());
    UseDriveSystem(&system_);
  }

  // The system keeps these paths' text: they live as long as the test.
  std::string root_;
  std::string table_;
  std::string sys_;
  std::string missing_table_;
  DriveSystem system_;
};

TEST_F(MonitorTest, ReadsWhatChangedSinceTheLastRead) {
  struct Case {
    const char *name;
    std::string before;
    std::string after;
    unsigned arrived;
    unsigned left;
    unsigned changed;
  };
  const Case cases[] = {
      {"StickArrives", kRoot, kRoot + kStick, kD, 0, 0},
      {"StickLeaves", kRoot + kStick, kRoot, 0, kD, 0},
      {"StickRemountedReadOnly", kRoot + kStick,
       kRoot + Line(21, "8:17", "/media/stick", "vfat", "/dev/sdb1", "ro"), 0, 0, kD},
      {"StickMovedElsewhere", kRoot + kStick,
       kRoot + Line(21, "8:17", "/media/other", "vfat", "/dev/sdb1"), 0, 0, kD},
      {"AnotherDiskAtTheLetter", kRoot + kStick,
       kRoot + Line(21, "8:33", "/media/stick", "vfat", "/dev/sdc1"), 0, 0, kD},
      // Another stick of the same label, in the same place: only the device tells.
      {"SameLabelAnotherDisk", kRoot + Line(21, "8:17", "/media/stick", "vfat", "LABEL=STICK"),
       kRoot + Line(21, "8:33", "/media/stick", "vfat", "LABEL=STICK"), 0, 0, kD},
      {"ShareComesBeforeTheStick", kRoot + kStick, kRoot + kShare + kStick, kE, 0, kD},
      {"BothLeave", kRoot + kShare + kStick, kRoot, 0, kD | kE, 0},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    UseTable(test.before);
    drive_report_monitor *monitor = nullptr;
    ASSERT_EQ(drive_report_monitor_open(&monitor), 0);
    ASSERT_GE(drive_report_monitor_fd(monitor), 0);
    ASSERT_EQ(WriteTextFile(table_, test.after), "");
    EXPECT_EQ(drive_report_monitor_wait(monitor, kGenerousTimeoutMs), 1);
    drive_report_change change = EmptyChange();
    EXPECT_EQ(drive_report_monitor_read(monitor, &change), 1);
    EXPECT_EQ(change.arrived, test.arrived);
    EXPECT_EQ(change.left, test.left);
    EXPECT_EQ(change.changed, test.changed);
    // Read once: the next read starts from here.
    change = EmptyChange();
    change.arrived = change.left = change.changed = 0xdead;
    EXPECT_EQ(drive_report_monitor_read(monitor, &change), 0);
    EXPECT_EQ(change.arrived | change.left | change.changed, 0u);
    drive_report_monitor_close(monitor);
  }
}

// With nothing changing, a wait runs out and says so.
TEST_F(MonitorTest, AWaitWithoutAChangeRunsOut) {
  UseTable(kRoot + kStick);
  drive_report_monitor *monitor = nullptr;
  ASSERT_EQ(drive_report_monitor_open(&monitor), 0);
  EXPECT_EQ(drive_report_monitor_wait(monitor, 300), 0);
  EXPECT_EQ(drive_report_monitor_wait(monitor, 0), 0);
  drive_report_monitor_close(monitor);
}

// A wait of no time looks once: a caller that polls with it sees the change in the end.
TEST_F(MonitorTest, AWaitOfNoTimeStillLooks) {
  UseTable(kRoot);
  drive_report_monitor *monitor = nullptr;
  ASSERT_EQ(drive_report_monitor_open(&monitor), 0);
  ASSERT_EQ(WriteTextFile(table_, kRoot + kStick), "");
  int waited = 0;
  for (int round = 0; round < kGenerousTimeoutMs / 10 && waited == 0; ++round) {
    waited = drive_report_monitor_wait(monitor, 0);
    if (waited == 0) {
      usleep(10'000);
    }
  }
  EXPECT_EQ(waited, 1);
  drive_report_change change = EmptyChange();
  EXPECT_EQ(drive_report_monitor_read(monitor, &change), 1);
  EXPECT_EQ(change.arrived, kD);
  drive_report_monitor_close(monitor);
}

// The change record's size says what the caller has room for: the 1.1 fields at least, and
// nothing past its size is written.
TEST_F(MonitorTest, TheChangeRecordsSizeAndTheErrors) {
  UseTable(kRoot);
  drive_report_monitor *monitor = nullptr;
  ASSERT_EQ(drive_report_monitor_open(&monitor), 0);
  ASSERT_EQ(WriteTextFile(table_, kRoot + kStick), "");
  ASSERT_EQ(drive_report_monitor_wait(monitor, kGenerousTimeoutMs), 1);
  struct Larger {
    drive_report_change change;
    unsigned after;
  } larger{};
  larger.after = 0xfeed;
  larger.change.size = sizeof(drive_report_change) - 1;
  EXPECT_EQ(drive_report_monitor_read(monitor, &larger.change), -EINVAL);
  EXPECT_EQ(larger.change.arrived, 0u);
  EXPECT_EQ(drive_report_monitor_read(monitor, nullptr), -EINVAL);
  larger.change.size = sizeof(drive_report_change);
  EXPECT_EQ(drive_report_monitor_read(monitor, &larger.change), 1);
  EXPECT_EQ(larger.change.arrived, kD);
  EXPECT_EQ(larger.after, 0xfeedu);
  drive_report_monitor_close(monitor);

  EXPECT_EQ(drive_report_monitor_open(nullptr), -EINVAL);
  EXPECT_EQ(drive_report_monitor_fd(nullptr), -1);
  EXPECT_EQ(drive_report_monitor_wait(nullptr, 0), -EINVAL);
  drive_report_change change = EmptyChange();
  EXPECT_EQ(drive_report_monitor_read(nullptr, &change), -EINVAL);
  drive_report_monitor_close(nullptr);

  system_ = MachineSystem(missing_table_.c_str(), sys_.c_str());
  UseDriveSystem(&system_);
  monitor = reinterpret_cast<drive_report_monitor *>(&system_);
  EXPECT_EQ(drive_report_monitor_open(&monitor), -ENOENT);
  EXPECT_EQ(monitor, nullptr);
}

// The interval between snapshots is kIntervalPerCost times a snapshot's cost, and never less
// than the least interval: the edge is a cost of exactly the least interval's share.
TEST(MonitorInterval, FollowsTheCostOfASnapshot) {
  constexpr std::int64_t edge = kMinimumIntervalNs / kIntervalPerCost;
  static_assert(edge * kIntervalPerCost == kMinimumIntervalNs);
  EXPECT_EQ(IntervalAfter(0), kMinimumIntervalNs);
  EXPECT_EQ(IntervalAfter(edge - 1), kMinimumIntervalNs);
  EXPECT_EQ(IntervalAfter(edge), kMinimumIntervalNs);
  EXPECT_EQ(IntervalAfter(edge + 1), kMinimumIntervalNs + kIntervalPerCost);
  EXPECT_EQ(IntervalAfter(1'000'000'000), 20'000'000'000);
}

int NoDeviceEvents() {
  return -EACCES;
}

// The real table, in a mount namespace of the test's own: a RAM disk mounted below /mnt takes
// a letter, which the monitor tells as arrived, and as left once it is unmounted; the caller
// waits with poll() on the monitor's descriptor, as a loop would.
class RealTableTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root, for a mount namespace of its own";
    }
    ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0)
        << std::strerror(errno);
    char folder[] = "/mnt/drive-report-monitor-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr) << std::strerror(errno);
    folder_ = folder;
    UseDriveSystem(nullptr);
    if (!GetParam()) {
      UseDeviceEventSource(NoDeviceEvents);
    }
  }

  void TearDown() override {
    if (!folder_.empty()) {
      umount2(folder_.c_str(), MNT_DETACH);
      rmdir(folder_.c_str());
    }
    UseDeviceEventSource(nullptr);
  }

  // The letter the folder's mount has now, as a mask; 0 when it has none.
  unsigned LetterOfFolder() {
    drive_report_snapshot *snapshot = nullptr;
    EXPECT_EQ(drive_report_take_snapshot(&snapshot), 0);
    unsigned letter = 0;
    for (int i = 0; i < drive_report_drive_count(snapshot); ++i) {
      if (folder_ == drive_report_drive_mount_point(snapshot, i)) {
        letter = 1u << (drive_report_drive_letter(snapshot, i) - 'A');
      }
    }
    drive_report_release_snapshot(snapshot);
    return letter;
  }

  // Polls the monitor's descriptor and reads it when it is readable, until a read's record has
  // all of the bits wanted in the field picked; the bits seen. Each poll must find the
  // descriptor readable: a change not read yet keeps it so, or makes it so again once its
  // snapshot is due.
  static unsigned ReadUntil(drive_report_monitor *monitor, unsigned drive_report_change::*field,
                            unsigned wanted) {
    unsigned seen = 0;
    for (int round = 0; round < 100 && (seen & wanted) != wanted; ++round) {
      pollfd ready{drive_report_monitor_fd(monitor), POLLIN, 0};
      if (poll(&ready, 1, kGenerousTimeoutMs) != 1) {
        ADD_FAILURE() << "the monitor's descriptor is not readable with a change unread";
        break;
      }
      drive_report_change change = EmptyChange();
      if (drive_report_monitor_read(monitor, &change) < 0) {
        break;
      }
      seen |= change.*field;
    }
    return seen;
  }

  std::string folder_;
};

TEST_P(RealTableTest, TellsAMountThatArrivesAndLeaves) {
  drive_report_monitor *monitor = nullptr;
  ASSERT_EQ(drive_report_monitor_open(&monitor), 0);
  ASSERT_EQ(mount("drive-report-test", folder_.c_str(), "tmpfs", 0, "size=1m"), 0)
      << std::strerror(errno);
  const unsigned letter = LetterOfFolder();
  ASSERT_NE(letter, 0u) << "a RAM disk at " << folder_ << " takes no letter";
  EXPECT_EQ(ReadUntil(monitor, &drive_report_change::arrived, letter), letter);
  ASSERT_EQ(umount(folder_.c_str()), 0) << std::strerror(errno);
  EXPECT_EQ(ReadUntil(monitor, &drive_report_change::left, letter), letter);
  // And with the blocking wait.
  ASSERT_EQ(mount("drive-report-test", folder_.c_str(), "tmpfs", 0, "size=1m"), 0);
  EXPECT_EQ(drive_report_monitor_wait(monitor, kGenerousTimeoutMs), 1);
  drive_report_change change = EmptyChange();
  ASSERT_EQ(drive_report_monitor_read(monitor, &change), 1);
  EXPECT_EQ(change.arrived, letter);
  drive_report_monitor_close(monitor);
}

// An optical drive that arrives with nothing mounted changes no line of the table: the
// kernel's device event tells of it. The drives are a folder's here, with the kernel's real
// table, and the event one the test asks the kernel to send for a block device of its own.
TEST(DeviceEventTest, TellsADriveThatArrivesWithoutAMount) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to have the kernel send a block device's event";
  }
  std::string event_file;
  for (const auto &entry : std::filesystem::directory_iterator("/sys/block")) {
    event_file = entry.path().string() + "/uevent";
    break;
  }
  if (event_file.empty()) {
    GTEST_SKIP() << "no block device to send an event for";
  }
  char folder[] = "/tmp/monitor-test-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string sys = std::string(folder) + "/sys";
  ASSERT_EQ(LayOutSysfs(sys, {"sda 8:0", "sda2 8:2 partition-of=sda"}), "");
  DriveSystem system = MachineSystem("/proc/self/mountinfo", sys.c_str());
  UseDriveSystem(&system);
  drive_report_monitor *monitor = nullptr;
  ASSERT_EQ(drive_report_monitor_open(&monitor), 0);
  std::filesystem::remove_all(sys);
  ASSERT_EQ(LayOutSysfs(sys, {"sda 8:0", "sda2 8:2 partition-of=sda", "sr0 11:0 removable cd"}),
            "");
  ASSERT_EQ(WriteTextFile(event_file, "change"), "");
  EXPECT_EQ(drive_report_monitor_wait(monitor, kGenerousTimeoutMs), 1);
  drive_report_change change = EmptyChange();
  EXPECT_EQ(drive_report_monitor_read(monitor, &change), 1);
  EXPECT_NE((change.arrived | change.changed) & kD, 0u);
  EXPECT_EQ(drive_report_query_type('D'), unsigned{DRIVE_REPORT_CDROM});
  drive_report_monitor_close(monitor);
  UseDriveSystem(nullptr);
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(DeviceEvents, RealTableTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
                           return info.param ? "WithTheKernelsDeviceEvents" : "WithoutThem";
                         });

}  // namespace
