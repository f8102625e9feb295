// A line's role, as the layer gives it when it re-reads a table: through
// ParseMountRoleToRecheck, the entry point the program's re-check uses too.
#pragma once

#include <string>

#include "mount_role.h"

// With no other system's tree, or with the one a scan found.
inline MountRole RoleOfLine(std::string line, const HostTree &host_tree = HostTree{}) {
  MountEntry mount;
  Location location;
  return ParseMountRoleToRecheck({line.data(), line.size()}, host_tree, &mount, &location);
}
