// A line's role, as the layer gives it when it re-reads a table: through ParseMountRole, the
// one entry point the program uses too.
#pragma once

#include <string>

#include "drive_letters.h"

inline MountRole RoleOfLine(std::string line) {
  MountEntry mount;
  Location location;
  return ParseMountRole(line.data(), line.size(), LineEnd::kWhole, &mount, &location, nullptr);
}
