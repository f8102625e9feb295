// Whole machines' mount tables and sysfs trees, laid out as such systems really have them,
// answered through the drive system seam without root. machine_table.h describes the files in
// machine_tables/.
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
#include "kernel_api.h"
#include "machine_table.h"

// A machine is named by its file in a test's name; found by argument lookup, beside Machine.
void PrintTo(const Machine &machine, std::ostream *os) {
  *os << machine.name;
}

namespace {

std::vector<Machine> AllMachines() {
  std::vector<Machine> machines;
  DIR *folder = opendir(MACHINE_TABLES);
  if (folder == nullptr) {
    return machines;
  }
  while (const dirent *entry = readdir(folder)) {
    std::string file = entry->d_name;
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) {
      Machine machine;
      machine.name = file.substr(0, file.size() - 4);
      const std::string failure = ReadMachine(std::string(MACHINE_TABLES) + "/" + file, &machine);
      if (!failure.empty()) {
        ADD_FAILURE() << failure;
      }
      machines.push_back(machine);
    }
  }
  closedir(folder);
  std::sort(machines.begin(), machines.end(),
            [](const Machine &a, const Machine &b) { return a.name < b.name; });
  return machines;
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
    ASSERT_EQ(LayOutSysfs(sys_, GetParam().devices), "");
    system_ = MachineSystem(table_.c_str(), sys_.c_str());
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
  for (const MachinePhase &phase : GetParam().phases) {
    ++number;
    ASSERT_FALSE(phase.report.empty()) << "table " << number << " has no report";
    ASSERT_EQ(WriteTextFile(table_, phase.mountinfo), "");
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
