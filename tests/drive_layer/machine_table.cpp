#include "machine_table.h"

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "fixture_system.h"

namespace {

// The tree is made with the calls themselves, not a shell per step: under an emulator each
// process started costs more than a whole machine's tree.
std::string MakeFolders(const std::string &path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return error ? path + ": " + error.message() : "";
}

std::string Link(const std::string &target, const std::string &path) {
  return symlink(target.c_str(), path.c_str()) == 0 ? "" : "cannot link " + path;
}

int NoChange(pollfd *fds, nfds_t count, int) {
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
  }
  return 0;
}

int NoStat(const char *, struct stat *) {
  errno = EACCES;
  return -1;
}

// The first failure of a sequence of steps, each of which returns "" or what failed.
struct Steps {
  std::string failure;
  void operator+=(const std::string &step) {
    if (failure.empty()) {
      failure = step;
    }
  }
};

std::string AddDevice(const std::string &sys, const std::string &description) {
  std::istringstream words(description);
  std::string name;
  std::string number;
  words >> name >> number;
  std::string disk;
  std::string type;
  std::string slaves;
  std::string backing;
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
    } else if (word.rfind("backing=", 0) == 0) {
      backing = word.substr(8);
    } else {
      return "unknown device word " + word + " in " + description;
    }
  }
  const std::string dir = sys + "/devices/block/" + (disk.empty() ? name : disk + "/" + name);
  Steps steps;
  steps += MakeFolders(dir);
  const std::string major = number.substr(0, number.find(':'));
  const std::string minor = number.substr(number.find(':') + 1);
  steps += WriteTextFile(dir + "/uevent",
                         "MAJOR=" + major + "\nMINOR=" + minor + "\nDEVNAME=" + name +
                             "\nDEVTYPE=" + (disk.empty() ? "disk" : "partition") + "\n");
  steps += WriteTextFile(dir + "/dev", number + "\n");
  if (disk.empty()) {
    steps += WriteTextFile(dir + "/removable", removable ? "1\n" : "0\n");
  }
  if (!type.empty()) {
    steps += MakeFolders(dir + "/device");
    steps += WriteTextFile(dir + "/device/type", type + "\n");
  }
  if (!backing.empty()) {
    steps += MakeFolders(dir + "/loop");
    steps += WriteTextFile(dir + "/loop/backing_file", backing + "\n");
  }
  if (!slaves.empty()) {
    steps += MakeFolders(dir + "/slaves");
    std::istringstream list(slaves);
    for (std::string slave; std::getline(list, slave, ',');) {
      steps += Link(sys + "/class/block/" + slave, dir + "/slaves/" + slave);
    }
  }
  steps += Link(dir, sys + "/dev/block/" + number);
  steps += Link(dir, sys + "/class/block/" + name);
  return steps.failure;
}

}  // namespace

std::string ReadMachine(const std::string &path, Machine *machine) {
  std::ifstream file(path);
  if (!file) {
    return path + ": cannot be read";
  }
  std::string line;
  std::string section;
  while (std::getline(file, line)) {
    if (line == "sysfs:" || line == "mountinfo:" || line == "report:") {
      section = line;
      if (line == "mountinfo:") {
        machine->phases.push_back({});
      }
      continue;
    }
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (section == "sysfs:") {
      machine->devices.push_back(line);
    } else if (section == "mountinfo:") {
      machine->phases.back().mountinfo += line + "\n";
    } else if (section == "report:" && !machine->phases.empty()) {
      machine->phases.back().report += line + "\n";
    } else {
      return path + ": a line outside any section: " + line;
    }
  }
  return "";
}

std::string LayOutSysfs(const std::string &sys, const std::vector<std::string> &devices) {
  Steps steps;
  steps += MakeFolders(sys + "/dev/block");
  steps += MakeFolders(sys + "/class/block");
  for (const std::string &device : devices) {
    steps += AddDevice(sys, device);
  }
  return steps.failure;
}

std::string WriteTextFile(const std::string &path, const std::string &text) {
  std::ofstream file(path);
  file << text;
  file.close();
  return file ? "" : "cannot write " + path;
}

DriveSystem MachineSystem(const char *mount_table, const char *sys_root) {
  DriveSystem system = FixtureSystem(mount_table, sys_root);
  system.poll = NoChange;
  system.stat = NoStat;
  return system;
}
