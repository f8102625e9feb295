// Linked into a test build of the shared library: when DRIVE_REPORT_TEST_MACHINE names a
// folder that lay_out_machine made, the drive layer answers from it instead of this machine,
// so that programs and scripts that load the library can be run on the machine tables.
#include <cstdio>
#include <cstdlib>

#include "entry_points.h"
#include "machine_table.h"

namespace {

constexpr int kPathSize = 4096;
char mount_table[kPathSize];
char sys_root[kPathSize];
DriveSystem machine_system;

__attribute__((constructor)) void UseTestMachine() {
  const char *folder = std::getenv("DRIVE_REPORT_TEST_MACHINE");
  if (folder == nullptr) {
    return;
  }
  std::snprintf(mount_table, sizeof mount_table, "%s/mountinfo", folder);
  std::snprintf(sys_root, sizeof sys_root, "%s/sys", folder);
  machine_system = MachineSystem(mount_table, sys_root);
  UseDriveSystem(&machine_system);
}

}  // namespace
