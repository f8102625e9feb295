// Whole machines' mount tables and sysfs trees, laid out as such systems really have them,
// answered through the drive system seam without root. Each file in machine_tables/ holds:
//   sysfs:       one block device a line: NAME MAJOR:MINOR, then any of "partition-of=DISK",
//                "removable", "cd" (SCSI type 5), "sd" or "mmc" (a card's kind), "slaves=A,B"
//   mountinfo:   the table, as the kernel writes it
//   report:      the letters and types a program then sees, "X: TYPE" (without DRIVE_)
// A later "mountinfo:" section replaces the table, and the "report:" after it is what a new
// GetLogicalDrives and the queries after it give then.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drive_type_name.h"
#include "entry_points.h"
#include "fixture_system.h"
#include "kernel_api.h"

namespace {

struct Phase {
  std::string mountinfo;
  std::string report;
};

struct Machine {
  std::string name;
  std::vector<std::string> devices;
  std::vector<Phase> phases;
};

void PrintTo(const Machine &machine, std::ostream *os) {
  *os << machine.name;
}

Machine ReadMachine(const std::string &path, const std::string &name) {
  Machine machine{name, {}, {}};
  std::ifstream file(path);
  std::string line;
  std::string section;
  while (std::getline(file, line)) {
    if (line == "sysfs:" || line == "mountinfo:" || line == "report:") {
      section = line;
      if (line == "mountinfo:") {
        machine.phases.push_back({});
      }
      continue;
    }
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (section == "sysfs:") {
      machine.devices.push_back(line);
    } else if (section == "mountinfo:") {
      machine.phases.back().mountinfo += line + "\n";
    } else if (section == "report:" && !machine.phases.empty()) {
      machine.phases.back().report += line + "\n";
    } else {
      ADD_FAILURE() << path << ": a line outside any section: " << line;
    }
  }
  return machine;
}

std::vector<Machine> AllMachines() {
  std::vector<Machine> machines;
  DIR *folder = opendir(MACHINE_TABLES);
  if (folder == nullptr) {
    return machines;
  }
  while (const dirent *entry = readdir(folder)) {
    std::string file = entry->d_name;
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) {
      machines.push_back(
          ReadMachine(std::string(MACHINE_TABLES) + "/" + file, file.substr(0, file.size() - 4)));
    }
  }
  closedir(folder);
  std::sort(machines.begin(), machines.end(),
            [](const Machine &a, const Machine &b) { return a.name < b.name; });
  return machines;
}

int NoChange(pollfd *fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
  }
  return 0;
}

// The layer stats nothing on these machines: each lists its mount at "/".
int NoStat(const char *, struct stat *) {
  errno = EACCES;
  return -1;
}

// The tree is made with the calls themselves, not a shell per step: under an emulator each
// process started costs more than a whole machine's tree.
void MakeFolders(const std::string &path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  ASSERT_FALSE(error) << path << ": " << error.message();
}

void Link(const std::string &target, const std::string &path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream(path) << text;
}

// Lays out one block device as sysfs does: its folder under devices/ (a partition's inside its
// disk's), with uevent, dev, removable and device/type, and the links to it from dev/block
// and class/block; a stacked device's slaves/ links to the devices beneath it.
void AddDevice(const std::string &sys, const std::string &description) {
  std::istringstream words(description);
  std::string name;
  std::string number;
  words >> name >> number;
  std::string disk;
  std::string type;
  std::string slaves;
  bool removable = false;
  for (std::string word; words >> word;) {
    if (word.rfind("partition-of=", 0) == 0) {
      disk = word.substr(13);
    } else if (word == "removable") {
      removable = true;
    } else if (word == "cd") {
      type = "5";
    } else if (word == "sd" || word == "mmc") {
      type = word == "sd" ? "SD" : "MMC";
    } else if (word.rfind("slaves=", 0) == 0) {
      slaves = word.substr(7);
    } else {
      FAIL() << "unknown device word " << word << " in " << description;
    }
  }
  const std::string dir = sys + "/devices/block/" + (disk.empty() ? name : disk + "/" + name);
  MakeFolders(dir);
  const std::string major = number.substr(0, number.find(':'));
  const std::string minor = number.substr(number.find(':') + 1);
  WriteFile(dir + "/uevent", "MAJOR=" + major + "\nMINOR=" + minor + "\nDEVNAME=" + name +
                                 "\nDEVTYPE=" + (disk.empty() ? "disk" : "partition") + "\n");
  WriteFile(dir + "/dev", number + "\n");
  if (disk.empty()) {
    WriteFile(dir + "/removable", removable ? "1\n" : "0\n");
  }
  if (!type.empty()) {
    MakeFolders(dir + "/device");
    WriteFile(dir + "/device/type", type + "\n");
  }
  if (!slaves.empty()) {
    MakeFolders(dir + "/slaves");
    std::istringstream list(slaves);
    for (std::string slave; std::getline(list, slave, ',');) {
      Link(sys + "/class/block/" + slave, dir + "/slaves/" + slave);
    }
  }
  Link(dir, sys + "/dev/block/" + number);
  Link(dir, sys + "/class/block/" + name);
}

// The report a program prints, less its label: "X: TYPE" for each letter in use.
std::string Report() {
  const DWORD mask = GetLogicalDrives();
  std::string report;
  for (int n = 0; n < 26; ++n) {
    if ((mask >> n & 1u) != 0) {
      const char root[3] = {static_cast<char>('A' + n), ':', '\0'};
      report += std::string(root) + " " + (DriveTypeName(GetDriveTypeA(root)) + 6) + "\n";
    }
  }
  return report;
}

class MachineTablesTest : public testing::TestWithParam<Machine> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/machine-tables-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    sys_ = root_ + "/sys";
    table_ = root_ + "/mountinfo";
    MakeFolders(sys_ + "/dev/block");
    MakeFolders(sys_ + "/class/block");
    for (const std::string &device : GetParam().devices) {
      AddDevice(sys_, device);
    }
    system_ = FixtureSystem(table_.c_str(), sys_.c_str());
    system_.poll = NoChange;
    system_.stat = NoStat;
    UseDriveSystem(&system_);
  }

  void TearDown() override {
    UseDriveSystem(nullptr);
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  std::string root_;
  std::string sys_;
  std::string table_;
  DriveSystem system_;
};

TEST_P(MachineTablesTest, ShowsTheDrivesAUserSees) {
  ASSERT_FALSE(GetParam().phases.empty()) << "the machine has no mountinfo section";
  int number = 0;
  for (const Phase &phase : GetParam().phases) {
    ++number;
    ASSERT_FALSE(phase.report.empty()) << "table " << number << " has no report";
    WriteFile(table_, phase.mountinfo);
    EXPECT_EQ(Report(), phase.report) << "table " << number;
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, MachineTablesTest, testing::ValuesIn(AllMachines()),
                         [](const testing::TestParamInfo<Machine> &info) {
                           std::string name;
                           for (const char c : info.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

}  // namespace
