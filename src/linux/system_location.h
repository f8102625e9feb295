// Where the operating system keeps mounts of its own machinery, which are no user's drives.
#pragma once

#include <string_view>

// Whether a mount at mount_point belongs to the system (package images, container and
// orchestrator state, runtime folders, application images, the boot partitions, the kernel's
// own trees) rather than to a user. The rules are a table: see system_location.cpp.
bool IsSystemLocation(std::string_view mount_point);

// Whether mount_point has the shape of a container runtime's or orchestrator's own mounts
// (container roots, task roots, pods' volumes, shm), wherever their state folder lives.
bool HasMachineryShape(std::string_view mount_point);
