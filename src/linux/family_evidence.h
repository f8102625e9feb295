// Telling a table's family from what the kernel says of its mounts, not from folder names
// alone. A family's markers (its own folders, each mounted with a type the family mounts there)
// are the names; the kernel's facts are how the root is made (read-only, or from a RAM disk),
// an image on a loop device whose backing file lies on one of the family's markers, and a
// marker on the root's own disk. A table is a family's only with one of the first two facts,
// which an ordinary machine does not have by chance; and a disk at one of the family's folders
// loses its letter only beyond doubt, or when it is of the system's own storage.
#pragma once

#include <cstdint>
#include <string_view>

#include <iterator>

#include "mount_table_reader.h"
#include "rules/locations.h"
#include "rules/vocabulary.h"

// One bit of FamilyEvidence::markers_seen a row of kFamilyMarkers.
constexpr int kMarkerRoom = static_cast<int>(std::size(kFamilyMarkers));
static_assert(kMarkerRoom <= 64, "every marker needs a bit of markers_seen");

// What the scan notes of a table's families, line by line, without reading sysfs: the markers
// seen, each with the device of its first mount, and the root's device and how it is mounted.
struct FamilyEvidence {
  std::uint64_t markers_seen = 0;
  unsigned marker_majors[kMarkerRoom];
  unsigned marker_minors[kMarkerRoom];
  bool root_seen = false;
  bool root_read_only = false;  // mounted read-only, or of a type only ever mounted so
  unsigned root_major = 0;
  unsigned root_minor = 0;
  // For an overlay root, its lowest layer among the scan's root layers; -1 for none.
  int root_image_layer = -1;
};

// Makes the evidence that of a new table.
void ClearFamilyEvidence(FamilyEvidence *evidence);

// Notes a mount at the folder of row marker of kFamilyMarkers (MarkerAt's answer) of the type
// fs_type (escaped, as the table writes it), on device major:minor: it counts only when of a
// type its family mounts there, and once.
void NoteFamilyMarker(int marker, std::string_view fs_type, unsigned major, unsigned minor,
                      FamilyEvidence *evidence);

// Notes the mount at "/" (its tail parsed): its device, and whether it is read-only.
void NoteFamilyRoot(const MountEntry &root, FamilyEvidence *evidence);

// Notes which of the scan's root layers is the lowest of an overlay root (layer_count, the
// layers kept before and after the root's line, tell whether it had any): when that layer
// lies on a read-only mount, the table's end takes the root for a system image on that
// mount's device (see SettleTableFamily).
void NoteFamilyRootLayers(int layers_before, int layers_after, FamilyEvidence *evidence);

// The family the evidence so far tells beyond doubt from the table alone (its markers and a
// read-only root), so that the scan may judge the lines after it by the family's rows; else
// kEveryMachine, and the table's end decides.
Family FamilyBeyondDoubtSoFar(const FamilyEvidence &evidence);

// How much one family's evidence weighs, with sysfs read at sys_root: the markers seen, and one
// each for a read-only or RAM root, an image backed on a marker, a marker on the root's disk.
struct FamilyWeight {
  int markers;
  bool root_is_image;    // the root is read-only, or on a RAM block device
  bool image_on_marker;  // a loop image (the root or a marker) whose file lies on a marker
  bool marker_on_root_disk;
  bool told;          // the family's rows apply to what has no disk, and to its own storage
  bool beyond_doubt;  // its rows apply to every mount
};
FamilyWeight WeighFamily(Family family, const FamilyEvidence &evidence, const char *sys_root);

struct VolumeScan;

// At the table's end: tells the scan's family from the whole table's evidence (an overlay root
// whose lowest layer lies on a read-only mount counting as a read-only root on that mount's
// device, as overlayroot makes a system partition the root's image), reading sysfs
// only when a family's markers were seen, and leaves a disk at the family's folders its letter
// unless the family is told beyond doubt or the disk is of the system's own storage: on the
// root's disk, on the disk that holds an image of the system, on a disk that holds two of the
// family's markers, or the filesystem of a marker mounted elsewhere.
void SettleTableFamily(VolumeScan *scan);
