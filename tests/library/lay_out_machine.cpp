// Lays out a machine of machine_tables/ in a folder, for a program linked with the fixture
// library to answer from: FOLDER/mountinfo (the machine's first table), FOLDER/sys, and
// FOLDER/report, the letters and types the machine file says a program sees then.
// Usage: lay_out_machine MACHINE-FILE FOLDER
#include <cstdio>
#include <string>

#include "machine_table.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lay_out_machine MACHINE-FILE FOLDER\n");
    return 2;
  }
  Machine machine;
  std::string failure = ReadMachine(argv[1], &machine);
  const std::string folder = argv[2];
  if (failure.empty() && machine.phases.empty()) {
    failure = std::string(argv[1]) + ": no mountinfo section";
  }
  if (failure.empty()) {
    failure = LayOutSysfs(folder + "/sys", machine.devices);
  }
  if (failure.empty()) {
    failure = WriteTextFile(folder + "/mountinfo", machine.phases[0].mountinfo);
  }
  if (failure.empty()) {
    failure = WriteTextFile(folder + "/report", machine.phases[0].report);
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "lay_out_machine: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
