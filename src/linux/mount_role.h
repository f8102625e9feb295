// What one mount is to the drive letters, from the fields of its line.
#pragma once

#include <string_view>

#include "host_tree.h"
#include "mount_location.h"
#include "mount_table_reader.h"
#include "rules/vocabulary.h"
#include "volume.h"

// What one mount is to the drive letters. The head of a line (the fields up to the mount
// point) often decides alone; kUndecided says the rest of the line must.
enum class MountRole {
  kNone,       // takes no letter and keeps none
  kRoot,       // the filesystem at "/": C:
  kRootPart,   // a part of the system C: holds: ostree's physical root, the boot root moved
               // aside, a layer of an overlay root
  kVolume,     // a volume of its own
  kAutomount,  // a direct automount point, whose letter what is mounted over it answers for
  kUndecided,  // only from a head: the rest of the line decides
};

// The role a mount point gives alone, whatever is mounted there: "/" is C:, a root part's
// location is C:'s own, and the system's locations take no letter.
MountRole RoleOfPlace(std::string_view mount_point, Place place);

// The role of a line whose head is parsed into mount, at a place: the place alone, or the rest
// of the line, whose numbers and tail are then parsed into mount too.
MountRole RoleAtPlace(const MountLine &line, MountEntry *mount, Place place);

// Whether a volume, kept as a volume or an automount point where it was first judged, still is
// one when its mount point is judged again at a place: the place leaves its role to the line,
// and takes the volume's kind and device.
bool VolumeStaysAtPlace(std::string_view mount_point, Place place, const Volume &volume);

// A line's role for the re-check of an earlier scan's letters, which keeps no scan, with mount
// holding what was parsed: every line that may show a volume is parsed whole, by the rows for
// every machine, with the mounts below the system's tree the scan found (none when its length
// is 0) judged as that system sees them, as the scan judged them.
MountRole ParseMountRoleToRecheck(const MountLine &line, const HostTree &host_tree,
                                  MountEntry *mount, Location *location);
