// The families probed both ways, through the whole layer: an ordinary desktop with disks and
// sticks at a family's folders, one marker or two at a time, loses no drive; and each real
// machine of a family, with each of its marker lines left out or retyped in turn, loses no
// user's drive, and its system's partitions still take no letter where what is left tells the
// family. The cases are made from the markers' table and the machine tables' own lines.
#include <gtest/gtest.h>

#include <cctype>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "drive_letters.h"
#include "entry_points.h"
#include "machine_table.h"
#include "mount_location.h"
#include "mount_table_reader.h"
#include "rules/locations.h"

namespace {

// A laid-out machine: its sysfs in a folder of its own, and the letters a table gives there.
class LaidOutMachine {
 public:
  explicit LaidOutMachine(const std::vector<std::string> &devices) {
    char folder[] = "/tmp/family-probe-test-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      ADD_FAILURE() << "cannot make a folder";
      return;
    }
    root_ = folder;
    table_ = root_ + "/mountinfo";
    sys_ = root_ + "/sys";
    EXPECT_EQ(LayOutSysfs(sys_, devices), "");
    system_ = MachineSystem(table_.c_str(), sys_.c_str());
  }
  ~LaidOutMachine() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // The mount points that take a letter ("/" for C:), from the table's text.
  std::set<std::string> LetteredPoints(const std::string &mountinfo) {
    std::set<std::string> points;
    if (WriteTextFile(table_, mountinfo) != "") {
      ADD_FAILURE() << "cannot write the table";
      return points;
    }
    UseDriveSystem(&system_);
    if (TakeDriveSnapshot(nullptr, nullptr) == 0) {
      const DriveLetters &letters = SnapshotLetters();
      for (int i = 0; i < kDriveLetterCount; ++i) {
        if ((letters.mask >> i & 1u) != 0) {
          points.insert(std::string(MountPointOfLetter(letters, i)));
        }
      }
    } else {
      ADD_FAILURE() << "no snapshot";
    }
    UseDriveSystem(nullptr);
    return points;
  }

 private:
  std::string root_;
  std::string table_;
  std::string sys_;
  DriveSystem system_{};
};

std::string Listed(const std::set<std::string> &points) {
  std::string text;
  for (const std::string &point : points) {
    text += " " + point;
  }
  return text;
}

// The fields of a mountinfo line: [4] the mount point, [the one after "-"] the type.
struct LineFields {
  std::vector<std::string> words;
  std::size_t type_at = 0;
};

LineFields FieldsOf(const std::string &line) {
  LineFields fields;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    if (word == "-" && fields.type_at == 0) {
      fields.type_at = fields.words.size() + 1;
    }
    fields.words.push_back(word);
  }
  return fields;
}

std::string Joined(const std::vector<std::string> &words) {
  std::string line;
  for (const std::string &word : words) {
    line += (line.empty() ? "" : " ") + word;
  }
  return line;
}

// A disk format no family marks with anywhere, which a marker line is retyped to.
constexpr const char *kUnmarkedType = "nilfs2";

// Whether the line mounts one of kFamilyMarkers with a type its family mounts there.
int MarkerOfLine(const LineFields &fields) {
  if (fields.words.size() <= fields.type_at || fields.words.size() < 5) {
    return kNoMarker;
  }
  const int marker = MarkerAt(fields.words[4]);
  if (marker == kNoMarker) {
    return kNoMarker;
  }
  for (const std::string_view type : kFamilyMarkers[marker].fs_types) {
    if (!type.empty() && type == fields.words[fields.type_at]) {
      return marker;
    }
  }
  return kNoMarker;
}

// The real machines where a marker left out leaves too little to tell the family, so that
// the system's own partitions there take letters (a user's drive is still never lost): the
// table's name and the marker's folder.
struct TooLittleLeft {
  const char *machine;
  const char *marker;
  const char *why;
};
const TooLittleLeft kTooLittleLeft[] = {
    {"volumio-pi5-nvme", "/imgpart", "its image alone, on a file of no marker, is any loop image"},
    {"volumio-pi5-nvme", "/static", "its image partition alone is any disk's at a folder"},
    {"nas-qnap-qts-4-disks", "/mnt/ext", "one marker and a RAM root, with no disk of the root"},
    {"nas-qnap-qts-4-disks", "/mnt/HDA_ROOT",
     "one marker and a RAM root, with no disk of the root"},
    {"nas-qnap-qts-cached-volumes", "/mnt/HDA_ROOT",
     "two markers on two disks and a RAM root: told, but neither disk holds two markers"},
    {"nas-qnap-qts-cached-volumes", "/mnt/ext",
     "two markers on two disks and a RAM root: told, but neither disk holds two markers"},
    {"container-os-bottlerocket", "/var/lib/bottlerocket",
     "the data disk at /local is tied to the system only by that bind"},
    {"balenaos-resinos-raspberry-pi", "/mnt/conf",
     "its boot and data partitions alone are Home Assistant OS' too, whose data is a drive"},
    {"ubuntu-touch-nexus-4", "/userdata",
     "without the partition its root's image lies on, no kernel fact tells an image system"},
};

bool LeavesTooLittle(const std::string &machine, std::string_view marker) {
  for (const TooLittleLeft &known : kTooLittleLeft) {
    if (machine == known.machine && marker == known.marker) {
      return true;
    }
  }
  return false;
}

std::vector<Machine> FamilyMachines() {
  std::vector<Machine> machines;
  for (const auto &entry : std::filesystem::directory_iterator(MACHINE_TABLES)) {
    Machine machine;
    machine.name = entry.path().stem().string();
    if (entry.path().extension() != ".txt" || ReadMachine(entry.path().string(), &machine) != "" ||
        machine.phases.empty()) {
      continue;
    }
    std::istringstream lines(machine.phases.front().mountinfo);
    bool marked = false;
    for (std::string line; std::getline(lines, line) && !marked;) {
      marked = MarkerOfLine(FieldsOf(line)) != kNoMarker;
    }
    if (marked) {
      machines.push_back(machine);
    }
  }
  return machines;
}

// Each real machine with a marker, each marker line left out and retyped in turn.
TEST(FamilyProbe, RealMachinesWithAMarkerMissingOrRetyped) {
  for (const FamilyMarker &marker : kFamilyMarkers) {
    for (const std::string_view type : marker.fs_types) {
      ASSERT_NE(type, kUnmarkedType) << marker.mount_point << " marks with the retyped type";
    }
  }
  const std::vector<Machine> machines = FamilyMachines();
  ASSERT_FALSE(machines.empty());
  std::set<std::string> probed;
  for (const Machine &machine : machines) {
    probed.insert(machine.name);
    LaidOutMachine laid_out(machine.devices);
    const std::string &table = machine.phases.front().mountinfo;
    const std::set<std::string> whole = laid_out.LetteredPoints(table);
    std::vector<std::string> lines;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    for (std::size_t at = 0; at < lines.size(); ++at) {
      LineFields fields = FieldsOf(lines[at]);
      const int marker = MarkerOfLine(fields);
      if (marker == kNoMarker) {
        continue;
      }
      const std::string point = fields.words[4];
      fields.words[fields.type_at] = kUnmarkedType;
      for (const bool retyped : {false, true}) {
        std::string variant;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          variant += i != at ? lines[i] + "\n" : retyped ? Joined(fields.words) + "\n" : "";
        }
        const std::set<std::string> letters = laid_out.LetteredPoints(variant);
        const std::string what = machine.name + (retyped ? ", retyped " : ", without ") + point;
        for (const std::string &kept : whole) {
          EXPECT_TRUE(kept == point || letters.count(kept) == 1)
              << what << ": the drive at " << kept << " is lost;" << Listed(letters);
        }
        if (!LeavesTooLittle(machine.name, kFamilyMarkers[marker].mount_point)) {
          // A drive left out may come back through its view (Android's internal storage,
          // without /data), as one letter at another mount point.
          std::size_t new_letters = 0;
          for (const std::string &lettered : letters) {
            new_letters += lettered != point && whole.count(lettered) == 0;
          }
          EXPECT_LE(new_letters, whole.count(point))
              << what << ": the system's own mounts take letters;" << Listed(letters);
        }
      }
    }
  }
  // Every family has a real machine here, each probed.
  for (const char *name :
       {"android-phone", "android-9-phone", "container-os-bottlerocket", "container-os-cos",
        "container-os-ubuntu-core", "home-assistant-os", "nas-qnap-qts-4-disks",
        "nas-qnap-qts-cached-volumes", "lakka-libreelec-from-usb", "volumio-pi5-nvme",
        "balenaos-resinos-raspberry-pi", "balenaos-sysroot-active-inactive",
        "teslausb-raspberry-pi", "remarkable-paper-pro-move", "ubuntu-touch-nexus-4",
        "firewalla-overlayroot"}) {
    EXPECT_EQ(probed.count(name), 1u) << name;
  }
}

// An ordinary desktop: its system disk, a data disk at /home and a stick under /media, with
// room in sysfs for the disks, sticks and images a probe mounts at a family's folders.
std::vector<std::string> DesktopDevices() {
  std::vector<std::string> devices = {"nvme0n1 259:0", "sda 8:0", "sda1 8:1 partition-of=sda",
                                      "sdb 8:16 removable", "sdb1 8:17 partition-of=sdb"};
  for (int i = 0; i < 8; ++i) {
    devices.push_back("nvme0n1p" + std::to_string(2 + i) + " 259:" + std::to_string(2 + i) +
                      " partition-of=nvme0n1");
    const std::string disk = std::string("sd") + static_cast<char>('c' + i);
    const std::string major_minor = "8:" + std::to_string(32 + 16 * i);
    devices.push_back(disk + " " + major_minor + (i % 2 == 1 ? " removable" : ""));
    devices.push_back(disk + "1 8:" + std::to_string(33 + 16 * i) + " partition-of=" + disk);
    devices.push_back("loop" + std::to_string(i) + " 7:" + std::to_string(i) +
                      " backing=/home/u/images/image" + std::to_string(i) + ".img");
  }
  return devices;
}

std::string DesktopTable(bool read_only_root) {
  return std::string("21 1 259:2 / / ") + (read_only_root ? "ro" : "rw") + ",relatime shared:1 - " +
         (read_only_root ? "btrfs" : "ext4") +
         " /dev/nvme0n1p2 rw\n"
         "22 21 0:5 / /dev rw shared:2 - devtmpfs devtmpfs rw\n"
         "23 21 0:22 / /proc rw shared:3 - proc proc rw\n"
         "24 21 0:23 / /sys rw shared:4 - sysfs sysfs rw\n"
         "25 21 0:24 / /run rw shared:5 - tmpfs tmpfs rw\n"
         "26 21 8:1 / /home rw shared:6 - ext4 /dev/sda1 rw\n"
         "27 25 8:17 / /media/u/STICK rw shared:7 - vfat /dev/sdb1 rw\n";
}

// A mount of the marker's first type at a point it reaches: a disk or stick of its own (the
// k-th), a partition of the desktop's system disk, a loop image of a file in /home, or with
// no device for a type that has none.
std::string MarkLine(const FamilyMarker &marker, int k, bool on_system_disk) {
  const std::string type(marker.fs_types[0]);
  std::string point(marker.mount_point);
  point += marker.reach == Reach::kChild ? "com.example.pkg" : "";
  std::string device = "0:" + std::to_string(60 + k);
  std::string source = type;
  if (type == "squashfs" || type == "erofs") {
    device = "7:" + std::to_string(k);
    source = "/dev/loop" + std::to_string(k);
  } else if (type != "tmpfs" && type != "fuse" && type != "sdcardfs" && type != "overlay") {
    device = on_system_disk ? "259:" + std::to_string(3 + k) : "8:" + std::to_string(33 + 16 * k);
    source = on_system_disk ? "/dev/nvme0n1p" + std::to_string(3 + k)
                            : std::string("/dev/sd") + static_cast<char>('c' + k) + "1";
  }
  return std::to_string(40 + k) + " 21 " + device + " / " + point +
         " rw shared:" + std::to_string(40 + k) + " - " + type + " " + source + " rw\n";
}

// The desktop's letters with the marks beside it, and what every machine's rows give them: a
// mark takes a letter where a row for every machine leaves it one.
void ExpectNoDriveLost(LaidOutMachine *desktop, bool read_only_root, bool on_system_disk,
                       const std::vector<int> &marks) {
  std::string table = DesktopTable(read_only_root);
  std::set<std::string> expected = {"/", "/home", "/media/u/STICK"};
  std::string what;
  for (std::size_t k = 0; k < marks.size(); ++k) {
    const FamilyMarker &marker = kFamilyMarkers[marks[k]];
    const std::string line = MarkLine(marker, static_cast<int>(k), on_system_disk);
    table += line;
    what += " " + line;
    const std::string point = FieldsOf(line).words[4];
    // Below /var, RAM is the system's state, where a disk is a drive.
    const Place place = LocationOf(point).place[static_cast<int>(Family::kEveryMachine)];
    // A FAT partition of the system disk named as a boot partition is that disk's boot
    // partition, wherever it is mounted.
    std::string name = point.substr(point.rfind('/') + 1);
    for (char &c : name) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool boot_partition =
        on_system_disk && marker.fs_types[0] == std::string_view("vfat") &&
        (name.find("boot") != std::string::npos || name.find("efi") != std::string::npos);
    if (PlaceMayTakeALetter(place) && !boot_partition &&
        !(place == Place::kState && marker.fs_types[0] == std::string_view("tmpfs"))) {
      expected.insert(point);
    }
  }
  EXPECT_EQ(Listed(desktop->LetteredPoints(table)), Listed(expected))
      << (read_only_root ? "read-only root," : "") << (on_system_disk ? " on its disk:" : "")
      << what;
}

// Each marker alone, and each two of one family, on the desktop: its partitions elsewhere or
// on the system's own disk; and beside a read-only root (an image-based desktop), the marks on
// disks of their own. No disk, stick or image at a family's folder loses its letter.
TEST(FamilyProbe, ADesktopWithOneOrTwoOfAFamilysMarkersKeepsEveryDrive) {
  LaidOutMachine desktop(DesktopDevices());
  for (int i = 0; i < static_cast<int>(std::size(kFamilyMarkers)); ++i) {
    for (int j = i; j < static_cast<int>(std::size(kFamilyMarkers)); ++j) {
      if (kFamilyMarkers[j].family != kFamilyMarkers[i].family) {
        continue;
      }
      const std::vector<int> marks = i == j ? std::vector<int>{i} : std::vector<int>{i, j};
      ExpectNoDriveLost(&desktop, false, false, marks);
      ExpectNoDriveLost(&desktop, false, true, marks);
      ExpectNoDriveLost(&desktop, true, false, marks);
    }
  }
}

// Told, but not beyond doubt (two of Home Assistant OS' three partitions beside its read-only
// squashfs root): the boot partition on the root's own disk is the system's, and a disk at
// its settings partition's folder that lies on another disk keeps its letter.
TEST(FamilyProbe, ToldButNotBeyondDoubtTakesOnlyTheSystemsOwnDisks) {
  LaidOutMachine machine(
      {"mmcblk0 179:0 sd", "mmcblk0p1 179:1 partition-of=mmcblk0",
       "mmcblk0p3 179:3 partition-of=mmcblk0", "mmcblk0p4 179:4 partition-of=mmcblk0",
       "mmcblk0p5 179:5 partition-of=mmcblk0", "sda 8:0", "sda1 8:1 partition-of=sda"});
  const std::string root = "15 1 179:3 / / ro,relatime shared:1 - squashfs /dev/root ro\n";
  const std::string boot = "38 15 179:1 / /mnt/boot rw shared:15 - vfat /dev/mmcblk0p1 rw\n";
  const std::string overlay = "30 15 8:1 / /mnt/overlay rw shared:14 - ext4 /dev/sda1 rw\n";
  EXPECT_EQ(Listed(machine.LetteredPoints(root + overlay + boot)), Listed({"/", "/mnt/overlay"}));
  // All three partitions on the root's own card beside a read-write root tell no family,
  // however many markers they are: the settings and data partitions keep their letters. (The
  // boot partition takes none whatever the family: a FAT partition of the system disk named as
  // a boot partition is its boot partition.)
  const std::string rw_root = "15 1 179:3 / / rw,relatime shared:1 - ext4 /dev/root rw\n";
  const std::string on_card =
      "30 15 179:4 / /mnt/overlay rw shared:14 - ext4 /dev/mmcblk0p4 rw\n"
      "31 15 179:5 / /mnt/data rw shared:16 - ext4 /dev/mmcblk0p5 rw\n";
  EXPECT_EQ(Listed(machine.LetteredPoints(rw_root + on_card + boot)),
            Listed({"/", "/mnt/data", "/mnt/overlay"}));
}

// The same at a folder two families mark: balenaOS told by its settings partition on the
// root's card and a data disk at /mnt/data, which Home Assistant OS marks too. The disk is no
// marker's filesystem mounted at another folder: it keeps its letter, and the settings
// partition takes none.
TEST(FamilyProbe, ADiskAtASharedFolderIsNotAnotherMarkersFilesystem) {
  LaidOutMachine machine({"mmcblk0 179:0 sd", "mmcblk0p2 179:2 partition-of=mmcblk0",
                          "mmcblk0p5 179:5 partition-of=mmcblk0", "sda 8:0",
                          "sda1 8:1 partition-of=sda"});
  const std::string table =
      "15 1 179:2 / / ro,relatime shared:1 - ext4 /dev/root ro\n"
      "27 15 179:5 / /mnt/conf rw shared:14 - ext4 /dev/mmcblk0p5 rw\n"
      "28 15 8:1 / /mnt/data rw shared:15 - ext4 /dev/sda1 rw\n";
  EXPECT_EQ(Listed(machine.LetteredPoints(table)), Listed({"/", "/mnt/data"}));
}

// An overlay root is a system image when its lowest layer lies on a read-only mount, listed
// before the root or after it: Firewalla's partitions beside it take no letter. On a writable
// lowest layer, or with the read-only mount holding only the upper layer, the same partitions
// are drives.
TEST(FamilyProbe, AnOverlayRootIsAnImageOnlyOnAReadOnlyLowestLayer) {
  LaidOutMachine machine({"mmcblk0 179:0 mmc", "mmcblk0p1 179:1 partition-of=mmcblk0",
                          "mmcblk0p2 179:2 partition-of=mmcblk0",
                          "mmcblk0p3 179:3 partition-of=mmcblk0",
                          "mmcblk0p4 179:4 partition-of=mmcblk0"});
  const auto lower = [](const char *mode) {
    return std::string("23 25 179:1 / /media/root-ro ") + mode +
           " shared:13 - ext4 /dev/mmcblk0p1 " + mode + "\n";
  };
  const std::string upper = "24 25 179:4 / /media/root-rw rw shared:14 - ext4 /dev/mmcblk0p4 rw\n";
  const std::string root =
      "25 1 0:24 / / rw shared:1 - overlay overlayroot "
      "rw,lowerdir=/media/root-ro,upperdir=/media/root-rw/overlay,"
      "workdir=/media/root-rw/work\n";
  const std::string upside_down =
      "25 1 0:24 / / rw shared:1 - overlay overlayroot "
      "rw,lowerdir=/media/root-rw/lower,upperdir=/media/root-ro/up,"
      "workdir=/media/root-ro/work\n";
  const std::string appliance =
      "32 25 179:2 / /data rw shared:15 - ext4 /dev/mmcblk0p2 rw\n"
      "33 25 179:3 / /log rw shared:16 - ext4 /dev/mmcblk0p3 rw\n"
      "35 25 0:46 / /bspool rw shared:18 - tmpfs tmpfs rw\n";
  const std::set<std::string> drives = {"/", "/bspool", "/data", "/log"};
  EXPECT_EQ(Listed(machine.LetteredPoints(lower("ro") + upper + root + appliance)), Listed({"/"}));
  EXPECT_EQ(Listed(machine.LetteredPoints(upper + root + lower("ro") + appliance)), Listed({"/"}));
  EXPECT_EQ(Listed(machine.LetteredPoints(lower("rw") + upper + root + appliance)), Listed(drives));
  EXPECT_EQ(Listed(machine.LetteredPoints(lower("ro") + upper + upside_down + appliance)),
            Listed(drives));
}

}  // namespace
