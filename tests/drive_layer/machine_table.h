// A whole machine's mount table and sysfs tree, as a file in machine_tables/ describes it, read
// and laid out in a folder for the drive layer to answer from. Each file holds:
//   sysfs:       one block device a line: NAME MAJOR:MINOR, then any of "partition-of=DISK",
//                "removable", "cd" (SCSI type 5), "sd" or "mmc" (a card's kind), "slaves=A,B",
//                "backing=PATH" (a loop device's backing file, as loop/backing_file gives it)
//   mountinfo:   the table, as the kernel writes it
//   report:      the letters and types a program then sees, "X: TYPE" (without DRIVE_)
// A later "mountinfo:" section replaces the table, and the "report:" after it is what a new
// GetLogicalDrives and the queries after it give then.
#pragma once

#include <string>
#include <vector>

#include "system_calls.h"

struct MachinePhase {
  std::string mountinfo;
  std::string report;
};

struct Machine {
  std::string name;
  std::vector<std::string> devices;
  std::vector<MachinePhase> phases;
};

// Reads the machine file at path. Returns "", or what is wrong with the file.
std::string ReadMachine(const std::string &path, Machine *machine);

// Lays out the devices in a sysfs tree at sys, which the call makes: each device's folder
// under devices/ (a partition's inside its disk's), with uevent, dev, removable and
// device/type, and the links to it from dev/block and class/block; a stacked device's slaves/
// links to the devices beneath it. Returns "", or what failed.
std::string LayOutSysfs(const std::string &sys, const std::vector<std::string> &devices);

// Writes text to the file at path. Returns "", or what failed.
std::string WriteTextFile(const std::string &path, const std::string &text);

// The drive system a laid-out machine is answered from: its table and its sysfs, a table the
// kernel never flags as changed, and no stat: each machine lists its mount at "/".
DriveSystem MachineSystem(const char *mount_table, const char *sys_root);
